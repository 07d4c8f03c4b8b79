/*
 * A gtest fixture that connects a software recorder to the fake serial port, and a log view that
 * keeps what a recorder operation writes. Connect selects the type, builds the simulated recorder,
 * copies its information image into the core state as the RID, marks the recorder on line, opens
 * the port and routes every written byte to the simulator, whose reply bytes and delay go back to
 * the port. TearDown removes the fake link before resetting the recorder that the port's far end
 * calls into.
 */
#pragma once

#include "core/model/type_families.h"
#include "sequences/maintenance/step_log.h"
#include "sequences_fixture.h"
#include "support/fake_link.h"
#include "support/recorder_setup.h"
#include "recorder-sim/recorder_sim.h"

#include <QStringList>

#include <memory>

namespace pelagon {

// The log and status panel as a recorder operation leaves them.
class TRecordedLog final : public IStepLogView {
public:
    void Show() override {}
    void ClearLog() override { Lines.clear(); }
    // Returns the index of the appended line so that a later ReplaceLine can rewrite that same
    // line, for example to turn a pending step into its OK or Fault result.
    int AddLine(const QString &text) override
    {
        Lines.append(text);
        return int(Lines.size()) - 1;
    }
    void ReplaceLine(int index, const QString &text) override { Lines[index] = text; }
    void Close() override { Closed = true; }
    // Only the link status panel is kept; text sent to any other panel is dropped.
    void SetStatusText(const QString &text, std::int32_t panel) override
    {
        if (panel == LinkStatusPanel)
            Panel = text;
    }

    QStringList Lines;
    // Starts as "unchanged" so a test can tell an untouched panel from one set to an empty string,
    // which the backup-restore cancel case expects.
    QString Panel = QStringLiteral("unchanged");
    bool Closed = false;
};

// A connected recorder played by the software recorder on the fake port: the
// program holds its information image and ID as after a connection.
class MaintenanceTest : public SequencesTest, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        InstallFakeLink();
    }
    void TearDown() override
    {
        RemoveFakeLink();
        recorder.reset();
        SequencesTest::TearDown();
    }

    sim::TRecorderSim &Connect(TLoggerType type, std::uint16_t serial, std::uint8_t firmware)
    {
        TCurrentLogger &logger = test::UseRecorder(type, firmware);
        recorder = std::make_unique<sim::TRecorderSim>(type, serial, firmware);
        logger.SetSerial(serial);
        logger.UpdateRecorderID();
        Core().RidImage = recorder->Rid();
        // A fresh image sized like the RID, so a test has to load a backup or let the operation
        // fill it before its contents mean anything.
        Core().NewSettingsImage = RegisterImage(Core().RidImage.size());
        Core().RecorderOnLine = true;
        EXPECT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
        // The lambda reads the recorder member at each byte, so a test that replaces the recorder
        // after Connect has the new one answer on the same port.
        port->SetFarEnd([this](std::uint8_t byte) {
            const sim::TSimOutput out = recorder->Receive(byte);
            return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
        });
        return *recorder;
    }

    // True when the simulator recorded the command byte at any point since it was built, not only
    // in the last exchange.
    bool Sent(std::uint8_t command) const
    {
        const auto commands = recorder->Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // Reset in TearDown after the fake link is removed; tests may swap it for a recorder of
    // another type.
    std::unique_ptr<sim::TRecorderSim> recorder;
    TRecordedLog log;
};

} // namespace pelagon
