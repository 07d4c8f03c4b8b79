#include "conversion/families/tilt_records.h"

#include "conversion/intervals/time_stepping.h"
#include "conversion/output/oor_lines.h"
#include "conversion/readers/download_readers.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/compass_sector.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_families.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

namespace pelagon {

namespace {

constexpr std::size_t DatTable = 3;
constexpr std::size_t DabTable = 4;
constexpr const char *Missing = "____";

// Statistics channels (from 0) of the tilt family's .DAT columns.
constexpr std::size_t TemperatureChannel = 0;
constexpr std::size_t PressureChannel = 1;
constexpr std::size_t FirstAngleChannel = 2;
constexpr std::size_t HeadingChannel = 5;
constexpr std::size_t DirectionChannel = 6;
constexpr std::size_t InclinationChannel = 7;

const std::array<const char *, 3> AngleLabels{"X-angle", "Y-angle", "Z-angle"};

TMeasurementStamp ClockStamp()
{
    const TMeasurementClock &clock = Conversion().Clock;
    const int yy = static_cast<int>(clock.Year);
    return {yy < 92 ? 2000 + yy : 1900 + yy, static_cast<int>(clock.Month), static_cast<int>(clock.Day),
            static_cast<int>(clock.Hour),        static_cast<int>(clock.Minute), static_cast<int>(clock.Second)};
}

TDateTime ClockDateTime(int milliseconds)
{
    const TMeasurementClock &clock = Conversion().Clock;
    TDateTime stamp;
    TryEncodeDateTime(2000 + static_cast<int>(clock.Year), static_cast<int>(clock.Month),
                      static_cast<int>(clock.Day), static_cast<int>(clock.Hour), static_cast<int>(clock.Minute),
                      static_cast<int>(clock.Second), milliseconds, stamp);
    return stamp;
}

TOorLinePlace Place(const TRecordPass &pass)
{
    const TMeasurementClock &clock = Conversion().Clock;
    return {pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
}

bool InWindow(const TRecordPass &pass, const TRecordOutputs &out)
{
    return IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp());
}

void NextMeasurement(TRecordPass &pass)
{
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepPassTime(pass, pass.MeasNr);
}

TData *Table(const TRecordOutputs &out, std::size_t kind)
{
    return out.Tables ? (*out.Tables)[kind].get() : nullptr;
}

TPressureSample ConvertPressure(TRecordPass &pass, std::uint16_t raw)
{
    const TCalibrationSets &sets = Core().Calibration;
    const long double t = TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr,
                                                           pass.Samples.Temperature[0].Celsius);
    return TUtilConv::ConvertPressureSample(pass.Samples.TemperatureDvOut, sets.PressureReference,
                                            sets.Pressure, pass.PressureReference, pass.Gravity, t,
                                            Conversion().References.Pressure, raw, pass.PressureOOR);
}

int AngleDecimals()
{
    return Core().AngleUnits.Decimals;
}

std::string ValueText(const TTiltState &tilt, long double value, int decimals)
{
    std::string text;
    AppendValueText(text, tilt.Format, decimals, value);
    return text;
}

std::string IntegerText(std::int64_t value)
{
    char digits[24];
    return {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)};
}

std::uint16_t Word(std::uint16_t low, std::uint16_t high)
{
    return static_cast<std::uint16_t>((high & 0xFF) * 256 + (low & 0xFF));
}

// The two 12-bit words of the triple in B1..B3.
std::pair<std::uint16_t, std::uint16_t> TripleWords(const TDownloadReader &reader)
{
    const auto &b = reader.B;
    return {static_cast<std::uint16_t>(b[0] + 256 * (b[2] & 15)), static_cast<std::uint16_t>(b[1] + 256 * (b[2] >> 4))};
}

// The zero and span of axis i of a family: the user's new range when on,
// else the calibration.
std::pair<long double, long double> ZeroSpan(bool newOrigin, const TAxisRange &range, const TTiltAxis &axis)
{
    if (newOrigin)
        return {range.Zero(), range.Span()};
    return {axis.Zero, axis.Span()};
}

// The DV test of an axis count; the count the conversion goes on with.
std::uint16_t TestAxis(TTiltState &tilt, std::size_t axis, std::uint16_t raw, std::uint8_t &dv)
{
    const std::uint8_t set = Conversion().OutOfRange.DvOorMethod;
    TOOR &record = tilt.AngleOOR[axis];
    // The full scale of the 12-bit angle recorders would put every 16-bit
    // count of the tilt family out of range (and, corrected, to the last
    // good value): their full scale is that of a 16-bit count.
    if (TiltTypes[tilt.Type] && (set == 0 || set >= 4)) {
        constexpr TDvLimitColumn lower{1, 1, 1, 1};
        constexpr TDvLimitColumn upper{65534, 65534, 65534, 65534};
        dv = TestDecimalValue(raw, 0, record, lower, upper);
    } else {
        dv = TestDecimalValueAngle(raw, set, record, static_cast<int>(axis) + 1);
    }
    return record.DV.Value;
}

// Offset (when on), UV test and text of a finished angle.
void FinishAngle(TTiltState &tilt, std::size_t axis, long double angle, bool offsetOn)
{
    TAngleAxisResult &r = tilt.Angles[axis];
    if (offsetOn)
        angle += Conversion().Angles.Offset[axis];
    r.UvResult = TestUnitValueAngle(angle, tilt.AngleOOR[axis], static_cast<int>(axis) + 1);
    r.Value = angle;
    r.Text = ValueText(tilt, angle, AngleDecimals());
}

void HeadingTexts(TMagneticResult &m)
{
    m.HeadingText = IntegerText(m.Heading);
    // An invalid heading has no sector; the last direction stands.
    if (m.Heading >= 0 && m.Heading <= 360)
        m.DirectionText = CompassSectorText(Core().AngleUnits.Unit, static_cast<int>(m.Heading)).toStdString();
}

// An offset read from a settings file may exceed a turn; the heading still
// ends up in 0..360.
std::int64_t WithHeadingOffset(std::int64_t heading, long double offset)
{
    if (!std::isfinite(offset))
        return heading;
    heading = WrapHeading(heading + RoundEven(std::fmod(offset, 360.0L)));
    return WrapHeading(heading);
}

// ---- Rows ----

// One cell of a .DAT row: a ready text, or missing.
using TCell = std::optional<std::string>;
using TRawCell = std::optional<std::uint16_t>;

void AppendHead(std::string &row, const TRecordOutputs &out, std::int32_t measNr, const std::string &dateTime)
{
    row.append(IntegerText(measNr));
    row.push_back(out.Format.Separator);
    row.append(dateTime);
}

void WriteTextRow(FileWriter *file, const TRecordOutputs &out, std::int32_t measNr, const std::string &dateTime,
                  const std::vector<TCell> &cells)
{
    if (!file)
        return;
    std::string row;
    AppendHead(row, out, measNr, dateTime);
    for (const TCell &cell : cells) {
        row.push_back(out.Format.Separator);
        row.append(cell ? *cell : Missing);
    }
    file->appendLine(row);
}

void WriteIntegerRow(FileWriter *file, const TRecordOutputs &out, std::int32_t measNr, const std::string &dateTime,
                     const std::vector<std::optional<std::int64_t>> &values)
{
    if (!file)
        return;
    std::vector<TCell> cells;
    cells.reserve(values.size());
    for (const auto &v : values)
        cells.push_back(v ? TCell(IntegerText(*v)) : TCell());
    WriteTextRow(file, out, measNr, dateTime, cells);
}

// The .DAB and .DAT rows, or the rows of their tables when the recorder
// keeps them as tables.
void WriteMainRows(const TRecordPass &pass, const TRecordOutputs &out, const std::string &dateTime,
                   const std::vector<TRawCell> &raws, const std::vector<TCell> &texts,
                   const std::vector<TDataValue> &values, int milliseconds = 0)
{
    const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
    if (TData *dab = Table(out, DabTable)) {
        std::vector<TDataValue> counts;
        for (const TRawCell &raw : raws)
            counts.push_back(raw ? TDataValue(*raw) : TDataValue());
        dab->AddRow(nr, ClockDateTime(milliseconds), counts);
    } else {
        std::vector<std::optional<std::int64_t>> counts;
        for (const TRawCell &raw : raws)
            counts.push_back(raw ? std::optional<std::int64_t>(*raw) : std::nullopt);
        WriteIntegerRow(out.Dab, out, pass.MeasNr, dateTime, counts);
    }
    if (TData *dat = Table(out, DatTable))
        dat->AddRow(nr, ClockDateTime(milliseconds), values);
    else
        WriteTextRow(out.Dat, out, pass.MeasNr, dateTime, texts);
}

void WriteAngleOor(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt, std::size_t axis,
                   const char *label)
{
    if (!out.Oor)
        return;
    const TAngleAxisResult &r = tilt.Angles[axis];
    WriteOORLinesAngle(*out.Oor, Place(pass), label, r.DvResult, r.UvResult, tilt.AngleOOR[axis], r.Raw,
                       AngleDecimals(), r.Text);
}

void WriteTemperaturePressureOor(const TRecordPass &pass, const TRecordOutputs &out)
{
    if (!out.Oor)
        return;
    const TRecordSamples &s = pass.Samples;
    WriteOORLinesT(*out.Oor, Place(pass), s.Temperature[0].DvResult, s.Temperature[0].UvResult, pass.TemperatureOOR,
                   s.RawTemperature[0], s.Temperature[0].Value);
    WriteOORLinesP(*out.Oor, Place(pass), s.Pressure[0].DvResult, s.Pressure[0].UvResult, pass.PressureOOR,
                   s.RawPressure[0], s.Pressure[0].Value);
}

TCell TemperatureText(const TRecordPass &pass, const TRecordOutputs &out)
{
    std::string text;
    AppendValueText(text, out.Format, Core().TemperatureUnits.Decimals, pass.Samples.Temperature[0].Value);
    return text;
}

TCell PressureText(const TRecordPass &pass, const TRecordOutputs &out)
{
    std::string text;
    AppendValueText(text, out.Format, Core().PressureUnits.Decimals, pass.Samples.Pressure[0].Value);
    return text;
}

void AddTemperaturePressureStatistics(const TRecordPass &pass)
{
    const TRecordSamples &s = pass.Samples;
    AddChannelStatistics(TemperatureChannel, s.RawTemperature[0], s.Temperature[0].Value);
    AddChannelStatistics(PressureChannel, s.RawPressure[0], s.Pressure[0].Value);
}

// The acceleration sample's own files.
void WriteAccelerationRows(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt,
                           const std::string &dateTime)
{
    const TAccelerationResult &a = tilt.Acceleration;
    WriteIntegerRow(tilt.Files.Tnr, out, pass.MeasNr, dateTime,
                    {a.MilliG, a.Math.CountMagnitude, a.MilliGAxis[0], a.MilliGAxis[1], a.MilliGAxis[2],
                     a.CentredRounded[0], a.CentredRounded[1], a.CentredRounded[2]});
    WriteTextRow(tilt.Files.Acc, out, pass.MeasNr, dateTime,
                 {a.MagnitudeText, a.AccelerationText[0], a.AccelerationText[1], a.AccelerationText[2]});
    // No temperature correction of the acceleration counts is defined: the
    // difference columns stay empty.
    WriteIntegerRow(tilt.Files.Bad, out, pass.MeasNr, dateTime,
                    {tilt.Angles[0].Raw, tilt.Angles[1].Raw, tilt.Angles[2].Raw, std::nullopt, std::nullopt,
                     std::nullopt});
}

void WriteMagneticRows(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt,
                       const std::string &dateTime)
{
    const TMagneticResult &m = tilt.Magnetic;
    WriteIntegerRow(tilt.Files.Mnr, out, pass.MeasNr, dateTime,
                    {m.MilliTotal, m.CountMagnitude, m.MilliN[0], m.MilliN[1], m.MilliN[2], m.CentredRounded[0],
                     m.CentredRounded[1], m.CentredRounded[2]});
    WriteIntegerRow(tilt.Files.Mhn, out, pass.MeasNr, dateTime, {m.MilliNTilted[0], m.MilliNTilted[1], m.MilliH});
    WriteTextRow(tilt.Files.Mag, out, pass.MeasNr, dateTime, {m.FieldText[3], m.FieldText[0], m.FieldText[1], m.FieldText[2]});
    WriteIntegerRow(tilt.Files.Bmd, out, pass.MeasNr, dateTime,
                        {m.Counts[0], m.Counts[1], m.Counts[2], std::int64_t(m.Regulated[0]) - m.Counts[0],
                         std::int64_t(m.Regulated[1]) - m.Counts[1], std::int64_t(m.Regulated[2]) - m.Counts[2]});
}

} // namespace

// ---- Set-up ----

namespace {

TChannelName Channel(const char *longName, const char *shortName)
{
    return {QString::fromLatin1(longName), QString::fromLatin1(shortName)};
}

// The channel names follow the columns the row writers put in each file.
void WriteTiltFileHeader(FileWriter &file, const QString &ext)
{
    if (ext == u"TNR")
        WriteTnrFileHeader(file, {Channel("|g|(mg)", "|g|"), Channel("|c|(bin)", "|c|"), Channel("gX(mg)", "gX"),
                                  Channel("gY(mg)", "gY"), Channel("gZ(mg)", "gZ"), Channel("cX(bin)", "cX"),
                                  Channel("cY(bin)", "cY"), Channel("cZ(bin)", "cZ")});
    else if (ext == u"MNR")
        WriteTnrFileHeader(file, {Channel("|n|(m)", "|n|"), Channel("|c|(bin)", "|c|"), Channel("nU(m)", "nU"),
                                  Channel("nV(m)", "nV"), Channel("nW(m)", "nW"), Channel("cU(bin)", "cU"),
                                  Channel("cV(bin)", "cV"), Channel("cW(bin)", "cW")});
    else if (ext == u"MHN")
        WriteMhnFileHeader(file, {Channel("nUh(m)", "nUh"), Channel("nVh(m)", "nVh"), Channel("H(m)", "H")});
    else if (ext == u"ACC")
        WriteAccMagFileHeader(file, false,
                              {Channel("Acc(m/s\xb2)", "A"), Channel("Acc.X(m/s\xb2)", "Ax"),
                               Channel("Acc.Y(m/s\xb2)", "Ay"), Channel("Acc.Z(m/s\xb2)", "Az")});
    else if (ext == u"MAG")
        WriteAccMagFileHeader(file, true,
                              {Channel("Mag.vec(nT)", "F(nT)"), Channel("Mag.U(nT)", "U(nT)"),
                               Channel("Mag.V(nT)", "V(nT)"), Channel("Mag.W(nT)", "W(nT)")});
    else if (ext == u"BMD")
        WriteBmdFileHeader(file);
    else if (ext == u"BAD")
        WriteBadFileHeader(file);
}

} // namespace

bool CreateTiltFiles(TConversionFiles &files, const QString &fileName)
{
    const CoreState &core = Core();
    TFamilyFileOptions options;
    options.Type = core.CurrentLogger.GetLoggerType();
    options.Firmware = core.CurrentLogger.FirmwareVersion;
    // One flag is both what the recorder can write and the user's switch.
    options.SupportsBmd = core.BmdOutputEnabled;
    options.SupportsBad = core.BadOutputEnabled;
    if (!TiltTypes[options.Type])
        return true;
    for (const QString &ext : FamilyFileExtensions(options)) {
        if (ext == u"BTD" || ext == u"BCD")
            continue;
        if (!files.CreateResultFile(fileName, ext))
            return false;
        WriteTiltFileHeader(*files.File(ext), ext);
    }
    return true;
}

void BeginTiltPass(TTiltState &tilt, const TConversionFiles &files, const QString &fileName)
{
    const CoreState &core = Core();
    tilt = {};
    tilt.Type = core.CurrentLogger.GetLoggerType();
    tilt.Firmware = core.CurrentLogger.FirmwareVersion;
    const TRidDecoding &d = RidDecoding();
    const auto axis = [](const TAxisMidpoint &m) { return TTiltAxis{m.Mid, m.Low, m.High}; };
    tilt.AngleAxes = {axis(d.XMid), axis(d.YMid), axis(d.ZMid)};
    tilt.MagneticAxes = {axis(d.UMid), axis(d.VMid), axis(d.WMid)};
    tilt.TemperatureCapability = core.BmdOutputEnabled;
    if (core.MagneticRegulation.ReferenceWord != 0)
        tilt.RecorderField = core.MagneticRegulation.ReferenceWord;
    const TDateRecord &start = core.Timing.InitiationDate;
    TDateTime startDate;
    if (TryEncodeDate(start.Year < 100 ? 2000 + start.Year : start.Year, start.Month, start.Day,
                          startDate))
        tilt.SequenceStartDays = std::floor(startDate.value);
    tilt.Files = {files.File(QStringLiteral("TNR")), files.File(QStringLiteral("ACC")),
                  files.File(QStringLiteral("MNR")), files.File(QStringLiteral("MHN")),
                  files.File(QStringLiteral("MAG")), files.File(QStringLiteral("BMD")),
                  files.File(QStringLiteral("BAD"))};
    tilt.Format = CurrentRowFormat();
    tilt.A90FileName = ResultFileName(fileName, QStringLiteral("A90"));
    tilt.RecorderText = QString::number(core.CurrentLogger.SeqNumber) + core.CurrentLogger.RecorderID;
}

void FinishTiltPass(TTiltState &tilt, TConversionFiles &files)
{
    if (!tilt.A90)
        return;
    tilt.A90->WriteTo(files.AddWholeFile(tilt.A90->FileName()), Now());
    tilt.A90.reset();
}

bool FinishTiltPass(TTiltState &tilt)
{
    if (!tilt.A90)
        return true;
    const bool saved = tilt.A90->SaveToFile();
    tilt.A90.reset();
    return saved;
}

// ---- Sample routines ----

void ConvertTilt2D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY)
{
    const TAngleSettings &s = Conversion().Angles;
    const std::array<std::uint16_t, 2> raws{rawX, rawY};
    for (std::size_t i = 0; i < 2; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        const auto [zero, span] = ZeroSpan(s.TiltNewOrigin, s.TiltRange[i], tilt.AngleAxes[i]);
        FinishAngle(tilt, i, PitchRollAngle(r.Used, zero, span), s.CompassOffsetOn);
    }
}

void ConvertTilt3D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY, std::uint16_t rawZ)
{
    const TAngleSettings &s = Conversion().Angles;
    const std::array<std::uint16_t, 3> raws{rawX, rawY, rawZ};
    for (std::size_t i = 0; i < 3; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        const TTiltAxis &axis = tilt.AngleAxes[i];
        const TTilt3DAxis a = Tilt3DAngle(r.Used, axis.Zero, axis.Min, axis.Max);
        r.Millivolts = a.Millivolts;
        FinishAngle(tilt, i, a.Angle, s.AngleOffsetOn);
    }
}

void ConvertAcceleration3D(TRecordPass &, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw)
{
    const ConversionState &conversion = Conversion();
    const TAngleSettings &s = conversion.Angles;
    std::array<long double, 3> counts{}, zeros{}, spans{};
    for (std::size_t i = 0; i < 3; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raw[i];
        r.Used = TestAxis(tilt, i, raw[i], r.DvResult);
        counts[i] = r.Used;
        std::tie(zeros[i], spans[i]) = ZeroSpan(s.TiltNewOrigin, s.TiltRange[i], tilt.AngleAxes[i]);
    }
    const long double factor =
        s.Position.On ? AccelerationPositionFactor(s.Position, conversion.Clock.Elapsed) : 1.0L;

    TAccelerationResult &a = tilt.Acceleration;
    a.Math = Acceleration3D(counts, zeros, spans, factor, s.SumCorrection);
    a.MilliG = RoundEven(1000 * a.Math.Magnitude);
    a.Acceleration = a.Math.Magnitude * LocalGravity;
    a.MagnitudeText = ValueText(tilt, a.Acceleration, 2);
    for (std::size_t i = 0; i < 3; ++i) {
        a.MilliGAxis[i] = RoundEven(1000 * a.Math.G[i]);
        a.CentredRounded[i] = RoundEven(a.Math.Centred[i]);
        a.AccelerationText[i] = ValueText(tilt, a.Math.G[i] * LocalGravity, 2);
    }

    if (!tilt.A90)
        tilt.A90 = std::make_unique<TA90File>(tilt.RecorderText, tilt.A90FileName);
    const TMeasurementClock &clock = conversion.Clock;
    tilt.A90->AddRow(clock.DateText + u' ' + clock.TimeText);
    for (int i = 0; i < 3; ++i) {
        tilt.A90->SetValue(i, a.Math.RawAngle[static_cast<std::size_t>(i)]);
        tilt.A90->SetValue(i + 3, a.Math.Angle[static_cast<std::size_t>(i)]);
    }
    tilt.A90->SetValue(6, RoundEven(a.Math.Sum));
    tilt.A90->SetValue(7, RoundEven(a.Math.CorrectedSum));

    for (std::size_t i = 0; i < 3; ++i)
        FinishAngle(tilt, i, a.Math.Angle[i], s.AngleOffsetOn);
}

void ConvertCompass2D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY)
{
    const TAngleSettings &s = Conversion().Angles;
    const std::array<std::uint16_t, 2> raws{rawX, rawY};
    std::array<long double, 2> centred{}, spans{};
    for (std::size_t i = 0; i < 2; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        r.UvResult = OorInside;
        const auto [zero, span] = ZeroSpan(s.CompassNewOrigin, s.CompassRange[i], tilt.AngleAxes[i]);
        centred[i] = r.Used - zero;
        spans[i] = span;
    }
    TMagneticResult &m = tilt.Magnetic;
    m.Heading = Compass2DHeading(centred[0], centred[1], spans[0], spans[1], tilt.Firmware,
                                 s.CompassPositionOn && tilt.Firmware >= 2, s.CompassPitch, s.CompassRoll);
    // The compass dialog keeps this recorder's heading offset as the X offset.
    if (s.CompassOffsetOn && m.Heading != InvalidHeading)
        m.Heading = WithHeadingOffset(m.Heading, s.Offset[0]);
    HeadingTexts(m);
    tilt.Angles[0].Text = m.HeadingText;
    tilt.Angles[1].Text = m.DirectionText;
}

void ConvertMagnetometer(TRecordPass &pass, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw, bool hasW)
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TAngleSettings &s = conversion.Angles;
    TMagneticResult &m = tilt.Magnetic;
    const bool geoMagnetic = tilt.Type == TesselGeoMagNr;
    const bool offsetBinary = geoMagnetic || (tilt.Type == TesselMagneticNr && tilt.Firmware >= 5);

    m.Raw = raw;
    for (std::size_t i = 0; i < 3; ++i)
        m.Counts[i] = offsetBinary ? MagRawToOffsetBinary(raw[i]) : raw[i];
    if (!hasW) {
        m.Raw[2] = 1;
        m.Counts[2] = 1;
    }

    // The counts regulated for the record's temperature (the .BMD shows them
    // whenever the constants are loaded).
    const long double temperature = (LimitToCalibrationRange(pass.Samples.Temperature[0].Celsius),
                                     core.CorrectionTemperature.Value);
    const bool keepRaw = pass.Samples.TemperatureDvOut && core.NoTempCorrOTCR;
    const TMagneticRegulation &regulation = core.MagneticRegulation;
    for (std::size_t i = 0; i < 3; ++i)
        m.Regulated[i] = RegulateMagneticAxis(m.Counts[i], regulation.Sets[i], temperature,
                                              regulation.AxisReference[1], keepRaw);
    const bool regulate =
        ((hasW && tilt.TemperatureCapability) || geoMagnetic) && s.MagneticTemperatureCorrection;

    std::array<long double, 3> centred{}, k{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [zero, span] = ZeroSpan(s.CompassNewOrigin, s.CompassRange[i], tilt.MagneticAxes[i]);
        const long double count = regulate ? m.Regulated[i] : m.Counts[i];
        centred[i] = count - zero;
        k[i] = 2 / (span == 0 ? 1 : span);
        m.CentredRounded[i] = RoundEven(centred[i]);
    }
    if (offsetBinary) {
        centred[1] = -centred[1];
        centred[2] = -centred[2];
        m.CentredRounded[1] = -m.CentredRounded[1];
        m.CentredRounded[2] = -m.CentredRounded[2];
    }

    const long double d = s.Position.On
        ? FieldPositionFactor(s.Position, tilt.SequenceStartDays, conversion.Clock.Elapsed)
        : 1.0L;
    const long double nU = k[0] * centred[0];
    const long double nV = k[1] * centred[1];
    long double nW = 0;
    long double cW = centred[2];
    if (hasW) {
        nW = k[2] * centred[2];
    } else {
        nW = std::sqrt(std::fabs(d - (nU * nU + nV * nV)));
        if (tilt.Acceleration.Math.Angle[2] < -15)
            nW = -nW;
        // The record has no W count; its rows show the one the field implies.
        cW = nW / k[0];
        m.CentredRounded[2] = RoundEven(cW);
    }
    m.CountMagnitude = RoundEven(std::sqrt(centred[0] * centred[0] + centred[1] * centred[1] + cW * cW));
    const long double total = std::sqrt(nU * nU + nV * nV + nW * nW);
    m.MilliTotal = RoundEven(1000 * total);
    m.MilliN = {RoundEven(1000 * nU), RoundEven(1000 * nV), RoundEven(1000 * nW)};

    // Field values in nT.
    const std::array<long double, 3> n{nU, nV, nW};
    if (hasW && tilt.TemperatureCapability) {
        const long double scale = s.UseNewFieldReference ? s.NewFieldReference : tilt.RecorderField;
        for (std::size_t i = 0; i < 3; ++i)
            m.Field[i] = n[i] * d * scale;
        m.TotalField = total * d * scale;
    } else if (geoMagnetic) {
        const std::array<const TCoefficientSet *, 3> sets{&core.Calibration.GeoMagU, &core.Calibration.GeoMagV,
                                                          &core.Calibration.GeoMagW};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint16_t count = RegulateMagneticAxis(m.Counts[i], regulation.Sets[i], temperature,
                                                             regulation.AxisReference[2], keepRaw);
            m.Field[i] = CalcPolynomial(*sets[i], 5, count);
        }
        m.TotalField = std::sqrt(m.Field[0] * m.Field[0] + m.Field[1] * m.Field[1] + m.Field[2] * m.Field[2]);
    } else {
        const long double scale = s.UseNewFieldReference ? s.NewFieldReference : FieldReference;
        for (std::size_t i = 0; i < 3; ++i)
            m.Field[i] = n[i] * d * scale;
        m.TotalField = total * d * scale;
    }
    for (std::size_t i = 0; i < 3; ++i)
        m.FieldText[i] = ValueText(tilt, m.Field[i], 0);
    m.FieldText[3] = ValueText(tilt, m.TotalField, 0);

    // Tilt compensation by the acceleration sensor's pitch and roll.
    long double x = nU;
    long double y = nV;
    const long double pitchDegrees = tilt.Acceleration.Math.Angle[0];
    const long double rollDegrees = tilt.Acceleration.Math.Angle[1];
    if (s.TiltCompensation) {
        long double p = pitchDegrees * std::numbers::pi_v<long double> / 180;
        long double r = rollDegrees * std::numbers::pi_v<long double> / 180;
        if (nW < 0) {
            p = -p;
            r = -r;
        }
        x = nW * std::cos(r) * std::sin(p) + nU * std::cos(p) - nV * std::sin(p) * std::sin(r);
        y = nV * std::cos(r) - nW * std::sin(r);
    }
    m.MilliNTilted = {RoundEven(1000 * x), RoundEven(1000 * y)};
    const long double h = std::sqrt(x * x + y * y);
    m.MilliH = RoundEven(1000 * h);
    m.Inclination = total != 0 && h / total < 1 ? RoundEven(Degrees(std::acos(h / total))) : 0;
    if (tilt.Acceleration.CentredRounded[2] >= 0 && nW < 0)
        m.Inclination = -m.Inclination;

    std::int64_t heading = RoundEven(nW >= 0 ? HeadingUp(x, y) : HeadingDown(x, y));
    if (s.CompassOffsetOn)
        heading = WithHeadingOffset(heading, s.HeadingOffset);
    const bool haveLast = tilt.PreviousHeading >= 0;
    if (s.TiltCompensation && MagneticTypes[tilt.Type] && haveLast) {
        const bool steep = std::fabs(pitchDegrees) > 45 || std::fabs(rollDegrees) > 45;
        const long double g = tilt.Acceleration.Acceleration;
        const bool shaken = g > 1.2L * LocalGravity || g < 0.8L * LocalGravity;
        if ((s.LastHeadingAbove45 && steep) || (s.LastHeadingOutsideG && shaken))
            heading = tilt.PreviousHeading;
    }
    if (haveLast)
        heading = SnapHeadingNorth(heading, s.CompassBoundary, tilt.PreviousHeading);
    else
        tilt.PreviousHeading = heading;
    m.Heading = heading;
    HeadingTexts(m);
}

// ---- Burst ----

bool TiltBurstLoop(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader)
{
    TMeasurementClock &clock = Conversion().Clock;
    const QString base = clock.TimeText.left(8);
    int counter = 0;
    while (tilt.Burst) {
        if (!reader.ReadDadSextet())
            return false;
        const auto &b = reader.B;
        ++pass.MeasNr;
        ++pass.RecordCount;
        ++counter;
        const int milliseconds = counter * 200;
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%c%03d", out.Format.DecimalPoint, milliseconds);
        clock.TimeText = base + QString::fromLatin1(suffix);
        ConvertAcceleration3D(pass, tilt, {Word(b[0], b[1]), Word(b[2], b[3]), Word(b[4], b[5])});

        if (InWindow(pass, out)) {
            for (std::size_t i = 0; i < 3; ++i)
                WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
            const std::string dateTime = JoinCurrentDateTime().toStdString();
            WriteAccelerationRows(pass, out, tilt, dateTime);
            const auto &angles = tilt.Angles;
            WriteMainRows(pass, out, dateTime, {std::nullopt, std::nullopt, angles[0].Raw, angles[1].Raw, angles[2].Raw},
                          {TCell(), TCell(), angles[0].Text, angles[1].Text, angles[2].Text},
                          {TDataValue(), TDataValue(), double(angles[0].Value), double(angles[1].Value),
                           double(angles[2].Value)},
                          milliseconds);
            for (std::size_t i = 0; i < 3; ++i)
                AddChannelStatistics(FirstAngleChannel + i, angles[i].Raw, angles[i].Value);
        }
        if (counter >= 4) {
            tilt.Burst = false;
            return true;
        }
    }
    return true;
}

// ---- Record kinds ----

TTiltRecordForm TiltRecordForm(const TIntervalSwitchPair &switches)
{
    if (switches.SecondaryRow)
        return TTiltRecordForm::AngleOnly;
    if (switches.PrimaryRow)
        return TTiltRecordForm::TemperaturePressureOnly;
    return TTiltRecordForm::Full;
}

namespace {

void AdvanceIntervalCount(TRecordPass &pass)
{
    if (!pass.TwoSampleSwitch)
        ++pass.IntervalRecordCount;
}

// Kind 5: the Vostrel 3D.
bool ConvertVostrel3DRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                            std::uint16_t rawZ)
{
    reader.CheckBankEnd(TBankCheck::Default);
    if (!reader.ReadDadTriple(true))
        return false;
    const auto [rawY, rawX] = TripleWords(reader);
    NextMeasurement(pass);

    if (tilt.Firmware >= 4) {
        ConvertTilt3D(pass, tilt, rawX, rawY, rawZ);
    } else {
        const ConversionState &conversion = Conversion();
        const TCalibrationSets &sets = Core().Calibration;
        const std::array<const TCoefficientSet *, 3> angleSets{&sets.XAngle, &sets.YAngle, &sets.ZAngle};
        const std::array<const TCoefficientSet *, 3> referenceSets{&sets.XAngleReference, &sets.YAngleReference,
                                                                   &sets.ZAngleReference};
        const std::array<std::uint16_t, 3> raws{rawX, rawY, rawZ};
        for (std::size_t i = 0; i < 3; ++i) {
            TAngleAxisResult &r = tilt.Angles[i];
            r.Raw = raws[i];
            std::uint16_t word = raws[i];
            if (!conversion.Angles.RawAngles) {
                long double compensated =
                    TUtilConv::PolyDifference(*referenceSets[i], 5, 0, pass.Samples.Temperature[0].Celsius, raws[i],
                                              conversion.References.Angle[i]);
                TUtilConv::LimitValue(compensated, 0, 65535);
                word = static_cast<std::uint16_t>(RoundEven(compensated));
            }
            r.Used = TestAxis(tilt, i, word, r.DvResult);
            FinishAngle(tilt, i, CalcPolynomial(*angleSets[i], 5, r.Used), conversion.Angles.AngleOffsetOn);
        }
    }

    if (!InWindow(pass, out))
        return true;
    if (out.Oor)
        WriteOORLinesT(*out.Oor, Place(pass), pass.Samples.Temperature[0].DvResult,
                       pass.Samples.Temperature[0].UvResult, pass.TemperatureOOR, pass.Samples.RawTemperature[0],
                       pass.Samples.Temperature[0].Value);
    for (std::size_t i = 0; i < 3; ++i)
        WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
    const auto &a = tilt.Angles;
    const long double t = pass.Samples.Temperature[0].Value;
    WriteMainRows(pass, out, JoinCurrentDateTime().toStdString(),
                  {pass.Samples.RawTemperature[0], a[0].Raw, a[1].Raw, a[2].Raw},
                  {TemperatureText(pass, out), a[0].Text, a[1].Text, a[2].Text},
                  {double(t), double(a[0].Value), double(a[1].Value), double(a[2].Value)});
    AddChannelStatistics(TemperatureChannel, pass.Samples.RawTemperature[0], t);
    for (std::size_t i = 0; i < 3; ++i)
        AddChannelStatistics(1 + i, a[i].Raw, a[i].Value);
    return true;
}

// Kinds 6 and 7: pitch and roll, and the 2D compass.
bool ConvertTwoAxisRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                          TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form)
{
    const bool compass = kind == 7;
    // The pitch-and-roll logger writes every record whole.
    if (tilt.Type == TesselLogicPRNr)
        form = TTiltRecordForm::Full;
    const std::array<const char *, 2> labels =
        compass ? std::array<const char *, 2>{"Compass-X", "Compass-Y"} : std::array<const char *, 2>{"Pitch", "Roll"};
    const auto convertAngles = [&](std::uint16_t x, std::uint16_t y) {
        if (compass)
            ConvertCompass2D(pass, tilt, x, y);
        else
            ConvertTilt2D(pass, tilt, x, y);
    };
    const auto angleCells = [&]() -> std::pair<std::vector<TCell>, std::vector<TDataValue>> {
        if (compass)
            return {{tilt.Magnetic.HeadingText, tilt.Magnetic.DirectionText},
                    {double(tilt.Magnetic.Heading), std::stod(tilt.Magnetic.DirectionText)}};
        return {{tilt.Angles[0].Text, tilt.Angles[1].Text},
                {double(tilt.Angles[0].Value), double(tilt.Angles[1].Value)}};
    };
    const auto angleValue = [&](std::size_t i) -> long double {
        if (compass)
            return i == 0 ? tilt.Magnetic.Heading : std::stold(tilt.Magnetic.DirectionText);
        return tilt.Angles[i].Value;
    };

    if (form == TTiltRecordForm::AngleOnly) {
        NextMeasurement(pass);
        convertAngles(wordA, wordB);
        if (InWindow(pass, out)) {
            for (std::size_t i = 0; i < 2; ++i)
                WriteAngleOor(pass, out, tilt, i, labels[i]);
            auto [texts, values] = angleCells();
            WriteMainRows(pass, out, JoinCurrentDateTime().toStdString(),
                          {std::nullopt, std::nullopt, tilt.Angles[0].Raw, tilt.Angles[1].Raw},
                          {TCell(), TCell(), texts[0], texts[1]}, {TDataValue(), TDataValue(), values[0], values[1]});
            for (std::size_t i = 0; i < 2; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, angleValue(i));
        }
        AdvanceIntervalCount(pass);
        return true;
    }

    std::uint16_t rawX = 0;
    std::uint16_t rawY = 0;
    if (form == TTiltRecordForm::Full) {
        reader.CheckBankEnd();
        if (!reader.ReadDadTriple(true))
            return false;
        std::tie(rawX, rawY) = TripleWords(reader);
    }
    NextMeasurement(pass);
    TRecordSamples &s = pass.Samples;
    s.RawPressure[0] = wordB;
    s.Pressure[0] = ConvertPressure(pass, wordB);
    if (form == TTiltRecordForm::Full)
        convertAngles(rawX, rawY);

    if (InWindow(pass, out)) {
        WriteTemperaturePressureOor(pass, out);
        const std::string dateTime = JoinCurrentDateTime().toStdString();
        const double t = double(s.Temperature[0].Value);
        const double p = double(s.Pressure[0].Value);
        if (form == TTiltRecordForm::Full) {
            for (std::size_t i = 0; i < 2; ++i)
                WriteAngleOor(pass, out, tilt, i, labels[i]);
            auto [texts, values] = angleCells();
            WriteMainRows(pass, out, dateTime, {s.RawTemperature[0], wordB, rawX, rawY},
                          {TemperatureText(pass, out), PressureText(pass, out), texts[0], texts[1]},
                          {t, p, values[0], values[1]});
        } else {
            WriteMainRows(pass, out, dateTime, {s.RawTemperature[0], wordB, std::nullopt, std::nullopt},
                          {TemperatureText(pass, out), PressureText(pass, out), TCell(), TCell()}, {t, p, {}, {}});
        }
        AddTemperaturePressureStatistics(pass);
        if (form == TTiltRecordForm::Full)
            for (std::size_t i = 0; i < 2; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, angleValue(i));
    }
    if (form == TTiltRecordForm::Full) {
        if (compass)
            pass.IntervalRecordCount = 0;
    } else {
        AdvanceIntervalCount(pass);
    }
    return true;
}

// Kind 9: the tilt family.
bool ConvertTiltFamilyRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                             std::uint16_t wordB, TTiltRecordForm form)
{
    const bool angles = form != TTiltRecordForm::TemperaturePressureOnly;
    const bool temperaturePressure = form != TTiltRecordForm::AngleOnly;
    const bool magnetic = HeadingTiltTypes[tilt.Type];
    const bool hasW = MagneticTypes[tilt.Type];

    std::array<std::uint16_t, 3> acceleration{};
    std::array<std::uint16_t, 3> field{};
    if (angles) {
        if (temperaturePressure)
            reader.CheckBankEnd(TBankCheck::Tilt);
        if (!reader.ReadDadSextet(temperaturePressure))
            return false;
        const auto &b = reader.B;
        acceleration = {Word(b[0], b[1]), Word(b[2], b[3]), Word(b[4], b[5])};
        if (magnetic) {
            if (!(hasW ? reader.ReadDadSextet(true) : reader.ReadDadQuad(true)))
                return false;
            field = {Word(b[0], b[1]), Word(b[2], b[3]), hasW ? Word(b[4], b[5]) : std::uint16_t(1)};
        }
    }

    NextMeasurement(pass);
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const std::size_t row = static_cast<std::size_t>(conversion.IntervalPlan.CurrentRow - 1);
    tilt.Burst = angles && tilt.Type == TesselTiltNr && tilt.Firmware >= 5 && pass.MeasNr > 1
        && row < core.IntervalFlags.size() && core.IntervalFlags[row].Burst;

    TRecordSamples &s = pass.Samples;
    if (temperaturePressure) {
        s.RawPressure[0] = wordB;
        s.Pressure[0] = ConvertPressure(pass, wordB);
    }
    if (angles) {
        ConvertAcceleration3D(pass, tilt, acceleration);
        if (magnetic)
            ConvertMagnetometer(pass, tilt, field, hasW);
    }

    if (InWindow(pass, out)) {
        if (temperaturePressure)
            WriteTemperaturePressureOor(pass, out);
        if (angles)
            for (std::size_t i = 0; i < 3; ++i)
                WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
        const std::string dateTime = JoinCurrentDateTime().toStdString();
        std::vector<TRawCell> raws;
        std::vector<TCell> texts;
        std::vector<TDataValue> values;
        if (temperaturePressure) {
            raws = {s.RawTemperature[0], wordB};
            texts = {TemperatureText(pass, out), PressureText(pass, out)};
            values = {double(s.Temperature[0].Value), double(s.Pressure[0].Value)};
        } else {
            raws = {std::nullopt, std::nullopt};
            texts = {TCell(), TCell()};
            values = {TDataValue(), TDataValue()};
        }
        const TMagneticResult &m = tilt.Magnetic;
        for (std::size_t i = 0; i < 3; ++i) {
            raws.push_back(angles ? TRawCell(tilt.Angles[i].Raw) : TRawCell());
            texts.push_back(angles ? TCell(tilt.Angles[i].Text) : TCell());
            values.push_back(angles ? TDataValue(double(tilt.Angles[i].Value)) : TDataValue());
        }
        if (magnetic) {
            for (std::size_t i = 0; i < (hasW ? 3u : 2u); ++i)
                raws.push_back(angles ? TRawCell(m.Raw[i]) : TRawCell());
            texts.push_back(angles ? TCell(m.HeadingText) : TCell());
            texts.push_back(angles ? TCell(m.DirectionText) : TCell());
            values.push_back(angles ? TDataValue(double(m.Heading)) : TDataValue());
            values.push_back(angles ? TDataValue(std::stod(m.DirectionText)) : TDataValue());
            if (hasW) {
                texts.push_back(angles ? TCell(IntegerText(m.Inclination)) : TCell());
                values.push_back(angles ? TDataValue(double(m.Inclination)) : TDataValue());
            }
        }
        WriteMainRows(pass, out, dateTime, raws, texts, values);
        if (angles) {
            WriteAccelerationRows(pass, out, tilt, dateTime);
            if (magnetic)
                WriteMagneticRows(pass, out, tilt, dateTime);
        }
        if (temperaturePressure)
            AddTemperaturePressureStatistics(pass);
        if (angles) {
            for (std::size_t i = 0; i < 3; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, tilt.Angles[i].Value);
            if (magnetic) {
                AddChannelStatistics(HeadingChannel, m.Raw[0], m.Heading);
                AddChannelStatistics(DirectionChannel, m.Raw[1], std::stold(m.DirectionText));
                if (hasW)
                    AddChannelStatistics(InclinationChannel, m.Raw[2], m.Inclination);
            }
        }
    }
    if (form != TTiltRecordForm::Full)
        AdvanceIntervalCount(pass);
    if (tilt.Burst)
        return TiltBurstLoop(pass, out, tilt, reader);
    return true;
}

} // namespace

bool ConvertTiltKindRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                           TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form)
{
    tilt.Format = out.Format;
    switch (kind) {
    case 5:
        return ConvertVostrel3DRecord(pass, out, tilt, reader, wordB);
    case 6:
    case 7:
        return ConvertTwoAxisRecord(kind, pass, out, tilt, reader, wordA, wordB, form);
    case 9:
        return ConvertTiltFamilyRecord(pass, out, tilt, reader, wordB, form);
    default:
        return true;
    }
}

} // namespace pelagon
