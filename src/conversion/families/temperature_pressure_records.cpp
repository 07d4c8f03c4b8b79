#include "conversion/families/temperature_pressure_records.h"

#include "conversion/output/oor_lines.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/results/channel_statistics.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <cstdio>
#include <string>

namespace pelagon {

namespace {

constexpr std::size_t BpdTable = 0;
constexpr std::size_t DatTable = 3;
constexpr std::size_t DabTable = 4;

TData *Table(const TRecordOutputs &out, std::size_t kind)
{
    return out.Tables ? (*out.Tables)[kind].get() : nullptr;
}

// The full date and time of the clock, with the sub-second part of a burst.
TDateTime ClockDateTime(int milliseconds)
{
    const TMeasurementClock &clock = Conversion().Clock;
    TDateTime stamp;
    TryEncodeDateTime(2000 + static_cast<int>(clock.Year), static_cast<int>(clock.Month),
                      static_cast<int>(clock.Day), static_cast<int>(clock.Hour), static_cast<int>(clock.Minute),
                      static_cast<int>(clock.Second), milliseconds, stamp);
    return stamp;
}

TMeasurementStamp ClockStamp()
{
    const TMeasurementClock &clock = Conversion().Clock;
    return {2000 + static_cast<int>(clock.Year), static_cast<int>(clock.Month), static_cast<int>(clock.Day),
            static_cast<int>(clock.Hour),        static_cast<int>(clock.Minute), static_cast<int>(clock.Second)};
}

TOorLinePlace Place(const TRecordPass &pass)
{
    const TMeasurementClock &clock = Conversion().Clock;
    return {pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
}

std::string RowDateTime() { return JoinCurrentDateTime().toStdString(); }

bool InWindow(const TRecordPass &pass, const TRecordOutputs &out)
{
    return IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp());
}

// Measurement number and record count up by one, the clock to the new number.
void NextMeasurement(TRecordPass &pass)
{
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepMeasurementTime(pass.MeasNr);
}

long double PressureCorrectionTemperature(const TRecordPass &pass, long double t)
{
    return TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr, t);
}

TPressureSample ConvertPressure(TRecordPass &pass, std::uint16_t raw, long double temperatureCelsius)
{
    const TCalibrationSets &sets = Core().Calibration;
    return TUtilConv::ConvertPressureSample(pass.Samples.TemperatureDvOut, sets.PressureCountCompensation,
                                            sets.Pressure, pass.PressureReference, pass.Gravity,
                                            PressureCorrectionTemperature(pass, temperatureCelsius),
                                            Conversion().References.Pressure, raw,
                                            pass.PressureOOR);
}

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
    WriteOORLinesT(*out.Oor, Place(pass), t.DvResult, t.UvResult, pass.TemperatureOOR,
                   pass.Samples.RawTemperature[static_cast<std::size_t>(index)], t.Value);
}

void WritePressureOor(const TRecordPass &pass, const TRecordOutputs &out, int index)
{
    if (!out.Oor)
        return;
    const TPressureSample &p = pass.Samples.Pressure[static_cast<std::size_t>(index)];
    WriteOORLinesP(*out.Oor, Place(pass), p.DvResult, p.UvResult, pass.PressureOOR,
                   pass.Samples.RawPressure[static_cast<std::size_t>(index)], p.Value);
}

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
    const std::string dateTime = RowDateTime();
    WriteTemperatureOor(pass, out, index);
    std::string row;
    if (out.Dab) {
        const std::uint16_t raw = pass.Samples.RawTemperature[i];
        AppendDabRow(row, out.Format, pass.MeasNr, dateTime, std::span(&raw, 1));
        if (withGap)
            AppendMissing(row, out.Format);
        out.Dab->appendLine(row);
    }
    if (out.Dat) {
        row.clear();
        const TRowValue value{pass.Samples.Temperature[i].Value, core.TemperatureUnits.Decimals, true};
        AppendDatRow(row, out.Format, pass.MeasNr, dateTime, std::span(&value, 1));
        if (withGap)
            AppendMissing(row, out.Format);
        row.append(pass.Samples.PuText.toLatin1().toStdString());
        out.Dat->appendLine(row);
    }
    AddChannelStatistics(0, pass.Samples.RawTemperature[i], pass.Samples.Temperature[i].Value);
}

void WriteTemperaturePairRows(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw, bool withGap)
{
    // The first word was converted while the number was still the previous one.
    NextMeasurement(pass);
    if (withGap && !pass.TwoSampleSwitch)
        ++pass.IntervalRecordCount;
    pass.Samples.PuText = PuText(pass, 0, pass.Samples.Temperature[0].Celsius);
    if (InWindow(pass, out))
        WriteTemperatureRows(pass, out, 0, withGap);

    NextMeasurement(pass);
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

} // namespace

void ConvertRecordTemperature(TRecordPass &pass, int index, std::uint16_t raw)
{
    const CoreState &core = Core();
    const bool fixedReference =
        pass.Reconversion && PressureTypes[core.CurrentLogger.Model] && core.FixedTemperatureReference;
    const std::size_t i = static_cast<std::size_t>(index == 0 ? 0 : 1);
    TTemperatureSample sample = ConvertTemperatureSample(pass.FirstPass, pass.RawList, pass.MeasNr,
                                                         pass.LinearEstimation, pass.TemperatureReference,
                                                         pass.TemperatureOOR, fixedReference, raw);
    pass.Samples.RawTemperature[i] = sample.RawUsed;
    if (i == 0)
        pass.Samples.TemperatureDvOut = sample.DvOutOfRange;
    else
        pass.Samples.TemperatureDvOut2 = sample.DvOutOfRange;
    pass.Samples.Temperature[i] = sample;
}

void WriteTemperaturePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw)
{
    WriteTemperaturePairRows(pass, out, secondRaw, false);
}

void WriteTemperaturePairWithGap(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw)
{
    WriteTemperaturePairRows(pass, out, secondRaw, true);
}

void WritePressurePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t firstRaw, std::uint16_t secondRaw)
{
    const CoreState &core = Core();
    const std::array<std::uint16_t, 2> raws{firstRaw, secondRaw};
    for (std::size_t i = 0; i < 2; ++i) {
        pass.Samples.RawPressure[i] = raws[i];
        pass.Samples.Pressure[i] = ConvertPressure(pass, raws[i], pass.Samples.Temperature[0].Celsius);
        NextMeasurement(pass);
        if (i == 0 && !pass.TwoSampleSwitch)
            ++pass.IntervalRecordCount;
        const TPressureSample &p = pass.Samples.Pressure[i];
        pass.Samples.PuText = PuText(pass, p.Bar, pass.Samples.Temperature[0].Celsius);
        if (!InWindow(pass, out))
            continue;
        WritePressureOor(pass, out, static_cast<int>(i));
        const TDateTime stamp = ClockDateTime(0);
        if (TData *bpd = Table(out, BpdTable))
            bpd->AddRow(static_cast<std::uint32_t>(pass.MeasNr), stamp,
                        {double(p.CompensatedCount), double(p.CompensationCounts)});
        const std::string dateTime = RowDateTime();
        std::string row;
        if (out.Dab) {
            AppendDabRow(row, out.Format, pass.MeasNr, dateTime, std::span(&raws[i], 1));
            out.Dab->appendLine(row);
        }
        if (out.Dat) {
            row.clear();
            const std::array<TRowValue, 2> values{TRowValue{0, 0, false},
                                                  TRowValue{p.Value, core.PressureUnits.Decimals, true}};
            AppendDatRow(row, out.Format, pass.MeasNr, dateTime, values);
            row.append(pass.Samples.PuText.toLatin1().toStdString());
            out.Dat->appendLine(row);
        }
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
    if (pass.Switches.PrimaryRow) {
        ConvertRecordTemperature(pass, 0, rawT);
        WriteTemperaturePairWithGap(pass, out, rawP);
        return;
    }
    if (pass.Switches.SecondaryRow) {
        WritePressurePair(pass, out, rawT, rawP);
        return;
    }

    ConversionState &conversion = Conversion();
    const CoreState &core = Core();
    const std::size_t row = static_cast<std::size_t>(conversion.IntervalPlan.CurrentRow - 1);
    NextMeasurement(pass);
    int milliseconds = 0;
    if (row < core.IntervalFlags.size() && core.IntervalFlags[row].Burst) {
        // Ten samples a second share one clock second; the time text says which.
        conversion.SubSecondTiming = true;
        milliseconds = pass.SubSecondCounter * 100;
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%c%03d", out.Format.DecimalPoint, milliseconds);
        conversion.Clock.TimeText += QString::fromLatin1(suffix);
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
    s.Pressure[0] = ConvertPressure(pass, rawP, s.Temperature[0].Celsius);
    s.PuText = PuText(pass, s.Pressure[0].Bar, s.Temperature[0].Celsius);

    if (InWindow(pass, out)) {
        WriteTemperatureOor(pass, out, 0);
        WritePressureOor(pass, out, 0);
        const TDateTime stamp = ClockDateTime(milliseconds);
        const auto nr = static_cast<std::uint32_t>(pass.MeasNr);
        if (TData *bpd = Table(out, BpdTable))
            bpd->AddRow(nr, stamp, {double(s.Pressure[0].CompensatedCount), double(s.Pressure[0].CompensationCounts)});
        const std::string dateTime = RowDateTime();
        std::string line;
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
    pass.LastRecordCount = pass.RecordCount;
    pass.LastMeasNr = pass.MeasNr;
    pass.IntervalRecordCount = 0;
}

} // namespace pelagon
