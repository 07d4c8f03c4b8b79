/*
 * Converts the raw words of the temperature and pressure record families into samples and writes
 * them out. The outputs are .DAB (raw) and .DAT (converted) text rows or their tables, the BPD,
 * BPI and VOH tables, .BTD integer rows, out-of-range lines and channel statistics. TRecordPass
 * carries the shared state: the measurement number, the record and interval counters, the
 * sub-second counter, and the Samples buffer that conversions fill and writers read. The global
 * conversion and core state supply the clock, calibration, units and interval rows. Each sample
 * first advances the number and clock through NextMeasurement; conversions that depend on the
 * number must run after that step, and rows and statistics are written only inside the conversion
 * window. Samples are still converted outside the window so that later measurements can use them.
 */
#include "conversion/families/temperature_pressure_records.h"

#include "conversion/families/ctd_records.h"
#include "conversion/output/oor_lines.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/results/channel_statistics.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace pelagon {

namespace {

// Indexes into out.Tables; Table returns null both when there are no tables and when the slot is
// empty, so each use checks it.
constexpr std::size_t BpdTable = 0;
constexpr std::size_t VohTable = 1;
constexpr std::size_t BpiTable = 2;
constexpr std::size_t DatTable = 3;
constexpr std::size_t DabTable = 4;

TData *Table(const TRecordOutputs &out, std::size_t kind)
{
    return out.Tables ? (*out.Tables)[kind].get() : nullptr;
}

// Reads the clock's date and time texts, so it must be called after the sample's NextMeasurement.
TOorLinePlace Place(const TRecordPass &pass)
{
    const TMeasurementClock &clock = Conversion().Clock;
    return {pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
}

bool InWindow(const TRecordPass &pass, const TRecordOutputs &out)
{
    // Decided by number and clock stamp, so like Place it depends on NextMeasurement having run.
    return IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp());
}

// Measurement number and record count up by one, the clock to the new number.
void NextMeasurement(TRecordPass &pass)
{
    ++pass.MeasNr;
    ++pass.RecordCount;
    // The pass's own StepTime, when set, replaces the default measurement-time step.
    StepPassTime(pass, pass.MeasNr);
}

long double PressureCorrectionTemperature(const TRecordPass &pass, long double t)
{
    // Depends on pass.MeasNr, so it must run after the sample's number has been set.
    return TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr, t);
}

// sample: the temperature the pressure is compensated for; its correction
// temperature, which is the fixed reference where that applies.
TPressureSample ConvertPressure(TRecordPass &pass, std::uint16_t raw, const TTemperatureSample &sample)
{
    const TCalibrationSets &sets = Core().Calibration;
    // The pressure-reference set regulates the count for the water's
    // temperature about its reference; Ptic belongs to the Vostrel TD alone.
    return TUtilConv::ConvertPressureSample(pass.Samples.TemperatureDvOut, sets.PressureReference,
                                            sets.Pressure, pass.PressureReference, pass.Gravity,
                                            PressureCorrectionTemperature(pass, sample.CorrectionTemperature),
                                            Conversion().References.Pressure, raw,
                                            pass.PressureOOR);
}

// The pasteurisation text appended to every .DAT row; temperature-only rows pass 0 bar.
QString PuText(const TRecordPass &pass, long double bar, long double temperatureCelsius)
{
    const TMeasurementClock &clock = Conversion().Clock;
    return PasteurisationStep(clock.DateText, clock.TimeText, false, Conversion().Pasteurisation, clock.Interval, bar,
                              temperatureCelsius, pass.PasteurisationLimit);
}

void WriteTemperatureOor(const TRecordPass &pass, const TRecordOutputs &out, int index)
{
    if (!out.Oor)
        return;
    const TTemperatureSample &t = pass.Samples.Temperature[static_cast<std::size_t>(index)];
    // Writes nothing when both the DV and UV results are inside the range, or when there is no OOR
    // file.
    if (t.DvResult == OorInside && t.UvResult == OorInside)
        return;
    WriteOORLinesT(*out.Oor, Place(pass), t.DvResult, t.UvResult, pass.TemperatureOOR,
                   pass.Samples.RawTemperature[static_cast<std::size_t>(index)], t.Value);
}

void WritePressureOor(const TRecordPass &pass, const TRecordOutputs &out, int index)
{
    if (!out.Oor)
        return;
    const TPressureSample &p = pass.Samples.Pressure[static_cast<std::size_t>(index)];
    if (p.DvResult == OorInside && p.UvResult == OorInside)
        return;
    WriteOORLinesP(*out.Oor, Place(pass), p.DvResult, p.UvResult, pass.PressureOOR,
                   pass.Samples.RawPressure[static_cast<std::size_t>(index)], p.Value);
}

// A separator and "____" fill a column that has no value, so the row keeps its column count.
void AppendMissing(std::string &row, const TRowFormat &format)
{
    row.push_back(format.Separator);
    row.append("____");
}

// The rows of one temperature sample of a pair; withGap writes the missing
// second channel in both files.
void WriteTemperatureRows(const TRecordPass &pass, const TRecordOutputs &out, int index, bool withGap)
{
    const CoreState &core = Core();
    const std::size_t i = static_cast<std::size_t>(index);
    const std::string &dateTime = CurrentRowDateTime();
    WriteTemperatureOor(pass, out, index);
    std::string row;
    if (out.Dab) {
        const std::uint16_t raw = pass.Samples.RawTemperature[i];
        // One raw column; with withGap the empty second column follows.
        AppendDabRow(row, out.Format, pass.MeasNr, dateTime, std::span(&raw, 1));
        if (withGap)
            AppendMissing(row, out.Format);
        out.Dab->appendLine(row);
    }
    if (out.Dat) {
        row.clear();
        const TRowValue value{pass.Samples.Temperature[i].Value, core.TemperatureUnits.Decimals, true};
        // The temperature is written with the decimals of its unit; the .DAT row then gets the
        // pasteurisation text.
        AppendDatRow(row, out.Format, pass.MeasNr, dateTime, std::span(&value, 1));
        if (withGap)
            AppendMissing(row, out.Format);
        row.append(pass.Samples.PuText.toLatin1().toStdString());
        out.Dat->appendLine(row);
    }
    // Channel 0 gets every temperature of a pair; callers reach this only inside the window.
    AddChannelStatistics(0, pass.Samples.RawTemperature[i], pass.Samples.Temperature[i].Value);
}

void WriteTemperaturePairRows(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw, bool withGap)
{
    // The first word was converted while the number was still the previous one.
    NextMeasurement(pass);
    // With a gap and no two-sample switch, the interval count rises by 1 here and by 1 after the
    // second sample: 2 in all. With the switch it rises by 2 at the end and IntervalStep becomes
    // 2. Without a gap it does not change.
    if (withGap && !pass.TwoSampleSwitch)
        ++pass.IntervalRecordCount;
    // The first sample's pasteurisation text uses only its temperature, with 0 bar.
    pass.Samples.PuText = PuText(pass, 0, pass.Samples.Temperature[0].Celsius);
    if (InWindow(pass, out))
        WriteTemperatureRows(pass, out, 0, withGap);

    NextMeasurement(pass);
    // Unlike the first, the second word is converted after its own number is set, so
    // number-dependent conversions see that number.
    ConvertRecordTemperature(pass, 1, secondRaw);
    pass.Samples.PuText = PuText(pass, 0, pass.Samples.Temperature[1].Celsius);
    if (InWindow(pass, out))
        WriteTemperatureRows(pass, out, 1, withGap);
    if (withGap) {
        if (pass.TwoSampleSwitch) {
            pass.IntervalStep = 2;
            pass.IntervalRecordCount = static_cast<std::uint16_t>(pass.IntervalRecordCount + 2);
        } else {
            ++pass.IntervalRecordCount;
        }
    }
}

// The sub-second rate of an interval row of the Vostrel TD.
struct TSubSecondRate {
    // Milliseconds between samples of one second.
    int StepMs = 0;
    int Samples = 0; // per second; 0 for a row without a rate
};

TSubSecondRate TDRate()
{
    const ConversionState &conversion = Conversion();
    // CurrentRow is 1-based; row 0, or a row without decoded options, gives no rate.
    const std::size_t row = static_cast<std::size_t>(conversion.IntervalPlan.CurrentRow - 1);
    if (row >= conversion.IntervalOptions.size())
        return {};
    const auto &options = conversion.IntervalOptions[row];
    // Checked in this order, so a row that has more than one flag takes 15 Hz first, then burst,
    // then tilt burst. At 15 Hz the suffixes run 0, 67, ... 938.
    if (options[OptionFifteenHz])
        return {67, 15};
    if (options[OptionBurst])
        return {100, 10};
    if (options[OptionTiltBurst])
        return {200, 5};
    return {};
}

// The TD's own flags for its sample conversions, from the pass.
TSampleFlags SampleFlags(const TRecordPass &pass)
{
    TSampleFlags flags;
    flags.LinearEstimation = pass.LinearEstimation;
    flags.TemperatureReference = pass.TemperatureReference;
    flags.InnerTemperatureReference = pass.InnerTemperatureReference;
    flags.PressureReference = pass.PressureReference;
    flags.Gravity = pass.Gravity;
    flags.FixedReference = pass.FixedReference;
    // Conversions collect their data only on the first pass.
    flags.Collect = pass.FirstPass;
    return flags;
}

// The .DAB and .DAT rows of a temperature, pressure and inner-temperature
// sample.
void WriteThreeChannelRows(const TRecordPass &pass, const TRecordOutputs &out, std::string_view dateTime,
                           std::array<std::uint16_t, 3> raws, long double t, long double p, long double ti)
{
    const CoreState &core = Core();
    if (out.Dab)
        WriteDabRow(*out.Dab, out.Format, pass.MeasNr, dateTime, raws);
    if (out.Dat) {
        const std::array<TRowValue, 3> values{TRowValue{t, core.TemperatureUnits.Decimals, true},
                                              TRowValue{p, core.PressureUnits.Decimals, true},
                                              TRowValue{ti, core.InnerTemperatureUnits.Decimals, true}};
        WriteDatRow(*out.Dat, out.Format, pass.MeasNr, dateTime, values);
    }
}

// The statistics of a temperature, pressure and inner-temperature sample:
// channels 1 to 3.
void AddThreeChannelStatistics(const std::array<std::uint16_t, 3> &raws, long double t, long double p,
                               long double ti)
{
    // Channels 0, 1 and 2 take temperature, pressure and inner temperature, in the same order as
    // the rows.
    auto &channels = Core().ChannelStatistics.Channels;
    channels[0].Add(raws[0], t);
    channels[1].Add(raws[1], p);
    channels[2].Add(raws[2], ti);
}

} // namespace

void StepPassTime(const TRecordPass &pass, std::int32_t nr)
{
    if (pass.StepTime)
        pass.StepTime(nr);
    else
        StepMeasurementTime(nr);
}

void ConvertRecordTemperature(TRecordPass &pass, int index, std::uint16_t raw)
{
    // A sample converted here uses pass.MeasNr as it stands; callers choose whether the number has
    // already been stepped.
    const bool fixedReference = pass.FixedReference;
    // Any index other than 0 fills slot 1.
    const std::size_t i = static_cast<std::size_t>(index == 0 ? 0 : 1);
    TTemperatureSample sample = ConvertTemperatureSample(pass.FirstPass, pass.RawList, pass.MeasNr,
                                                         pass.LinearEstimation, pass.TemperatureReference,
                                                         pass.TemperatureOOR, fixedReference, raw);
    // The raw word stored is the one the conversion used, which may differ from raw.
    pass.Samples.RawTemperature[i] = sample.RawUsed;
    if (i == 0)
        pass.Samples.TemperatureDvOut = sample.DvOutOfRange;
    else
        pass.Samples.TemperatureDvOut2 = sample.DvOutOfRange;
    pass.Samples.Temperature[i] = sample;
}

void WriteTemperaturePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw)
{
    // Both temperatures are written with no empty column, and the interval counters stay
    // unchanged.
    WriteTemperaturePairRows(pass, out, secondRaw, false);
}

void WriteTemperaturePairWithGap(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw)
{
    // Both temperatures with an empty second column; this also counts the pair in the interval
    // counters.
    WriteTemperaturePairRows(pass, out, secondRaw, true);
}

void WritePressurePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t firstRaw, std::uint16_t secondRaw,
                       TPressurePairColumns columns)
{
    // Both pressures are converted even outside the window; only the OOR lines, rows and
    // statistics need it.
    const CoreState &core = Core();
    const std::array<std::uint16_t, 2> raws{firstRaw, secondRaw};
    for (std::size_t i = 0; i < 2; ++i) {
        // The sample's own number and time first: its linear adjustment and
        // its freeze range go by them, as for every other pressure.
        NextMeasurement(pass);
        // As with temperature pairs: +1 here and +1 at the end without the switch, or +2 with
        // IntervalStep 2 with the switch.
        if (i == 0 && !pass.TwoSampleSwitch)
            ++pass.IntervalRecordCount;
        pass.Samples.RawPressure[i] = raws[i];
        // Both pressures are compensated with the first temperature sample, which must be
        // converted before this call.
        pass.Samples.Pressure[i] = ConvertPressure(pass, raws[i], pass.Samples.Temperature[0]);
        const TPressureSample &p = pass.Samples.Pressure[i];
        pass.Samples.PuText = PuText(pass, p.Bar, pass.Samples.Temperature[0].Celsius);
        if (!InWindow(pass, out))
            continue;
        WritePressureOor(pass, out, static_cast<int>(i));
        // Pressure pairs have no sub-second suffix, so the stamp takes 0 milliseconds.
        const TDateTime stamp = ClockDateTime(0);
        if (TData *bpd = Table(out, BpdTable))
            bpd->AddRow(static_cast<std::uint32_t>(pass.MeasNr), stamp,
                        {double(p.CompensatedCount), double(p.CompensationCounts)});
        const std::string &dateTime = CurrentRowDateTime();
        std::string row;
        if (out.Dab) {
            AppendDabRow(row, out.Format, pass.MeasNr, dateTime, std::span(&raws[i], 1));
            out.Dab->appendLine(row);
        }
        if (out.Dat) {
            row.clear();
            // Built as an empty temperature column followed by the pressure. With TemperatureGap
            // the row has both; otherwise the span drops the first column and leaves only the
            // pressure.
            const std::array<TRowValue, 2> values{TRowValue{0, 0, false},
                                                  TRowValue{p.Value, core.PressureUnits.Decimals, true}};
            const bool gap = columns == TPressurePairColumns::TemperatureGap;
            AppendDatRow(row, out.Format, pass.MeasNr, dateTime, std::span(values).subspan(gap ? 0 : 1));
            row.append(pass.Samples.PuText.toLatin1().toStdString());
            out.Dat->appendLine(row);
        }
        // Channel 1 is the pressure channel of the statistics.
        AddChannelStatistics(1, raws[i], p.Value);
    }
    if (pass.TwoSampleSwitch) {
        pass.IntervalStep = 2;
        pass.IntervalRecordCount = static_cast<std::uint16_t>(pass.IntervalRecordCount + 2);
    } else {
        ++pass.IntervalRecordCount;
    }
}

void WriteTemperaturePressureRecord(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t rawT,
                                    std::uint16_t rawP)
{
    // A primary row holds two temperatures: rawP is read as the second one. A secondary row holds
    // two pressures.
    if (pass.Switches.PrimaryRow) {
        ConvertRecordTemperature(pass, 0, rawT);
        WriteTemperaturePairWithGap(pass, out, rawP);
        return;
    }
    if (pass.Switches.SecondaryRow) {
        WritePressurePair(pass, out, rawT, rawP, TPressurePairColumns::TemperatureGap);
        return;
    }

    ConversionState &conversion = Conversion();
    const CoreState &core = Core();
    // On the plain path rawT is not converted here: Samples.Temperature[0] must already hold it,
    // and the pressure is compensated from it.
    const std::size_t row = static_cast<std::size_t>(conversion.IntervalPlan.CurrentRow - 1);
    NextMeasurement(pass);
    int milliseconds = 0;
    // Example for a burst row: counters 0..9 give suffixes 0, 100, ... 900. When the counter
    // passes 9 it returns to 0 and sub-second timing is switched off, so the eleventh sample has
    // none.
    if (row < core.IntervalFlags.size() && core.IntervalFlags[row].Burst) {
        // Ten samples a second share one clock second; the time text says which.
        conversion.SubSecondTiming = true;
        milliseconds = pass.SubSecondCounter * 100;
        SetTimeSuffix(out.Format.DecimalPoint, milliseconds);
        if (++pass.SubSecondCounter > 9) {
            pass.SubSecondCounter = 0;
            conversion.SubSecondTiming = false;
        }
    } else {
        conversion.SubSecondTiming = false;
        pass.SubSecondCounter = 0;
    }

    TRecordSamples &s = pass.Samples;
    s.RawPressure[0] = rawP;
    s.Pressure[0] = ConvertPressure(pass, rawP, s.Temperature[0]);
    s.PuText = PuText(pass, s.Pressure[0].Bar, s.Temperature[0].Celsius);

    // Outside the window the pressure is still converted and the last-record marks are still set
    // below.
    if (InWindow(pass, out)) {
        WriteTemperatureOor(pass, out, 0);
        WritePressureOor(pass, out, 0);
        const TDateTime stamp = ClockDateTime(milliseconds);
        const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
        if (TData *bpd = Table(out, BpdTable))
            bpd->AddRow(nr, stamp, {double(s.Pressure[0].CompensatedCount), double(s.Pressure[0].CompensationCounts)});
        const std::string &dateTime = CurrentRowDateTime();
        std::string line;
        // A .DAB table, when present, takes the row in place of the .DAB text line; the same holds
        // for .DAT below.
        if (TData *dab = Table(out, DabTable)) {
            dab->AddRow(nr, stamp, {double(s.RawTemperature[0]), double(rawP)});
        } else if (out.Dab) {
            const std::array<std::uint16_t, 2> counts{s.RawTemperature[0], rawP};
            AppendDabRow(line, out.Format, pass.MeasNr, dateTime, counts);
            out.Dab->appendLine(line);
        }
        if (TData *dat = Table(out, DatTable)) {
            dat->AddRow(nr, stamp, {double(s.Temperature[0].Value), double(s.Pressure[0].Value)});
        } else if (out.Dat) {
            line.clear();
            const std::array<TRowValue, 2> values{
                TRowValue{s.Temperature[0].Value, core.TemperatureUnits.Decimals, true},
                TRowValue{s.Pressure[0].Value, core.PressureUnits.Decimals, true}};
            AppendDatRow(line, out.Format, pass.MeasNr, dateTime, values);
            line.append(s.PuText.toLatin1().toStdString());
            out.Dat->appendLine(line);
        }
        AddChannelStatistics(0, s.RawTemperature[0], s.Temperature[0].Value);
        AddChannelStatistics(1, rawP, s.Pressure[0].Value);
    }
    // The last number and record of a full record are marked, and the interval count starts again.
    pass.LastRecordCount = pass.RecordCount;
    pass.LastMeasNr = pass.MeasNr;
    pass.IntervalRecordCount = 0;
}

void ConvertTDRecordSample(TRecordPass &pass, std::uint16_t rawT, std::uint16_t rawP, std::uint16_t rawTi)
{
    TRecordSamples &s = pass.Samples;
    // The sample stays where it is converted: its rows are written from there.
    ConvertTDSample(rawTi, rawT, rawP, SampleFlags(pass),
                    {pass.InnerTemperatureOOR, pass.TemperatureOOR, pass.PressureOOR}, pass.MeasNr, pass.RawList,
                    s.TD);
    // The stored raw temperature is the TD's own temperature word, not rawT.
    s.RawTemperature[0] = s.TD.TemperatureWord;
    s.RawPressure[0] = rawP;
    s.RawInnerTemperature[0] = rawTi;
    // Kept where the other records keep them: a measurement that follows
    // the download (the recorder's RAM) takes its correction temperature
    // from there.
    s.Temperature[0] = s.TD.Temperature;
    s.Pressure[0] = s.TD.Pressure;
    s.TemperatureDvOut = s.TD.Temperature.DvOutOfRange;
}

void WriteTDRecord(TRecordPass &pass, const TRecordOutputs &out, bool output, bool oorLines)
{
    ConversionState &conversion = Conversion();
    // The number is always stepped, even when output is false, so the numbering stays right for
    // records that are not written.
    NextMeasurement(pass);
    const TSubSecondRate rate = TDRate();
    int milliseconds = 0;
    // The first measurement never gets a suffix. Example at 10 Hz: counters 0..9 give 0..900 ms,
    // and after the tenth sample the counter returns to 0.
    if (rate.Samples > 0 && pass.MeasNr > 1) {
        // The samples of one second share its clock time; the suffix tells them apart.
        conversion.SubSecondTiming = true;
        milliseconds = pass.SubSecondCounter * rate.StepMs;
        SetTimeSuffix(out.Format.DecimalPoint, milliseconds);
        if (++pass.SubSecondCounter >= rate.Samples) {
            pass.SubSecondCounter = 0;
            conversion.SubSecondTiming = false;
        }
    } else {
        conversion.SubSecondTiming = false;
        pass.SubSecondCounter = 0;
    }
    // Sub-second timing advances before this check, so records that are not written still keep the
    // counter in step.
    if (!output || !InWindow(pass, out))
        return;

    const TRecordSamples &s = pass.Samples;
    const TTDSample &td = s.TD;
    const std::uint16_t rawT = s.RawTemperature[0];
    const std::uint16_t rawP = s.RawPressure[0];
    const std::uint16_t rawTi = s.RawInnerTemperature[0];
    // Any non-zero result counts as outside. When one is outside, lines are attempted for all
    // three channels.
    const bool anyOutside = td.Temperature.DvResult || td.Temperature.UvResult || td.InnerDvResult
                            || td.InnerUvResult || td.Pressure.DvResult || td.Pressure.UvResult;
    if (oorLines && out.Oor && anyOutside) {
        const TOorLinePlace place = Place(pass);
        WriteOORLinesT(*out.Oor, place, td.Temperature.DvResult, td.Temperature.UvResult, pass.TemperatureOOR, rawT,
                       td.Temperature.Value);
        WriteOORLinesTi(*out.Oor, place, td.InnerDvResult, td.InnerUvResult, pass.InnerTemperatureOOR, rawTi,
                        td.InnerTemperature);
        WriteOORLinesP(*out.Oor, place, td.Pressure.DvResult, td.Pressure.UvResult, pass.PressureOOR, rawP,
                       td.Pressure.Value);
    }
    const TDateTime stamp = ClockDateTime(milliseconds);
    const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
    // The pressure count compensated by the temperature, then again by the
    // inner temperature's correction temperature.
    if (TData *bpd = Table(out, BpdTable))
        bpd->AddRow(nr, stamp, {double(td.CompensatedPressureRounded), double(td.PressureCompensationCounts)});
    if (TData *bpi = Table(out, BpiTable))
        bpi->AddRow(nr, stamp, {double(td.Pressure.CompensatedCount), double(td.Pressure.CompensationCounts)});
    const std::string &dateTime = CurrentRowDateTime();
    WriteThreeChannelRows(pass, out, dateTime, {rawT, rawP, rawTi}, td.Temperature.Value, td.Pressure.Value,
                          td.InnerTemperature);
    // .BTD rows hold the rounded compensated temperature count and its compensation counts as
    // integers.
    if (out.Btd)
        WriteIntegerRow(
            *out.Btd, out.Format, pass.MeasNr, dateTime,
            std::array<std::int64_t, 2>{td.CompensatedTemperatureRounded, td.TemperatureCompensationCounts});
    AddThreeChannelStatistics({rawT, rawP, rawTi}, td.Temperature.Value, td.Pressure.Value, td.InnerTemperature);
}

void ConvertPaineRecord(TRecordPass &pass, const TRecordOutputs &out, const TPaineRecordWords &first,
                        const TPaineRecordWords &second)
{
    const std::array<TPaineRecordWords, 2> words{first, second};
    // Each sample is converted and then written, and the writing steps the number, so the second
    // sample's rows carry the next number. Both samples are converted even outside the window.
    for (std::size_t i = 0; i < 2; ++i) {
        TRecordSamples &s = pass.Samples;
        const TPaineRecordWords &w = words[i];
        s.Paine[i] = ConvertPaineSample(w.InnerTemperature, w.Temperature, w.Pressure, SampleFlags(pass),
                                        {pass.InnerTemperatureOOR, pass.TemperatureOOR, pass.PressureOOR});
        s.RawTemperature[i] = w.Temperature;
        s.RawPressure[i] = w.Pressure;
        s.RawInnerTemperature[i] = w.InnerTemperature;
        WritePaineSampleRows(pass, out, static_cast<int>(i));
    }
    pass.LastRecordCount = pass.RecordCount;
    pass.LastMeasNr = pass.MeasNr;
    pass.IntervalRecordCount = 0;
}

void WritePaineSampleRows(TRecordPass &pass, const TRecordOutputs &out, int index)
{
    // Steps the number and clock before the window test, so a sample outside the window still
    // advances the numbering.
    NextMeasurement(pass);
    if (!InWindow(pass, out))
        return;
    const std::size_t i = index == 0 ? 0 : 1;
    const TRecordSamples &s = pass.Samples;
    const TPaineSample &p = s.Paine[i];
    const TDateTime stamp = ClockDateTime(0);
    const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
    // Which compensated pressure the Ti-corrected table should show is open;
    // it gets the same counts as the temperature-corrected one.
    for (const std::size_t kind : {BpdTable, BpiTable})
        if (TData *table = Table(out, kind))
            table->AddRow(nr, stamp, {double(p.CompensatedPressureRounded), double(p.PressureCompensationCounts)});
    const std::string &dateTime = CurrentRowDateTime();
    WriteThreeChannelRows(pass, out, dateTime, {s.RawTemperature[i], s.RawPressure[i], s.RawInnerTemperature[i]},
                          p.Temperature, p.Pressure, p.InnerTemperature);
    // The VOH table takes the sample's ohms and volts.
    if (TData *voh = Table(out, VohTable))
        voh->AddRow(nr, stamp, {double(p.Ohms), double(p.Volts)});
    if (out.Btd)
        WriteIntegerRow(*out.Btd, out.Format, pass.MeasNr, dateTime,
                        std::array<std::int64_t, 2>{p.CompensatedTemperatureRounded, p.TemperatureCompensationCounts});
    AddThreeChannelStatistics({s.RawTemperature[i], s.RawPressure[i], s.RawInnerTemperature[i]}, p.Temperature,
                              p.Pressure, p.InnerTemperature);
}

TLightSample ConvertLightSample(TRecordPass &pass, std::uint16_t raw, long double temperatureCelsius)
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &f = conversion.Formulas;
    TLightSample r;
    r.Raw = raw;

    // The raw count is used as it is when the temperature correction is skipped.
    long double count = raw;
    const bool skipCorrection =
        f.NoLightTemperatureCorrection || (pass.Samples.TemperatureDvOut && core.NoTempCorrOTCR);
    if (!skipCorrection) {
        const long double tc = TUtilConv::CorrectionTemperature(false, pass.MeasNr, temperatureCelsius);
        count = TUtilConv::PolyDifference(core.Calibration.LightReference, 5, 0, tc, raw, conversion.References.Pressure);
        // The corrected count is passed through LimitValue with the bounds 0 and 1023.
        TUtilConv::LimitValue(count, 0, 1023);
    }

    // The DV test uses the count truncated towards zero.
    r.DvResult = TestDecimalValueAux(static_cast<std::uint16_t>(std::trunc(count)),
                                     conversion.OutOfRange.DvOorMethod, pass.LightOOR);
    // The light's estimate outside the calibration range is the identity line.
    if (r.DvResult != OorInside && !pass.LightEstimation)
        count = pass.LightOOR.DV.Value;
    r.Count = count;

    // The value comes from the light calibration polynomial; an optional reference is then
    // subtracted, and an optional linear rate times the measurement's seconds is added.
    long double value = CalcPolynomial(core.Calibration.Light, 5, count);
    if (pass.LightReference)
        value -= f.LightReference;
    if (f.LightLinearCorrectionOn)
        value += f.LightLinearRate * core.ConvertedMeasurementTime.Seconds;
    // The UV test runs before the negative clamp, so a negative value can still be reported as out
    // of range while the sample is written as 0.
    r.UvResult = TestUnitValueAux(value, pass.LightOOR);
    if (value < 0) {
        // A negative value zeroes the value, the raw word and the count together.
        value = 0;
        r.Raw = 0;
        r.Count = 0;
    }
    // Example: 1000 lux becomes about 92.9.
    if (core.LightUnits.Unit == 1)
        value *= 0.0929022668L; // lux to foot-candle
    r.Value = value;
    return r;
}

} // namespace pelagon
