/*
 * Helpers shared by the tilt family's record routines: stepping a measurement's number and clock,
 * converting pressure, turning values and packed bytes into numbers and texts, testing axis
 * counts, and writing rows, OOR lines and statistics. Every row writer starts with the measurement
 * number and the date-time text, joined by out.Format.Separator. A null file makes a writer do
 * nothing. The clock that Place and InWindow read is moved on by NextMeasurement, so that call has
 * to come first. TestAxis fills the axis's OOR record, which FinishAngle and WriteAngleOor then
 * read for the same axis.
 */
#include "conversion/families/tilt_record_parts.h"

#include "conversion/intervals/time_stepping.h"
#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <charconv>

namespace pelagon::tilt_parts {

namespace {

// Slots of out.Tables that hold the .DAT and .DAB tables; when a slot is empty, WriteMainRows
// writes the text file instead.
constexpr std::size_t DatTable = 3;
constexpr std::size_t DabTable = 4;
// Written in place of a missing cell, so a row keeps its column count even when a value is absent.
constexpr const char *Missing = "____";

// Null when the outputs keep no tables or the slot holds none; the caller then falls back to the
// text file.
TData *Table(const TRecordOutputs &out, std::size_t kind)
{
    return out.Tables ? (*out.Tables)[kind].get() : nullptr;
}

// For measNr 17 and separator ';' the row starts as "17;" followed by the date-time text.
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
        // Each cell follows its own separator, so an empty cell list still gives a valid head-only
        // row.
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

} // namespace

TOorLinePlace Place(const TRecordPass &pass)
{
    // Reads the conversion clock's current texts, so NextMeasurement must already have stepped it
    // to pass.MeasNr.
    const TMeasurementClock &clock = Conversion().Clock;
    return {pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
}

bool InWindow(const TRecordPass &pass, const TRecordOutputs &out)
{
    return IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp());
}

void NextMeasurement(TRecordPass &pass)
{
    // Both counters move together, and the pass time is stepped to the new number, so clock-based
    // calls made afterwards see this measurement.
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepPassTime(pass, pass.MeasNr);
}

TPressureSample ConvertPressure(TRecordPass &pass, std::uint16_t raw)
{
    const TCalibrationSets &sets = Core().Calibration;
    // Picks the correction temperature from the freeze setting and the first temperature sample,
    // so the record's temperature must be converted before its pressure.
    const long double t = TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr,
                                                           pass.Samples.Temperature[0].CorrectionTemperature);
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
    // A 64-bit integer needs at most 20 characters with its sign, so 24 always fits; the length
    // comes from the pointer to_chars returns, e.g. -42 gives "-42".
    return {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)};
}

std::uint16_t Word(std::uint16_t low, std::uint16_t high)
{
    // Only the low byte of each argument counts: low 0x34 and high 0x12 give 0x1234 (4660).
    return static_cast<std::uint16_t>((high & 0xFF) * 256 + (low & 0xFF));
}

// The two 12-bit words of the triple in B1..B3.
std::pair<std::uint16_t, std::uint16_t> TripleWords(const TDownloadReader &reader)
{
    const auto &b = reader.B;
    // The low nibble of B3 tops the first word and its high nibble tops the second: B = {0x34,
    // 0x56, 0x21} gives 0x134 (308) and 0x256 (598).
    return {static_cast<std::uint16_t>(b[0] + 256 * (b[2] & 15)), static_cast<std::uint16_t>(b[1] + 256 * (b[2] >> 4))};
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
        // The same 1..65534 limits are used for all four columns, and method 0 is passed whatever
        // set was.
        dv = TestDecimalValue(raw, 0, record, lower, upper);
    } else {
        // Other types use the angle test with the configured method and a 1-based axis number.
        dv = TestDecimalValueAngle(raw, set, record, static_cast<int>(axis) + 1);
    }
    // Returns the value the test left in the axis's record rather than raw, so a replaced count is
    // the one that gets converted; dv carries the test's result code.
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


// The .DAB and .DAT rows, or the rows of their tables when the recorder
// keeps them as tables.
void WriteMainRows(const TRecordPass &pass, const TRecordOutputs &out, const std::string &dateTime,
                   const std::vector<TRawCell> &raws, const std::vector<TCell> &texts,
                   const std::vector<TDataValue> &values, int milliseconds)
{
    const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
    // With a .DAB table, raw counts become data values (a missing one becomes an empty value) and
    // the time comes from ClockDateTime rather than the dateTime text.
    if (TData *dab = Table(out, DabTable)) {
        std::vector<TDataValue> counts;
        for (const TRawCell &raw : raws)
            counts.push_back(raw ? TDataValue(*raw) : TDataValue());
        dab->AddRow(nr, ClockDateTime(milliseconds), counts);
    } else {
        std::vector<std::optional<std::int64_t>> counts;
        for (const TRawCell &raw : raws)
            counts.push_back(raw ? std::optional<std::int64_t>(*raw) : std::nullopt);
        // Without a table, missing counts are written as "____" in the .DAB text row.
        WriteIntegerRow(out.Dab, out, pass.MeasNr, dateTime, counts);
    }
    // The table takes values and the text file takes texts, so callers pass both forms of the same
    // columns.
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
    // The OOR lines use the axis's stored raw count and text, so FinishAngle must have run for
    // this axis.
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
    // Uses out.Format, not tilt.Format, and always returns a text, never a missing cell.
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
    // Only the first temperature and pressure sample feeds channels 0 and 1.
    AddChannelStatistics(TemperatureChannel, s.RawTemperature[0], s.Temperature[0].Value);
    AddChannelStatistics(PressureChannel, s.RawPressure[0], s.Pressure[0].Value);
}

// The acceleration sample's own files.
void WriteAccelerationRows(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt,
                           const std::string &dateTime)
{
    const TAccelerationResult &a = tilt.Acceleration;
    // Column order follows the .TNR header: |g|, |c|, gX, gY, gZ, cX, cY, cZ.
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
    // The total field comes first (FieldText[3]) and U, V, W follow, as in the .MAG header.
    WriteTextRow(tilt.Files.Mag, out, pass.MeasNr, dateTime, {m.FieldText[3], m.FieldText[0], m.FieldText[1], m.FieldText[2]});
    WriteIntegerRow(tilt.Files.Bmd, out, pass.MeasNr, dateTime,
                        {m.Counts[0], m.Counts[1], m.Counts[2], std::int64_t(m.Regulated[0]) - m.Counts[0],
                         std::int64_t(m.Regulated[1]) - m.Counts[1], std::int64_t(m.Regulated[2]) - m.Counts[2]});
}

void AdvanceIntervalCount(TRecordPass &pass)
{
    // Under the two-sample switch, the interval count is left unchanged here.
    if (!pass.TwoSampleSwitch)
        ++pass.IntervalRecordCount;
}

} // namespace pelagon::tilt_parts
