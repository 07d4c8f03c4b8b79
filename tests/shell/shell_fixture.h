#pragma once

#include "core/core_state.h"
#include "core/link_state.h"
#include "core/log_test_home.h"
#include "core/main_window_services.h"
#include "sequences/sequence_definition.h"
#include "shell/shell_state.h"

#include <gtest/gtest.h>

namespace pelagon::test {

// Every test starts from the state of a fresh start, with every writable
// folder in a temporary folder of its own.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        ResetMainWindowServices();
        ResetShellState();
        ResetSequenceSettings();
    }

    // Any type, also one the edition does not offer.
    static void UseType(TLoggerType type) { Core().CurrentLogger.Model = type; }

    TemporaryHome home_;
};

} // namespace pelagon::test
