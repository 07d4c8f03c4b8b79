#pragma once

#include "conversion/state/conversion_state.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace pelagon {

struct TShownMessage {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// Each test starts from the state of a fresh start and records the message
// boxes instead of showing them.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetConversionState();
        Messages.clear();
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            Messages.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageSink(previous_);
        ResetCoreState();
        ResetConversionState();
    }

    std::vector<TShownMessage> Messages;

private:
    TMessageSink previous_;
};

} // namespace pelagon
