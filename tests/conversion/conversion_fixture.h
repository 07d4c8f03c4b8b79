#pragma once

#include "conversion/state/conversion_state.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"

#include <gtest/gtest.h>

namespace pelagon {

// Every test starts from, and leaves behind, the state of a fresh start.
class FreshConversion : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetConversionState();
        ResetSequenceServices();
    }
};

} // namespace pelagon
