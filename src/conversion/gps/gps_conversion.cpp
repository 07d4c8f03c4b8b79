/*
 * Replays a GPS tag's download byte by byte and turns it into result files. The run follows the
 * schedule of up to seven rows taken from the register image, visited in a 14-entry sequence. Each
 * row sets the step interval, whether GPS slots or temperature/pressure measurements come next, a
 * switching period and SI bursts. TGpsStream reads the bytes, skips bank ends and echoes them to
 * the .DAC file. TGpsRun keeps the clock, the record number and the row position. For each step it
 * calls Measure, whose Convert applies the calibration, out-of-range tests and units, or Slot,
 * which parses location codes and blocks into the GPS, AGF and position files.
 */
#include "conversion/gps/gps_conversion.h"

#include "conversion/formulas/conversion_options.h"
#include "conversion/formulas/util_conv.h"
#include "conversion/readers/dad_source.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/decimal_value_text.h"
#include "core/images/calibration_values.h"
#include "core/model/model_table.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"
#include "platform/file_writer.h"
#include "platform/register_image.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

// The download as a byte stream with its bank counter and .DAC echo.
class TGpsStream {
public:
    // Firmware 17 and above selects the larger bank sizes in CheckBankEnd.
    TGpsStream(TDadSource &source, FileWriter *dac, std::uint8_t firmware)
        : source_(source), dac_(dac), large_(firmware >= 17)
    {
    }

    bool AtEnd() { return source_.AtEnd(); }

    // False at the end of the download: the value is not made up.
    bool Byte(std::uint8_t &value)
    {
        std::int32_t v = 0;
        const TDadLine line = source_.Next(v);
        if (line == TDadLine::End)
            return false;
        // Lines that are neither End nor Value still count as one byte, read as 255; values are
        // clamped to 0..255, and every byte advances counter_.
        value = line == TDadLine::Value ? static_cast<std::uint8_t>(std::clamp(v, 0, 255)) : 255;
        ++counter_;
        return true;
    }

    bool Code(std::uint8_t &c)
    {
        if (!Byte(c))
            return false;
        EchoItem(QStringLiteral(" ") + Int64ToStrWidth(3, c));
        // The bank check runs only after a whole item, so an item is never split by the skip.
        CheckBankEnd();
        return true;
    }

    bool Block(TGpsBlock &b)
    {
        // When the download ends inside a block, false is returned with the block only partly
        // filled.
        for (std::uint8_t &x : b) {
            if (!Byte(x))
                return false;
            EchoItem(QStringLiteral(" ") + Int64ToStrWidth(3, x));
        }
        CheckBankEnd();
        return true;
    }

    bool Measurement(std::uint16_t &t, std::uint16_t &p)
    {
        std::array<std::uint8_t, 3> b{};
        for (std::uint8_t &x : b)
            if (!Byte(x))
                return false;
        // Two 12-bit counts in three bytes: b = {100, 200, 53} gives t = 5·256 + 100 = 1380 and p
        // = 3·256 + 200 = 968.
        t = static_cast<std::uint16_t>((b[2] & 0x0F) * 256 + b[0]);
        p = static_cast<std::uint16_t>((b[2] >> 4) * 256 + b[1]);
        // A measurement is echoed as one group of three bytes, nine groups per line, and counts as
        // one item.
        if (dac_) {
            dac_->append(QStringLiteral("    ") + Int64ToStrWidth(3, b[0]) + u' ' + Int64ToStrWidth(3, b[1]) + u' '
                         + Int64ToStrWidth(3, b[2]));
            ++items_;
            if (++records_ % 9 == 0)
                NewLine();
        }
        CheckBankEnd();
        return true;
    }

private:
    void EchoItem(const QString &text)
    {
        if (!dac_)
            return;
        dac_->append(text);
        ++items_;
        // Code and block bytes are echoed 27 per line, with extra spacing after every third byte.
        if (++bytes_ % 27 == 0)
            NewLine();
        else if (bytes_ % 3 == 0)
            dac_->append("    ");
    }

    void NewLine()
    {
        dac_->endLine();
        // Each new echo line starts with the 1-based number of its next item.
        dac_->append(QStringLiteral(" ") + Int64ToStrWidth(5, items_ + 1));
    }

    void CheckBankEnd()
    {
        const bool first = bank_ == 1;
        // The first bank ends earlier than later ones; for example, with small banks, a first-bank
        // counter of 32366 reads and drops bytes until it reaches 32368.
        const std::int64_t end = first ? (large_ ? 65134 : 32366) : (large_ ? 65533 : 32765);
        const std::int64_t skipTo = first ? (large_ ? 65136 : 32368) : (large_ ? 65535 : 32767);
        if (counter_ < end)
            return;
        std::uint8_t last = 0;
        while (counter_ < skipTo && Byte(last)) {
        }
        // The counter restarts for the next bank, which then uses the later-bank limits.
        counter_ = 0;
        ++bank_;
        if (!dac_)
            return;
        // For later banks the last dropped byte is echoed; it stays 0 when none was read.
        if (!first)
            dac_->append(QStringLiteral("    ") + QString::number(last));
        dac_->appendLine(" ------------");
        dac_->appendLine(QStringLiteral("------------  ") + QString::number(bank_)
                         + QStringLiteral("  -----------------------------------"));
    }

    TDadSource &source_;
    FileWriter *dac_;
    bool large_;
    std::int64_t counter_ = 0;
    std::int32_t bank_ = 1;
    std::int64_t items_ = 0;
    std::int64_t bytes_ = 0;
    std::int64_t records_ = 0;
};

class TGpsRun {
public:
    TGpsRun(TDadSource &source, const TGpsSchedule &schedule, const TGpsCalibration &calibration,
            const TGpsRunOptions &options, const TGpsOutputs &out)
        : in_(source, out.Dac, schedule.Firmware), s_(schedule), cal_(calibration), o_(options), out_(out)
    {
        // tr_ is the temperature polynomial at the compensation set's first value; Convert uses it
        // as the reference temperature of the pressure compensation.
        tr_ = CalcPolynomial(cal_.Temperature, 5, cal_.Compensation[0]);
        // Starting LastGood values of the temperature and pressure out-of-range records, which the
        // tests in Convert receive.
        r_.Temperature.DV.LastGood = 1000;
        r_.Temperature.UV.LastGood = 15.0L;
        r_.Pressure.DV.LastGood = 1000;
        r_.Pressure.UV.LastGood = 10.0L;
    }

    TGpsRunResult Run(TGpsCalendar start, long double delay);

private:
    // row_ is 1-based; clamping keeps the index inside Rows.
    const TGpsScheduleRow &Row() const { return s_.Rows[static_cast<std::size_t>(std::clamp(row_, 1, 7) - 1)]; }
    // Outside a reconversion, or with AllData, every number is in range; otherwise only
    // FirstNr..LastNr inclusive.
    bool InRange() const { return !o_.Reconversion || o_.AllData || (nr_ >= o_.FirstNr && nr_ <= o_.LastNr); }
    QString DateText() const { return clock_.DateText(o_.DateSeparator, o_.MonthFirst); }
    QString TimeText(bool second30 = false) const
    {
        QString t = clock_.TimeText(o_.TimeSeparator);
        if (second30)
            t = t.left(t.size() - 2) + QStringLiteral("30");
        return t;
    }
    QString DateTime(bool second30 = false) const
    {
        // A joined date and time are separated by a space instead of the field separator.
        return DateText() + (o_.JoinedDateTime ? QChar(u' ') : o_.Separator) + TimeText(second30);
    }

    bool Measure(long double advance = 0, bool second30 = false);
    void Convert(std::uint16_t t, std::uint16_t p, bool second30);
    bool Slot();
    bool SecondaryPart(const QString &first, QString &prefix);
    bool BlockLine(const QString &prefix, std::uint8_t code, bool secondary, int index);
    void CodeLine(const QString &prefix, std::uint8_t code);
    void WrongCode(const QString &prefix, std::uint8_t code, const char *expected);
    void CountCode(std::uint8_t code);
    void EndOfFixRule();
    bool SiBurst();
    void WriteVote();
    void OorLine(const char *channel, std::uint8_t dv, std::uint8_t uv, std::uint16_t raw, long double tested,
                 const QString &finalText, bool temperature);
    void Write(FileWriter *f, const QString &text)
    {
        if (f)
            f->appendLine(text);
    }

    TGpsStream in_;
    const TGpsSchedule &s_;
    const TGpsCalibration &cal_;
    const TGpsRunOptions &o_;
    const TGpsOutputs &out_;
    TGpsRunResult r_;
    TGpsCalendar clock_;
    long double tr_ = 0;
    std::int32_t nr_ = 1;
    std::int32_t slot_ = 0;
    int seq_ = 1;
    int row_ = 1;
    std::int32_t inRow_ = 0;
    std::int32_t periodCount_ = 0;
    std::int32_t period_ = 0;
    bool gpsActive_ = false, siEnabled_ = false, swapped_ = false, extraTp_ = false, extraGps_ = false;
    bool endOfFix_ = false, secondarySeen_ = false, blockRecorded_ = false, burstDone_ = false;
    bool ended_ = false;
    TGpsBlockSet primary_, secondary_;
    QString firstPrefix_;
};

bool TGpsRun::Measure(long double advance, bool second30)
{
    std::uint16_t t = 0, p = 0;
    // ended_ stops Run's loop after a measurement cut off by the end of the download.
    if (!in_.Measurement(t, p)) {
        ended_ = true;
        return false;
    }
    ++r_.Counters.TdMeasurements;
    // The clock moves only after the bytes were read, and Measure() with no advance keeps the time
    // of the step.
    if (advance > 0)
        clock_.Step(advance);
    Convert(t, p, second30);
    return true;
}

void TGpsRun::OorLine(const char *channel, std::uint8_t dv, std::uint8_t uv, std::uint16_t raw, long double tested,
                      const QString &finalText, bool temperature)
{
    if (!out_.Oor)
        return;
    const TOutOfRangeSettings &set = Conversion().OutOfRange;
    const CoreState &core = Core();
    const int decimals = temperature ? core.TemperatureUnits.Decimals : core.PressureUnits.Decimals;
    const QString head = QStringLiteral("\t") + QString::number(nr_) + u'\t' + DateText() + u' ' + TimeText() + u'\t'
                         + QString::fromLatin1(channel) + u'\t';
    const TOOR &record = temperature ? r_.Temperature : r_.Pressure;
    // The DV line shows the raw count, and the replacement count only when a DV correction method
    // is chosen.
    if (dv != OorInside) {
        QString line = head + QString::number(raw) + QStringLiteral("\tDV-")
                       + (dv == OorBelow ? QStringLiteral("min  ") : QStringLiteral("max  ")) + u'\t';
        if (set.DvCorrectionMethod != 0)
            line += QString::number(record.DV.Value);
        out_.Oor->appendLine(line);
    }
    if (uv != OorInside) {
        // The UV line shows the tested value with the unit's decimals, and the final text only
        // when a UV correction method is chosen.
        QString line = head + FloatToDecimalText(decimals, tested) + QStringLiteral("\tUV-")
                       + (uv == OorBelow ? QStringLiteral("min  ") : QStringLiteral("max  ")) + u'\t';
        if (set.UvCorrectionMethod != 0)
            line += finalText;
        out_.Oor->appendLine(line);
    }
}

void TGpsRun::Convert(std::uint16_t t, std::uint16_t p, bool second30)
{
    CoreState &core = Core();
    const ConversionState &conv = Conversion();
    const std::uint8_t method = conv.OutOfRange.DvOorMethod;

    const std::uint8_t dvT = TestDecimalValueT(t, method, r_.Temperature);
    // A count outside the DV limits is replaced by the record's DV.Value before the polynomial.
    const std::uint16_t tCount = dvT != OorInside ? r_.Temperature.DV.Value : t;
    long double temperature = CalcPolynomial(cal_.Temperature, 5, tCount);
    const TAppliedOptions &applied = o_.Applied;
    if (applied.TemperatureOffset)
        temperature -= applied.TemperatureReference;
    // The value after the offset but before any Fahrenheit conversion; the OOR line converts it
    // when needed.
    const long double tTested = temperature;
    const std::uint8_t uvT = TestUnitValueT(temperature, r_.Temperature);

    // The compensation temperature is the measured one, or the fixed reference; when
    // LimitToCalibrationRange returns true, the core's correction temperature replaces it.
    long double compensation = temperature;
    if (applied.FixedTemperatureReference)
        compensation = applied.FixedTemperatureReferenceValue;
    if (LimitToCalibrationRange(compensation))
        compensation = core.CorrectionTemperature.Value;

    const bool fahrenheit = core.TemperatureUnits.Unit == 1;
    const long double shownT = fahrenheit ? CelsiusToFahrenheit(temperature) : temperature;
    const QString tText = ApplyDecimalSeparator(FloatToDecimalText(core.TemperatureUnits.Decimals, shownT),
                                                o_.DecimalPointPref);

    long double pc = p;
    // pc = p + Σ c[i]·tr_^i - Σ c[i]·compensation^i, so at compensation equal to tr_, pc equals p;
    // no compensation when the temperature count was replaced or correction is disabled.
    if (dvT == OorInside && !applied.NoTemperatureCorrection)
        pc = TUtilConv::PolyDifference(cal_.Compensation, 5, 0, compensation, p, tr_);
    const auto pcTrunc = static_cast<std::int64_t>(std::trunc(pc));
    // A compensated count outside 16 bits would wrap into a plausible one.
    const auto pcCount = static_cast<std::uint16_t>(std::clamp<std::int64_t>(pcTrunc, 0, 65535));
    const std::uint8_t dvP = TestDecimalValueP(pcCount, method, r_.Pressure);
    // The same replacement rule as for temperature, applied to the compensated count.
    const std::uint16_t pCount = dvP != OorInside ? r_.Pressure.DV.Value : pcCount;
    long double pressure = CalcPolynomial(cal_.Pressure, 5, pCount);
    if (applied.PressureOffset)
        pressure -= applied.PressureReference;
    // The depth factor is the user's g only in a reconversion that asks for
    // it; out-of-range limits for bar and psi are the depth limits in bar.
    const long double depthFactor = DepthFactor(applied.UserGravity, applied.Gravity);
    const TDepthRule rule{depthFactor, DensityFactor(applied.SeawaterDensity)};
    const std::uint8_t unit = core.PressureUnits.Unit;
    const TUvLimits &depth = conv.OutOfRange.DepthUV;
    long double pTested = 0;
    std::uint8_t uvP = OorInside;
    pressure = BarToPressureUnit(pressure, unit, rule, [&](long double &value) {
        // The callback keeps the value it tests in pTested, so the OOR line reports that value and
        // not the final pressure.
        pTested = value;
        uvP = unit == 1 || unit == 2
            ? TestUnitValueDepth(value, r_.Pressure)
            : TestUnitValue(value, r_.Pressure.UV, depth.Low / depthFactor, depth.High / depthFactor);
    });
    // Negative pressures are cut to 0 after the test, so the UV result reflects the unclamped
    // value.
    if (core.NoNegativePressure && pressure < 0)
        pressure = 0;
    const QString pText = ApplyDecimalSeparator(FloatToDecimalText(core.PressureUnits.Decimals, pressure),
                                                o_.DecimalPointPref);

    // Conversion and the out-of-range tests run for every measurement; only the output, statistics
    // and count are limited to the requested numbers.
    if (!InRange())
        return;
    OorLine("Temp", dvT, uvT, t, fahrenheit ? CelsiusToFahrenheit(tTested) : tTested, tText, true);
    OorLine("Press", dvP, uvP, p, pTested, pText, false);
    const QString head = QString::number(nr_) + o_.Separator + DateTime(second30) + o_.Separator;
    // Dab gets raw counts, Dat converted values, and Gps the compensated count and compensated
    // minus raw.
    Write(out_.Dab, head + QString::number(t) + o_.Separator + QString::number(p));
    Write(out_.Dat, head + tText + o_.Separator + pText);
    Write(out_.Gps, head + QString::number(pcTrunc) + o_.Separator + QString::number(pcTrunc - p));
    // Channel 0 is temperature in the shown unit, channel 1 pressure.
    AddChannelStatistics(0, t, shownT);
    AddChannelStatistics(1, p, pressure);
    ++r_.Measurements;
}

void TGpsRun::CodeLine(const QString &prefix, std::uint8_t code)
{
    Write(out_.Gps, prefix + Int64ToStrWidth(3, code));
}

void TGpsRun::WrongCode(const QString &prefix, std::uint8_t code, const char *expected)
{
    const QString c = Int64ToStrWidth(3, code);
    // The wrong code fills the code column and is repeated before the message, so the line keeps
    // the layout of a block line.
    Write(out_.Gps, prefix + c + o_.Separator + c + o_.Separator + QStringLiteral("Wrong LC, expected ")
                        + QString::fromLatin1(expected));
}

bool TGpsRun::BlockLine(const QString &prefix, std::uint8_t code, bool secondary, int index)
{
    TGpsBlock b{};
    if (!in_.Block(b)) {
        ended_ = true;
        return false;
    }
    TGpsBlockSet &set = secondary ? secondary_ : primary_;
    // Index 0..2; Count becomes index + 1, so each set holds the blocks read so far, in order.
    set.Blocks[static_cast<std::size_t>(index)] = b;
    set.Count = index + 1;
    blockRecorded_ = true;
    ++(secondary ? r_.Counters.SecondaryBlocks : r_.Counters.PrimaryBlocks);
    const QString S(o_.Separator);
    const QString head = prefix + Int64ToStrWidth(3, code) + S;
    QString dec, hex;
    for (int i = 2; i <= 5; ++i) {
        // Bytes 2..5 are shown in decimal and in hex.
        dec += (i > 2 ? QStringLiteral(" ") : QString()) + Int64ToStrWidth(3, b[i]);
        hex += (i > 2 ? QStringLiteral(" ") : QString()) + ByteToHex(b[i]);
    }
    const TGpsPositionSettings &ps = o_.Position;
    // FixedId shows the block's id; other formats decode a position with the chosen format.
    const QString position = ps.Format == TGpsCodeFormat::FixedId
                                 ? GpsIdText(GpsBlockId(b))
                                 : GpsPositionText(DecodeGpsPosition(b, ps.Format, ps), QStringLiteral(" "));
    // Fields: b[6]·256 + b[7], b[1], b[0], bytes 2..5, the position, then the error code judged
    // against the schedule's quality threshold.
    Write(out_.Gps, head + Int64ToStrWidth(4, b[6] * 256 + b[7]) + S + Int64ToStrWidth(3, b[1]) + S
                        + Int64ToStrWidth(3, b[0]) + S + dec + S + hex + S + position + S
                        + GpsErrorCode(b, s_.QualityThreshold));
    // The AGF line always shows all three decodings and the id, whatever format is chosen.
    const auto agf = [&](TGpsCodeFormat f) { return GpsPositionText(DecodeGpsPosition(b, f, ps), QStringLiteral("  ")); };
    Write(out_.Agf, head + agf(TGpsCodeFormat::Global) + S + agf(TGpsCodeFormat::Fps1) + S
                        + agf(TGpsCodeFormat::Fps2) + S + GpsIdText(GpsBlockId(b)));
    return true;
}

bool TGpsRun::SecondaryPart(const QString &first, QString &prefix)
{
    (void)first;
    // secondarySeen_ makes Run add a 60-second step when the row's interval is 60.
    secondarySeen_ = true;
    ++r_.Counters.SecondaryReads;
    std::uint8_t d = 0;
    const auto next = [&](std::uint8_t &c) {
        if (!in_.Code(c)) {
            ended_ = true;
            return false;
        }
        CountCode(c);
        return true;
    };
    const auto follow = [&] { prefix = Spaces(5) + o_.Separator + Spaces(5) + o_.Separator
                                       + (o_.JoinedDateTime ? Spaces(17) : Spaces(8) + o_.Separator + Spaces(8))
                                       + o_.Separator; };
    if (!next(d))
        return false;
    // Codes 10..14 and 110..114 end the secondary part with no block.
    if ((d >= 10 && d <= 14) || (d >= 110 && d <= 114)) {
        CodeLine(prefix, d);
        follow();
        return true;
    }
    // A wrong code ends the part but returns true, so the run carries on with the next step.
    if (d != 31) {
        WrongCode(prefix, d, "10,110,11,111,12,112,13,113,14,114 or 31");
        return true;
    }
    // Code 31 starts up to three blocks. After the first, 15/16 (or +100) end the part and 32
    // continues; after the second, 17/18 (or +100) end it and 33 or 133 continue; the third block
    // always ends it.
    for (int block = 0; block < 3; ++block) {
        if (!BlockLine(prefix, d, true, block))
            return false;
        follow();
        if (block == 2)
            return true;
        if (!next(d))
            return false;
        const std::uint8_t a = block == 0 ? 15 : 17, b = block == 0 ? 16 : 18;
        if (d == a || d == b || d == a + 100 || d == b + 100) {
            CodeLine(prefix, d);
            follow();
            return true;
        }
        const bool more = block == 0 ? d == 32 : (d == 33 || d == 133);
        if (!more) {
            WrongCode(prefix, d, block == 0 ? "15,115,16,116 or 32" : "17,117,18,118 or 33");
            return true;
        }
    }
    return true;
}

void TGpsRun::CountCode(std::uint8_t code)
{
    // Every nonzero code counts as a slot and a sound detection; code 0 counts as neither.
    if (code != 0) {
        ++r_.Slots;
        ++r_.Counters.SoundDetections;
    }
    // These codes mark the end of a fix; EndOfFixRule consumes the flag.
    if (code == 105 || code == 107 || (code >= 110 && code <= 118) || code == 133) {
        endOfFix_ = true;
        ++r_.Counters.EndMarkedCodes;
    }
}

bool TGpsRun::Slot()
{
    ++slot_;
    ++r_.Counters.Attempts;
    // Per-slot state starts empty so that WriteVote and Run see only this slot's blocks.
    blockRecorded_ = false;
    secondarySeen_ = false;
    primary_ = {};
    secondary_ = {};
    const QString S(o_.Separator);
    // firstPrefix_ keeps the numbered, timed prefix for the vote line; follow blanks these
    // columns, so only a slot's first line shows them.
    firstPrefix_ = Int64ToStrWidth(5, nr_) + S + Int64ToStrWidth(5, slot_) + S + DateTime() + S;
    QString prefix = firstPrefix_;
    const auto follow = [&] { prefix = Spaces(5) + S + Spaces(5) + S
                                       + (o_.JoinedDateTime ? Spaces(17) : Spaces(8) + S + Spaces(8)) + S; };
    const auto next = [&](std::uint8_t &c) {
        if (!in_.Code(c)) {
            ended_ = true;
            return false;
        }
        CountCode(c);
        return true;
    };
    std::uint8_t c = 0;
    bool secondary = false;
    if (!next(c))
        return false;
    // Codes 0..4 carry no primary block; 2 and 4 announce a secondary part.
    if (c <= 4) {
        CodeLine(prefix, c);
        follow();
        secondary = c == 2 || c == 4;
    } else if (c == 21) {
        if (!BlockLine(prefix, c, false, 0))
            return false;
        follow();
        if (!next(c))
            return false;
        if (c == 5 || c == 6 || c == 105) {
            CodeLine(prefix, c);
            follow();
            secondary = c == 6;
        } else if (c == 22) {
            if (!BlockLine(prefix, c, false, 1))
                return false;
            follow();
            if (!next(c))
                return false;
            if (c == 7 || c == 8 || c == 107) {
                CodeLine(prefix, c);
                follow();
                secondary = c == 8;
            } else if (c == 23) {
                if (!BlockLine(prefix, c, false, 2))
                    return false;
                follow();
                secondary = true;
            } else {
                WrongCode(prefix, c, "7,8 or 23");
            }
        } else {
            WrongCode(prefix, c, "5,105,6 or 22");
        }
    } else {
        WrongCode(prefix, c, "0,1,2,3,4 or 21");
    }
    // False only when the download ended inside the secondary part.
    if (secondary && !SecondaryPart(firstPrefix_, prefix))
        return false;
    // A vote line is written only when at least one primary or secondary block was read.
    if (blockRecorded_)
        WriteVote();
    return true;
}

void TGpsRun::WriteVote()
{
    ++r_.Positions;
    ++r_.Counters.Positions;
    const QString S(o_.Separator);
    QString line = firstPrefix_;
    bool firstSet = true;
    bool good = false;
    // Primary and secondary votes share one line, primary first.
    for (const TGpsBlockSet *set : {&primary_, &secondary_}) {
        const TGpsVote v = VoteGpsPosition(*set, o_.Position);
        const QString chosen = v.Position.trimmed();
        // The position is good when either set's vote is neither blank nor "----".
        good = good || (!chosen.isEmpty() && chosen != QStringLiteral("----"));
        if (!firstSet)
            line += S;
        firstSet = false;
        line += Int64ToStrWidth(2, v.Total) + S + Int64ToStrWidth(2, v.GoodParity) + S
                + Int64ToStrWidth(2, v.Agreement) + S + v.Position;
    }
    if (good)
        ++r_.Counters.GoodPositions;
    Write(out_.Pos, line);
}

bool TGpsRun::SiBurst()
{
    const TGpsCalendar saved = clock_;
    // Always at least one measurement, even with SiCount 0; the loop stops early at the end of the
    // download.
    const std::int32_t n = std::max(s_.SiCount, 1);
    for (std::int32_t i = 0; i < n && !in_.AtEnd(); ++i) {
        // Each burst measurement takes its own number, spaced SiInterval apart.
        ++nr_;
        if (!Measure(s_.SiInterval))
            return false;
    }
    // With SiOnce, siEnabled_ was cleared before the call and the clock keeps the burst's time;
    // otherwise the clock returns to before the burst.
    if (siEnabled_)
        clock_ = saved;
    burstDone_ = true;
    return true;
}

void TGpsRun::EndOfFixRule()
{
    if (!endOfFix_)
        return;
    endOfFix_ = false;
    const TGpsScheduleRow &row = Row();
    // AfterFix 1 toggles GPS once per row, because swapped_ is cleared at the row change; AfterFix
    // 2 switches GPS off and stops the periodic switching.
    if (row.AfterFix == 1 && !swapped_) {
        swapped_ = true;
        gpsActive_ = !gpsActive_;
    } else if (row.AfterFix == 2) {
        gpsActive_ = false;
        period_ = 0;
    }
    if (siEnabled_) {
        if (row.SiOnce)
            siEnabled_ = false;
        // The result is not checked here; an end of download sets ended_, which Run checks.
        SiBurst();
    } else {
        // Without a burst, the next row change skips the BurstCount and BurstSeconds adjustment.
        burstDone_ = false;
    }
}

TGpsRunResult TGpsRun::Run(TGpsCalendar start, long double delay)
{
    clock_ = start;
    if (out_.Dac)
        out_.Dac->append(QStringLiteral(" ") + Int64ToStrWidth(5, 1));
    // The run starts with the row of the first sequence entry and that row's settings.
    row_ = s_.Sequence[0];
    gpsActive_ = Row().GpsOn;
    siEnabled_ = Row().SiBurst;
    period_ = Row().GpsPeriod;
    // The first measurement comes after the start delay and is number 1; later steps count from 2.
    if (!Measure(delay))
        return r_;
    burstDone_ = false;
    nr_ = 2;
    // Stops at the end of the download, or past LastNr in a reconversion without AllData.
    while (!ended_ && !in_.AtEnd() && (!o_.Reconversion || o_.AllData || nr_ <= o_.LastNr)) {
        const TGpsScheduleRow &row = Row();
        // Each step first advances the clock by the current row's interval.
        clock_.Step(row.Interval);
        if (gpsActive_) {
            if (!Slot())
                break;
            // While GPS is active, every period_-th slot schedules one extra measurement, taken at
            // second 30 once a block is recorded.
            if (period_ > 0 && ++periodCount_ >= period_) {
                periodCount_ = 0;
                extraTp_ = true;
                extraGps_ = false;
            }
            if (blockRecorded_) {
                // Firmware above 13 logs a measurement after each slot that recorded a block.
                if (s_.Firmware > 13 && !Measure())
                    break;
                if (extraTp_) {
                    extraTp_ = false;
                    if (!Measure(0, true))
                        break;
                }
                if (secondarySeen_ && row.Interval == 60) {
                    ++inRow_;
                    clock_.Step(60);
                }
                EndOfFixRule();
            } else if (extraTp_) {
                extraTp_ = false;
                if (!Measure())
                    break;
            }
        } else {
            if (!Measure())
                break;
            // While GPS is inactive, every period_-th measurement schedules a GPS slot in the same
            // step.
            if (period_ > 0 && ++periodCount_ >= period_) {
                periodCount_ = 0;
                extraGps_ = true;
                extraTp_ = false;
            }
            if (extraGps_) {
                if (!Slot())
                    break;
                if (secondarySeen_ && row.Interval == 60) {
                    ++inRow_;
                    clock_.Step(60);
                }
                if (blockRecorded_)
                    EndOfFixRule();
            }
        }
        if (ended_)
            break;
        ++nr_;
        // After Count steps the next sequence entry's row takes over; the sequence cycles through
        // its 14 entries.
        if (++inRow_ >= Row().Count) {
            inRow_ = 0;
            seq_ = seq_ >= 14 ? 1 : seq_ + 1;
            row_ = s_.Sequence[static_cast<std::size_t>(seq_ - 1)];
            periodCount_ = 0;
            extraTp_ = extraGps_ = false;
            const TGpsScheduleRow &next = Row();
            // After a burst, the new row starts with BurstCount steps already counted and the
            // clock moved by BurstSeconds.
            if (burstDone_) {
                inRow_ = next.BurstCount;
                clock_.Step(next.BurstSeconds);
            }
            if (secondarySeen_ && next.Interval == 60) {
                ++inRow_;
                clock_.Step(60);
            }
            gpsActive_ = next.GpsOn;
            siEnabled_ = next.SiBurst;
            period_ = next.GpsPeriod;
            swapped_ = burstDone_ = secondarySeen_ = false;
        }
    }
    // Next is where a further step of the current row would put the clock.
    r_.Last = clock_;
    r_.Next = clock_;
    r_.Next.Step(Row().Interval);
    return r_;
}

} // namespace

TGpsSchedule GpsScheduleFromImage(const RegisterImage &image, std::uint8_t firmware)
{
    TGpsSchedule s;
    s.Firmware = firmware;
    // Registers beyond the image read as 0.
    const auto reg = [&](int n) -> int { return n < static_cast<int>(image.size()) ? image[n] : 0; };
    for (int r = 1; r <= 7; ++r) {
        // Row fields are 7 registers apart from 66; burst fields are 4 apart from 133.
        const int k = 7 * (r - 1), j = 4 * (r - 1);
        TGpsScheduleRow &row = s.Rows[static_cast<std::size_t>(r - 1)];
        const int options = reg(66 + k);
        row.GpsOn = (options & 0x08) != 0;
        row.SiBurst = (options & 0x10) != 0;
        row.SiOnce = (options & 0x80) != 0;
        // When both bits are set, 0x20 wins and gives 2.
        row.AfterFix = (options & 0x20) != 0 ? 2 : ((options & 0x40) != 0 ? 1 : 0);
        // Hours, minutes and seconds in registers 67, 69 and 70: 1, 30 and 0 give 5400 s.
        row.Interval = reg(67 + k) * 3600.0L + reg(69 + k) * 60.0L + reg(70 + k);
        row.GpsPeriod = reg(68 + k);
        // Count is stored low byte first, with register 72 as the high byte.
        row.Count = reg(72 + k) * 256 + reg(71 + k);
        row.BurstSeconds = reg(133 + j) * 3600.0L + reg(134 + j) * 60.0L;
        row.BurstCount = reg(136 + j) * 256 + reg(135 + j);
    }
    for (int i = 0; i < 14; ++i)
        s.Sequence[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(reg(115 + i), 1, 7));
    s.SiInterval = reg(166) * 3600.0L + reg(168) * 60.0L + reg(169);
    s.SiCount = reg(171) * 256 + reg(170);
    s.QualityThreshold = static_cast<std::uint8_t>(reg(60));
    return s;
}

TGpsRunResult RunGpsConversion(TDadSource &source, const TGpsSchedule &schedule, const TGpsCalibration &calibration,
                               TGpsCalendar start, long double startDelay, const TGpsRunOptions &options,
                               const TGpsOutputs &out)
{
    TGpsRun run(source, schedule, calibration, options, out);
    return run.Run(start, startDelay);
}

} // namespace pelagon
