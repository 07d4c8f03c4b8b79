#pragma once

#include "conversion/state/conversion_state.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "support/recording_services.h"
#include "core/state/core_state.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace pelagon {

// A download's text of `count` lines holding first, first + 1, ...
inline std::string DadLines(int count, int first)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(first + i) + "\r\n";
    return text;
}

// Every test starts from, and leaves behind, the state of a fresh start.
class FreshConversion : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetConversionState();
        InstallRecordingSequenceServices();
    }
};

struct TShownMessage {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// As FreshConversion, and the message boxes are recorded instead of shown.
class ConversionTest : public FreshConversion {
protected:
    void SetUp() override
    {
        FreshConversion::SetUp();
        Messages.clear();
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            Messages.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageSink(previous_);
        FreshConversion::TearDown();
    }

    std::vector<TShownMessage> Messages;

private:
    TMessageSink previous_;
};

} // namespace pelagon
