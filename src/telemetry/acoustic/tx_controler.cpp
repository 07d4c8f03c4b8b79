/*
 * Drives the acoustic transmitter from the GUI thread. Each mode change first stops whatever holds
 * the link, then records the mode, its caption and whether Stop applies, and calls Changed so the
 * window redraws. Single commands go through the command link and leave a result line in memo_.
 * "Measure and Transmit" instead starts the owned worker, whose polls come back through
 * PollReceived; once the window queues them here, AddPoll writes each one to test.TXD and adds a
 * table row.
 */
#include "telemetry/acoustic/tx_controler.h"

#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "telemetry/acoustic/acoustic_test_files.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {
constexpr std::uint8_t ConfigCommand = 0x14;
constexpr std::uint8_t TransmitMesCommand = 0x29;
} // namespace

// True only for the train modes 2, 5, 7, 9 and 11 and the measure mode; single shots such as 1
// (Pulse) or 3 (Config) leave StopEnabled false.
bool TxModeStoppable(std::uint8_t mode)
{
    return mode == 2 || mode == 5 || mode == 7 || mode == 9 || mode == 11 || mode == TxMeasureMode;
}

TTxControler::TTxControler(TAcousticCommandLink link, TTxWorkerLink workerLink, std::unique_ptr<TData> table,
                           QString workFolder)
    : link_(std::move(link)), table_(std::move(table)), workFolder_(std::move(workFolder))
{
    worker_ = std::make_unique<TTxWorker>(std::move(workerLink));
    // The handler reads PollReceived at each poll, so the window may set it after construction.
    worker_->Received = [this](const TTxPoll &poll) {
        if (PollReceived)
            PollReceived(poll);
    };
}

TTxControler::~TTxControler()
{
    // The worker goes first, so its thread has ended and no poll is in flight while the table is
    // saved.
    worker_.reset();
    SaveAcousticTable(table_.get());
}

void TTxControler::Log(const QString &line)
{
    memo_ << line;
}

void TTxControler::SetMode(std::uint8_t mode, const QString &caption)
{
    // Whatever runs leaves the link first: the worker, or a train the
    // recorder keeps sending.
    if (stopEnabled_ || !worker_->Paused())
        Stop();
    // The log is cleared only on a different non-zero mode. Example: mode 4 then 4 keeps the lines
    // and 4 then 6 clears them, while Stop (mode 0) keeps them.
    if (mode != 0 && mode != mode_)
        memo_.clear();
    mode_ = mode;
    current_ = caption;
    stopEnabled_ = TxModeStoppable(mode);
    if (Changed)
        Changed();
}

void TTxControler::ModeButton(const TTxModeButton &button)
{
    SetMode(button.Mode, QString::fromLatin1(button.Caption));
    std::uint8_t reply = 0;
    // Success needs both the exchange and the reply byte 0x55; any other reply logs "Error".
    const bool ok = link_.ModeCommand(button.Command, reply) && reply == 0x55;
    Log(ok ? QStringLiteral("OK") : QStringLiteral("Error"));
    if (Changed)
        Changed();
}

void TTxControler::Config(std::int32_t pulse, std::int32_t pulseInterval, std::int32_t packageInterval)
{
    // The worker takes the new pulse values first, so later poll waits use them.
    worker_->SetPulse(pulse, pulseInterval);
    SetMode(3, QStringLiteral("Config"));
    // Pulse and pulse interval go low byte first, two bytes each; package interval sends only its
    // low byte. Example: pulse 300 (0x012C) sends 0x2C, 0x01.
    const std::array<std::uint8_t, 5> data{
        static_cast<std::uint8_t>(pulse & 0xFF), static_cast<std::uint8_t>(pulse >> 8 & 0xFF),
        static_cast<std::uint8_t>(pulseInterval & 0xFF), static_cast<std::uint8_t>(pulseInterval >> 8 & 0xFF),
        static_cast<std::uint8_t>(packageInterval & 0xFF)};
    Log(link_.Write(ConfigCommand, data) ? QStringLiteral("Config OK") : QStringLiteral("Failed"));
    if (Changed)
        Changed();
}

void TTxControler::TransmitMes(std::int32_t count)
{
    SetMode(13, QStringLiteral("Transmit MES"));
    // Only the low 16 bits of count are sent, low byte first.
    const std::array<std::uint8_t, 2> data{static_cast<std::uint8_t>(count & 0xFF),
                                           static_cast<std::uint8_t>(count >> 8 & 0xFF)};
    Log(link_.Write(TransmitMesCommand, data) ? QStringLiteral("41 OK") : QStringLiteral("Failed"));
    if (Changed)
        Changed();
}

void TTxControler::MeasureAndTransmit(std::int32_t pullTimer)
{
    // SetMode first leaves any running train or worker round, then Start zeroes the worker's
    // packet counter.
    SetMode(TxMeasureMode, QStringLiteral("Measure and Transmit"));
    worker_->Start(pullTimer);
}

void TTxControler::Stop()
{
    stopEnabled_ = false;
    // The worker is paused in the measure mode or while it runs; otherwise a train is on the link
    // and StopBytes ends it.
    if (mode_ == TxMeasureMode || !worker_->Paused())
        worker_->Pause();
    else
        link_.StopBytes();
    SetMode(0, QStringLiteral("Stop"));
}

void TTxControler::AddPoll(const TTxPoll &poll)
{
    QString error;
    // A failed write goes to TellTestFileFailure with fileFailureTold_ and memo_, and the row is
    // still added.
    if (!AppendTextLines(QDir(workFolder_).filePath(QString::fromLatin1(TestTxdFile)),
                         {PackageFileLine(poll.PacketCounter, poll.Time, poll.Package)}, PackageFileHeader(), &error))
        TellTestFileFailure(error, fileFailureTold_, memo_);
    const TTarnelPackage package = DecodeTarnelPackage(poll.Package);
    // Rows are numbered from 1 by the table's count; the columns are the decoded Value1, raw
    // temperature and raw pressure.
    table_->AddRow(static_cast<std::uint32_t>(table_->RowCount() + 1), poll.Time,
                   {double(package.Value1), double(poll.RawTemperature), double(poll.RawPressure)});
    if (RowAdded)
        RowAdded(poll);
}

} // namespace pelagon
