/*
 * Builds the lines of the conversion report, written as a .CIT file next to the data file, from
 * the shared core and conversion state. The sections come in a fixed order: a header with recorder
 * facts, then pasteurisation and CO2 values, run totals, data-file unit and format settings,
 * out-of-range limits, methods and counts, and channel statistics. ConversionReport calls one
 * Append function per section into a single TReportText. AddConversionReport stamps the current
 * time into the run facts, derives the file name and copies every line into the conversion's
 * result files. The recorder model's type tables and the options the conversion applied decide
 * which lines appear.
 */
#include "conversion/report/conversion_report.h"
#include "conversion/result_files/conversion_files.h"

#include "conversion/formulas/conversion_options.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/pasteurisation.h"
#include "core/images/image_timing.h"
#include "core/images/rid_ranges.h"
#include "core/model/current_logger.h"
#include "core/model/memory_capacity.h"
#include "core/model/program_names.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pelagon {

namespace {

// The 46-dash rule that closes the header and pasteurisation blocks.
const QString Dashes46 = QStringLiteral("----------------------------------------------");

// A plain decimal with no padding. Counts of every width pass through it.
QString Number(std::int64_t value)
{
    return QString::number(value);
}

// Width 5, three decimals.
QString X3(long double value)
{
    // The long double is narrowed to double for QString::arg. The width is only a minimum, so
    // -12.345 prints as all seven characters. Shorter values are right-aligned with spaces.
    return QStringLiteral("%1").arg(static_cast<double>(value), 5, 'f', 3);
}

// Right-aligns the value in at least width columns. A wider value is printed in full, which shifts
// the rest of the line.
QString W(std::int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width);
}

QString DateTimeText(TDateTime time)
{
    // No check is made here, so a zero TDateTime, as RecorderStartTimes yields on failure, is
    // still formatted.
    return FormatDateTime(u"ddddd tt", time);
}

QString TimeSpanText(const TMeasurementTime &time)
{
    // Fields are unpadded and joined by colons, so 3 days, 4 h, 5 min and 6 s gives "3:4:5:6".
    return Number(time.Days) + u':' + Number(time.Hours) + u':' + Number(time.Minutes) + u':' + Number(time.Seconds);
}

QString LimitPair(std::uint16_t lower, std::uint16_t upper)
{
    // Each bound takes five columns, so 200 and 600 give "  200 -   600".
    return W(lower, 5) + QStringLiteral(" - ") + W(upper, 5);
}

QString LimitPair(const TDvLimits &limits, std::size_t set)
{
    // The set index picks one stored pair of bounds. AppendCalibrationLimits passes 1 for the
    // backup image and 2 for the RID image, and AppendDvLimits passes UserDvLimitSet or 0. The
    // index is not range-checked.
    return LimitPair(limits.Lower[set], limits.Upper[set]);
}

// Which channels this recorder's report speaks of.
struct TReportChannels {
    // The recorder model. The section functions also compare it with single model numbers.
    TLoggerType Type{};
    // Temperature lines appear unless ChannelsOf finds a pressure-only variant.
    bool Temperature = true;
    bool Pressure = false;
    bool Conductivity = false;
    bool Angles = false;
    bool PitchRoll = false;
};

// Each flag is read from a type table indexed by the model. Pressure also needs the logger not to
// be a variant without pressure, and Temperature is cleared for the pressure-only variant.
TReportChannels ChannelsOf(const TCurrentLogger &logger)
{
    TReportChannels channels;
    channels.Type = logger.Model;
    channels.Temperature = !logger.IsPressureOnlyVariant();
    channels.Pressure = PressureTypes[logger.Model] && !logger.IsVariantWithoutPressure();
    channels.Conductivity = ConductivityReportTypes[logger.Model];
    channels.Angles = AngleReportTypes[logger.Model];
    channels.PitchRoll = PitchRollTypes[logger.Model];
    return channels;
}

QString MeasuresText(const TCurrentLogger &logger)
{
    // Only non-T variants take the text from the table. The explicit size means the entry needs no
    // terminator.
    if (!logger.IsTVariant())
        return QString::fromUtf8(MeasuredQuantities[logger.Model].data(),
                                 static_cast<qsizetype>(MeasuredQuantities[logger.Model].size()));
    // T variants are described by the core's model-name suffix index instead: 3 or 4 give
    // temperature and conductivity, 2 gives pressure only, and any other value gives temperature
    // only.
    switch (Core().ModelNameSuffixIndex) {
    case 3:
    case 4:
        return QStringLiteral("Temperature and Conductivity");
    case 2:
        return QStringLiteral("Pressure only");
    default:
        return QStringLiteral("Temperature only");
    }
}

// The measurement image's initiation and start, 0 when it holds none.
void RecorderStartTimes(TDateTime &initiation, TDateTime &start)
{
    try {
        // The initiation time is the return value and the start comes back through the out
        // parameter. On an EKelvaraError both are reset to a zero TDateTime, so the header still
        // prints instead of the whole report failing.
        initiation = GetRecorderStartTimes(2, false, start);
    } catch (const EKelvaraError &) {
        initiation = start = TDateTime{};
    }
}

void AppendHeader(TReportText &report, const QString &fileName, const TConversionRunFacts &facts)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // Both start at 0 so a capacity query that writes nothing still prints 0.
    std::int32_t capacity = 0;
    std::int32_t capacityBytes = 0;
    GetMemoryCapacity(capacity, capacityBytes);
    TDateTime initiation;
    TDateTime start;
    RecorderStartTimes(initiation, start);
    // The labels are padded to one width so the colons line up. The header uses the same column as
    // the conversion and settings lines that follow.
    report.TabLine(QStringLiteral("Filename: ") + fileName);
    report.TabLine(ApplicationTitle());
    report.TabLine(QStringLiteral("Description: ") + facts.Description);
    report.TabLine(Dashes46);
    report.TabLine(QStringLiteral("Recorder type                  : ") + logger.GetDisplayName());
    report.TabLine(QStringLiteral("Recorder number                : ") + logger.RecorderID);
    report.TabLine(QStringLiteral("Recorder version               : ") + RecorderVersionText(logger));
    report.TabLine(QStringLiteral("Recorder measures              : ") + MeasuresText(logger));
    report.TabLine(QStringLiteral("Memory capacity                : ") + Number(capacity));
    report.TabLine(QStringLiteral("Memory capacity(Meas/Byte)     : ") + Number(capacity) + QStringLiteral(" / ") +
                   Number(capacityBytes));
    report.TabLine(QStringLiteral("Measurement sequence number    : ") + Number(logger.SeqNumber));
    report.TabLine(QStringLiteral("Convertion number              : ") + Number(facts.ConversionNumber));
    report.TabLine(QStringLiteral("Recorder initiation time       : ") + DateTimeText(initiation));
    report.TabLine(QStringLiteral("Measurement start time         : ") + DateTimeText(start));
    // facts.Now is set by AddConversionReport just before the report is built. Calling
    // ConversionReport directly needs the caller to fill it.
    report.TabLine(QStringLiteral("Time of conversion             : ") + DateTimeText(facts.Now));
    report.TabLine(Dashes46);
    report.EmptyLine();
}

// The main window reads these values back after the TAB of their labels.
void AppendPasteurisation(TReportText &report)
{
    // The whole block, CO2 part included, is left out when the data has no pasteurisation columns.
    if (!HasPasteurisationColumns())
        return;
    const ConversionState &conversion = Conversion();
    const TPasteurisation &pu = conversion.Pasteurisation;
    report.TabLine(QStringLiteral("#Pasteurisation data"));
    report.TabLine(QStringLiteral("--------------------"));
    // The tab after each colon is where the main window starts reading the value back. Changing
    // these labels or dropping the tab breaks that read.
    report.TabLine(QStringLiteral("Pasteurisation total value(PU)       :\t") + pu.TotalText);
    report.TabLine(QStringLiteral("Pasteurisation time above 60(°C)(min):\t") + PasteurisationTimeText(pu));
    report.TabLine(QStringLiteral("Pasteurisation Temperature Ref.(°C)  :\t") +
                   Number(conversion.PasteurisationLimit));
    report.TabLine(Dashes46);
    report.EmptyLine();
    // T variants stop after the pasteurisation block, so they never get the CO2 lines.
    if (Core().CurrentLogger.IsTVariant())
        return;
    report.TabLine(QStringLiteral("#Co2 data"));
    report.TabLine(QStringLiteral("--------------------"));
    report.TabLine(QStringLiteral("Max Co2 (g/l)                  : ") + pu.MaxCo2Text);
    report.TabLine(QStringLiteral("---------------------------------------------"));
    report.EmptyLine();
}

// The GPS recorder with a newer firmware has a conversion of its own.
bool OwnGpsConversion()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // Only the GPS model with firmware above 9 counts. Firmware 9 or older goes through the common
    // conversion and its totals.
    return logger.Model == TesselGPSNr && logger.FirmwareVersion > 9;
}

const TConversionTotals &RunTotals()
{
    // The totals printed in the conversion section follow the same switch, so newer GPS recorders
    // show GpsTotals.
    return OwnGpsConversion() ? Conversion().GpsTotals : Conversion().Totals;
}

// Reads bytes little-endian from the MID register image. The loop runs from the highest byte down
// and shifts left, so byte first ends up least significant. With first 10, bytes 2, mid[10]=0x34
// and mid[11]=0x12 the value is 0x1234, that is 4660. Any byte past the image's end counts as 0,
// so a short image gives a partial value or 0. Up to four bytes fit the result.
std::uint32_t MidValue(int first, int bytes)
{
    const RegisterImage &mid = Core().MidImage;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        const int n = first + i;
        value = value << 8 | (n < static_cast<int>(mid.size()) ? mid[n] : 0u);
    }
    return value;
}

void AppendGpsCounters(TReportText &report)
{
    const TGpsCounters &gps = Conversion().GpsTotals.Gps;
    report.EmptyLine();
    report.TabLine(QStringLiteral("--- Recorder (MID-file) counters ---"));
    // The recorder's own counters come from fixed MID offsets of 3 or 2 bytes. The conversion's
    // counters below come from GpsTotals.Gps, so the two groups can be compared side by side.
    report.TabLine(QStringLiteral("Number of TD measurements      :") + Number(MidValue(191, 3)));
    report.TabLine(QStringLiteral("Number of GPS measurements     : ") + Number(MidValue(161, 2)));
    report.TabLine(QStringLiteral("Number of LG-reads             : ") + Number(MidValue(189, 2)));
    report.TabLine(QStringLiteral("Number of GOOD GPS meas.       : ") + Number(MidValue(163, 2)));
    report.TabLine(QStringLiteral("--- Conversion data ---------------"));
    report.TabLine(QStringLiteral("Number of TD measurements      : ") + Number(gps.TdMeasurements));
    report.TabLine(QStringLiteral("Number of GPS meas. attempts   : ") + Number(gps.Attempts));
    report.TabLine(QStringLiteral("Number of GPS sound detection  : ") + Number(gps.SoundDetections));
    report.TabLine(QStringLiteral("Number of LG-reads             : ") + Number(gps.SecondaryReads));
    report.TabLine(QStringLiteral("Number of GPS read positions   : ") + Number(gps.Positions));
    report.TabLine(QStringLiteral("Number of GPS HG codes         : ") + Number(gps.PrimaryBlocks));
    report.TabLine(QStringLiteral("Number of GPS LG codes         : ") + Number(gps.SecondaryBlocks));
    report.TabLine(QStringLiteral("Number of read LC Good codes   : ") + Number(gps.EndMarkedCodes));
    // The edition indexes ProgramNames clamped to its last entry, so an edition beyond the table
    // reuses the last name instead of reading out of range. The table must not be empty.
    const std::string_view program = ProgramNames[std::min<std::size_t>(Core().Edition, ProgramNames.size() - 1)];
    report.TabLine(QString::fromLatin1(program.data(), static_cast<qsizetype>(program.size())) +
                   QStringLiteral(" compiled Good codes    : ") + Number(gps.GoodPositions));
}

void AppendConversion(TReportText &report, const TConversionRunFacts &facts)
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TAppliedOptions &applied = conversion.Applied;
    // The totals are taken through RunTotals, so they come from GpsTotals whenever
    // OwnGpsConversion holds.
    const TConversionTotals &totals = RunTotals();
    const std::int32_t measurements = Link().MeasurementCount;
    const TLoggerType type = core.CurrentLogger.Model;
    // Only a reconversion says where its measurement intervals came from. An upload conversion
    // gets the single type line.
    if (applied.Reconversion) {
        report.TabLine(QStringLiteral("Conversion type                : ReConversion"));
        report.TabLine(conversion.ReconIntervalsFromMid
                           ? QStringLiteral("Measurement intervals used     : MID-file")
                           : QStringLiteral("Measurement intervals used     : New Meas. Seq. Def."));
    } else {
        report.TabLine(QStringLiteral("Conversion type                : Upload conversion"));
    }
    static const std::array<const char *, 3> sources{"from MID-file", "from RID-file", "from RBD-file"};
    // Sources 0 to 2 name the MID, RID or RBD file. Any other index prints no calibration line.
    if (core.CalibrationSource < sources.size())
        report.TabLine(QStringLiteral("Calibration constants used     : ") +
                       QLatin1String(sources[core.CalibrationSource]));

    // Logic types report the link's count as a TD-equivalent and add the saved count read as three
    // MID bytes. Other types print the link's count alone.
    if (LogicTypes[type]) {
        report.TabLine(QStringLiteral("TD-equivalent nr. meas         : ") + Number(measurements));
        report.TabLine(QStringLiteral("Number of measurements saved   : ") + Number(MidValue(27, 3)));
    } else {
        report.TabLine(QStringLiteral("Number of measurements         : ") + Number(measurements));
    }
    report.TabLine(QStringLiteral("Total mesurement time          : ") + TimeSpanText(core.TotalMeasurementTime));
    // The correction is shown as minutes over a span of days, both taken from the applied options.
    if (applied.TimeCorrection)
        report.TabLine(QStringLiteral("Time correction was performed  : ") + Number(applied.TimeCorrectionMinutes) +
                       QStringLiteral("min over ") + Number(applied.TimeCorrectionSpanDays) + QStringLiteral("days"));
    // The range and the converted time appear only for a reconversion limited to part of the data.
    // Converting all data, or an upload, leaves them out.
    if (applied.Reconversion && !conversion.ReconAllData) {
        report.TabLine(QStringLiteral("User def. convert meas. from/to: ") + Number(conversion.ReconFirstNr) +
                       QStringLiteral(" - ") + Number(conversion.ReconLastNr));
        report.TabLine(QStringLiteral("Converted measurement time     : ") +
                       TimeSpanText(core.ConvertedMeasurementTime));
    }
    report.TabLine(QStringLiteral("Measurements read from DAD     : ") + Number(totals.Measurements));
    report.TabLine(QStringLiteral("Converted measurements         : ") + Number(totals.Converted));
    // Said only when there were any: such lines are converted with stand-in
    // values, which the user cannot tell from measured ones in the results.
    if (totals.UnreadableLines > 0)
        report.TabLine(QStringLiteral("Unreadable lines in DAD        : ") + QString::number(totals.UnreadableLines) +
                       QStringLiteral(" (converted with substitute values)"));
    if (type == TesselSarvoRNr) {
        report.TabLine(QStringLiteral("Number of memory recycles    : ") + Number(facts.RecycleCount));
        // The memory position is divided by 3 in integer division, so 301 shows 100.
        report.TabLine(QStringLiteral("Current no. / pos. of meas.  : ") + Number(facts.MemoryPosition / 3));
    }
    // The counters are appended for every GPS recorder. Older firmware therefore still shows
    // GpsTotals.Gps here while the lines above show the common totals.
    if (type == TesselGPSNr)
        AppendGpsCounters(report);
}

void AppendTemperatureSettings(TReportText &report)
{
    const TFormulaSettings &formulas = Conversion().Formulas;
    const TAppliedOptions &applied = Conversion().Applied;
    // Unit 1 is Fahrenheit. Any other value is reported as Celsius.
    report.TabLine(QStringLiteral("Temperature unit               : ") +
                   (applied.TemperatureUnits.Unit == 1 ? QStringLiteral("(°F) Fahrenheit")
                                                       : QStringLiteral("(°C) Celcius")));
    report.TabLine(QStringLiteral("Temperature number of decimals : ") + Number(applied.TemperatureUnits.Decimals));
    // The reference is printed negated, so a reference of 0.250 shows as -0.250.
    if (applied.TemperatureOffset)
        report.TabLine(QStringLiteral("Temperature offset adjusted (°C): ") + X3(-applied.TemperatureReference));
    else
        report.TabLine(QStringLiteral("No Temperature offset adjustment"));
    if (applied.DiveShift) {
        report.TabLine(QStringLiteral("Temperature Dive Shift applied"));
        report.TabLine(QStringLiteral("\tPoints ") + Number(formulas.DiveShiftStart) + QStringLiteral(" to ") +
                       Number(formulas.DiveShiftEnd));
        report.TabLine(QStringLiteral("\tShifted ") + Number(formulas.DiveShift) + QStringLiteral(" seconds"));
    }
    // The estimate counts are read from the formula settings, not from the applied options.
    if (applied.TemperatureEstimation) {
        report.TabLine(QStringLiteral("Temperature Linear Estimation Outside Calibration Range"));
        report.TabLine(QStringLiteral("Number of Linear Temperature Estimates: ") +
                       Number(formulas.TemperatureEstimate.Count));
    }
    if (applied.InnerTemperatureEstimation) {
        report.TabLine(QStringLiteral("Temp. Inner Linear Estimation Outside Calibration Range"));
        report.TabLine(QStringLiteral("Number of Linear Temp. Inner Estimates: ") +
                       Number(formulas.InnerTemperatureEstimate.Count));
    }
}

void AppendPressureSettings(TReportText &report)
{
    const CoreState &core = Core();
    const TFormulaSettings &formulas = Conversion().Formulas;
    const TAppliedOptions &applied = Conversion().Applied;
    static const std::array<const char *, 4> units{"(bar) Pressure", "(m) Depth", "(fthm) Depth", "(psi) Pressure"};
    // A unit outside the four known ones falls back to index 0, so it is reported as bar.
    const std::uint8_t unit = applied.PressureUnits.Unit < units.size() ? applied.PressureUnits.Unit : 0;
    report.TabLine(QStringLiteral("Pressure unit                  : ") + QLatin1String(units[unit]));
    // Gravity and water density only matter for the depth units, m and fthm.
    if (unit == 1 || unit == 2) {
        report.TabLine(QStringLiteral("Gravitational Acceleration (g) : ") + X3(applied.Gravity));
        report.TabLine(applied.SeawaterDensity ? QStringLiteral("Conversion = Seawater density  : 1,026")
                                               : QStringLiteral("Conversion=Fresh water density : 1,0"));
    }
    // Negated like the temperature offset, so the adjustment is shown as what was added.
    if (applied.PressureOffset)
        report.TabLine(QStringLiteral("Pressure offset adjusted (bar) : ") + X3(-applied.PressureReference));
    else
        report.TabLine(QStringLiteral("No Pressure offset adjustment"));
    if (applied.PressureLinearCorrection) {
        // The sign is dropped by std::abs, so -12 and 12 both show as "   12".
        report.TabLine(QStringLiteral("Pressure linear correction (mBAR) : ") +
                       W(std::abs(applied.PressureLinearValue), 5));
        report.TabLine(QStringLiteral("Press linear corr. time-span(Days): ") + W(applied.PressureLinearSpanDays, 5));
    }
    if (applied.PressureEstimation) {
        report.TabLine(QStringLiteral("Pressure Linear Estimation Outside Calibration Range"));
        report.TabLine(QStringLiteral("Number of Linear Pressure Estimates: ") +
                       Number(formulas.PressureEstimate.Count));
    }
    // This flag and its count come from the core state, not from the conversion's applied options.
    if (core.LimitTempCorrOTCR) {
        report.TabLine(QStringLiteral("Outside Temp. Cal. Range Limit Temp. used"));
        report.TabLine(QStringLiteral("Number of Limit Temp. Corrections: ") +
                       Number(core.CorrectionTemperature.LimitedCount));
    }
    report.TabLine(QStringLiteral("Pressure number of decimals    : ") + Number(applied.PressureUnits.Decimals));
    if (applied.NoTemperatureCorrection)
        report.TabLine(QStringLiteral("Pressure Temp. correction      : Disabled"));
}

void AppendConductivitySettings(TReportText &report)
{
    const TUnitSetting &units = Conversion().Applied.SalinityUnits;
    // Unit 1 reports conductivity in mS/cm. Any other value reports salinity in PSU, each with its
    // own decimals.
    if (units.Unit == 1) {
        report.TabLine(QStringLiteral("Conductivity unit              : (mS/cm)"));
        report.TabLine(QStringLiteral("Conductivity numb. of decimals : ") + Number(units.Decimals));
    } else {
        report.TabLine(QStringLiteral("Salinity unit                  : (PSU)"));
        report.TabLine(QStringLiteral("Salinity number of decimals    : ") + Number(units.Decimals));
    }
    if (Conversion().Formulas.NoConductivityTemperatureCorrection)
        report.TabLine(QStringLiteral("Salinity circuit temp. corr.   : Disabled"));
}

void AppendPasteurisationUnits(TReportText &report)
{
    // Uses the same guard as AppendPasteurisation, so the units appear exactly when the
    // pasteurisation block does.
    if (!HasPasteurisationColumns())
        return;
    const CoreState &core = Core();
    report.TabLine(QStringLiteral("Pasteurisation unit            : PU"));
    report.TabLine(QStringLiteral("Pasteur. number of decimals    : ") + Number(core.PUDecimals));
    report.TabLine(QStringLiteral("Co2 unit                       : g/l"));
    report.TabLine(QStringLiteral("Co2 number of decimals         : ") + Number(core.CO2Decimals));
}

// The caller picks the decimals: 3D decimals for the 3D model, the general angle decimals for the
// others.
void AppendAngleUnit(TReportText &report, std::int32_t decimals)
{
    report.TabLine(QStringLiteral("Angle unit: deg.(°)"));
    report.TabLine(QStringLiteral("Angle numb. of decimals :\t") + Number(decimals));
}

// Min, max and origin of one axis, in raw counts.
void AppendAxisLimits(TReportText &report, char axis, std::uint16_t min, std::uint16_t max, std::uint16_t origin)
{
    // One axis letter, then min, max and origin, each at least four columns wide. A value above
    // 9999 widens the line.
    report.TabLine(QChar::fromLatin1(axis) + QStringLiteral(":      Min - Max / Origo      : ") + W(min, 4) +
                   QStringLiteral(" - ") + W(max, 4) + QStringLiteral(" / ") + W(origin, 4));
}

void AppendCompassSettings(TReportText &report, TLoggerType type)
{
    const TAngleSettings &angles = Conversion().Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    // Tilt types name the axes U, V and W and use HeadingOffset for declination. Magnetic types
    // add the W axis and the two last-heading rules.
    const bool tilt = TiltTypes[type];
    const bool threeAxes = MagneticTypes[type];
    report.TabLine(QStringLiteral("Compass Heading unit           : deg.(°)"));
    report.TabLine(QStringLiteral("Heading numb. of decimals      :\t") + Number(Core().AngleUnits.Decimals));
    if (applied.CompassOffset)
        report.TabLine(QStringLiteral("Compass declination adjusted(°): ") +
                       X3(tilt ? angles.HeadingOffset : angles.Offset[0]));
    else
        report.TabLine(QStringLiteral("No declination adjustment      :"));
    if (threeAxes && angles.LastHeadingAbove45)
        report.TabLine(QStringLiteral("Last heading used if tilt > 45°"));
    if (threeAxes && angles.LastHeadingOutsideG)
        report.TabLine(QStringLiteral("Last heading used if gVector <>g+-20%"));

    // When a new compass origin was applied, the limits come from the conversion's own ranges with
    // r.Zero() as origin. The early return keeps the RID midpoints from being printed as well.
    // Only non-tilt types get a caption line in this branch.
    if (applied.CompassNewOrigin) {
        const auto line = [&](char axis, std::size_t i) {
            const TAxisRange &r = angles.CompassRange[i];
            AppendAxisLimits(report, axis, r.Min, r.Max, r.Zero());
        };
        if (!tilt)
            report.TabLine(QStringLiteral("New (X,Y) decimal limits used:"));
        line(tilt ? 'U' : 'X', 0);
        line(tilt ? 'V' : 'Y', 1);
        if (threeAxes)
            line('W', 2);
        return;
    }
    // Without a new origin the limits are the RID decoding's midpoints. The caption depends on the
    // model, while the W line depends on the magnetic table.
    const TRidDecoding &ranges = RidDecoding();
    const auto line = [&](char axis, const TAxisMidpoint &m) { AppendAxisLimits(report, axis, m.Low, m.High, m.Mid); };
    if (tilt) {
        report.TabLine(type == TesselCompTiltNr ? QStringLiteral("(U,V) decimal limits used:")
                                                : QStringLiteral("(U,V,W) decimal limits used:"));
        line('U', ranges.UMid);
        line('V', ranges.VMid);
        if (threeAxes)
            line('W', ranges.WMid);
    } else {
        report.TabLine(QStringLiteral("(X,Y) decimal limits used:"));
        line('X', ranges.XMid);
        line('Y', ranges.YMid);
    }
}

void AppendAngleSettings(TReportText &report, TLoggerType type)
{
    const CoreState &core = Core();
    const TAngleSettings &angles = Conversion().Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    const bool tilt = TiltTypes[type];
    // The 3D model and tilt types print X, Y and Z offsets under the AngleOffset flag. The
    // pitch/roll block below is gated by CompassOffset, and both blocks run for a type that
    // matches both.
    if (type == Vostrel3DNr || tilt) {
        AppendAngleUnit(report, type == Vostrel3DNr ? core.Angle3DDecimals : core.AngleUnits.Decimals);
        if (angles.RawAngles)
            report.TabLine(QStringLiteral("Angle circuit temp. corr. : Disabled"));
        if (applied.AngleOffset) {
            report.TabLine(QStringLiteral("X-angle offset adjusted (°) : ") + X3(angles.Offset[0]));
            report.TabLine(QStringLiteral("Y-angle offset adjusted (°) : ") + X3(angles.Offset[1]));
            report.TabLine(QStringLiteral("Z-angle offset adjusted (°) : ") + X3(angles.Offset[2]));
        } else {
            report.TabLine(QStringLiteral("No Angle offset adjustment"));
        }
    }
    if (PitchRollTypes[type]) {
        AppendAngleUnit(report, core.AngleUnits.Decimals);
        if (applied.CompassOffset) {
            report.TabLine(QStringLiteral("Pitch-angle offset adjusted (°) : ") + X3(angles.Offset[0]));
            report.TabLine(QStringLiteral("Roll-angle offset adjusted (°)  : ") + X3(angles.Offset[1]));
        } else {
            report.TabLine(QStringLiteral("No Angle offset adjustment"));
        }
    }
    // The compass section follows for the compass model and for every tilt type.
    if (type == TesselCompassNr || tilt)
        AppendCompassSettings(report, type);
}

void AppendFormatSettings(TReportText &report)
{
    const TDataFilePrefs &prefs = Core().DataFilePrefs;
    // For each preference, 1 selects the first text and any other value the second. For the date
    // separator, 1 gives slash, 2 gives dash and anything else gives dot.
    report.TabLine(QStringLiteral("Decimal point                  : ") +
                   (prefs.DecimalPointPref == 1 ? QStringLiteral(". (dot)") : QStringLiteral(", (comma)")));
    report.TabLine(QStringLiteral("Date format                    : ") +
                   (prefs.DateOrderPref == 1 ? QStringLiteral("[mdy] (month day year)")
                                             : QStringLiteral("[dmy] (day month year)")));
    const QString dateSeparator = prefs.DateSeparatorPref == 1   ? QStringLiteral("/ (slash)")
                                  : prefs.DateSeparatorPref == 2 ? QStringLiteral("- (dash)")
                                                                 : QStringLiteral(". (dot)");
    report.TabLine(QStringLiteral("Date separation                : ") + dateSeparator);
    report.TabLine(QStringLiteral("Time separation                : ") +
                   (prefs.TimeSeparatorPref == 1 ? QStringLiteral(". (dot)") : QStringLiteral(": (colon)")));
    report.TabLine(QStringLiteral("Field separation               : ") +
                   (prefs.FieldSeparationPref == 1 ? QStringLiteral("Space") : QStringLiteral("Tab")));
}

void AppendCorrections(TReportText &report, const TReportChannels &channels)
{
    const CoreState &core = Core();
    const TFormulaSettings &formulas = Conversion().Formulas;
    const TAppliedOptions &applied = Conversion().Applied;
    // Each correction line appears only when its option was applied. With none applied the section
    // adds nothing.
    if (applied.PressureOnlyReference)
        report.TabLine(QStringLiteral("Temperature Referance (°C)   : ") + X3(applied.PressureOnlyReferenceValue));
    if (applied.FixedTemperatureReference)
        report.TabLine(QStringLiteral("Fixed Temperature Ref.(°C)   : ") + X3(applied.FixedTemperatureReferenceValue));
    // The pressure reference is shown only for T variants of the two CTD models.
    if (core.CurrentLogger.IsTVariant() && (channels.Type == TesselCTDNr || channels.Type == VostrelCTDnr))
        report.TabLine(QStringLiteral("Pressure Referance (m)         : ") + X3(formulas.CTPref));
    if (applied.ConductivityLoadCorrection)
        report.TabLine(QStringLiteral("Conductivity load corr. (measured):") + X3(applied.ConductivityLoadMeasured) +
                       QStringLiteral(" (real):") + X3(applied.ConductivityLoadReal));
    // Negated like the other offsets.
    if (applied.ConductivityOffset)
        report.TabLine(QStringLiteral("Conductivity offset corr. (mS/cm)    : ") +
                       X3(-applied.ConductivityOffsetValue));
    if (applied.ConductivityLinearCorrection) {
        report.TabLine(QStringLiteral("Conductivity linear correction (mPSU)    : ") +
                       X3(applied.ConductivityLinearValue));
        report.TabLine(QStringLiteral("Conductivity linear corr. time-span(Days): ") +
                       X3(applied.ConductivityLinearSpanDays));
    }
}

void AppendDataFileSettings(TReportText &report, const TReportChannels &channels)
{
    report.EmptyLine();
    report.TabLine(QStringLiteral("Data file settings"));
    report.TabLine(Dashes46);
    // Temperature settings are always written, even for a pressure-only variant.
    // AppendAngleSettings is always called and prints only for the types it checks.
    AppendTemperatureSettings(report);
    if (channels.Pressure)
        AppendPressureSettings(report);
    AppendPasteurisationUnits(report);
    if (channels.Conductivity)
        AppendConductivitySettings(report);
    AppendAngleSettings(report, channels.Type);
    AppendFormatSettings(report);
    AppendCorrections(report, channels);
}

// The calibration-limit lines of one image: temperature, pressure,
// conductivity and the angle axes, each only when its range was found.
void AppendCalibrationLimits(TReportText &report, bool backup, const TReportChannels &channels)
{
    const TRidDecoding &ranges = RidDecoding();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // The backup image uses limit set 1 and the RID image set 2. The same flag picks which
    // found-flag counts and which label prefix is printed.
    const std::size_t set = backup ? 1 : 2;
    const auto found = [backup](const TCalibrationRange &range) {
        return backup ? range.FoundInBackup : range.FoundInRid;
    };
    const auto line = [&](const char *rbdLabel, const char *ridLabel, const TDvLimits &limits) {
        report.TabLine(QString::fromUtf8(backup ? rbdLabel : ridLabel) + LimitPair(limits, set));
    };
    // Temperature and pressure limits print whenever their range was found, whatever the channels.
    // Conductivity also needs its channel.
    if (found(ranges.Temperature))
        line("RBD-file: Temparatur Calibration limits: ", "RID: Temparatur Calibration limits: ", oor.TemperatureDV);
    if (found(ranges.Pressure))
        line("RBD-file: Pressure Calibration limits  : ", "RID: Pressure Calibration limits: ", oor.PressureDV);
    if (channels.Conductivity && found(ranges.Conductivity))
        line("RBD-file: Conductivity Calibr. limits  : ", "RID: Conductivity Calibr. limits: ", oor.ConductivityDV);
    if (!channels.Angles)
        return;
    const TLoggerType type = channels.Type;
    // Pitch/roll types call the X and Y axes pitch and roll, and the compass model labels them
    // Compass-X and Compass-Y.
    if (found(ranges.XAngle)) {
        if (channels.PitchRoll)
            line("RBD-file: Pitch angle limits      : ", "RID: Pitch angle limits      : ", oor.AngleDV[0]);
        else if (type == TesselCompassNr)
            line("RBD-file: Compass-X angle limits  : ", "RID: Compass-X angle limits  : ", oor.AngleDV[0]);
        else
            line("RBD-file: X-angle Calibr. limits  : ", "RID: X-angle Calibr. limits  : ", oor.AngleDV[0]);
    }
    if (found(ranges.YAngle)) {
        if (channels.PitchRoll)
            line("RBD-file: Roll angle limits       : ", "RID: Roll angle limits       : ", oor.AngleDV[1]);
        else if (type == TesselCompassNr)
            line("RBD-file: Compass-Y angle limits  : ", "RID: Compass-Y angle limits  : ", oor.AngleDV[1]);
        else
            line("RBD-file: Y-angle Calibr. limits  : ", "RID: Y-angle Calibr. limits  : ", oor.AngleDV[1]);
    }
    // The Z axis is reported only for the 3D model.
    if (type == Vostrel3DNr && found(ranges.ZAngle))
        line("RBD-file: Z-angle Calibr. limits  : ", "RID: Z-angle Calibr. limits  : ", oor.AngleDV[2]);
}

void AppendDvLimits(TReportText &report, const TReportChannels &channels)
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    report.EmptyLine();
    report.EmptyLine();
    report.TabLine(QStringLiteral("Out Of Range DV (Decimal Value) Limits"));
    report.TabLine(QStringLiteral("--------------------------------------"));
    // Backup limits are printed first, then the RID limits.
    AppendCalibrationLimits(report, true, channels);
    AppendCalibrationLimits(report, false, channels);
    // UserDvLimitSet prints the user set and method 0 prints set 0 as defaults. Any other method
    // prints neither, since its limits are the calibration lines above.
    if (oor.DvOorMethod == UserDvLimitSet) {
        report.EmptyLine();
        report.TabLine(QStringLiteral("Temparatur User def. DV-limits: ") + LimitPair(oor.TemperatureDV, UserDvLimitSet));
        if (channels.Pressure)
            report.TabLine(QStringLiteral("Pressure User def. DV-limits  : ") +
                           LimitPair(oor.PressureDV, UserDvLimitSet));
    } else if (oor.DvOorMethod == 0) {
        report.EmptyLine();
        report.TabLine(QStringLiteral("Temparatur Default def. DV-limits: ") + LimitPair(oor.TemperatureDV, 0));
        if (channels.Pressure)
            report.TabLine(QStringLiteral("Pressure Default def. DV-limits  : ") + LimitPair(oor.PressureDV, 0));
    }
}

void AppendUvLimitsAndMethods(TReportText &report, const TReportChannels &channels)
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // The bounds are unpadded, unlike the DV limit pairs.
    const auto pair = [](const TUvLimits &limits) { return Number(limits.Low) + QStringLiteral(" - ") + Number(limits.High); };
    report.EmptyLine();
    report.TabLine(QStringLiteral("Out Of Range UV (Unit Value) Limits (User Def.)"));
    report.TabLine(QStringLiteral("-----------------------------------------------"));
    if (channels.Temperature)
        report.TabLine(QStringLiteral("Temparatur limits (°C)   : ") + pair(oor.TemperatureUV));
    if (channels.Pressure)
        report.TabLine(QStringLiteral("Pressure/depth limits (m): ") + pair(oor.DepthUV));

    report.EmptyLine();
    report.TabLine(QStringLiteral("Out Of Range settings and values"));
    report.TabLine(QStringLiteral("---------------------------------"));
    // The method names come from their lookup functions, so an index is never printed as a number.
    report.TabLine(QStringLiteral("DV OOR detection method: ") + DvLimitSetName(oor.DvOorMethod));
    report.TabLine(QStringLiteral("DV correction method   : ") + DvCorrectionMethodName(oor.DvCorrectionMethod));
    report.TabLine(QStringLiteral("UV correction method   : ") + UvCorrectionMethodName(oor.UvCorrectionMethod));
}

void AppendCounts(TReportText &report, const QString &title, const TOOR &record)
{
    report.TabLine(title);
    // Detected and corrected counts are kept apart for decimal values and unit values.
    report.TabLine(QStringLiteral("DV-OORS detected :  ") + Number(record.DV.Detected));
    report.TabLine(QStringLiteral("DV-OORS corrected:  ") + Number(record.DV.Corrected));
    report.TabLine(QStringLiteral("UV-OORS detected :  ") + Number(record.UV.Detected));
    report.TabLine(QStringLiteral("UV-OORS corrected:  ") + Number(record.UV.Corrected));
}

void AppendResults(TReportText &report, const TReportChannels &channels, const TConversionReportRecords &records)
{
    report.EmptyLine();
    report.TabLine(QStringLiteral("Out Of Range Overall Results"));
    report.TabLine(QStringLiteral("----------------------------"));
    if (channels.Temperature)
        AppendCounts(report, QStringLiteral("Temperature OORS"), records.Temperature);
    // This blank line is written whether or not temperature was reported. Later channels get none
    // between them.
    report.EmptyLine();
    if (channels.Pressure)
        AppendCounts(report, QStringLiteral("Pressure OORS"), records.Pressure);
    if (channels.Conductivity)
        AppendCounts(report, QStringLiteral("Conductivity OORS"), records.Conductivity);
    // Angles report X and Y, or pitch and roll, from the first two records. Only the 3D model adds
    // the third.
    if (channels.Angles) {
        AppendCounts(report, channels.PitchRoll ? QStringLiteral("Pitch-angle OORS") : QStringLiteral("X-angle OORS"),
                     records.Angle[0]);
        AppendCounts(report, channels.PitchRoll ? QStringLiteral("Roll-angle OORS") : QStringLiteral("Y-angle OORS"),
                     records.Angle[1]);
        if (channels.Type == Vostrel3DNr)
            AppendCounts(report, QStringLiteral("Z-angle OORS"), records.Angle[2]);
    }
}

void AppendStatistics(TReportText &report)
{
    const TChannelStatistics &statistics = Core().ChannelStatistics;
    const std::int32_t memoryBytes = GetMemoryBytes();
    // Unit values are formatted with a dot and then given the data file's decimal separator, so
    // 12.5 prints as "12,5" when that separator is a comma.
    const QChar decimal = Core().DataFormat.DataFileFormat.DecimalSeparator;
    const auto real = [decimal](long double value, int width, int decimals) {
        QString text = QStringLiteral("%1").arg(static_cast<double>(value), width, 'f', decimals);
        text.replace(u'.', decimal);
        return text;
    };
    const QString blanks3(3, u' ');
    const QString blanks6(6, u' ');
    const QString rule(90, u'-');
    // Only the channels this recorder has carry a caption.
    const auto used = [&statistics](std::size_t i) { return !statistics.LongLabels[i].trimmed().isEmpty(); };

    report.EmptyLine();
    report.EmptyLine();
    report.TabLine(QStringLiteral("    Statistical Data"));
    report.TabLine(QStringLiteral("----------------------------"));
    report.EmptyLine();
    report.TabLine(QStringLiteral("Unit value statistics"));
    report.TabLine(QStringLiteral(
        "Parameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Middle"));
    report.TabLine(rule);
    for (std::size_t i = 0; i < StatisticChannelCount; ++i) {
        if (!used(i))
            continue;
        const TChannelStatistic &s = statistics.Channels[i];
        // Count x 1.5: the bytes a channel's 12-bit samples take.
        const long double percent =
            memoryBytes > 0 ? static_cast<long double>(s.CountAndHalf) * 100 / memoryBytes : 0;
        // A channel with no samples shows 0 for min and max, while mean and middle are printed as
        // stored.
        const bool any = s.Count > 0;
        // Labels are padded or cut to exactly 20 characters, so every row keeps its columns under
        // the header.
        report.TabLine(statistics.LongLabels[i].leftJustified(20, u' ', true) + blanks3 + W(s.Count, 7) + blanks3 +
                       real(percent, 10, 2) + blanks6 + real(any ? s.ValueMin : 0, 8, 1) + blanks3 +
                       real(any ? s.ValueMax : 0, 8, 1) + blanks3 + real(s.MeanValue, 8, 1) + blanks3 +
                       real(s.MiddleValue, 8, 1));
    }
    report.EmptyLine();
    report.TabLine(QStringLiteral("Decimal value statistics"));
    report.TabLine(QStringLiteral(
        "Parameter             Nr.Points      Bytes used       Min        Max    Average     Middle"));
    report.TabLine(rule);
    for (std::size_t i = 0; i < StatisticChannelCount; ++i) {
        if (!used(i))
            continue;
        const TChannelStatistic &s = statistics.Channels[i];
        const bool any = s.Count > 0;
        // The decimal table reuses CountAndHalf as bytes used and shows raw counts, so it needs no
        // decimal separator.
        report.TabLine(statistics.LongLabels[i].leftJustified(20, u' ', true) + blanks3 + W(s.Count, 7) + blanks3 +
                       W(s.CountAndHalf, 10) + blanks6 + W(any ? s.RawMin : 0, 8) + blanks3 +
                       W(any ? s.RawMax : 0, 8) + blanks3 + W(s.MeanRaw, 8) + blanks3 + W(s.MiddleRaw, 8));
    }
}

} // namespace

TReportText ConversionReport(const QString &fileName, const TConversionReportRecords &records,
                             const TConversionRunFacts &facts)
{
    // The channel flags are derived once and shared by every section, so all sections agree on
    // which channels exist.
    const TReportChannels channels = ChannelsOf(Core().CurrentLogger);
    TReportText report;
    AppendHeader(report, fileName, facts);
    AppendPasteurisation(report);
    AppendConversion(report, facts);
    AppendDataFileSettings(report, channels);
    AppendDvLimits(report, channels);
    AppendUvLimitsAndMethods(report, channels);
    if (OwnGpsConversion()) {
        // The GPS recorder's conversion hands no records to its caller: its
        // counts are in its totals.
        TConversionReportRecords gps = records;
        // Only temperature and pressure are replaced. The conductivity and angle records still
        // come from the caller.
        gps.Temperature = Conversion().GpsTotals.Temperature;
        gps.Pressure = Conversion().GpsTotals.Pressure;
        AppendResults(report, channels, gps);
    } else {
        AppendResults(report, channels, records);
    }
    // Statistics always close the report, for every model.
    AppendStatistics(report);
    return report;
}

QString ConversionReportFileName(const QString &dataFileName)
{
    const QFileInfo info(dataFileName);
    // The last suffix and its dot are cut off, so "run.TXT" becomes "run.CIT" and "run" becomes
    // "run.CIT". A name ending in a bare dot keeps that dot.
    const QString base = info.suffix().isEmpty() ? dataFileName : dataFileName.left(dataFileName.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".CIT");
}

void AddConversionReport(TConversionFiles &files, const QString &dataFileName, const TConversionReportOrder &order,
                         const TConversionReportRecords &records)
{
    TConversionRunFacts facts = order.Facts;
    // The time of conversion is stamped here, overriding whatever the order carried.
    facts.Now = Now();
    const QString fileName = ConversionReportFileName(dataFileName);
    const TReportText report = ConversionReport(fileName, records, facts);
    // Every report line is written in order into one whole file of the result set, under the name
    // the header also shows.
    FileWriter &file = files.AddWholeFile(fileName);
    for (const QString &line : report.Lines())
        file.appendLine(line);
}

} // namespace pelagon
