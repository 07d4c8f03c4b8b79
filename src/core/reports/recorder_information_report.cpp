/*
 * Builds the recorder information (.RIT) report from the core state's register image (RidImage),
 * the current logger and the battery calculation result, plus the TRitConnectionFacts the caller
 * passes in. RecorderInformationReport writes the identity and version lines, the start and mode
 * lines and the battery figures, then calls the helper sections in a fixed order: measurement
 * summary (skipped in power-saving sleep), power-down, CRC, group block for radio types, the
 * measurement settings lines and, for the GPS type, the GPS section. The group lookup is one
 * process-wide std::function, replaced by SetRitGroupLookup and read by FindGroupMember under the
 * same mutex. WriteRitFile names the file from the data path and recorder ID and writes this
 * report to it.
 */
#include "core/reports/recorder_information_report.h"

#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/model/current_logger.h"
#include "core/model/memory_capacity.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_report_lines.h"
#include "core/results/measurement_settings_report.h"
#include "core/services/main_window_services.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"

#include <mutex>

namespace pelagon {

namespace {

// Guards the stored lookup; both SetRitGroupLookup and FindGroupMember take it before touching the
// store.
std::mutex groupLookupLock;

// Function-local static, so it is built as an empty std::function on first use and shared by every
// caller.
TRitGroupLookup &GroupLookupStore()
{
    static TRitGroupLookup lookup;
    return lookup;
}

} // namespace

std::optional<TRitGroupMember> FindGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type)
{
    // The lookup is copied under the lock and called after the lock is released, so a slow lookup
    // does not block SetRitGroupLookup, and a replacement made meanwhile cannot destroy the
    // function while it runs.
    TRitGroupLookup lookup;
    {
        const std::lock_guard guard(groupLookupLock);
        lookup = GroupLookupStore();
    }
    // An empty std::function tests false, which covers both a lookup never set and one reset with
    // an empty value; that case logs the three arguments, the type as its number, and finds no
    // member.
    if (lookup)
        return lookup(seqNumber, serial, type);
    LogNotAvailable("FindRitGroupMember",
                    {QString::number(seqNumber), QString::number(serial), QString::number(TypeNumber(type))});
    return std::nullopt;
}

namespace {

QString DateTimeText(TDateTime time)
{
    return FormatDateTime(u"ddddd tt", time);
}

QString Number(std::int64_t value)
{
    return QString::number(value);
}

// A known code pads "Status (n)" to 30 characters before ": text", e.g. 7 gives "Status (7)"
// padded, then ": Measuring OK"; a code with empty text gets "Unknown" after a fixed gap instead
// of padding.
QString StatusLine(std::uint8_t status)
{
    const QString known = RecorderStatusText(status);
    const QString head = QStringLiteral("Status (") + Number(status) + QLatin1Char(')');
    if (known.isEmpty())
        return head + QStringLiteral("          : Unknown");
    return head.leftJustified(30) + QStringLiteral(": ") + known;
}

// Column titles and a 46-dash rule; every table layout calls this before its kind rows.
void AppendTableHead(TReportText &report)
{
    report.TabLine(QStringLiteral("Measurements           Number    Mem.used(%)"));
    report.DashLine(46);
}

// Prints time and memory, then picks one layout by model: Sonic below firmware 8 or Kovra, GPS,
// logic types, or the channel-mode table for all others, and finally the Sarvo R recycle lines.
void AppendMeasurementSummary(TReportText &report, const TRitConnectionFacts &facts)
{
    const CoreState &core = Core();
    const RegisterImage &rid = core.RidImage;
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const TMBC_RES &battery = core.BatteryCalcResult;
    // The flag chooses whether the row carries its memory-percent column.
    const auto row1 = [&](bool percent) { report.TabLine(FirstKindRow(battery, percent)); };
    const auto row2 = [&](bool percent) { report.TabLine(SecondKindRow(battery, percent)); };

    report.TabLine(QStringLiteral("Measurement time (days:hours) : ") + Number(battery.Days) + QLatin1Char(':') +
                   Number(battery.Hours));
    report.TabLine(QStringLiteral("Memory used Byte / (%)        : ") + Number(battery.MemoryUsedBytes) +
                   QStringLiteral("  /  ") + Number(battery.MemoryUsedPercent));
    // This test and the next overlap: a Sonic on firmware 7 prints the level reference (register
    // 60) and the three-row table, while firmware 8 prints the level reference and falls to the
    // later branches.
    if (type == TesselSonicNr && fw > 6) {
        report.TabLine(QStringLiteral("Level reference number        : ") + Number(rid[60]));
        report.EmptyLine();
    }

    if ((type == TesselSonicNr && fw < 8) || type == TesselKovraNr) {
        // The second kind's memory is the recordings', shown on their row.
        AppendTableHead(report);
        row1(true);
        row2(false);
        // The recordings row takes SecondaryMemPercent, the percent that the second-kind row above
        // left out.
        report.TabLine(
            MeasurementKindRow(QStringLiteral("Sonic Recordings"), battery.ExtraCount, battery.SecondaryMemPercent));
    } else if (type == TesselGPSNr) {
        AppendGpsCounts(report, rid);
        AppendTableHead(report);
        row1(true);
        row2(true);
    } else if (LogicTypes[type]) {
        AppendLogicCounts(report, rid, battery.MeasurementsTaken, facts.StoredMeasurementCount);
    } else {
        AppendTableHead(report);
        // Channel mode 1 prints only the first row, 2 prints both, and any other value leaves the
        // table head with no rows.
        if (core.CDSet.ChannelMode == 1 || core.CDSet.ChannelMode == 2)
            row1(true);
        if (core.CDSet.ChannelMode == 2)
            row2(true);
    }

    if (type == TesselSarvoRNr) {
        // Integer division: a position of 10 prints as 3.
        AppendRecyclePosition(report, facts.RecycleCount, facts.CurrentMeasurementPosition / 3);
    }
}

// Power-down count comes from register 57. A count of 1 blames the battery; higher counts blame
// the battery connection on line types, the cable otherwise. The register 39 check below runs
// whatever the count is.
void AppendPowerDown(TReportText &report, const TRitConnectionFacts &facts)
{
    const CoreState &core = Core();
    const RegisterImage &rid = core.RidImage;
    const TLoggerType type = core.CurrentLogger.Model;
    const std::uint8_t count = rid[57];
    if (count > 0) {
        report.TabLine(QStringLiteral("Power-down count     : ") + Number(count));
        if (count == 1)
            report.TabLine(QStringLiteral("Possibly caused by   : Expired battery"));
        else if (TesselLineTypes[type])
            report.TabLine(QStringLiteral("Possibly caused by   : Bad battery connection"));
        else
            report.TabLine(QStringLiteral("Possibly caused by   : Bad cable connection"));
        // Types listed in PowerDownPositionTypes print positions, except TesselSarvoNr below
        // firmware 11.
        const bool keepsPosition =
            PowerDownPositionTypes[type] && (type != TesselSarvoNr || core.CurrentLogger.FirmwareVersion >= 11);
        if (keepsPosition) {
            if (count == 1) {
                report.TabLine(QStringLiteral("Occured after measurement nr: ") + MeasurementCountText(1, 1));
            } else {
                report.TabLine(QStringLiteral("Occured first after meas. nr: ") + MeasurementCountText(1, 1));
                report.TabLine(QStringLiteral("Occured last after meas. nr : ") + MeasurementCountText(1, 2));
            }
        }
    } else if (facts.PowerDownInRam) {
        report.TabLine(QStringLiteral("Power-down occured   : RAM detection"));
    }
    if (TesselLineTypes[type] && rid[39] > 0) {
        report.TabLine(QStringLiteral("Power-down when connecting to PC"));
        report.TabLine(QStringLiteral("   Possibly caused by   : Expired battery"));
    }
}

// With the CRC test on, only the enabled line and the compare note can appear; the MDD mismatch
// count is printed only when the test is off.
void AppendCrc(TReportText &report, const TRitConnectionFacts &facts)
{
    if (facts.CrcTestEnabled) {
        report.TabLine(QStringLiteral("CRC test on RID          : Enabled"));
        if (facts.CrcPassedOnCompare)
            report.TabLine(QStringLiteral("CRC fault, passed on compare 2xRID"));
        return;
    }
    report.TabLine(QStringLiteral("CRC test on RID          : Disabled"));
    if (facts.MddMismatchCount)
        report.TabLine(QStringLiteral("RID v.s. MDD mismatches  : ") + Number(*facts.MddMismatchCount));
    else
        report.TabLine(QStringLiteral("                         : MDD file not found"));
}

// Any value above 0 gives N or E; 0 gives S or W.
void AppendHemispheres(TReportText &report, const RegisterImage &rid)
{
    report.TabLine(QStringLiteral("Latitude hemisphere : ") + (rid[25] > 0 ? QStringLiteral("N") : QStringLiteral("S")));
    report.TabLine(QStringLiteral("Longitude hemisphere: ") + (rid[26] > 0 ? QStringLiteral("E") : QStringLiteral("W")));
}

void AppendGpsSection(TReportText &report)
{
    const CoreState &core = Core();
    const RegisterImage &rid = core.RidImage;
    // The recorder keeps no digital-filter setting that could be named here,
    // so the label stands alone.
    report.TabLine(QStringLiteral("Digital filter : "));
    const std::uint8_t definition = rid[59];
    // Bit 1 wins over bit 0: register 59 holding 3 prints "Three equal codes", 1 prints "Two equal
    // codes", 0 the sync-and-parity text.
    report.TabLine(QStringLiteral("Good definition: ") + ((definition & 2)   ? QStringLiteral("Three equal codes")
                                                          : (definition & 1) ? QStringLiteral("Two equal codes")
                                                                             : QStringLiteral("Sync and parity OK")));
    // Serials up to 645 print the global-position lines without reading register 29.
    if (core.CurrentLogger.Serial <= 645) {
        report.TabLine(QStringLiteral("Prim. receive code: Global position"));
        report.TabLine(QStringLiteral("Resolution approx.: 1220 (m)"));
        return;
    }
    switch (rid[29]) {
    case 0:
        report.TabLine(QStringLiteral("Prim. receive code: Global position"));
        report.TabLine(QStringLiteral("Resolution approx.: 1220(m)"));
        break;
    case 1:
        report.TabLine(QStringLiteral("Prim. receive code  : FPS-1. Known N/S and E/W"));
        report.TabLine(QStringLiteral("Resolution approx.  : 610(m)"));
        AppendHemispheres(report, rid);
        break;
    case 2:
        report.TabLine(QStringLiteral("Prim. receive code  : FPS-2. Known N/S, E/W and sector"));
        report.TabLine(QStringLiteral("Resolution approx.  : 70(m)"));
        AppendHemispheres(report, rid);
        report.TabLine(QStringLiteral("Sector:"));
        report.TabLine(QStringLiteral("   Latitude         : ") + Number(rid[27]));
        report.TabLine(QStringLiteral("   Longitude        : ") + Number(rid[28]));
        break;
    case 3:
        report.TabLine(QStringLiteral("Prim. receive code: Fixed FPS-ID code"));
        break;
    // Any other register 29 value adds no receive-code lines.
    default:
        break;
    }
}

} // namespace

void SetRitGroupLookup(TRitGroupLookup lookup)
{
    const std::lock_guard guard(groupLookupLock);
    // Moved in under the lock, so FindGroupMember sees either the old or the new lookup whole.
    GroupLookupStore() = std::move(lookup);
}

void AppendRitGroupBlock(TReportText &report, const TRitGroupMember &member)
{
    report.EmptyLine();
    report.TabLine(QStringLiteral("In Group : ") + member.GroupName);
    // The zero-based index is widened to 64 bits before adding one, so an index at the int32
    // maximum cannot overflow.
    report.TabLine(QStringLiteral("   Member: ") + Number(std::int64_t(member.MemberIndex) + 1) +
                   QStringLiteral("Alias: ") + member.Alias);
    report.TabLine(QStringLiteral("RF interval (min): ") + Number(member.RfIntervalMinutes));
    report.TabLine(QStringLiteral("Minutes int. ON: ") +
                   (member.MinuteShiftOn ? QStringLiteral("True") : QStringLiteral("False")));
    if (member.MinuteShiftOn)
        report.TabLine(QStringLiteral("Minutes shift: ") + Number(member.MinuteShift));
    report.TabLine(QStringLiteral("Seconds shift: ") + Number(member.SecondShift));
}

// Each feature is decided by comparing firmware with a per-type threshold table; the base keeps
// two spaces whether or not "DM/" follows.
QString RecorderVersionText(const TCurrentLogger &logger)
{
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    QString text = Link().FirmwareVersionText;
    text += fw < LargeMemoryMinVersion[type] ? QStringLiteral("  ") : QStringLiteral("  DM/");
    text += fw < Crc16PacketVersion[type] ? QStringLiteral("CRC8/") : QStringLiteral("CRC16/");
    text += Number(Link().LinkBaudRate);
    if (fw >= NewFirmwareVersion[type])
        text += QStringLiteral("/MSO");
    if (fw >= StartDateVersion[type])
        text += QStringLiteral("/RST");
    if (type == VostrelOrviNr && Core().OrviGen22)
        text += QStringLiteral("/HighRes");
    return text;
}

TReportText RecorderInformationReport(const QString &fileName, TDateTime now, bool fromStoredFile,
                                      const TRitConnectionFacts &facts)
{
    return DecodeImage(QStringLiteral("Recorder information report"), [&] {
        const CoreState &core = Core();
        const RegisterImage &rid = core.RidImage;
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        const TMBC_RES &battery = core.BatteryCalcResult;

        std::int32_t measurements = 0;
        std::int32_t bytes = 0;
        // GetMemoryCapacity fills both values first; MeasuresText may then overwrite measurements
        // for conductivity variants, so it must run after it and before the capacity line is
        // printed. The false argument keeps suffix 4 from counting as conductivity here.
        GetMemoryCapacity(measurements, bytes);
        const QString measures = MeasuresText(logger, measurements, false);
        TDateTime start;
        // Returns the initiation time and fills start; both feed the settings lines near the end
        // as well as the lines printed here.
        const TDateTime initiation = GetRecorderStartTimes(1, false, start);
        // Register 45 selects the mode block: 1 is power-saving sleep, 2 and 3 are sleep with data
        // retrieved or not, any other value is measurement mode.
        const std::uint8_t state = rid[45];

        TReportText report;
        AppendReportHead(report, fileName, now);
        report.DashLine(54);
        report.TabLine(QStringLiteral("Recorder type              : ") + logger.GetDisplayName());
        report.TabLine(QStringLiteral("Recorder number            : ") + logger.RecorderID);
        report.TabLine(QStringLiteral("Recorder version           : ") + RecorderVersionText(logger));
        report.TabLine(QStringLiteral("Recorder measures          : ") + measures);
        report.TabLine(QStringLiteral("Memory capacity (Meas/Byte): ") + Number(measurements) + QStringLiteral(" / ") +
                       Number(bytes));
        report.TabLine(QStringLiteral("Measurement sequence number: ") + facts.SequenceNumberText);
        if (type == PTQuorvanNr)
            report.TabLine(QStringLiteral("Artic program: ") + facts.ArticProgramText);
        report.EmptyLine();
        report.DashLine(54);
        report.TabLine(QStringLiteral("Recorder was started from PC  : ") + DateTimeText(initiation));
        report.TabLine(QStringLiteral("PC Connection Time            : ") + facts.ConnectionTimeText);

        // State 1 prints the initiation time as the sleep time and skips the status line and the
        // measurement summary.
        if (state == 1) {
            report.TabLine(QStringLiteral("Recorder was last in          : Power saving sleep mode"));
            report.TabLine(QStringLiteral("Recorder was put to sleep     : ") + DateTimeText(initiation));
        } else {
            if (state == 2 || state == 3) {
                report.TabLine(QStringLiteral("Recorder mode                 : Sleep mode"));
                report.TabLine(state == 2 ? QStringLiteral("                              : Data already retrieved")
                                          : QStringLiteral("                              : Data NOT retrieved"));
            } else {
                report.TabLine(QStringLiteral("Recorder mode                 : Measurement mode"));
            }
            report.TabLine(StatusLine(rid[47]));
            if (fromStoredFile) {
                report.EmptyLine();
                // The "Last known settings" heading appears only for a stored file, between the
                // status line and the summary.
                report.TabLine(QStringLiteral("                Last known settings                   "));
                report.DashLine(54);
                report.DashLine(54);
            }
            AppendMeasurementSummary(report, facts);
        }

        if (HeartRateTypes[type] && facts.ExtraMeasurementOption) {
            // Word registers 12 and 14, printed only when the sequence's extra-measurement option
            // is set.
            report.TabLine(QStringLiteral("Bad measurement count    : ") + Number(rid.Word(12)));
            report.TabLine(QStringLiteral("Extra measurements taken : ") + Number(rid.Word(14)));
        }

        report.EmptyLine();
        report.TabLine(QStringLiteral("Estimated battery life calculations"));
        report.TabLine(QStringLiteral("       At initiation time (%) : ") + Number(battery.BatteryAtInitiationPercent));
        if (fromStoredFile)
            report.TabLine(QStringLiteral("       At connection time (%) : ") + Number(battery.BatteryAtEndPercent));
        report.TabLine(QStringLiteral("            Remaining now (%) : ") + Number(battery.BatteryNowPercent));

        AppendPowerDown(report, facts);
        AppendCrc(report, facts);

        if (RFTypes[type]) {
            // A stored file names the sequence its image was taken in.
            const std::int32_t seqNumber = fromStoredFile ? rid[44] * 256 + rid[43] : logger.SeqNumber;
            // With no member, or no lookup installed, the report simply has no group block.
            if (const std::optional<TRitGroupMember> member = FindGroupMember(seqNumber, logger.Serial, type))
                AppendRitGroupBlock(report, *member);
        }

        // Settings lines are left out only for an old Orvi recorder in power-saving sleep (state
        // 1).
        if (!(core.OldOrviRecorder && state == 1)) {
            report.EmptyLine();
            for (const QString &line : MeasurementSettingsLines(rid, start, initiation))
                report.Line(line);
        }
        if (type == TesselGPSNr)
            AppendGpsSection(report);
        return report;
    });
}

bool WriteRitFile(bool fromStoredFile, const TRitConnectionFacts &facts)
{
    // The same path is passed as the report's file name, so the head names the file being written;
    // the time is taken once here.
    const QString path = MainWindow().GetDataPath() + Core().CurrentLogger.RecorderID + QStringLiteral(".RIT");
    return WriteReportFile(path, RecorderInformationReport(path, Now(), fromStoredFile, facts));
}

} // namespace pelagon
