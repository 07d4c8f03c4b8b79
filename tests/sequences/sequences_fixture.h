#pragma once

#include "core/core_state.h"
#include "core/link_state.h"
#include "core/main_window_services.h"
#include "core/sequence_services.h"
#include "core/type_tables.h"
#include "sequences/sequence_services.h"
#include "sequences/sequence_state.h"

#include <gtest/gtest.h>

namespace pelagon {

// Every test starts from, and leaves behind, the state of a fresh start, with
// the sequence library's services installed.
class SequencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        InstallSequenceServices();
    }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        ResetMainWindowServices();
        ResetSequenceServices();
        ResetSequenceState();
        ResetVariableTypeTables();
    }
};

} // namespace pelagon
