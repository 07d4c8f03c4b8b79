#pragma once

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {

// Every test starts from, and leaves behind, the state of a fresh start.
class FreshState : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
    }
};

} // namespace pelagon
