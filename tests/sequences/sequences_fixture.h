#pragma once

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/services/sequence_services.h"
#include "core/model/type_tables.h"
#include "sequences/sequence_services.h"
#include "sequences/sequence_state.h"
#include "support/recording_services.h"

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
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        ResetSequenceState();
        ResetVariableTypeTables();
    }
};

} // namespace pelagon
