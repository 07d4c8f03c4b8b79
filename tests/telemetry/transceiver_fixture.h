#pragma once

#include "link/link_fixture.h"
#include "recorder-sim/recorder_sim.h"
#include "support/artic_memory_file.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/transceiver/quorvan_sinks.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pelagon {

// The pop-up recorder on the in-memory port, played by the software
// recorder, on a virtual clock; the telemetry folders in a scratch folder.
class TransceiverTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetTelemetryState();
        ASSERT_TRUE(folder_.isValid());
        Telemetry().ArticFolder = folder_.filePath(QStringLiteral("Artic"));
        Telemetry().WorkFolder = folder_.filePath(QStringLiteral("Telemetry"));
        UseType(PTQuorvanNr);
        OpenPort(38400);
        recorder = std::make_unique<sim::TRecorderSim>(PTQuorvanNr, 1234);
        ConnectRecorder();
    }

    void TearDown() override
    {
        ResetTelemetryState();
        LinkTest::TearDown();
    }

    // The software recorder behind the port. A silence longer than its
    // patience ends a half-done exchange, as on a real line.
    void ConnectRecorder()
    {
        sim::TRecorderSim *far = recorder.get();
        auto lastByte = std::make_shared<std::int64_t>(0);
        port->SetFarEnd([this, far, lastByte](std::uint8_t byte) {
            if (Now() - *lastByte > sim::AbandonAfterMs(38400))
                far->AbandonExchange();
            *lastByte = Now();
            const sim::TSimOutput out = far->Receive(byte);
            return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
        });
    }

    // Writes a file into the Artic folder.
    void WriteArticFile(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(Telemetry().ArticFolder);
        QFile file(QDir(Telemetry().ArticFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A memory file of count bytes: 8 characters of address, 16 bytes a line.
    static QByteArray MemoryFileText(int count, int seed) { return testing::ArticMemoryFileText(count, seed); }

    static std::vector<std::uint8_t> MemoryBytes(int count, int seed)
    {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>((i * 13 + seed) & 0xFF));
        return bytes;
    }

    void WriteMemoryFiles(int p, int x, int y)
    {
        WriteArticFile(QString::fromLatin1(ProgramMemoryFile), MemoryFileText(p, 1));
        WriteArticFile(QString::fromLatin1(XMemoryFile), MemoryFileText(x, 2));
        WriteArticFile(QString::fromLatin1(YMemoryFile), MemoryFileText(y, 3));
    }

    std::unique_ptr<sim::TRecorderSim> recorder;

private:
    QTemporaryDir folder_;
};

// A report log and status sink that keep every call as a line.
class RecordingQuorvanSinks final : public IPtQuorvanReportLog, public IPtQuorvanStatus {
public:
    void AddText(const QString &text) override { Texts << text; }
    void BeginCommand(const QString &name) override { Log << QStringLiteral("Begin ") + name; }
    void EndCommand(bool result) override { Log << (result ? QStringLiteral("End True") : QStringLiteral("End False")); }
    void InterruptLinesChanged() override { Status << QStringLiteral("lines"); }
    void ArticStatusChanged(int index, bool isZero) override
    {
        Status << QStringLiteral("artic %1 %2").arg(index).arg(isZero ? "zero" : "set");
    }
    void IntRegChanged(int index, std::uint8_t value) override
    {
        Status << QStringLiteral("int %1 %2").arg(index).arg(value, 2, 16, QLatin1Char('0'));
    }
    void RxFilterModeChanged(int index, std::uint8_t value) override
    {
        Status << QStringLiteral("filter %1 %2").arg(index).arg(value);
    }

    QStringList Texts;
    QStringList Log;
    QStringList Status;
};

} // namespace pelagon
