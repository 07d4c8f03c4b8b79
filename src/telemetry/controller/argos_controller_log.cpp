/*
 * Keeps the satellite controller's command log and report texts behind one mutex; the worker
 * writes them and the window reads them. Each writer calls its notifier only after releasing the
 * lock, so a handler may call a Take method without deadlock. BeginCommand and EndCommand keep the
 * nesting depth that indents the command lines. Each Take returns the lines after the last shown
 * index and moves that index to the end.
 */
#include "telemetry/controller/argos_controller_log.h"

#include "platform/row_file.h"

#include <QFile>

#include <array>

namespace pelagon {

void TArgosControllerLog::AddText(const QString &text)
{
    {
        std::lock_guard guard(lock_);
        reportTexts_ << text;
    }
    if (ReportTextAdded)
        ReportTextAdded();
}

void TArgosControllerLog::Add(const QString &line)
{
    {
        std::lock_guard guard(lock_);
        commandLog_ << line;
    }
    if (CommandLogChanged)
        CommandLogChanged();
}

void TArgosControllerLog::BeginCommand(const QString &name)
{
    QString line;
    {
        std::lock_guard guard(lock_);
        // The indent is taken before the increment, so a nested command sits two spaces deeper
        // than its parent; the second Begin gets two spaces.
        line = QString(2 * indent_, QLatin1Char(' ')) + name;
        ++indent_;
    }
    Add(line);
}

void TArgosControllerLog::EndCommand(bool result)
{
    QString line;
    {
        std::lock_guard guard(lock_);
        // Clamped at 0 so an EndCommand after ResetIndent stays in range; the result line takes
        // its command's indentation.
        indent_ = std::max(indent_ - 1, 0);
        line = QString(2 * indent_, QLatin1Char(' ')) + (result ? QStringLiteral("True") : QStringLiteral("False"));
    }
    Add(line);
}

void TArgosControllerLog::ResetIndent()
{
    std::lock_guard guard(lock_);
    indent_ = 0;
}

void TArgosControllerLog::AddDoneBanner()
{
    {
        std::lock_guard guard(lock_);
        commandLog_ << QStringLiteral("********************") << QStringLiteral("********Done********")
                    << QStringLiteral("********************");
    }
    if (CommandLogChanged)
        CommandLogChanged();
}

void TArgosControllerLog::AddCommandLine(const QString &line)
{
    Add(line);
}

QStringList TArgosControllerLog::TakeNewCommandLines()
{
    std::lock_guard guard(lock_);
    // Lines are never removed, so the shown index stays valid; with nothing new the result is
    // empty.
    const QStringList lines = commandLog_.mid(commandShown_);
    commandShown_ = commandLog_.size();
    return lines;
}

QStringList TArgosControllerLog::TakeNewReportTexts()
{
    std::lock_guard guard(lock_);
    const QStringList lines = reportTexts_.mid(reportShown_);
    reportShown_ = reportTexts_.size();
    return lines;
}

const QStringList &IntRegBitLabels(int byte)
{
    static const std::array<QStringList, 3> labels{
        QStringList{"IDLE", "RX_IN_PROGRESS", "TX_IN_PROGRESS", "BUSY", "RX_VALID_MESSAGE", "RX_SATELLITE_DETECTED",
                    "TX_FINISHED", "MCU_COMMAND_ACCEPTED"},
        QStringList{"CRC_CALCULATED", "-", "-", "-", "FSM_STATE_CHANGED", "RX_TIMEOUT", "SATELLITE_TIMEOUT",
                    "RX_BUFFER_OVERFLOW"},
        QStringList{"TX_INVALID_MESSAGE", "MCU_COMMAND_REJECTED", "MCU_COMMAND_OVERFLOW", "WATCHDOG_TRIGGERED",
                    "TX_TIMEOUT", "INTERNAL_ERROR", "dsp2mcu_int1", "dsp2mcu_int2"},
    };
    // at throws for any byte outside 0 to 2.
    return labels.at(std::size_t(byte));
}

std::uint32_t IndicatorBgr(bool set)
{
    // In BGR red is the low byte, so 0x000080 is half-intensity red.
    return set ? 0x008000 : 0x000080;
}

bool AppendReportFile(const QString &path, const QStringList &lines, QString *errorText)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    return AppendRowsToFile(path, bytes, errorText);
}

} // namespace pelagon
