#pragma once

#include "conversion/state/conversion_state.h"
#include "core/services/conversion_services.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell_test_support.h"

#include <QTemporaryDir>

#include <memory>

namespace pelagon::test {

// The shell with the real serial port, for a software recorder on a
// pseudo-terminal, and the real sequence and conversion services; the
// link's pauses run on a virtual clock so a test takes no real waiting.
class SimLinkTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConnectState();
        answerBox = [](const QString &) { return IDOK; };
        RemoveFakeLink();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        InstallSequenceServices();
        InstallConversionServices();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        CloseRecorderPort();
        SetConversionServices(nullptr);
        InstallRecordingSequenceServices();
        ResetConnectState();
        ShellTest::TearDown();
    }

    QTemporaryDir dir_;
};

} // namespace pelagon::test
