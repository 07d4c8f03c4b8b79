/*
 * Builds the measurement information report (.MIT) from the decoded measurement image (MidImage),
 * the current logger, the battery calculation, the channel statistics and the download counters,
 * plus the facts the caller gathers in TMitFacts. MeasurementInformationReport writes its sections
 * in a fixed order: identity and capacity, retrieval and communication, power-down, times, status
 * and mode, counts and battery, CRC state, group membership, measurement settings, pressure limits
 * and, for Kind 1, statistics. The private helpers each append one section and read the same core
 * state directly, so that state must already hold this connection's data. MakeMitFile names the
 * file after the measurement base and turns an EImageTooShort into a plain false.
 */
#include "link/reports/measurement_report.h"

#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/model/current_logger.h"
#include "core/model/memory_capacity.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/reports/recorder_report_lines.h"
#include "core/results/measurement_settings_report.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_errors.h"
#include "link/download/memory_download.h"
#include "link/reports/calibration_report.h"

#include <QFile>

namespace pelagon {

namespace {

QString Number(std::int64_t value)
{
    return QString::number(value);
}

// Right-aligns the number in width characters; 42 at width 10 gives eight spaces then 42, and a
// longer number is not cut.
QString Padded(std::int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width);
}

QString DateTimeText(TDateTime time)
{
    return FormatDateTime(u"ddddd tt", time);
}

// Unknown status codes get a line with fixed spacing. Known ones pad the "Status (n)" head to 25
// characters so the colon lines up: status 3 gives "Status (3)" plus 15 spaces, then ": " and the
// text.
QString StatusLine(std::uint8_t status)
{
    const QString known = RecorderStatusText(status);
    if (known.isEmpty())
        return QStringLiteral("Status ") + Number(status) + QStringLiteral("               : Unknown");
    const QString head = QStringLiteral("Status (") + Number(status) + QLatin1Char(')');
    return head.leftJustified(25) + QStringLiteral(": ") + known;
}

void AppendTableHead(TReportText &report)
{
    report.TabLine(QStringLiteral("Measurements           Number    Mem.used(%)"));
}

void AppendPowerDown(TReportText &report, const TMitFacts &facts)
{
    const CoreState &core = Core();
    const RegisterImage &mid = core.MidImage;
    const TLoggerType type = core.CurrentLogger.Model;
    // Byte 57 of the image is read as the power-down count; zero skips the cause and position
    // lines.
    const std::uint8_t count = mid[57];
    if (count > 0) {
        report.TabLine(QStringLiteral("Power-down count     : ") + Number(count));
        // The cause is picked in order: a single power-down with under 5% battery left points to
        // the battery. Otherwise TesselLine types point to the battery connection, and all others
        // to the cable.
        if (count == 1 && core.BatteryCalcResult.BatteryNowPercent < 5)
            report.TabLine(QStringLiteral(" Possibly caused by   : Expired battery"));
        else if (TesselLineTypes[type])
            report.TabLine(QStringLiteral(" Possibly caused by   : Bad battery connection"));
        else
            report.TabLine(QStringLiteral(" Possibly caused by   : Bad cable connection"));
        // Positions are printed only for PowerDownPositionTypes, and for the Sarvo only above
        // firmware 10. One power-down gives a single position line; more give a first and a last.
        const bool keepsPosition =
            PowerDownPositionTypes[type] && (type != TesselSarvoNr || core.CurrentLogger.FirmwareVersion > 10);
        if (keepsPosition) {
            if (count == 1) {
                report.Line(QStringLiteral("\t\tOccured before measurement nr: ") + MeasurementCountText(2, 1));
            } else {
                report.Line(QStringLiteral("\t\tOccured first before meas. nr: ") + MeasurementCountText(2, 1));
                report.Line(QStringLiteral("\t\tOccured last before meas. nr.: ") + MeasurementCountText(2, 2));
            }
        }
    } else if (facts.PowerDownInRam) {
        // With no counted power-down, one found by RAM detection still gets its own line.
        report.TabLine(QStringLiteral("Power-down occured   : RAM detection"));
    }
    // This check is independent of the count above: TesselLine types with byte 39 set also get the
    // connect-time power-down lines.
    if (TesselLineTypes[type] && mid[39] > 0) {
        report.TabLine(QStringLiteral("Power-down when connecting to PC"));
        report.TabLine(QStringLiteral("   Possibly caused by   : Expired battery"));
    }
    // The dash and blank line close the section even when nothing was printed in it.
    report.DashLine(46);
    report.EmptyLine();
}

void AppendCounts(TReportText &report, const TMitFacts &facts)
{
    const CoreState &core = Core();
    const RegisterImage &mid = core.MidImage;
    const TLoggerType type = core.CurrentLogger.Model;
    const TMBC_RES &battery = core.BatteryCalcResult;
    // The flag is handed on as the percent argument of FirstKindRow and SecondKindRow, so each
    // layout chooses per row.
    const auto row1 = [&](bool percent) { report.TabLine(FirstKindRow(battery, percent)); };
    const auto row2 = [&](bool percent) { report.TabLine(SecondKindRow(battery, percent)); };
    // For Sonic, both rows are printed, the second without percent, then the sonic recordings
    // count and secondary memory percentage eight spaces apart.
    if (type == TesselSonicNr) {
        AppendTableHead(report);
        row1(true);
        row2(false);
        report.TabLine(QStringLiteral("Sonic Recordings       ") + Number(battery.ExtraCount) + QString(8, u' ') +
                       Number(battery.SecondaryMemPercent));
    } else if (type == TesselGPSNr) {
        // GPS lists its own counts from the image before the common table.
        AppendGpsCounts(report, mid);
        AppendTableHead(report);
        row1(true);
        row2(true);
    } else if (LogicTypes[type]) {
        // Logic types use their own count layout and no common table head.
        AppendLogicCounts(report, mid, battery.MeasurementsTaken, facts.StoredMeasurementCount);
    } else {
        AppendTableHead(report);
        report.DashLine(46);
        // The default layout follows the channel mode: 1 shows the first row, 2 shows both, and
        // any other mode shows only the head and dash line.
        if (core.CDSet.ChannelMode == 1 || core.CDSet.ChannelMode == 2)
            row1(true);
        if (core.CDSet.ChannelMode == 2)
            row2(true);
    }
    if (type == TesselSarvoRNr) {
        // The Sarvo R adds its recycle position, counting one measurement per three bytes used;
        // 300 bytes give 100, and integer division drops any remainder.
        AppendRecyclePosition(report, facts.RecycleCount, facts.MemoryUsedBytes / 3);
    }
}

QString Fixed(long double value, int decimals, int width)
{
    // Fixed-point with the given decimals, right-aligned in width; the long double is narrowed to
    // double for QString::arg, so 0.25 with 2 decimals at width 18 gives 14 spaces then 0.25.
    return QStringLiteral("%1").arg(static_cast<double>(value), width, 'f', decimals);
}

void AppendStatistics(TReportText &report)
{
    const TChannelStatistics &statistics = Core().ChannelStatistics;
    std::int32_t measurements = 0;
    std::int32_t capacity = 0;
    GetMemoryCapacity(measurements, capacity);
    // The capacity is clamped to at least 1 so the percentage below cannot divide by zero when
    // GetMemoryCapacity reports none.
    const std::int32_t memoryBytes = std::max<std::int32_t>(1, capacity);
    report.EmptyLine();
    report.TabLine(QStringLiteral("    Statistical Data"));
    report.DashLine(28);
    report.TabLine(QStringLiteral("Unit value statistics"));
    report.TabLine(QStringLiteral(
        "Parameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Median"));
    report.DashLine(90);
    // Channels with no points are skipped in both tables. Labels are looked up by the same index,
    // so LongLabels and ShortLabels must run parallel to Channels.
    for (std::size_t i = 0; i < statistics.Channels.size(); ++i) {
        const TChannelStatistic &channel = statistics.Channels[i];
        if (channel.Count == 0)
            continue;
        // CountAndHalf, printed as bytes used in the second table, is taken against the byte
        // capacity: 150 of 60000 bytes gives 0.25%.
        const long double percent = 100.0L * channel.CountAndHalf / memoryBytes;
        report.TabLine(statistics.LongLabels[i].leftJustified(20) + Padded(channel.Count, 10) +
                       Fixed(percent, 2, 18) + Fixed(channel.ValueMin, 1, 11) + Fixed(channel.ValueMax, 1, 11) +
                       Fixed(channel.MeanValue, 1, 11) + Fixed(channel.MiddleValue, 1, 11));
    }
    report.EmptyLine();
    report.TabLine(QStringLiteral("Decimal value statistics"));
    report.TabLine(QStringLiteral(
        "Parameter             Nr.Points      Bytes used       Min        Max    Average     Median"));
    report.DashLine(90);
    for (std::size_t i = 0; i < statistics.Channels.size(); ++i) {
        const TChannelStatistic &channel = statistics.Channels[i];
        if (channel.Count == 0)
            continue;
        report.TabLine(statistics.ShortLabels[i].leftJustified(20) + Padded(channel.Count, 10) +
                       Padded(channel.CountAndHalf, 18) + Padded(channel.RawMin, 11) + Padded(channel.RawMax, 11) +
                       Padded(channel.MeanRaw, 11) + Padded(channel.MiddleRaw, 11));
    }
}

} // namespace

TReportText MeasurementInformationReport(const QString &fileName, TDateTime now, const TMitFacts &facts)
{
    // The build runs inside DecodeImage under the report title; an EImageTooShort that escapes it
    // is what MakeMitFile turns into false.
    return DecodeImage(QStringLiteral("Measurement information report"), [&] {
        const CoreState &core = Core();
        const LinkState &link = Link();
        const RegisterImage &mid = core.MidImage;
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        const TMBC_RES &battery = core.BatteryCalcResult;
        const TDownloadStats &download = DownloadStats();

        std::int32_t measurements = 0;
        std::int32_t bytes = 0;
        // The capacity feeds the capacity line. GetRecorderStartTimes returns the initiation time
        // and fills start, and both feed the time lines and the settings lines below.
        GetMemoryCapacity(measurements, bytes);
        const QString measures = MeasuresText(logger, measurements, true);
        TDateTime start;
        const TDateTime initiation = GetRecorderStartTimes(2, false, start);

        TReportText report;
        AppendReportHead(report, fileName, now, QStringLiteral("Date & Time: "));
        report.DashLine(52);
        report.TabLine(QStringLiteral("Recorder type             : ") + logger.GetDisplayName());
        report.TabLine(QStringLiteral("Recorder number           : ") + logger.RecorderID);
        report.TabLine(QStringLiteral("Recorder version          : ") + RecorderVersionText(logger));
        report.TabLine(QStringLiteral("Recorder measures         : ") + measures);
        report.TabLine(QStringLiteral("Memory capacity(Meas/Byte): ") + Number(measurements) + QStringLiteral(" / ") +
                       Number(bytes));
        report.TabLine(QStringLiteral("Measurement seq. number   : ") + Number(logger.SeqNumber));
        // The Artic program line is shown only for the Quorvan type.
        if (type == PTQuorvanNr)
            report.TabLine(QStringLiteral("Artic program: ") + facts.ArticProgramText);
        report.DashLine(46);
        report.EmptyLine();

        report.TabLine(facts.UserDefinition ? QStringLiteral("Retrieved according to    : User definition")
                                            : QStringLiteral("Retrieved according to    : Recorder definition"));
        // Sarvo R reports its recycles and current measurements, again counting one per three
        // bytes used.
        if (type == TesselSarvoRNr) {
            report.TabLine(QStringLiteral("Number of memory recycles : ") + Number(facts.RecycleCount));
            report.TabLine(QStringLiteral("Current no. of meas.      : ") + Number(facts.MemoryUsedBytes / 3));
        }
        // Error counts need both an ErrorMeasurementTypes type and the caller's ErrorCountOption;
        // they are the image's words at 12 and 14.
        if (ErrorMeasurementTypes[type] && facts.ErrorCountOption) {
            report.TabLine(QStringLiteral("Bad measurement count    : ") + Number(mid.Word(12)));
            report.TabLine(QStringLiteral("Extra measurements taken : ") + Number(mid.Word(14)));
        }
        report.TabLine(QStringLiteral("Communication statistics"));
        // The requested byte count comes from the caller, while every later line comes from the
        // download counters.
        report.Line(QStringLiteral("\t\tRequested bytes  : ") + Number(facts.RequestedBytes));
        report.Line(QStringLiteral("\t\tReceived bytes   : ") + Number(download.ReceivedBytes));
        report.Line(QStringLiteral("\t\tRequested packs  : ") + Number(download.PacketCount));
        report.Line(QStringLiteral("\t\tReceived packs   : ") + Number(download.LastGoodPacket));
        report.Line(QStringLiteral("\t\tRe-sent packs    : ") + Number(download.ResentPackets));
        report.Line(QStringLiteral("\t\tEmpty packs      : ") + Number(download.EmptyPackets));
        report.Line(QStringLiteral("\t\tNumber of errors : ") + Number(download.ReadErrors));
        // A user stop gets its own line. Other failures print their text only when the code is
        // within CommErrorText's range, and the text is built from its data and size, so it needs
        // no terminator.
        if (link.LinkErrorCode == LinkStopped)
            report.Line(QStringLiteral("\t\tRetrieval of data stopped by user"));
        else if (link.LinkErrorCode != LinkOK && link.LinkErrorCode < CommErrorText.size())
            report.Line(QStringLiteral("\t\tError message    : ") +
                        QString::fromLatin1(CommErrorText[link.LinkErrorCode].data(),
                                            static_cast<qsizetype>(CommErrorText[link.LinkErrorCode].size())));

        AppendPowerDown(report, facts);

        report.TabLine(QStringLiteral("Recorder initiation time : ") + DateTimeText(initiation));
        report.TabLine(QStringLiteral("Measurement start time   : ") + DateTimeText(start));
        report.TabLine(QStringLiteral("PC connection time       : ") + facts.ConnectionTimeText);
        report.TabLine(QStringLiteral("Data retrieval time      : ") + DateTimeText(now));
        report.TabLine(StatusLine(mid[47]));
        // Byte 45 picks the mode lines. 1 is power-saving sleep, shown with the initiation time as
        // the sleep time; 2 and 3 are sleep with data retrieved or not; any other value, 0
        // included, is measurement mode.
        switch (mid[45]) {
        case 1:
            report.TabLine(QStringLiteral("Recorder was last in     : Power saving sleep mode"));
            report.TabLine(QStringLiteral("Recorder was put to sleep: ") + DateTimeText(initiation));
            break;
        case 2:
        case 3:
            report.TabLine(QStringLiteral("Recorder mode            : Sleep mode"));
            report.TabLine(mid[45] == 2 ? QStringLiteral("                         : Data already retrieved")
                                        : QStringLiteral("                         : Data NOT retrieved"));
            break;
        default:
            report.TabLine(QStringLiteral("Recorder mode            : Measurement mode"));
            break;
        }

        AppendCounts(report, facts);
        report.TabLine(QStringLiteral("Measurement time (days:hours) : ") + Number(battery.Days) + QLatin1Char(':') +
                       Number(battery.Hours));
        report.TabLine(QStringLiteral("Memory used Byte / (%)        : ") + Number(battery.MemoryUsedBytes) +
                       QStringLiteral("  /  ") + Number(battery.MemoryUsedPercent));
        report.TabLine(QStringLiteral("Estimated battery life calculations"));
        report.TabLine(QStringLiteral("       At initiation time (%) : ") + Number(battery.BatteryAtInitiationPercent));
        report.TabLine(QStringLiteral("     At connection time (%) : ") + Number(battery.BatteryAtEndPercent));
        report.TabLine(QStringLiteral("            Remaining now (%) : ") + Number(battery.BatteryNowPercent));

        // With CRC disabled, the report falls back to the MID versus MDD comparison; an empty
        // MddMismatchCount is reported as the MDD file not being found.
        if (facts.CrcTestEnabled) {
            report.TabLine(QStringLiteral("CRC test on MID          : Enabled"));
        } else {
            report.TabLine(QStringLiteral("CRC test on MID          : Disabled"));
            if (facts.MddMismatchCount)
                report.TabLine(QStringLiteral("MID v.s. MDD mismatches  : ") + Number(*facts.MddMismatchCount));
            else
                report.TabLine(QStringLiteral("                         : MDD file not found"));
        }

        // The level reference is byte 60, shown only for Sonic from firmware 7.
        if (type == TesselSonicNr && logger.FirmwareVersion >= 7)
            report.TabLine(QStringLiteral("Level referance number        : ") + Number(mid[60]));
        // Group lines appear only when FindGroupMember matches the sequence number, serial and
        // type.
        if (const std::optional<TRitGroupMember> member = FindGroupMember(logger.SeqNumber, logger.Serial, type)) {
            report.EmptyLine();
            report.TabLine(QStringLiteral("In Group : ") + member->GroupName);
            report.EmptyLine();
            // MemberIndex is widened before adding 1, so the member number is shown one-based,
            // with index 0 as 1.
            report.TabLine(QStringLiteral("   Member: ") + Number(std::int64_t(member->MemberIndex) + 1) +
                           QStringLiteral("Alias: ") + member->Alias);
            report.EmptyLine();
            report.TabLine(QStringLiteral("RF interval (min): ") + Number(member->RfIntervalMinutes));
            report.EmptyLine();
            report.TabLine(QStringLiteral("Minutes int. ON: ") +
                           (member->MinuteShiftOn ? QStringLiteral("True") : QStringLiteral("False")));
            // The minute shift is printed only while minute shifting is on; the seconds shift
            // always is.
            if (member->MinuteShiftOn) {
                report.EmptyLine();
                report.TabLine(QStringLiteral("Minutes shift: ") + Number(member->MinuteShift));
            }
            report.EmptyLine();
            report.TabLine(QStringLiteral("Seconds shift: ") + Number(member->SecondShift));
        }

        report.EmptyLine();
        // Settings lines go in as returned, through Line, with no tab added.
        for (const QString &line : MeasurementSettingsLines(mid, start, initiation))
            report.Line(line);

        // PressureLogicLimitLines returns its lines without tabs, so TabLine supplies them;
        // non-logic types give none.
        for (const QString &line : PressureLogicLimitLines(mid))
            report.TabLine(line);
        // Statistics are appended only for Kind 1, after every other section.
        if (facts.Kind == 1)
            AppendStatistics(report);
        return report;
    });
}

bool MakeMitFile(const TMitFacts &facts, QString *errorText)
{
    // The .MIT goes beside the measurement's other files, named from MeasurementBaseName.
    const QString path = Link().MeasurementBaseName + QStringLiteral(".MIT");
    try {
        return WriteReportFile(path, MeasurementInformationReport(path, Now(), facts).Lines(), errorText);
    } catch (const EImageTooShort &) {
        return false;
    }
}

} // namespace pelagon
