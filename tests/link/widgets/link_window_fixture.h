#pragma once

#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "support/recording_services.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace pelagon {

// A link window on a fresh program state: recorded main-window and sequence
// services, a link object whose pauses take no real time, and every message
// box answered OK.
class LinkWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        previousSink_ = SetMessageSink([](const QString &, const QString &, int) { return IDOK; });
    }
    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        SetMessageSink(previousSink_);
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
    }

    test::ScopedApplication<QApplication> app;

private:
    TMessageSink previousSink_;
};

} // namespace pelagon
