#pragma once

#include "core/core_state.h"
#include "core/link_state.h"
#include "core/main_window_services.h"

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
        ResetMainWindowServices();
    }
};

} // namespace pelagon
