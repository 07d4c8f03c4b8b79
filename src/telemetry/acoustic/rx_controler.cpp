/*
 * Drives the acoustic receiver from the GUI thread. Each mode sends its start command over the
 * command link, and only on the reply 0x55 is the worker started with that mode's package size.
 * The worker's callbacks pass straight through to the controller's own callbacks, and the window
 * brings them back into AddPackage, ShowReadError and ShowError. Those fill the memo, append to
 * test.log and test.RXD, and add a table row. The statistics object is shared by reference with
 * the worker, so the controller sets the expected id and interval on it and resets it on a type
 * change; each change ends in Notify so the window can redraw.
 */
#include "telemetry/acoustic/rx_controler.h"

#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "platform/row_file.h"
#include "telemetry/acoustic/acoustic_test_files.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {
// Sent through ModeCommand by SendRxCommand, which accepts only the reply 0x55.
constexpr std::uint8_t StartMesCommand = 0x01;
constexpr std::uint8_t StartSingleByteCommand = 0x02;
constexpr std::uint8_t ConfigCommand = 0x14;
// Memo1 keeps the last few packages only.
constexpr qsizetype MemoLines = 9;
} // namespace

// Pulse and PulseInterval go low byte first; PackageInterval and SPulseFactor keep only their low
// byte; UseGroup is not written. With the defaults: 710 = 0x02C6 gives C6 02, 1700 = 0x06A4 gives
// A4 06, then 0x28, 1, 0x32.
std::array<std::uint8_t, 7> TTarnelRxConfig::WireBytes() const
{
    return {static_cast<std::uint8_t>(Pulse & 0xFF),         static_cast<std::uint8_t>(Pulse >> 8 & 0xFF),
            static_cast<std::uint8_t>(PulseInterval & 0xFF), static_cast<std::uint8_t>(PulseInterval >> 8 & 0xFF),
            static_cast<std::uint8_t>(PackageInterval & 0xFF), static_cast<std::uint8_t>(UseClocking ? 1 : 0),
            static_cast<std::uint8_t>(SPulseFactor & 0xFF)};
}

TRxControler::TRxControler(TAcousticCommandLink link, TRxWorkerLink workerLink, std::unique_ptr<TData> table,
                           QString workFolder)
    : link_(std::move(link)), table_(std::move(table)), workFolder_(std::move(workFolder))
{
    // Taken now rather than on the first change of the controls, so the
    // first packages are already checked against them.
    statistics_.SetExpectedId(RxDefaultId);
    // pulse_ and pulseInterval_ are still 0 here, so the air time is 0.7 ms and the expected
    // interval is (100 + 0.7) ms in days until Config stores real values.
    statistics_.SetExpectedInterval(TarnelExpectedIntervalDays(interval_, pulse_, pulseInterval_));
    RowFile log;
    // A failure to create test.log or write its CRLF-ended header is reported through
    // TellTestFileFailure, which shares fileFailureTold_ with the later appends.
    if (!log.create(QDir(workFolder_).filePath(QString::fromLatin1(TestLogFile))) ||
        !log.append(TestLogHeader().toLatin1() + "\r\n"))
        TellTestFileFailure(log.errorText(), fileFailureTold_, memo_);
    // Built after the expectations are set, and given statistics_ by reference, so the worker's
    // thread counts against them from its first package.
    worker_ = std::make_unique<TRxWorker>(std::move(workerLink), statistics_);
    // These run on the worker's thread and only forward to the controller's callbacks; an unset
    // callback drops the event.
    worker_->Received = [this](const TRxPackage &package) {
        if (PackageReceived)
            PackageReceived(package);
    };
    worker_->ReadError = [this](std::int32_t read, std::int32_t wanted) {
        if (ReadFailed)
            ReadFailed(read, wanted);
    };
    worker_->Failed = [this](const QString &message) {
        if (ErrorRaised)
            ErrorRaised(message);
    };
}

TRxControler::~TRxControler()
{
    // The worker goes first so its thread has ended before the table is saved.
    worker_.reset();
    SaveAcousticTable(table_.get());
}

void TRxControler::Notify()
{
    if (Changed)
        Changed();
}

void TRxControler::SetMode(std::uint8_t mode, const QString &caption)
{
    // A running worker is paused whatever "Stop" shows: in single-byte mode
    // it stays disabled, and the worker must not read on while a command
    // writes.
    if (stopEnabled_ || !worker_->Paused())
        Stop();
    // Mode 0 (from Stop) and a repeat of the same mode keep the memo; only a switch to another
    // non-zero mode clears it.
    if (mode != 0 && mode != mode_)
        memo_.clear();
    mode_ = mode;
    current_ = caption;
    // Only MES mode enables Stop; single-byte mode and Config (mode 3) leave it disabled.
    stopEnabled_ = mode == RxMesMode;
    Notify();
}

// Returns false when the link command fails or the reply is anything but 0x55; nothing goes to the
// memo then and the worker stays paused.
bool TRxControler::SendRxCommand(std::uint8_t command)
{
    std::uint8_t reply = 0;
    if (!link_.ModeCommand(command, reply) || reply != 0x55)
        return false;
    memo_ << QStringLiteral("OK");
    Notify();
    return true;
}

void TRxControler::RetrieveMesPackages()
{
    SetMode(RxMesMode, QStringLiteral("Retrieve MES packages"));
    // MES packages are read 6 bytes at a time.
    if (SendRxCommand(StartMesCommand))
        worker_->Start(6);
}

void TRxControler::RetrieveSingleByte()
{
    SetMode(RxSingleByteMode, QStringLiteral("Retrieve single byte"));
    // Single-byte mode reads 2 bytes per package.
    if (SendRxCommand(StartSingleByteCommand))
        worker_->Start(2);
}

void TRxControler::Config(const TTarnelRxConfig &config)
{
    pulse_ = config.Pulse;
    pulseInterval_ = config.PulseInterval;
    // Recomputes the expected interval with the new air time, e.g. 710 and 1700 give 111.56 ms, so
    // interval 100 expects 211.56 ms.
    IntervalChanged(interval_);
    // SetMode pauses the worker before the write, so no read runs while the command is on the
    // link.
    SetMode(3, QStringLiteral("Config"));
    memo_ << (link_.Write(ConfigCommand, config.WireBytes()) ? QStringLiteral("Config OK") : QStringLiteral("Failed"));
    Notify();
}

void TRxControler::TypeChanged(int type)
{
    // Clears every count and marks the next package as first, so no gap is measured against a
    // package of the old type.
    statistics_.Reset(type);
    Notify();
}

void TRxControler::IdChanged(std::int32_t id)
{
    // Only affects MAT packages, whose first expected byte is offset by this id.
    statistics_.SetExpectedId(id);
}

void TRxControler::IntervalChanged(std::int32_t intervalMs)
{
    interval_ = intervalMs;
    statistics_.SetExpectedInterval(TarnelExpectedIntervalDays(intervalMs, pulse_, pulseInterval_));
}

void TRxControler::Stop()
{
    stopEnabled_ = false;
    worker_->Pause();
    link_.StopBytes();
    // This SetMode does not call Stop again, because stopEnabled_ is now false and the worker is
    // paused.
    SetMode(0, QStringLiteral("Stop"));
}

void TRxControler::AddPackage(const TRxPackage &package)
{
    const TStatistics::TCounts &c = package.Counts;
    // The memo is emptied once it holds more than MemoLines (9) lines, before the new line goes
    // in, so it restarts at one line.
    if (memo_.size() > MemoLines)
        memo_.clear();
    // The two-argument arg fills %2 and %3 in one call with the time and hex text.
    memo_ << QStringLiteral("%1 %2 %3 %4")
                 .arg(c.PacketNumber())
                 .arg(FormatDateTime(u"yyyy/mm/dd hh:nn:ss.zzz", package.Time), package.HexText)
                 .arg(c.PacksWithErrors);
    // The test.log row, tab-separated: number, time, hex text, last code, measurement number, both
    // values, packs with errors, lost windows, lost packs.
    const QString log = QStringList{QString::number(c.PacketNumber()), FormatDateTime(u"", package.Time),
                                    package.HexText, QString::number(c.LastCode), QString::number(c.LastMeasNumber),
                                    QString::number(c.LastValue1), QString::number(c.LastValue2),
                                    QString::number(c.PacksWithErrors), QString::number(c.LostWindows),
                                    QString::number(c.LostPacks)}
                            .join(u'\t');
    const QDir work(workFolder_);
    QString error;
    if (!AppendTextLines(work.filePath(QString::fromLatin1(TestLogFile)), {log}, TestLogHeader(), &error))
        TellTestFileFailure(error, fileFailureTold_, memo_);
    // test.RXD takes the raw buffer; both appends share one error string and the one-time failure
    // flag.
    if (!AppendTextLines(work.filePath(QString::fromLatin1(TestRxdFile)),
                         {PackageFileLine(c.PacketNumber(), package.Time, package.Buffer)}, PackageFileHeader(), &error))
        TellTestFileFailure(error, fileFailureTold_, memo_);
    const TTarnelPackage decoded = DecodeTarnelPackage(package.Buffer);
    // Row keys count from 1 in order of arrival, and the three decoded values become the row's
    // columns.
    table_->AddRow(static_cast<std::uint32_t>(table_->RowCount() + 1), package.Time,
                   {double(decoded.Value1), double(decoded.Value2), double(decoded.Value3)});
    if (RowAdded)
        RowAdded(package);
    Notify();
}

void TRxControler::ShowReadError(std::int32_t read, std::int32_t wanted)
{
    memo_ << QStringLiteral("Error %1/%2").arg(read).arg(wanted);
    Notify();
}

void TRxControler::ShowError(const QString &message)
{
    memo_ << message;
    Notify();
}

} // namespace pelagon
