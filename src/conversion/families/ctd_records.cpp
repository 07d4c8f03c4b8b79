/*
 * Converts the records of the CTD loggers and their variants into samples. Raw words become
 * temperature, pressure and conductivity or salinity, out-of-range lines are logged, and rows go
 * to whichever DAB, DAT and BCD writers and data tables the outputs hold. Each converter advances
 * the pass's measurement number and record count and steps its clock before converting, because
 * the conversions and the window test read that number and time. Channel statistics are added for
 * every sample, but rows only for samples inside the conversion window. The file also decodes
 * interval option flags from a register image and numbers the two samples of a CTD record by its
 * phase.
 */
#include "conversion/families/ctd_records.h"

#include "conversion/output/oor_lines.h"
#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/date_time_text.h"
#include "core/results/channel_statistics.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"
#include "platform/file_writer.h"

#include <charconv>
#include <cmath>

namespace pelagon {

namespace {

// The firmware from which a type's option byte carries the blink bit.
int BlinkOptionVersion(TLoggerType type)
{
    // The blink bit of a type counts from this firmware on; the 255 for other types means only
    // firmware 255 passes the check in IntervalOptionFlags.
    switch (type) {
    case TesselHulmaNr:
        return 18;
    case TesselHeartNr:
    case TesselHulmaRFNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelTDNr:
    case PTQuorvanNr:
    case TarnelTxNr:
    case TarnelRxNr:
        return 1;
    default:
        return 255;
    }
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t i)
{
    // Word i is little-endian, so bytes 0x34 then 0x12 give 0x1234. The span is read without a
    // bounds check and must hold at least 2i+2 bytes.
    return static_cast<std::uint16_t>(bytes[2 * i + 1] * 256 + bytes[2 * i]);
}

TDateTime RowTime(const QString &dateText, const QString &timeText)
{
    // The flag tells the parser whether the user's date order preference is 1.
    return ParseDateTimeText(dateText, timeText, Core().DataFilePrefs.DateOrderPref == 1);
}

TData *Table(const TRecordOutputs &out, std::size_t kind)
{
    // kind indexes the outputs' tables; without a table list every kind yields nullptr and the
    // caller adds no row.
    return out.Tables ? (*out.Tables)[kind].get() : nullptr;
}

// Conductivity and salinity of one sample, with the statistics of channel 3.
// The count is compensated at the correction temperature t; the salinity is
// the water's, at the record's own temperature, whatever the correction
// outside the calibration range, the freeze or the fixed reference made of t.
TConductivitySample ConvertCTDConductivity(TRecordPass &pass, std::int32_t measNr, std::uint16_t raw,
                                           long double t, long double recordT, const TPressureSample &p,
                                           bool temperatureOutOfRange)
{
    const CoreState &core = Core();
    ConversionState &state = Conversion();
    const TCalibrationSets &sets = core.Calibration;
    // The compensation sets keep the raw count of their reference point in c0.
    const auto pointA = static_cast<std::uint16_t>(std::lround(sets.ConductivityCompensation1[0]));
    const auto pointB = static_cast<std::uint16_t>(std::lround(sets.ConductivityCompensation2[0]));
    // The temperature correction is skipped when the formulas turn it off for all samples, or when
    // this sample's temperature is out of range and the core option for that case is set.
    const bool skip = state.Formulas.NoConductivityTemperatureCorrection ||
                      (temperatureOutOfRange && core.NoTempCorrOTCR);
    TConductivitySample c = TUtilConv::ConvertConductivitySample(
        false, pointA, pass.ConductivityOOR, pass.ConductivityOffset, p.SalinityPressure, measNr,
        pass.ConductivityDegree, state.OutOfRange.DvOorMethod, skip, pointB, t, raw, state.References.Conductivity,
        recordT);
    // Statistics index 2 is the third channel. It records the raw count together with conductivity
    // when the salinity unit setting is 1, and with salinity otherwise.
    AddChannelStatistics(2, raw, core.SalinityUnits.Unit == 1 ? c.Conductivity : c.Salinity);
    return c;
}

// The conductivity variants measure no pressure: their salinity takes the
// user's reference depth (m, read as dbar like the model's own option).
TPressureSample VariantSalinityPressure()
{
    TPressureSample p;
    p.SalinityPressure = Conversion().Formulas.CTPref;
    return p;
}

// A count at the top of the conductivity range means the cell is dry or
// shorted; the user may have such samples written as 0.
void ZeroConductivityAtTopOfRange(TConductivitySample &c, std::uint16_t raw)
{
    const ConversionState &state = Conversion();
    if (!state.Formulas.ConductivityZeroWhenDvOor)
        return;
    const std::uint8_t set = state.OutOfRange.DvOorMethod;
    // A method number above 3 falls back to the limits of set 0.
    const std::uint16_t upper = state.OutOfRange.ConductivityDV.Upper[set < 4 ? set : 0];
    // Either test alone zeroes the sample, so a raw count of 4094 or 4095 does so even when the
    // compensated count is below the upper limit.
    if (c.CompensatedCount >= upper || raw > 4093) {
        c.Conductivity = 0;
        c.Salinity = 0;
        c.CompensatedCount = 0;
        c.CompensationCounts = 0;
    }
}

void WriteCTDSample(const TRecordPass &pass, const TRecordOutputs &out, const TCTDSample &s, std::uint16_t rawP, std::uint16_t rawC,
                    const QString &dateText, const QString &timeText)
{
    const CoreState &core = Core();
    const bool conductivityUnit = core.SalinityUnits.Unit == 1;
    // OOR lines are written from the sample before ZeroConductivityAtTopOfRange runs, so they
    // report the converted conductivity or salinity even where the rows then get 0.
    if (out.Oor) {
        const TOorLinePlace place{s.MeasNr, dateText.toStdString(), timeText.toStdString()};
        WriteOORLinesT(*out.Oor, place, s.Temperature.DvResult, s.Temperature.UvResult, pass.TemperatureOOR,
                       s.Temperature.RawUsed, s.Temperature.Value);
        WriteOORLinesP(*out.Oor, place, s.Pressure.DvResult, s.Pressure.UvResult, pass.PressureOOR,
                       s.Pressure.CompensatedCount, s.Pressure.Value);
        if (conductivityUnit)
            WriteOORLinesC(*out.Oor, place, s.Conductivity.DvResult, s.Conductivity.ConductivityUvResult,
                           pass.ConductivityOOR, rawC, s.Conductivity.Conductivity);
        else
            WriteOORLinesS(*out.Oor, place, s.Conductivity.DvResult, s.Conductivity.SalinityUvResult,
                           pass.ConductivityOOR, rawC, s.Conductivity.Salinity);
    }
    TConductivitySample c = s.Conductivity;
    ZeroConductivityAtTopOfRange(c, rawC);

    const QByteArray rowTime = JoinDateTime(dateText, timeText).toLatin1();
    const std::string_view dateTime(rowTime.constData(), static_cast<std::size_t>(rowTime.size()));
    // Table 0 gets the sample's two pressure compensation counts as doubles.
    if (TData *bpd = Table(out, 0))
        bpd->AddRow(static_cast<std::uint32_t>(s.MeasNr), RowTime(dateText, timeText),
                              {static_cast<double>(s.Pressure.CompensatedCount),
                               static_cast<double>(s.Pressure.CompensationCounts)});
    if (out.Dab) {
        // The DAB row holds the counts in the order temperature, pressure, conductivity, with the
        // temperature count being the one the conversion used.
        const std::array<std::uint16_t, 3> counts{s.Temperature.RawUsed, rawP, rawC};
        WriteDabRow(*out.Dab, out.Format, s.MeasNr, dateTime, counts);
    }
    if (out.Dat) {
        const std::array<TRowValue, 3> values{
            TRowValue{s.Temperature.Value, core.TemperatureUnits.Decimals},
            TRowValue{s.Pressure.Value, core.PressureUnits.Decimals},
            TRowValue{conductivityUnit ? c.Conductivity : c.Salinity, core.SalinityUnits.Decimals}};
        WriteDatRow(*out.Dat, out.Format, s.MeasNr, dateTime, values);
    }
    // The BCD row holds the conductivity counts after zeroing, so a top-of-range sample writes 0
    // and 0.
    if (out.Bcd)
        WriteIntegerRow(*out.Bcd, out.Format, s.MeasNr, dateTime,
                        std::array<std::int64_t, 2>{c.CompensatedCount, c.CompensationCounts});
}

// Pressure, conductivity, OOR lines, rows and statistics of one sample whose
// temperature is converted and whose number and time are set.
TCTDSample ConvertCTDSample(TRecordPass &pass, const TRecordOutputs &out, const TTemperatureSample &t, bool pressureOutOfRangeCase,
                            bool temperatureOutOfRange, std::uint16_t rawP, std::uint16_t rawC,
                            const QString &dateText, const QString &timeText, const TMeasurementStamp &stamp)
{
    const CoreState &core = Core();
    ConversionState &state = Conversion();
    TCTDSample s;
    s.MeasNr = pass.MeasNr;
    s.Temperature = t;
    // Pressure and conductivity are both compensated with this correction temperature, which may
    // differ from the sample's own, while salinity also receives t.Celsius.
    const long double tc =
        TUtilConv::CorrectionTemperature(state.Formulas.FreezeDef.UseFreeze, s.MeasNr, t.CorrectionTemperature);
    s.Pressure = TUtilConv::ConvertPressureSample(pressureOutOfRangeCase, core.Calibration.PressureReference,
                                                  core.Calibration.Pressure, pass.PressureReference, pass.Gravity, tc,
                                                  state.References.Pressure, rawP, pass.PressureOOR);
    s.Conductivity = ConvertCTDConductivity(pass, s.MeasNr, rawC, tc, t.Celsius, s.Pressure, temperatureOutOfRange);
    // The statistics below are added whether or not the sample lies in the window; only the OOR
    // lines and rows depend on it.
    s.Written = IsInConversionWindow(out.Window, s.MeasNr, stamp);
    if (s.Written)
        WriteCTDSample(pass, out, s, rawP, rawC, dateText, timeText);
    AddChannelStatistics(0, t.RawUsed, t.Value);
    AddChannelStatistics(1, rawP, s.Pressure.Value);
    return s;
}

} // namespace

std::array<bool, 7> IntervalOptionFlags(TLoggerType type, std::uint8_t firmware, std::uint8_t option)
{
    std::array<bool, 7> f{};
    // For example, a VostrelTD with option 0x30 sets only FifteenHz, 0x20 alone sets Burst, and
    // 0x10 alone sets TiltBurst, since Burst and TiltBurst each require the other bit to be clear.
    const bool bit10 = option & 0x10;
    const bool bit20 = option & 0x20;
    const bool bit40 = option & 0x40;
    const bool bit80 = option & 0x80;
    f[OptionHeartRate] = (type == TesselHeartNr || type == TesselHeartRFnr || type == TesselSarvoHRTnr) && bit10;
    f[OptionRF] = type == TesselHeartRFnr && bit20;
    f[OptionBlink] = bit80 && firmware >= BlinkOptionVersion(type);
    f[OptionFilter] = (type == TesselTiltNr || type == TesselMagneticNr) && firmware > 4 && bit20;
    f[OptionBurst] = (type == TesselZervaNr && firmware > 13 && bit20) || (type == VostrelTDNr && bit20 && !bit10);
    f[OptionFifteenHz] = type == VostrelTDNr && bit10 && bit20;
    f[OptionTiltBurst] = (type == VostrelTDNr && bit10 && !bit20) || (type == TesselTiltNr && firmware > 4 && bit40);
    return f;
}

void DecodeIntervalOptions()
{
    const CoreState &core = Core();
    // CalibrationSource 1 picks the RID image, 2 the RBD image, and any other value the MID image.
    const RegisterImage &image = core.CalibrationSource == 1   ? core.RidImage
                                 : core.CalibrationSource == 2 ? core.RbdImage
                                                               : core.MidImage;
    auto &rows = Conversion().IntervalOptions;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i's option byte sits at 66 + 7i, so row 0 reads register 66 and row 2 register 80.
        const std::size_t at = 66 + 7 * i;
        // An image too short for the plan sets no options.
        const std::uint8_t option = at < image.size() ? image[static_cast<RegisterImage::Register>(at)] : 0;
        rows[i] = IntervalOptionFlags(core.CurrentLogger.Model, core.CurrentLogger.FirmwareVersion, option);
    }
}

std::array<std::uint16_t, 5> AssembleCTDWords(std::span<const std::uint8_t> bytes, bool noPressure, bool raw,
                                              long double zeroA, long double zeroB)
{
    std::array<std::uint16_t, 5> w{};
    // Without pressure only four words are read, and w[4] stays 0.
    const std::size_t count = noPressure ? 4 : 5;
    for (std::size_t i = 0; i < count; ++i)
        w[i] = Word(bytes, i);
    // Unless raw counts are wanted, words 1 and 4 are re-expressed against zeroA and words 2 and 3
    // against zeroB; word 0 is kept as read.
    if (!raw) {
        const auto above = [](long double zero, std::uint16_t value) {
            return static_cast<std::uint16_t>(std::lround(SignedRawAboveZero(zero, value)));
        };
        w[1] = above(zeroA, w[1]);
        w[2] = above(zeroB, w[2]);
        w[3] = above(zeroB, w[3]);
        if (!noPressure)
            w[4] = above(zeroA, w[4]);
    }
    return w;
}

std::pair<std::int64_t, std::int64_t> SplitConductivityWords(long double a, long double c)
{
    // For example, a = 5000 and c = 9200 give a shift of 82 and the pair 4918 and 82, while c =
    // 9118 leaves a unchanged with a second value of 0.
    const long double shift = c - 9118;
    return {std::llround(a - shift), std::llround(shift)};
}

bool BeginCTDRecord(TCTDNumbering &n, TLoggerType type, std::uint8_t phase)
{
    const bool logic = type == TesselLogicCTDNr;
    // Cleared on every record, so only a logic CTD phase 3 record reuses phase 1's time.
    n.ReusesPhaseOneTime = false;
    // Only the logic CTD moves Cycle, counting 0 to 8 and wrapping to 0 on every record whose
    // phase is not 2.
    if (logic && phase != 2)
        n.Cycle = n.Cycle >= 8 ? 0 : n.Cycle + 1;
    // A logic CTD phase 1 record and any other type's phase 3 record take a new number and return
    // true so the caller steps the clock. Any other case leaves the number, count and clock as
    // they were.
    if (logic && phase == 1) {
        ++n.MeasNr;
        ++n.RecordCount;
        n.PhaseOneNr = n.MeasNr;
        n.ReachedNr = 0;
        return true;
    }
    if (phase == 3) {
        if (!logic) {
            ++n.MeasNr;
            ++n.RecordCount;
            return true;
        }
        // For example, phase 1 took MeasNr from 10 to 11 and its second sample to 12. Phase 3 then
        // notes 12, numbers its first sample 11 with phase 1's time, and BeginSecondCTDSample goes
        // on at 13.
        n.ReachedNr = n.MeasNr;
        n.MeasNr = n.PhaseOneNr;
        n.ReusesPhaseOneTime = true;
    }
    return false;
}

void BeginSecondCTDSample(TCTDNumbering &n, TLoggerType type)
{
    // Only a record that went back to phase 1's number has a number to return to.
    if (type == TesselLogicCTDNr && n.ReusesPhaseOneTime)
        n.MeasNr = n.ReachedNr;
    // The second sample always takes a fresh number and counts as a record of its own.
    ++n.MeasNr;
    ++n.RecordCount;
}

std::array<TCTDSample, 2> ConvertCTDRecord(TRecordPass &pass, const TRecordOutputs &out, TLoggerType type,
                                          const TCTDRecord &record)
{
    const TMeasurementClock &clock = Conversion().Clock;
    TCTDNumbering &n = pass.Ctd;
    // MeasNr and RecordCount are reloaded from the pass on each record, while Cycle, PhaseOneNr
    // and ReachedNr carry over in pass.Ctd.
    n.MeasNr = pass.MeasNr;
    n.RecordCount = pass.RecordCount;
    std::array<TCTDSample, 2> samples;

    // Only a record that takes a new number steps the clock. A logic CTD also saves that date,
    // time and stamp so that its later phase 3 record can reuse them.
    if (BeginCTDRecord(n, type, record.Phase)) {
        StepPassTime(pass, n.MeasNr);
        if (type == TesselLogicCTDNr) {
            pass.PhaseOneDateText = clock.DateText;
            pass.PhaseOneTimeText = clock.TimeText;
            pass.PhaseOneStamp = ClockStamp();
        }
    }
    // Set before converting, since ConvertCTDSample takes the sample's number from pass.MeasNr.
    pass.MeasNr = n.MeasNr;
    const bool reuse = n.ReusesPhaseOneTime;
    const TTemperatureSample &first = record.FirstTemperature;
    // The first temperature arrives already converted in the record, and its out-of-range flag
    // serves as both the pressure case and the temperature case.
    samples[0] = ConvertCTDSample(pass, out, first, first.DvOutOfRange, first.DvOutOfRange, record.Pressure[0],
                                  record.Conductivity[0], reuse ? pass.PhaseOneDateText : clock.DateText,
                                  reuse ? pass.PhaseOneTimeText : clock.TimeText,
                                  reuse ? pass.PhaseOneStamp : ClockStamp());

    BeginSecondCTDSample(n, type);
    pass.MeasNr = n.MeasNr;
    pass.RecordCount = n.RecordCount;
    // The clock always steps for the second sample, and its temperature is converted only now,
    // with the new number.
    StepPassTime(pass, n.MeasNr);
    const TTemperatureSample second =
        ConvertTemperatureSample(pass.FirstPass, pass.RawList, n.MeasNr, pass.LinearEstimation,
                                 pass.TemperatureReference, pass.TemperatureOOR, pass.FixedReference,
                                 record.SecondTemperature);
    // The conductivity keeps the first word's out-of-range case; the pressure
    // takes the second's.
    samples[1] = ConvertCTDSample(pass, out, second, second.DvOutOfRange, first.DvOutOfRange, record.Pressure[1],
                                  record.Conductivity[1], clock.DateText, clock.TimeText, ClockStamp());
    return samples;
}

void BeginLogicCTDRecord(TRecordPass &pass)
{
    TCTDNumbering &n = pass.Ctd;
    n.MeasNr = pass.MeasNr;
    n.RecordCount = pass.RecordCount;
    // Starts a logic CTD record as phase 1 without a record at hand: a new number, a clock step,
    // and phase 1's date, time and stamp saved for a later phase 3.
    BeginCTDRecord(n, TesselLogicCTDNr, 1);
    pass.MeasNr = n.MeasNr;
    pass.RecordCount = n.RecordCount;
    StepPassTime(pass, n.MeasNr);
    const TMeasurementClock &clock = Conversion().Clock;
    pass.PhaseOneDateText = clock.DateText;
    pass.PhaseOneTimeText = clock.TimeText;
    pass.PhaseOneStamp = ClockStamp();
}

bool ConvertEightWordRecord(TRecordPass &pass, const TRecordOutputs &out, TDownloadReader &reader)
{
    // The number, count and clock move on before the read, so they have already advanced when the
    // read then fails.
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepPassTime(pass, pass.MeasNr);
    std::array<std::uint16_t, 8> words{};
    if (!ReadEightWordRecord(reader, words))
        return false;
    // A record outside the window is still read and counted, and returning true keeps the caller
    // going.
    if (!IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp()))
        return true;
    const TMeasurementClock &clock = Conversion().Clock;
    AddEightWordRows(words, static_cast<std::uint32_t>(pass.MeasNr), RowTime(clock.DateText, clock.TimeText),
                     Table(out, 4), Table(out, 3));
    return true;
}

void ConvertTemperatureConductivityRecord(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t rawC)
{
    const CoreState &core = Core();
    const TTemperatureSample &t = pass.Samples.Temperature[0];
    // Uses the temperature already converted into pass.Samples. The correction here starts from
    // its Celsius value rather than from a separate correction temperature.
    const long double tc =
        TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr, t.Celsius);
    TConductivitySample c =
        ConvertCTDConductivity(pass, pass.MeasNr, rawC, tc, t.Celsius, VariantSalinityPressure(), t.DvOutOfRange);
    AddChannelStatistics(0, t.RawUsed, t.Value);
    // Temperature statistics and, inside ConvertCTDConductivity, conductivity statistics are kept
    // even for samples outside the window.
    if (!IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp()))
        return;
    const TMeasurementClock &clock = Conversion().Clock;
    const bool conductivityUnit = core.SalinityUnits.Unit == 1;
    if (out.Oor) {
        const TOorLinePlace place{pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
        WriteOORLinesT(*out.Oor, place, t.DvResult, t.UvResult, pass.TemperatureOOR, t.RawUsed, t.Value);
        if (conductivityUnit)
            WriteOORLinesC(*out.Oor, place, c.DvResult, c.ConductivityUvResult, pass.ConductivityOOR, rawC,
                           c.Conductivity);
        else
            WriteOORLinesS(*out.Oor, place, c.DvResult, c.SalinityUvResult, pass.ConductivityOOR, rawC, c.Salinity);
    }
    // Zeroed only after the OOR lines, which keep the converted values.
    ZeroConductivityAtTopOfRange(c, rawC);
    const std::string_view dateTime = CurrentRowDateTime();
    // The columns run temperature then conductivity, with no pressure.
    if (out.Dab) {
        const std::array<std::uint16_t, 2> counts{t.RawUsed, rawC};
        WriteDabRow(*out.Dab, out.Format, pass.MeasNr, dateTime, counts);
    }
    if (out.Dat) {
        const std::array<TRowValue, 2> values{
            TRowValue{t.Value, core.TemperatureUnits.Decimals},
            TRowValue{conductivityUnit ? c.Conductivity : c.Salinity, core.SalinityUnits.Decimals}};
        WriteDatRow(*out.Dat, out.Format, pass.MeasNr, dateTime, values);
    }
    if (out.Bcd)
        WriteIntegerRow(*out.Bcd, out.Format, pass.MeasNr, dateTime,
                        std::array<std::int64_t, 2>{c.CompensatedCount, c.CompensationCounts});
}

// Word 0 is the inner temperature, 1 the temperature, 2 and 3 the conductivity, and 4 the
// pressure. The tVariant has no pressure: it passes 0 as the pressure count and leaves the
// pressure statistics, OOR lines and columns out.
void ConvertVostrelCTDRecord(TRecordPass &pass, const TRecordOutputs &out, const std::array<std::uint16_t, 5> &w,
                             bool tVariant)
{
    const CoreState &core = Core();
    // Temperature, pressure and inner temperature convert as the TD's do;
    // the first channel is the inner temperature.
    ConvertTDRecordSample(pass, w[1], tVariant ? 0 : w[4], w[0]);
    // The TD conversion runs before the number advances, and its results are read back from
    // pass.Samples.TD after the clock has stepped.
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepPassTime(pass, pass.MeasNr);
    const TTDSample &td = pass.Samples.TD;
    const long double tc = TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr,
                                                            td.Temperature.Celsius);
    TConductivitySample c = ConvertCTDConductivity(pass, pass.MeasNr, w[2], tc, td.Temperature.Celsius,
                                                   tVariant ? VariantSalinityPressure() : td.Pressure,
                                                   td.Temperature.DvOutOfRange);
    AddChannelStatistics(0, td.Temperature.RawUsed, td.Temperature.Value);
    if (!tVariant)
        AddChannelStatistics(1, w[4], td.Pressure.Value);
    if (!IsInConversionWindow(out.Window, pass.MeasNr, ClockStamp()))
        return;
    const TMeasurementClock &clock = Conversion().Clock;
    const bool conductivityUnit = core.SalinityUnits.Unit == 1;
    if (out.Oor) {
        const TOorLinePlace place{pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
        WriteOORLinesT(*out.Oor, place, td.Temperature.DvResult, td.Temperature.UvResult, pass.TemperatureOOR, w[1],
                       td.Temperature.Value);
        if (!tVariant)
            WriteOORLinesP(*out.Oor, place, td.Pressure.DvResult, td.Pressure.UvResult, pass.PressureOOR, w[4],
                           td.Pressure.Value);
        WriteOORLinesTi(*out.Oor, place, td.InnerDvResult, td.InnerUvResult, pass.InnerTemperatureOOR, w[0],
                        td.InnerTemperature);
        if (conductivityUnit)
            WriteOORLinesC(*out.Oor, place, c.DvResult, c.ConductivityUvResult, pass.ConductivityOOR, w[2],
                           c.Conductivity);
        else
            WriteOORLinesS(*out.Oor, place, c.DvResult, c.SalinityUvResult, pass.ConductivityOOR, w[2], c.Salinity);
    }
    ZeroConductivityAtTopOfRange(c, w[2]);
    const std::string_view dateTime = CurrentRowDateTime();
    const long double cValue = conductivityUnit ? c.Conductivity : c.Salinity;
    if (out.Dab) {
        // The DAB columns are temperature, then pressure unless tVariant, then inner temperature
        // and conductivity; the DAT row follows the same order.
        std::vector<std::uint16_t> counts{w[1]};
        if (!tVariant)
            counts.push_back(w[4]);
        counts.push_back(w[0]);
        counts.push_back(w[2]);
        WriteDabRow(*out.Dab, out.Format, pass.MeasNr, dateTime, counts);
    }
    if (out.Dat) {
        std::vector<TRowValue> values{TRowValue{td.Temperature.Value, core.TemperatureUnits.Decimals}};
        if (!tVariant)
            values.push_back(TRowValue{td.Pressure.Value, core.PressureUnits.Decimals});
        values.push_back(TRowValue{td.InnerTemperature, core.InnerTemperatureUnits.Decimals});
        values.push_back(TRowValue{cValue, core.SalinityUnits.Decimals});
        WriteDatRow(*out.Dat, out.Format, pass.MeasNr, dateTime, values);
    }
    if (out.Bcd) {
        // Unlike the other converters in this file, this BCD row is split from conductivity words
        // 2 and 3 rather than taken from the compensated counts.
        const auto [a, b] = SplitConductivityWords(w[2], w[3]);
        WriteIntegerRow(*out.Bcd, out.Format, pass.MeasNr, dateTime, std::array<std::int64_t, 2>{a, b});
    }
}

bool ReadEightWordRecord(TDownloadReader &reader, std::array<std::uint16_t, 8> &words)
{
    std::array<std::uint8_t, 16> bytes{};
    // A short read of the 16 bytes marks the end of the data and yields false, leaving the words
    // as they were.
    if (reader.ReadDadBytes(bytes) < static_cast<int>(bytes.size())) {
        reader.EndOfData = true;
        return false;
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = Word(bytes, i);
    return true;
}

void AddEightWordRows(const std::array<std::uint16_t, 8> &w, std::uint32_t measNr, TDateTime time, TData *dab,
                      TData *dat)
{
    if (dab)
        dab->AddRow(measNr, time, {w[1], w[2], w[0], w[3], w[4], w[5], w[6], w[7]});
    if (dat)
        dat->AddRow(measNr, time, {1.0, 2.0, std::nullopt, 4.0, 5.0, 6.0, std::nullopt, 8.0});
}

} // namespace pelagon
