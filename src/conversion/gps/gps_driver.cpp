/*
 * Runs one GPS recorder conversion from start to end and builds the header lines of its result
 * files. ConvertGPSData resets the totals in Conversion() and picks the start time and the
 * schedule. It loads calibration from the chosen image, creates the result files and writes their
 * headers, then hands the download to RunGpsConversion. Afterwards it appends the out-of-range
 * summaries, fills conv.GpsTotals, adds the report and companion files, commits the files and
 * copies the .DAT to the sequence group. Any failure shows a message and returns false before the
 * commit.
 */
#include "conversion/gps/gps_driver.h"

#include "conversion/formulas/conversion_options.h"
#include "conversion/formulas/util_conv.h"
#include "conversion/readers/dad_source.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/images/calibration_values.h"
#include "core/images/image_timing.h"
#include "core/model/model_table.h"
#include "core/results/channel_statistics.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/restored_sets.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"
#include "platform/format_float.h"

#include <algorithm>
#include <array>
#include <span>

namespace pelagon {

namespace {

// Always uses a point as decimal separator, whatever the user's format, then pads on the left to
// width 5: 2.5 gives "2.500", and a longer text such as "-1.500" stays as it is, since
// rightJustified does not truncate by default.
QString Fixed3Width5(long double value)
{
    // Built once on first use; only the decimal separator differs from a default TFormatSettings.
    static const TFormatSettings point = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        return s;
    }();
    return FormatFloat(u"0.000", static_cast<double>(value), point).rightJustified(5, u' ');
}

// #1 to #8, shared by the .DAT and the .DAB.
QStringList CommonLines(const QString &firstTag, const THeaderStamp &stamp)
{
    // The first tag is "#0" for the .DAT and "#B" for the .DAB. Separate date and time columns
    // give file type 0 with 5 columns, and joined ones give type 1 with 4. The channel count comes
    // from the model's RecorderTypes row.
    const CoreState &core = Core();
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    const bool separate = !core.DataFormat.JoinedDateTime;
    const int channels = RecorderTypes[core.CurrentLogger.Model].ChannelCount;
    return {
        firstTag + QStringLiteral("\tDate-time:\t") + FormatDateTime(u"ddddd tt", stamp.Time, stamp.Format),
        QStringLiteral("#1\tRecorder:\t") + QString::number(core.CurrentLogger.SeqNumber) + core.CurrentLogger.RecorderID,
        QStringLiteral("#2\tFile type:\t") + (separate ? u'0' : u'1'),
        QStringLiteral("#3\tColumns:\t") + (separate ? u'5' : u'4'),
        QStringLiteral("#4\tChannels:\t") + QString::number(channels),
        QStringLiteral("#5\tField separation:\t") + QString::number(prefs.FieldSeparationPref),
        QStringLiteral("#6\tDecimal point:\t") + QString::number(prefs.DecimalPointPref),
        QStringLiteral("#7\tDate def.:\t") + QString::number(prefs.DateOrderPref) + u'\t'
            + QString::number(prefs.DateSeparatorPref),
        QStringLiteral("#8\tTime def.:\t") + QString::number(prefs.TimeSeparatorPref),
    };
}

// Writes 1 for a reconversion and 0 for a retrieval, under tag #11.
QString ReconversionLine(bool reconversion)
{
    return QStringLiteral("#11\tReconvertion:\t") + (reconversion ? u'1' : u'0');
}

QString DateTimeColumns(QChar s, bool joined)
{
    // Joined gives one 16-character cell; separate gives two 8-character cells split by the column
    // separator s.
    return joined ? QStringLiteral("  Date    Time  ") : QStringLiteral("  Date  ") + s + QStringLiteral("  Time  ");
}

// Number of long double coefficients copied into each calibration set.
constexpr std::size_t GpsCoefficients = 6;

// Ends an error text that begins "The calibration constants in the ...".
const QString Terminating = QStringLiteral("\rare erronous. Terminating conversion");

void ShowError(const QString &text, const QString &caption)
{
    // Logged, with a single OK button, an error icon and the box brought to the foreground.
    ShowLoggedFailure(text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The schedule comes in by value, and only the row timing, flags and sequence are replaced.
// SiInterval, SiCount, QualityThreshold, Firmware and each row's burst fields keep the image's
// values. The settings must hold at least 7 rows and 14 sequence entries, because they are indexed
// by the schedule's sizes.
TGpsSchedule ScheduleFromSequenceSettings(TGpsSchedule schedule)
{
    const TGpsSequenceSettings settings = SequenceServices().GpsSequenceSettings();
    for (std::size_t r = 0; r < schedule.Rows.size(); ++r) {
        const TGpsIntervalRow &in = settings.Rows[r];
        TGpsScheduleRow &row = schedule.Rows[r];
        // For example, 1 h 2 min 3 s gives 3723 seconds.
        row.Interval = in.Hours * 3600.0L + in.Minutes * 60.0L + in.Seconds;
        row.Count = in.Count;
        row.GpsPeriod = in.GpsPeriod;
        row.GpsOn = in.GpsOn;
        // A SiDefinition of 0 means no burst and 1 means a burst only once; any other non-zero
        // value means a repeated burst.
        row.SiBurst = in.SiDefinition != 0;
        row.SiOnce = in.SiDefinition == 1;
        row.AfterFix = in.AfterGood;
    }
    for (std::size_t i = 0; i < schedule.Sequence.size(); ++i)
        schedule.Sequence[i] = static_cast<std::uint8_t>(std::clamp<int>(settings.Sequence[i], 1, 7));
    return schedule;
}

TGpsCalendar CalendarOf(TDateTime time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    // Only two year digits are kept (2023 becomes 23), and milliseconds are dropped.
    return TGpsCalendar{second, minute, hour, day, month, year % 100};
}

TDateTime DateTimeOf(const TGpsCalendar &c)
{
    TDateTime result;
    // A calendar that does not encode, such as month 13, yields a default TDateTime instead of
    // failing.
    if (!TryEncodeDateTime(FullYearOfTwoDigits(c.Year), c.Month, c.Day, c.Hour, c.Minute, c.Second, 0, result))
        return TDateTime();
    return result;
}

} // namespace

// Channel 1 is in °F only when TemperatureUnits.Unit is 1 and in °C otherwise. Channel 2 is left
// out for variants without pressure. Lines #12, #13 and #21 appear only when the matching
// correction is applied.
QStringList GpsDatHeaderLines(const TAppliedOptions &applied, const THeaderStamp &stamp)
{
    const CoreState &core = Core();
    QStringList lines = CommonLines(QStringLiteral("#0"), stamp);
    const bool fahrenheit = core.TemperatureUnits.Unit == 1;
    lines << QStringLiteral("#9\tChannel 1:\t") + (fahrenheit ? QStringLiteral("Temperature(°F)\tTemp(°F)")
                                                              : QStringLiteral("Temperature(°C)\tTemp(°C)"))
                 + u'\t' + QString::number(core.TemperatureUnits.Decimals) + QStringLiteral("\t1");
    if (!core.CurrentLogger.IsVariantWithoutPressure()) {
        static const std::array<QString, 4> pressure{
            QStringLiteral("Pressure(bar)\tPress(bar)"), QStringLiteral("Depth(m)\tDepth(m)"),
            QStringLiteral("Depth(fthm)\tDepth(fthm)"), QStringLiteral("Pressure(psi)\tPress(psi)")};
        // Unit codes above 3 fall back to bar. Depth units (codes 1 and 2) end the line with 2,
        // and the others end it with 1.
        const std::size_t unit = core.PressureUnits.Unit < 4 ? core.PressureUnits.Unit : 0;
        const bool depth = unit == 1 || unit == 2;
        lines << QStringLiteral("#10\tChannel 2:\t") + pressure[unit] + u'\t'
                     + QString::number(core.PressureUnits.Decimals) + (depth ? QStringLiteral("\t2")
                                                                              : QStringLiteral("\t1"));
    }
    lines << ReconversionLine(applied.Reconversion);
    // The switch holds in a retrieval's conversion too.
    if (applied.NoTemperatureCorrection)
        lines << QStringLiteral("#12\tNo Temperature correction:\t1");
    // The reference is written negated, so a reference of 1.013 appears as "-1.013".
    if (applied.PressureOffset)
        lines << QStringLiteral("#13\tPressure offset correction:\t1\t") + Fixed3Width5(-applied.PressureReference);
    if (applied.TemperatureOffset)
        lines << QStringLiteral("#21\tTemperature offset correction:\t1\t")
                     + Fixed3Width5(-applied.TemperatureReference);
    return lines;
}

QStringList GpsDabHeaderLines(bool reconversion, const THeaderStamp &stamp)
{
    const CoreState &core = Core();
    QStringList lines = CommonLines(QStringLiteral("#B"), stamp);
    // Unlike the .DAT, the .DAB labels carry no units, and channel 2 is always present.
    lines << QStringLiteral("#9\tChannel 1:\tTemperature\tTemp\t") + QString::number(core.TemperatureUnits.Decimals)
                 + QStringLiteral("\t1")
          << QStringLiteral("#10\tChannel 2:\tPressure\tPress\t") + QString::number(core.PressureUnits.Decimals)
                 + QStringLiteral("\t1")
          << ReconversionLine(reconversion);
    return lines;
}

QStringList GpsOorHeaderLines(const QString &oorFileName, const THeaderStamp &stamp)
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // Stored method codes are capped before the cast: detection at 3 and corrections at 2, so a
    // stored 5 becomes 3 for detection and 2 for a correction.
    const auto detection = static_cast<TOorDetection>(std::min<std::uint8_t>(oor.DvOorMethod, 3));
    const auto dv = static_cast<TOorCorrection>(std::min<std::uint8_t>(oor.DvCorrectionMethod, 2));
    const auto uv = static_cast<TOorCorrection>(std::min<std::uint8_t>(oor.UvCorrectionMethod, 2));
    QStringList lines = OorFileHeaderLines(oorFileName, detection, dv, uv, stamp);
    // The GPS report's columns sit two places further apart.
    lines[7] = QStringLiteral("\tMeas.Nr. Time&Date       Type    Value    OOR   CORR.-Value");
    return lines;
}

QString GpsFileColumnsLine(QChar s, bool joined)
{
    // Column title line of the .GPS file, with fields joined by s and fixed-width padded titles.
    return QStringLiteral("MesNr") + s + QStringLiteral("GPSNr") + s + DateTimeColumns(s, joined) + s
           + QStringLiteral("LC ") + s + QStringLiteral("SApl") + s + QStringLiteral("HR1") + s + QStringLiteral("HRS")
           + s + QStringLiteral("    GPS-dec    ") + s + QStringLiteral("  GPS-hex  ") + s
           + QStringLiteral("      POSITION      ") + s + QStringLiteral("EC");
}

QString PosFileColumnsLine(QChar s, bool joined)
{
    // Column title line of the .POS file, in the same layout.
    return QStringLiteral("MesNr") + s + QStringLiteral("GPSNr") + s + DateTimeColumns(s, joined) + s
           + QStringLiteral("HT") + s + QStringLiteral("HP") + s + QStringLiteral("HE") + s
           + QStringLiteral("    HG-POSITION     ") + s + QStringLiteral("LT") + s + QStringLiteral("LP") + s
           + QStringLiteral("LE") + s + QStringLiteral("    LG-POSITION     ");
}

QString AgfFileColumnsLine(QChar s, bool joined)
{
    // Column title line of the .AGF file, in the same layout.
    return QStringLiteral("MesNr") + s + QStringLiteral("GPSNr") + s + DateTimeColumns(s, joined) + s
           + QStringLiteral("LC ") + s + QStringLiteral("-Lati-GLOBAL-Long-") + s + QStringLiteral("-Lati- FPS1 -Long-")
           + s + QStringLiteral("-Lati- FPS2 -Long-") + s + QStringLiteral("-- ID --");
}

std::optional<TGpsCalibration> LoadGpsCalibration(std::uint8_t source)
{
    const CoreState &core = Core();
    const TRec &row = RecorderTypes[core.CurrentLogger.Model];
    // Source 1 selects the RID image, 2 the RBD image, and any other value the MID image.
    const RegisterImage &image = source == 1 ? core.RidImage : source == 2 ? core.RbdImage : core.MidImage;
    TGpsCalibration cal;
    // Six coefficients per set; the sets lie back to back.
    const auto copy = [&](RegisterImage::Register offset, TCoefficientSet &set) {
        // Fills the first six elements of the set from the image at offset and reports whether
        // they were valid.
        return CopyValidExtendedValues(image, offset, std::span<long double>(set.data(), GpsCoefficients));
    };
    // All three copies run before any check, so every set is filled when its values are valid.
    const bool temperature = copy(row.CalibOffset1, cal.Temperature);
    const bool pressure = copy(row.CalibOffset2, cal.Pressure);
    const bool compensation = copy(row.CalibOffset3, cal.Compensation);
    // From the RBD, any bad set is reported with one general message.
    if (source == 2) {
        if (!temperature || !pressure || !compensation) {
            ShowError(QStringLiteral("The calibration constants in the RBD file") + Terminating,
                      QStringLiteral("Conversion Error"));
            return std::nullopt;
        }
        return cal;
    }
    const QString name = source == 1 ? QStringLiteral("RID") : QStringLiteral("MID");
    // From RID or MID, a bad temperature set gets the general message. A bad pressure or
    // compensation set instead tells the user to restore from the RBD.
    if (!temperature) {
        ShowError(QStringLiteral("The calibration constants in the ") + name + QStringLiteral(" file") + Terminating,
                  QStringLiteral("Conversion Error"));
        return std::nullopt;
    }
    if (!pressure || !compensation) {
        ShowError(QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted\rPlease use your RBD "
                                 "file to\rrestore the original constants"),
                  QStringLiteral("Error in ") + name);
        return std::nullopt;
    }
    return cal;
}

bool ConvertGPSData(bool reconversion, const QString &fileName, const std::optional<TConversionReportOrder> &report,
                    const TCompanionFiles &companions)
{
    // Same conversion with a default header stamp.
    return ConvertGPSData(reconversion, fileName, THeaderStamp{}, report, companions);
}

bool ConvertGPSData(bool reconversion, const QString &fileName, const THeaderStamp &stamp,
                    const std::optional<TConversionReportOrder> &report, const TCompanionFiles &companions)
{
    CoreState &core = Core();
    ConversionState &conv = Conversion();
    // Cleared first, so every false return leaves the totals zeroed.
    conv.GpsTotals = {};
    conv.Applied = GpsAppliedOptionsFor(reconversion);
    ResetPassCounters();
    // With no file name given, the name comes from the main window's data file with the DAD
    // extension.
    const QString dadName =
        fileName.isEmpty() ? ResultFileName(MainWindow().DataFileName(), QStringLiteral("DAD")) : fileName;

    ChooseDvLimitSet(reconversion);
    const std::uint8_t firmware = core.CurrentLogger.FirmwareVersion;

    // The start: the image's, or in a reconversion the reconversion settings' (the
    // sequence settings' when the user defined the intervals).
    TGpsCalendar start;
    // Not changed below, so the run is passed a delay of 0.
    long double startDelay = 0;
    if (reconversion) {
        DecodeMidTiming();
        const ConversionState &conversion = Conversion();
        if (conversion.ReconIntervalsFromMid)
            SetStartFromDateTime(
                TDateTime(conversion.Recon.ReconStartDate.value + conversion.Recon.ReconStartTime.value));
        else
            SetStartFromSequenceSettings();
        const TDateRecord &init = core.Timing.InitiationDate;
        start = TGpsCalendar{init.Second, init.Minute, init.Hour, init.Day, init.Month, init.Year % 100};
    } else {
        start = CalendarOf(DecodeMidTiming());
    }

    // The image always provides the schedule. Only a reconversion with user-defined intervals
    // swaps in the sequence settings.
    TGpsSchedule schedule = GpsScheduleFromImage(core.MidImage, firmware);
    if (reconversion && !conv.ReconIntervalsFromMid)
        schedule = ScheduleFromSequenceSettings(schedule);

    BuildDataFileFormatSettings();
    const std::optional<TGpsCalibration> calibration = LoadGpsCalibration(core.CalibrationSource);
    // The error has already been shown, and no file has been created yet.
    if (!calibration)
        return false;

    TConversionFiles files;
    files.Follows = QString::fromLatin1(reconversion ? ReconversionFollows : RetrievalFollows);
    if (!files.SetupDataFiles(dadName, dadName))
        return false;
    // Stops at the first extension that cannot be created.
    for (const char *ext : {"GPS", "POS", "AGF"})
        if (!files.CreateResultFile(dadName, QString::fromLatin1(ext)))
            return false;

    const TDataFileFormatSettings &format = core.DataFormat;
    const QChar s = format.DataColumnSeparator;
    const bool joined = format.JoinedDateTime;
    TGpsOutputs out;
    // Looked up by extension; the pointers come from files and are used only while files is alive.
    out.Dat = files.File(QStringLiteral("DAT"));
    out.Dab = files.File(QStringLiteral("DAB"));
    out.Dac = files.File(QStringLiteral("DAC"));
    out.Gps = files.File(QStringLiteral("GPS"));
    out.Pos = files.File(QStringLiteral("POS"));
    out.Agf = files.File(QStringLiteral("AGF"));
    out.Oor = files.File(QStringLiteral("OOR"));

    TGpsRunOptions options;
    options.Reconversion = reconversion;
    // A retrieval always converts all data; a reconversion follows its setting.
    options.AllData = !reconversion || conv.ReconAllData;
    options.FirstNr = conv.ReconFirstNr;
    options.LastNr = conv.ReconLastNr;
    options.Applied = conv.Applied;
    options.Position = GpsPositionSettings(core.GpsReceiveFormatBlock);
    options.Separator = s;
    options.DateSeparator = format.DataDateSeparator;
    options.TimeSeparator = format.DataTimeSeparator;
    // A DateOrderPref of 1 means month-first dates.
    options.MonthFirst = core.DataFilePrefs.DateOrderPref == 1;
    options.JoinedDateTime = joined;
    options.DecimalPointPref = core.DataFilePrefs.DecimalPointPref;

    TGpsRunResult result;
    try {
        const QStringList datHeader = GpsDatHeaderLines(conv.Applied, stamp);
        WriteHeaderLines(*out.Dat, datHeader);
        // The .DAT header also sets the channel labels.
        SetChannelLabels(datHeader);
        WriteHeaderLines(*out.Dab, GpsDabHeaderLines(reconversion, stamp));
        WriteHeaderLines(*out.Oor, GpsOorHeaderLines(ResultFileName(dadName, QStringLiteral("OOR")), stamp));
        WriteHeaderLines(*out.Gps, {GpsFileColumnsLine(s, joined)});
        WriteHeaderLines(*out.Pos, {PosFileColumnsLine(s, joined)});
        WriteHeaderLines(*out.Agf, {AgfFileColumnsLine(s, joined)});

        result = RunGpsConversion(files.Source(), schedule, *calibration, start, startDelay, options, out);

        // Appends a five-line summary per channel to the .OOR. The blank line after the
        // temperature block separates it from the pressure block.
        for (const auto &[title, record] :
             {std::pair{QStringLiteral("\tTemperature OORS"), &result.Temperature},
              std::pair{QStringLiteral("\tPressure OORS"), &result.Pressure}}) {
            QStringList lines{title,
                              QStringLiteral("\tDV-OORS detected :  ") + QString::number(record->DV.Detected),
                              QStringLiteral("\tDV-OORS corrected:  ") + QString::number(record->DV.Corrected),
                              QStringLiteral("\tUV-OORS detected :  ") + QString::number(record->UV.Detected),
                              QStringLiteral("\tUV-OORS corrected:  ") + QString::number(record->UV.Corrected)};
            if (record == &result.Temperature)
                lines << QString();
            WriteHeaderLines(*out.Oor, lines);
        }
    } catch (const EKelvaraError &error) {
        // Closes the files as failed, shows the message under a file handle caption, and leaves
        // the totals cleared.
        files.Finish(false);
        ShowLoggedFailure(error.Message(), QStringLiteral("File handle error"));
        return false;
    }

    TConversionTotals &totals = conv.GpsTotals;
    // Measurements counts every measurement read, while Converted counts only those written inside
    // the reconversion range.
    totals.Measurements = result.Counters.TdMeasurements;
    totals.Converted = result.Measurements;
    totals.Gps = result.Counters;
    // Dates that do not encode become a default TDateTime.
    totals.LastMeasurement = DateTimeOf(result.Last);
    totals.NextMeasurement = DateTimeOf(result.Next);
    totals.Temperature = result.Temperature;
    totals.Pressure = result.Pressure;
    // Both detection totals add the temperature and pressure counts.
    totals.DvOorsDetected = result.Temperature.DV.Detected + result.Pressure.DV.Detected;
    totals.UvOorsDetected = result.Temperature.UV.Detected + result.Pressure.UV.Detected;
    totals.UnreadableLines = files.Source().BadLines();

    // The report goes into place with the results it describes, and so do
    // the files the caller adds.
    try {
        if (report)
            AddConversionReport(files, dadName, *report, {totals.Temperature, totals.Pressure, {}, {}});
        if (companions)
            companions(files);
    } catch (const EKelvaraError &error) {
        files.Finish(false);
        // The .DAD name is passed only for a retrieval.
        TellResultFilesFailure(error.Message(), reconversion ? QString() : dadName);
        return false;
    }
    // Commits the files. On failure, the error text and whether a wait was cancelled go to the
    // user.
    if (!files.Finish(true)) {
        TellResultFilesFailure(files.ErrorText(), reconversion ? QString() : dadName, files.WaitCancelled());
        return false;
    }
    // The recorder group of the sequence gets the new .DAT.
    const TCurrentLogger &logger = core.CurrentLogger;
    // Runs only after a successful commit; the group argument is ignored, and the .DAT is copied
    // to each member.
    CopyToSequenceGroup(logger.SeqNumber, logger.Serial, logger.Model,
                        [](TLoggerGroup &, TGroupMember &member) { MainWindow().CopyConversionDatToGroup(member); });
    return true;
}

} // namespace pelagon
