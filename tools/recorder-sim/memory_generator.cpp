#include "recorder-sim/memory_generator.h"

#include "platform/extended_codec.h"
#include "recorder-sim/sim_images.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace pelagon::sim {

namespace {

constexpr int PageSize = 256;
// The sensors' counts, even where the record has sixteen bits for them.
constexpr long double MaxCount = 4095;

// Interval 1's flag byte in the information image and in the RAM's copy of
// the settings; bit 3 turns on the interval's per-interval option.
constexpr RegisterImage::Register IntervalOneFlags = 66;
constexpr RegisterImage::Register RamIntervalOneFlags = 164;
// On the heart-rate recorders bit 4 of an interval's flags has it record a
// burst of the heart's signal with each measurement from the second on
// (the images' sequence runs interval 1 only).
constexpr std::uint8_t HeartRateIntervalFlag = 0x10;
// The hulma-HRT writes the burst before its measurement's triple from this firmware on.
constexpr std::uint8_t HeartBurstFirstFirmware = 5;

// The inner temperature's sensor: gently curved, so that finding its counts
// takes more than a division.
constexpr std::array<long double, 6> InnerTemperatureSet{-10.0L, 0.02L, -1e-6L, 0, 0, 0};

// How one type lays out a measurement in its memory.
enum class TForm {
    TemperaturePair,     // a triple of two temperature measurements, word A first
    PressurePair,        // a triple of two pressure measurements, word A first
    TemperaturePressure, // a triple of temperature (A) and pressure (B)
    TemperatureHeart,    // a triple of temperature (A) and heart word (B)
    TesselCtd,           // three triples, two measurements: T/P, T/P, the two conductivity counts
    VostrelTd,           // six bytes: temperature, pressure, inner temperature, low byte first
    VostrelCtd,          // ten bytes: inner temperature, temperature, two conductivity counts, pressure
    ClassicTriples,      // three triples, two measurements: temperatures, pressures, inner temperatures (B first)
    OrviWords,           // one 16-bit temperature count a measurement, low byte first
    LogicBlocks,         // temperature and pressure triples of the kept measurements, eight a block behind a header
    LogicCtdBlocks,      // as LogicBlocks, each second kept measurement's triple followed by the pair's conductivity
    LogicTiltBlocks,     // as LogicBlocks, each triple followed by the pitch and roll triple
    Ring,                // temperature and pressure triples in a ring that the newest write over the oldest
};

// The logic recorder's limit: registers 59 (high) and 60 (low) of its image.
constexpr RegisterImage::Register LogicLimitHigh = 59;
constexpr RegisterImage::Register LogicLimitLow = 60;
constexpr RegisterImage::Register RamLogicLimitHigh = 59;
constexpr int LogicSlots = 8;
// It is set to keep what it measures deeper than this.
constexpr long double LogicLimitPressure = 30; // bar

// The Tessel hulma measures temperature only from this firmware on.
constexpr std::uint8_t HulmaTemperatureOnlyFirmware = 17;

// The orvi stores its counts in sixteen bits from this firmware on.
constexpr std::uint8_t OrviWordFirmware = 22;

// The orvi's freeze variant (register 1) measures with a Pt1000 whose count
// a degree-2 polynomial at register 150 straightens before its temperature
// polynomial.
constexpr std::uint8_t FreezeSubType = 16;
constexpr RegisterImage::Register FreezeRegister = 150;

// Register 1 of the information image names a sub-type of the Tessel
// temperature-and-pressure recorders: one that measures temperature only,
// or pressure only, each two measurements a triple.
constexpr RegisterImage::Register SubTypeRegister = 1;
constexpr std::uint8_t TemperatureOnlySubType = 0x10;
constexpr std::uint8_t PressureOnlySubType = 0x20;
// The sarvo has its sub-types from this firmware on.
constexpr std::uint8_t SarvoSubTypeFirmware = 11;

std::optional<TForm> FormOf(int type, std::uint8_t firmware)
{
    switch (type) {
    case 0: return firmware >= OrviWordFirmware ? TForm::OrviWords : TForm::TemperaturePair;
    case 24:
    case 27: return TForm::TemperaturePair;
    case 4: return firmware >= HulmaTemperatureOnlyFirmware ? TForm::TemperaturePair : TForm::TemperaturePressure;
    case 2:
    case 5:
    case 15:
    case 16: return TForm::TemperaturePressure;
    case 23:
    case 26:
    case 29: return TForm::TemperatureHeart;
    case 6: return TForm::TesselCtd;
    case 9: return TForm::LogicBlocks;
    case 10: return TForm::LogicCtdBlocks;
    case 14: return TForm::LogicTiltBlocks;
    case 3: return TForm::Ring;
    case 31: return TForm::VostrelTd;
    case 25: return TForm::VostrelCtd;
    case 1: return TForm::ClassicTriples;
    default: return std::nullopt;
    }
}

// The layout of a recorder whose information image is rid: its sub-type
// may make a temperature-and-pressure recorder one of a single channel.
TForm FormOf(int type, std::uint8_t firmware, const RegisterImage &rid)
{
    const TForm form = *FormOf(type, firmware);
    const bool hasSubTypes = (type == 2 && firmware >= SarvoSubTypeFirmware) || type == 4 || type == 5 ||
                             type == 15 || type == 16;
    if (form != TForm::TemperaturePressure || !hasSubTypes || rid.size() < SubTypeRegister)
        return form;
    switch (rid[SubTypeRegister]) {
    case TemperatureOnlySubType: return TForm::TemperaturePair;
    case PressureOnlySubType: return TForm::PressurePair;
    default: return form;
    }
}

// The pitch and roll counts of a level recorder.
constexpr std::uint16_t LevelAngleCount = 2048;

// The conductivity counts the CTDs store: their images hold no conductivity
// calibration to derive them from.
constexpr std::uint16_t ConductivityCount = 2000;

long double RoundHalfEven(long double x)
{
    return std::nearbyint(x);
}

int WholeCount(long double x, long double high)
{
    return static_cast<int>(std::clamp(RoundHalfEven(x), 0.0L, high));
}

std::uint16_t Word(std::optional<int> count)
{
    return static_cast<std::uint16_t>(count.value_or(0));
}

void PutWordLowFirst(std::vector<std::uint8_t> &bytes, std::uint16_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

// The burst recorded with a measurement: ten-bit samples of the heart's
// signal, here a pattern of the measurement, its heart rate and the
// sample's place, neighbours unlike and both high bits in use.
std::vector<int> HeartBurst(int number, int rate)
{
    std::vector<int> samples(BurstSamples);
    for (int k = 0; k < BurstSamples; ++k)
        samples[static_cast<std::size_t>(k)] = (number * 53 + rate + k * 29) % 1024;
    return samples;
}

std::vector<std::uint8_t> PackBurst(const std::vector<int> &samples)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() / 4 * 5);
    for (std::size_t k = 0; k + 3 < samples.size(); k += 4) {
        const auto group = PackBurstGroup({static_cast<std::uint16_t>(samples[k]), static_cast<std::uint16_t>(samples[k + 1]),
                                           static_cast<std::uint16_t>(samples[k + 2]),
                                           static_cast<std::uint16_t>(samples[k + 3])});
        bytes.insert(bytes.end(), group.begin(), group.end());
    }
    return bytes;
}

// The recorder's calibration, read back from its own information image.
struct TCalibration {
    TSimPolynomial Temperature;
    std::optional<TSimPolynomial> Pressure;
    std::optional<TSimPolynomial> InnerTemperature;
    TSimPolynomial Compensation; // c1..c5 used; c0 the reference count
    long double ReferenceTemperature = 0;
    std::optional<TSimPolynomial> Freeze; // c0..c2: the freeze variant's straightening of the count
    // The program compensates a pressure for the water's temperature only
    // within the temperature's calibration range: beyond it, at the range's
    // nearer end. The ends are the degrees the range's counts convert to,
    // rounded to whole degrees; without a range in the image, -5 and 100.
    long double CorrectionLow = -5;
    long double CorrectionHigh = 100;
};

std::optional<TSimPolynomial> ReadSet(const RegisterImage &rid, int start)
{
    if (start == 0 || static_cast<std::size_t>(start + 60 - 1) > rid.size())
        return std::nullopt;
    TSimPolynomial polynomial = ReadPolynomial(rid, start);
    if (polynomial.IsZero())
        return std::nullopt;
    return polynomial;
}

// The raw ends of the temperature's calibration range as the image keeps
// them, when they make a range: above 0, low below high, and high below
// 4096 for packed counts, below 65535 for words.
std::optional<std::pair<int, int>> TemperatureRangeCounts(const TSimType &type, const RegisterImage &rid)
{
    const std::optional<TSimRangePlace> place = TemperatureRangePlace(type);
    if (!place || static_cast<std::size_t>(place->Register + 4) > rid.size())
        return std::nullopt;
    const auto at = [&rid, place](int k) { return static_cast<int>(rid[static_cast<RegisterImage::Register>(place->Register + k)]); };
    int low = 0;
    int high = 0;
    if (place->Words) {
        low = at(0) | at(1) << 8;
        high = at(2) | at(3) << 8;
        if (high >= 65535)
            return std::nullopt;
    } else {
        high = at(0) | (at(1) & 0x0F) << 8;
        low = at(2) | (at(1) >> 4) << 8;
        if (high >= 4096)
            return std::nullopt;
    }
    if (low <= 0 || low >= high)
        return std::nullopt;
    return std::pair{low, high};
}

TCalibration ReadCalibration(const TSimType &type, const RegisterImage &rid)
{
    const TSimCalibrationRegisters registers = CalibrationRegisters(type);
    TCalibration calibration;
    const std::optional<TSimPolynomial> temperature = ReadSet(rid, registers.Temperature);
    if (!temperature)
        throw std::invalid_argument("The information image holds no temperature calibration");
    calibration.Temperature = *temperature;
    calibration.Pressure = ReadSet(rid, registers.Pressure);
    calibration.InnerTemperature = ReadSet(rid, registers.InnerTemperature);
    if (type.Number == 0 && rid.size() >= static_cast<std::size_t>(FreezeRegister + 30 - 1) && rid[1] == FreezeSubType) {
        TSimPolynomial freeze;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto at = static_cast<RegisterImage::Register>(FreezeRegister + 10 * static_cast<int>(k));
            const long double c = DecodeExtended(rid.Range(at, ExtendedSize).data());
            freeze.C[k] = std::isfinite(c) ? c : 0;
        }
        calibration.Freeze = freeze;
    }
    if (registers.Compensation != 0 && static_cast<std::size_t>(registers.Compensation + 60 - 1) <= rid.size()) {
        calibration.Compensation = ReadPolynomial(rid, registers.Compensation);
        // The reference temperature is that of the reference count, and
        // taken as 0 °C when it makes no sense for water.
        const long double reference = calibration.Temperature(calibration.Compensation.C[0]);
        calibration.ReferenceTemperature = reference < 0 || reference > 50 ? 0 : reference;
    }
    if (const auto counts = TemperatureRangeCounts(type, rid)) {
        const long double atLow = RoundHalfEven(calibration.Temperature(counts->first));
        const long double atHigh = RoundHalfEven(calibration.Temperature(counts->second));
        calibration.CorrectionLow = std::min(atLow, atHigh);
        calibration.CorrectionHigh = std::max(atLow, atHigh);
    }
    return calibration;
}

// c1 t + ... + c5 t^5: the compensation's part of the count at temperature t.
long double CompensationAt(const TSimPolynomial &compensation, long double t)
{
    TSimPolynomial terms = compensation;
    terms.C[0] = 0;
    return terms(t);
}

// Makes counts and their values for one measurement.
class TMeasurementMaker {
public:
    TMeasurementMaker(const TCalibration &calibration, long double maxCount)
        : calibration_(calibration), maxCount_(maxCount)
    {
    }

    void Temperature(TSimExpected &m, long double value, TSimOddity oddity) const
    {
        if (calibration_.Freeze) {
            // The count whose straightened value the temperature polynomial
            // maps onto the temperature.
            const TSimPolynomial &straighten = *calibration_.Freeze;
            int count = oddity == TSimOddity::AboveRange ? AboveRangeCount : BelowRangeCount;
            if (oddity != TSimOddity::AboveRange && oddity != TSimOddity::BelowRange) {
                const long double low = std::min(straighten(0), straighten(maxCount_));
                const long double high = std::max(straighten(0), straighten(maxCount_));
                const long double x = Inverse(calibration_.Temperature, value, low, high);
                count = WholeCount(Inverse(straighten, x, 0, maxCount_), maxCount_);
            }
            m.TemperatureCount = count;
            m.Temperature = calibration_.Temperature(straighten(count));
            return;
        }
        const int count = CountOf(calibration_.Temperature, value, oddity);
        m.TemperatureCount = count;
        m.Temperature = calibration_.Temperature(count);
    }

    void InnerTemperature(TSimExpected &m, long double value, TSimOddity oddity) const
    {
        if (!calibration_.InnerTemperature) {
            m.InnerTemperatureCount = static_cast<int>(SimRawLow + SimRawHigh) / 2;
            return;
        }
        const int count = CountOf(*calibration_.InnerTemperature, value, oddity);
        m.InnerTemperatureCount = count;
        m.InnerTemperature = (*calibration_.InnerTemperature)(count);
    }

    // The pressure count is compensated for the water's temperature: the
    // recorder stores the count that, once compensated at that temperature,
    // the pressure polynomial maps onto the pressure. A compensated count
    // outside the calibration range stands for the whole count it rounds
    // to: that is the count the range is tested on, and what is left of it.
    // A recorder that measures no temperature is compensated at the
    // reference temperature, that is, not at all.
    void Pressure(TSimExpected &m, long double value, TSimOddity oddity) const
    {
        if (!calibration_.Pressure) {
            m.PressureCount = static_cast<int>(SimRawLow + SimRawHigh) / 2;
            return;
        }
        const long double temperature = m.Temperature.value_or(calibration_.ReferenceTemperature);
        const long double shift = CompensationAt(calibration_.Compensation, calibration_.ReferenceTemperature) -
                                  CompensationAt(calibration_.Compensation, temperature);
        int count = 0;
        if (oddity == TSimOddity::AboveRange)
            count = AboveRangeCount;
        else if (oddity == TSimOddity::BelowRange)
            count = BelowRangeCount;
        else
            count = WholeCount(Inverse(*calibration_.Pressure, value) - shift, maxCount_);
        m.PressureCount = count;
        // The count was made at the water's temperature; the program takes
        // it back at that temperature held within the calibration range.
        const long double corrected =
            m.Temperature ? std::clamp(*m.Temperature, calibration_.CorrectionLow, calibration_.CorrectionHigh)
                          : temperature;
        const long double back = CompensationAt(calibration_.Compensation, calibration_.ReferenceTemperature) -
                                 CompensationAt(calibration_.Compensation, corrected);
        const long double compensated = std::clamp(count + back, 0.0L, 65535.0L);
        const long double tested = RoundHalfEven(compensated);
        const bool outside = tested < SimRawLow || tested > SimRawHigh;
        m.Pressure = (*calibration_.Pressure)(outside ? tested : compensated);
    }

private:
    int CountOf(const TSimPolynomial &polynomial, long double value, TSimOddity oddity) const
    {
        if (oddity == TSimOddity::AboveRange)
            return AboveRangeCount;
        if (oddity == TSimOddity::BelowRange)
            return BelowRangeCount;
        return WholeCount(Inverse(polynomial, value), maxCount_);
    }

    long double Inverse(const TSimPolynomial &polynomial, long double value) const
    {
        return Inverse(polynomial, value, 0, maxCount_);
    }
    // A value beyond the sensor's reach gives the x at the nearer end.
    static long double Inverse(const TSimPolynomial &polynomial, long double value, long double low, long double high)
    {
        if (const std::optional<long double> x = InvertPolynomial(polynomial, value, low, high))
            return *x;
        const bool rising = polynomial(high) >= polynomial(low);
        return (value > polynomial(high)) == rising ? high : low;
    }

    const TCalibration &calibration_;
    long double maxCount_;
};

TSimOddity OddityOf(const TSimProfile &profile, int number, TSimChannel channel)
{
    for (const TSimOddityAt &at : profile.Oddities)
        if (at.Measurement == number && at.Channel == channel)
            return at.Oddity;
    return TSimOddity::None;
}

TSimRecordWriter MakeWriter(const TSimType &type, std::uint8_t firmware, const TSimPacketPlan &plan)
{
    const std::size_t capacity = MemoryCapacity(type, firmware);
    if (std::optional<TSimBankLayout> layout = BankLayout(type, firmware))
        return TSimRecordWriter(capacity, std::move(*layout));
    return TSimRecordWriter(capacity, BankStarts(plan, capacity), LeadingByteOffsets(plan, capacity));
}

class TGenerator {
public:
    TGenerator(const TSimType &type, std::uint8_t firmware, const RegisterImage &rid, const TSimProfile &profile)
        : profile_(profile),
          form_(FormOf(type.Number, firmware, rid)),
          calibration_(ReadCalibration(type, rid)),
          maker_(calibration_, MaxCount),
          plan_(PacketPlan(type, firmware)),
          writer_(MakeWriter(type, firmware, plan_)),
          logicLimit_(rid.size() >= LogicLimitLow ? rid[LogicLimitHigh] * 256 + rid[LogicLimitLow] : 0),
          capacity_(sim::MemoryCapacity(type, firmware)),
          bursts_(form_ == TForm::TemperatureHeart && rid.size() >= IntervalOneFlags &&
                  (rid[IntervalOneFlags] & HeartRateIntervalFlag) != 0),
          burstAfterTriple_(type.Number == 23 && firmware < HeartBurstFirstFirmware)
    {
    }

    TSimRecording Run()
    {
        const std::size_t ringSlots = capacity_ / 3;
        if (form_ == TForm::Ring && static_cast<std::size_t>(profile_.Measurements) >= ringSlots)
            return RunWrappedRing(ringSlots);
        if (form_ == TForm::LogicBlocks || form_ == TForm::LogicCtdBlocks || form_ == TForm::LogicTiltBlocks) {
            while (next_ <= profile_.Measurements && PutLogicBlock()) {
            }
            // The CTD's last kept measurement waits for a second one to make
            // its record whole: a conversion can give it no conductivity.
            if (pairOpen_ && profile_.KeepExpected && !measurements_.empty())
                measurements_.pop_back();
        } else {
            while (next_ <= profile_.Measurements && PutRecord()) {
            }
        }
        return {writer_.TakeBytes(), std::move(measurements_), next_ - 1};
    }

private:
    // The next measurement, its counts made; not yet kept.
    TSimExpected Make(int number) const
    {
        TSimExpected m;
        m.Number = number;
        m.Taken = number;
        const std::size_t index = static_cast<std::size_t>(number - 1);
        m.Chosen = index < profile_.Values.size() ? profile_.Values[index]
                                                  : RealisticValue(number - 1, profile_.Measurements);
        const TSimOddity t = OddityOf(profile_, number, TSimChannel::Temperature);
        const TSimOddity p = OddityOf(profile_, number, TSimChannel::Pressure);
        const TSimOddity i = OddityOf(profile_, number, TSimChannel::InnerTemperature);
        for (const auto &[oddity, channel] : {std::pair{t, TSimChannel::Temperature}, std::pair{p, TSimChannel::Pressure},
                                              std::pair{i, TSimChannel::InnerTemperature}})
            if (oddity != TSimOddity::None && RecordsChannel(channel)) {
                m.Oddity = oddity;
                m.OddChannel = channel;
                break;
            }
        auto spiked = [](TSimOddity oddity, long double value, long double spike) {
            return oddity == TSimOddity::Spike ? value + spike : value;
        };
        if (RecordsChannel(TSimChannel::Temperature))
            maker_.Temperature(m, spiked(t, m.Chosen.Temperature, TemperatureSpike), t);
        if (RecordsChannel(TSimChannel::InnerTemperature))
            maker_.InnerTemperature(m, spiked(i, m.Chosen.InnerTemperature, TemperatureSpike), i);
        if (RecordsChannel(TSimChannel::Pressure))
            maker_.Pressure(m, spiked(p, m.Chosen.Pressure, PressureSpike), p);
        if (m.Oddity == TSimOddity::None)
            MarkOutsideRange(m);
        if (form_ == TForm::TemperatureHeart) {
            const int rate = std::clamp(m.Chosen.HeartRate, 0, 1023);
            const int quality = std::clamp(m.Chosen.Quality, 0, 3);
            m.HeartWord = quality << 10 | rate;
            m.HeartRate = rate;
            m.Quality = quality;
            if (bursts_ && number > 1)
                m.Burst = HeartBurst(number, rate);
        }
        return m;
    }

    // A chosen value the sensor cannot give within its calibration range.
    static void MarkOutsideRange(TSimExpected &m)
    {
        const std::pair<std::optional<int>, TSimChannel> counts[] = {
            {m.TemperatureCount, TSimChannel::Temperature},
            {m.PressureCount, TSimChannel::Pressure},
            {m.InnerTemperatureCount, TSimChannel::InnerTemperature}};
        for (const auto &[count, channel] : counts)
            if (count && (*count < SimRawLow || *count > SimRawHigh)) {
                m.Oddity = *count > SimRawHigh ? TSimOddity::AboveRange : TSimOddity::BelowRange;
                m.OddChannel = channel;
                return;
            }
    }

    bool RecordsChannel(TSimChannel channel) const
    {
        switch (channel) {
        case TSimChannel::Temperature: return form_ != TForm::PressurePair;
        case TSimChannel::Pressure:
            return form_ != TForm::TemperaturePair && form_ != TForm::TemperatureHeart && form_ != TForm::OrviWords;
        case TSimChannel::InnerTemperature:
            return form_ == TForm::VostrelTd || form_ == TForm::VostrelCtd || form_ == TForm::ClassicTriples;
        }
        return false;
    }

    // Writes the next record whole, or nothing when the memory is full.
    bool PutRecord()
    {
        // Where the record's first part went: a record that does not fit
        // whole is taken back from there, the filler before it stays.
        std::optional<std::size_t> start;
        const bool two = form_ == TForm::TemperaturePair || form_ == TForm::PressurePair || form_ == TForm::TesselCtd ||
                         form_ == TForm::ClassicTriples;
        // A record of two measurements is written whole, so the profile's
        // count grows to an even one.
        const TSimExpected first = Make(next_);
        const TSimExpected second = two ? Make(next_ + 1) : TSimExpected{};
        bool fits = true;
        auto put = [&](std::span<const std::uint8_t> part) {
            fits = fits && writer_.Put(part);
            if (fits && !start)
                start = writer_.LastPartStart();
        };
        switch (form_) {
        case TForm::TemperaturePair:
            put(PackTriple(Word(first.TemperatureCount), Word(second.TemperatureCount)));
            break;
        case TForm::PressurePair:
            put(PackTriple(Word(first.PressureCount), Word(second.PressureCount)));
            break;
        case TForm::TemperaturePressure:
            put(PackTriple(Word(first.TemperatureCount), Word(first.PressureCount)));
            break;
        case TForm::TemperatureHeart:
            // The oldest hulma-HRT stores a burst after its measurement's
            // triple, the later heart-rate recorders before it.
            if (!first.Burst.empty() && !burstAfterTriple_)
                put(PackBurst(first.Burst));
            put(PackTriple(Word(first.TemperatureCount), Word(first.HeartWord)));
            if (!first.Burst.empty() && burstAfterTriple_)
                put(PackBurst(first.Burst));
            break;
        case TForm::TesselCtd:
            put(PackTriple(Word(first.TemperatureCount), Word(first.PressureCount)));
            put(PackTriple(Word(second.TemperatureCount), Word(second.PressureCount)));
            put(PackConductivityTriple(ConductivityCount, ConductivityCount));
            break;
        case TForm::ClassicTriples:
            // The second measurement's words come first (A), the first's second (B).
            put(PackTriple(Word(second.TemperatureCount), Word(first.TemperatureCount)));
            put(PackTriple(Word(second.PressureCount), Word(first.PressureCount)));
            put(PackTriple(Word(second.InnerTemperatureCount), Word(first.InnerTemperatureCount)));
            break;
        case TForm::VostrelTd: {
            std::vector<std::uint8_t> bytes;
            PutWordLowFirst(bytes, Word(first.TemperatureCount));
            PutWordLowFirst(bytes, Word(first.PressureCount));
            PutWordLowFirst(bytes, Word(first.InnerTemperatureCount));
            put(bytes);
            break;
        }
        case TForm::VostrelCtd: {
            std::vector<std::uint8_t> bytes;
            PutWordLowFirst(bytes, Word(first.InnerTemperatureCount));
            PutWordLowFirst(bytes, Word(first.TemperatureCount));
            PutWordLowFirst(bytes, ConductivityCount);
            PutWordLowFirst(bytes, ConductivityCount);
            PutWordLowFirst(bytes, Word(first.PressureCount));
            put(bytes);
            break;
        }
        case TForm::OrviWords: {
            std::vector<std::uint8_t> bytes;
            PutWordLowFirst(bytes, Word(first.TemperatureCount));
            put(bytes);
            break;
        }
        case TForm::Ring: // until it fills, a ring is written as any memory
            put(PackTriple(Word(first.TemperatureCount), Word(first.PressureCount)));
            break;
        case TForm::LogicBlocks: // written block by block
        case TForm::LogicCtdBlocks:
        case TForm::LogicTiltBlocks:
            break;
        }
        if (!fits) {
            if (start)
                writer_.Truncate(*start);
            return false;
        }
        for (const TSimExpected *m : {&first, two ? &second : nullptr})
            if (m) {
                if (profile_.KeepExpected)
                    measurements_.push_back(*m);
                ++next_;
            }
        return true;
    }

    // A ring that has filled: measurement n lies in slot (n - 1) mod slots,
    // the bytes after the last slot stay as they were, and the recorder
    // writes next in the slot after the newest.
    TSimRecording RunWrappedRing(std::size_t slots)
    {
        TSimRecording recording;
        recording.Memory.assign(capacity_, BankFiller);
        std::vector<TSimExpected> ring(profile_.KeepExpected ? slots : 0);
        const auto taken = static_cast<std::size_t>(profile_.Measurements);
        for (std::size_t n = 1; n <= taken; ++n) {
            const TSimExpected m = Make(static_cast<int>(n));
            const std::size_t slot = (n - 1) % slots;
            const auto triple = PackTriple(Word(m.TemperatureCount), Word(m.PressureCount));
            std::copy(triple.begin(), triple.end(), recording.Memory.begin() + static_cast<std::ptrdiff_t>(3 * slot));
            if (profile_.KeepExpected)
                ring[slot] = m;
        }
        recording.MeasurementCount = profile_.Measurements;
        recording.RingWraps = static_cast<int>(taken / slots);
        const std::size_t oldest = taken % slots;
        recording.RingPosition = 3 * oldest;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            TSimExpected m = ring[(oldest + k) % slots];
            m.Number = static_cast<int>(k + 1);
            recording.Measurements.push_back(m);
        }
        return recording;
    }

    // The logic recorder measures eight times a block and keeps what lies
    // past its pressure limit: a header byte whose bit b marks the block's
    // measurement b as kept, then the kept measurements' triples. Every
    // measurement takes its number, kept or not.
    bool PutLogicBlock()
    {
        const int slots = std::min(LogicSlots, profile_.Measurements - next_ + 1);
        std::vector<TSimExpected> kept;
        std::uint8_t header = 0;
        for (int slot = 0; slot < slots; ++slot) {
            TSimExpected m = Make(next_ + slot);
            if (*m.PressureCount > logicLimit_) {
                header = static_cast<std::uint8_t>(header | 1 << slot);
                kept.push_back(m);
            }
        }
        const std::size_t size = writer_.Bytes().size();
        const bool pairOpen = pairOpen_;
        bool fits = writer_.Put(std::span(&header, 1));
        for (const TSimExpected &m : kept) {
            fits = fits && writer_.Put(PackTriple(Word(m.TemperatureCount), Word(m.PressureCount)));
            // The pitch-and-roll recorder lies level: both its angle counts
            // stay in the middle.
            if (form_ == TForm::LogicTiltBlocks)
                fits = fits && writer_.Put(PackTriple(LevelAngleCount, LevelAngleCount));
            // The logic CTD measures its conductivity for two kept
            // measurements at once, after the second.
            if (form_ == TForm::LogicCtdBlocks) {
                if (pairOpen_)
                    fits = fits && writer_.Put(PackConductivityTriple(ConductivityCount, ConductivityCount));
                pairOpen_ = !pairOpen_;
            }
        }
        if (!fits) {
            writer_.Truncate(size);
            pairOpen_ = pairOpen;
            return false;
        }
        if (profile_.KeepExpected)
            measurements_.insert(measurements_.end(), kept.begin(), kept.end());
        next_ += slots;
        return true;
    }

    const TSimProfile &profile_;
    TForm form_;
    TCalibration calibration_;
    TMeasurementMaker maker_;
    TSimPacketPlan plan_;
    TSimRecordWriter writer_;
    std::vector<TSimExpected> measurements_;
    int next_ = 1;
    int logicLimit_ = 0;
    bool pairOpen_ = false; // the logic CTD has written the first of a pair
    std::size_t capacity_ = 0;
    bool bursts_ = false;           // a heart-rate recorder whose interval records bursts
    bool burstAfterTriple_ = false; // the burst follows its measurement's triple
};

std::string Number(std::optional<long double> value)
{
    if (!value)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.6Lf", *value);
    return text;
}

std::string Number(std::optional<int> value)
{
    return value ? std::to_string(*value) : "-";
}

std::string NoteOf(const TSimExpected &m)
{
    if (m.Oddity == TSimOddity::None)
        return "";
    const char *channel = m.OddChannel == TSimChannel::Temperature ? "T"
                          : m.OddChannel == TSimChannel::Pressure  ? "P"
                                                                   : "Ti";
    const char *what = m.Oddity == TSimOddity::AboveRange ? "above-range"
                       : m.Oddity == TSimOddity::BelowRange ? "below-range"
                                                            : "spike";
    return std::string(channel) + "-" + what;
}

} // namespace

long double TSimPolynomial::operator()(long double x) const
{
    long double value = 0;
    for (auto c = C.rbegin(); c != C.rend(); ++c)
        value = value * x + *c;
    return value;
}

bool TSimPolynomial::IsZero() const
{
    return std::all_of(C.begin(), C.end(), [](long double c) { return c == 0; });
}

TSimPolynomial ReadPolynomial(const RegisterImage &image, int firstRegister)
{
    TSimPolynomial polynomial;
    for (std::size_t k = 0; k < polynomial.C.size(); ++k) {
        const auto at = static_cast<RegisterImage::Register>(firstRegister + 10 * static_cast<int>(k));
        const long double c = DecodeExtended(image.Range(at, ExtendedSize).data());
        polynomial.C[k] = std::isfinite(c) ? c : 0;
    }
    return polynomial;
}

std::optional<long double> InvertPolynomial(const TSimPolynomial &polynomial, long double value, long double low,
                                            long double high)
{
    long double fLow = polynomial(low) - value;
    const long double fHigh = polynomial(high) - value;
    if (fLow == 0)
        return low;
    if (fHigh == 0)
        return high;
    if ((fLow < 0) == (fHigh < 0))
        return std::nullopt;
    // Newton's steps inside the bracket, halving it where a step would leave
    // it; a calibration curve, nearly straight, takes a handful of steps.
    TSimPolynomial slope;
    for (std::size_t k = 1; k < polynomial.C.size(); ++k)
        slope.C[k - 1] = static_cast<long double>(k) * polynomial.C[k];
    long double x = low + (high - low) * fLow / (fLow - fHigh);
    for (int step = 0; step < 200; ++step) {
        const long double f = polynomial(x) - value;
        if (f == 0)
            return x;
        if ((f < 0) == (fLow < 0)) {
            low = x;
            fLow = f;
        } else {
            high = x;
        }
        const long double d = slope(x);
        long double next = d != 0 ? x - f / d : low;
        if (!(next > low && next < high))
            next = low + (high - low) / 2;
        if (next == x || high - low <= 0 || next <= low || next >= high)
            return next;
        if (std::fabs(next - x) <= std::fabs(x) * 1e-18L)
            return next;
        x = next;
    }
    return x;
}

std::array<std::uint8_t, 3> PackTriple(std::uint16_t wordA, std::uint16_t wordB)
{
    return {static_cast<std::uint8_t>(wordA & 0xFF), static_cast<std::uint8_t>(wordB & 0xFF),
            static_cast<std::uint8_t>(((wordB >> 8) & 0x0F) << 4 | ((wordA >> 8) & 0x0F))};
}

std::array<std::uint8_t, 5> PackBurstGroup(std::array<std::uint16_t, 4> samples)
{
    std::array<std::uint8_t, 5> bytes{};
    std::uint8_t high = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // The last sample taken comes first; its high bits go highest.
        bytes[3 - k] = static_cast<std::uint8_t>(samples[k] & 0xFF);
        high = static_cast<std::uint8_t>(high | ((samples[k] >> 8) & 3) << (2 * k));
    }
    bytes[4] = high;
    return bytes;
}

std::array<std::uint8_t, 3> PackConductivityTriple(std::uint16_t first, std::uint16_t second)
{
    return {static_cast<std::uint8_t>(second & 0xFF), static_cast<std::uint8_t>(first & 0xFF),
            static_cast<std::uint8_t>(((second >> 8) & 0x0F) << 4 | ((first >> 8) & 0x0F))};
}

std::vector<std::size_t> BankStarts(const TSimPacketPlan &plan, std::size_t capacity)
{
    std::vector<std::size_t> starts;
    // Only a bank that opens with a byte the recorder keeps to itself
    // is one that records stop at; the others merely restart the packet count.
    if (plan.FirstBankStart == 0 || plan.BankStartLength == PageSize)
        return starts;
    for (int packet = plan.FirstBankStart; plan.IsBankStart(packet); packet += plan.BankSpacing) {
        const std::size_t at = plan.Start(packet);
        if (at >= capacity)
            break;
        starts.push_back(at);
        if (plan.BankSpacing == 0)
            break;
    }
    return starts;
}

std::vector<std::size_t> LeadingByteOffsets(const TSimPacketPlan &plan, std::size_t capacity)
{
    std::vector<std::size_t> offsets;
    if (!plan.LeadingBytes)
        return offsets;
    offsets.push_back(0);
    if (plan.FirstBankStart > 0 && plan.Start(plan.FirstBankStart) < capacity)
        offsets.push_back(plan.Start(plan.FirstBankStart));
    return offsets;
}

std::optional<TSimBankLayout> BankLayout(const TSimType &type, std::uint8_t firmware)
{
    const bool large = type.LargeMemory != 255 && firmware >= type.LargeMemory;
    // The 32 KB banks after the first hold 32766 record bytes and a filler.
    constexpr TSimBankEnd SmallLater{32765, true, 1};
    using Layout = TSimBankLayout;
    switch (type.Number) {
    case 0:
        if (firmware >= OrviWordFirmware)
            return Layout{TSimBankEnd{32557, true, 0}, SmallLater};
        return Layout{TSimBankEnd{32556, false, 2}, SmallLater};
    case 1: return Layout{TSimBankEnd{HasOldImage(type, firmware) ? 32370u : 32292u, false, 0}, SmallLater};
    case 2:
    case 5:
        if (large)
            return Layout{TSimBankEnd{65214, false, 2}, TSimBankEnd{65533, true, 0}};
        return Layout{TSimBankEnd{32448, false, 0}, SmallLater};
    case 4:
        // The large hulma ends its first bank only.
        if (large)
            return Layout{TSimBankEnd{65213, true, 2}, std::nullopt};
        return Layout{TSimBankEnd{32448, false, 0}, SmallLater};
    case 3:
    case 24:
    case 27: return Layout{TSimBankEnd{32448, false, 0}, SmallLater};
    case 6:
        if (large)
            return Layout{TSimBankEnd{64802, false, 1}, TSimBankEnd{65533, true, 0}};
        if (HasOldImage(type, firmware))
            return Layout{TSimBankEnd{32292, false, 0}, SmallLater};
        return Layout{TSimBankEnd{32034, false, 2}, SmallLater};
    // The logic recorders leave two filler bytes at every bank end.
    case 9:
    case 14:
        if (large)
            return Layout{TSimBankEnd{65184, false, 2}, TSimBankEnd{65533, false, 2}};
        return Layout{TSimBankEnd{32416, false, 2}, TSimBankEnd{32765, false, 2}};
    case 10:
        if (large)
            return Layout{TSimBankEnd{64802, false, 2}, TSimBankEnd{65533, false, 2}};
        return Layout{TSimBankEnd{32034, false, 2}, TSimBankEnd{32765, false, 2}};
    case 16:
        if (large)
            return std::nullopt;
        return Layout{TSimBankEnd{7872, false, 0}, SmallLater};
    default: return std::nullopt;
    }
}

TSimRecordWriter::TSimRecordWriter(std::size_t capacity, TSimBankLayout layout)
    : capacity_(capacity), layout_(std::move(layout))
{
}

TSimRecordWriter::TSimRecordWriter(std::size_t capacity, std::vector<std::size_t> bankStarts,
                                   std::vector<std::size_t> leadingBytes)
    : capacity_(capacity), bankStarts_(std::move(bankStarts)), leadingBytes_(std::move(leadingBytes))
{
}

bool TSimRecordWriter::IsLeading(std::size_t offset) const
{
    return std::binary_search(leadingBytes_.begin(), leadingBytes_.end(), offset);
}

bool TSimRecordWriter::Put(std::span<const std::uint8_t> part)
{
    if (layout_) {
        if (bytes_.size() + part.size() > capacity_)
            return false;
        lastStart_ = bytes_.size();
        bytes_.insert(bytes_.end(), part.begin(), part.end());
        const std::size_t opened = bankOpenings_.empty() ? 0 : bankOpenings_.back();
        const std::optional<TSimBankEnd> &end = bankOpenings_.empty() ? layout_->First : layout_->Later;
        const std::size_t inBank = bytes_.size() - opened;
        if (end && (end->MoreThan ? inBank > end->End : inBank >= end->End)) {
            bytes_.resize(std::min(capacity_, bytes_.size() + static_cast<std::size_t>(end->Fillers)), BankFiller);
            bankOpenings_.push_back(bytes_.size());
        }
        return true;
    }
    for (;;) {
        const std::size_t at = bytes_.size();
        const auto next = std::upper_bound(bankStarts_.begin(), bankStarts_.end(), at);
        const std::size_t end = next == bankStarts_.end() ? capacity_ : *next;
        // Where the part ends with the leading bytes it passes.
        std::size_t after = at;
        for (std::size_t i = 0; i < part.size(); ++i, ++after)
            while (IsLeading(after))
                ++after;
        if (after <= end) {
            lastStart_ = at;
            for (const std::uint8_t byte : part) {
                while (IsLeading(bytes_.size()))
                    bytes_.push_back(LeadingByte);
                bytes_.push_back(byte);
            }
            return true;
        }
        if (next == bankStarts_.end())
            return false;
        bytes_.resize(end, BankFiller);
    }
}

void TSimRecordWriter::Truncate(std::size_t size)
{
    // A bank the dropped bytes ended is open again.
    while (!bankOpenings_.empty() && bankOpenings_.back() > size)
        bankOpenings_.pop_back();
    if (size < bytes_.size())
        bytes_.resize(size);
}

TSimPhysical RealisticValue(int index, int measurements)
{
    // Ten-minute steps: a day is 144 measurements.
    const long double day = std::sin(2 * std::numbers::pi_v<long double> * index / 144);
    const long double along = static_cast<long double>(index) / std::max(measurements, 1);
    TSimPhysical value;
    value.Temperature = 12 + 5 * day + 4 * along;
    value.Pressure = 15 + 40 * (1 - std::fabs(2 * along - 1));
    value.InnerTemperature = 13 + 4 * day + 4 * along;
    value.HeartRate = 60 + (index * 7) % 45;
    value.Quality = index % 17 == 16 ? 3 : index % 5 == 4 ? 1 : 0;
    return value;
}

TSimProfile RealisticProfile(int measurements)
{
    TSimProfile profile;
    profile.Measurements = measurements;
    const TSimOddityAt oddities[] = {
        {7, TSimChannel::Temperature, TSimOddity::AboveRange},
        {13, TSimChannel::Temperature, TSimOddity::BelowRange},
        {21, TSimChannel::Pressure, TSimOddity::AboveRange},
        {30, TSimChannel::Temperature, TSimOddity::Spike},
    };
    for (const TSimOddityAt &at : oddities)
        if (at.Measurement <= measurements)
            profile.Oddities.push_back(at);
    return profile;
}

bool HasRealisticMemory(int type, std::uint8_t firmware)
{
    // The Vostrel CTD below firmware 6 stores signed counts read against a zero.
    return FormOf(type, firmware).has_value() && (type != 1 || firmware < 2) && (type != 25 || firmware > 5);
}

void PrepareRealisticImages(const TSimType &type, std::uint8_t firmware, RegisterImage &rid, RegisterImage &ram)
{
    if (type.Line == TSimLine::Tessel || type.Line == TSimLine::HeartRate) {
        rid[IntervalOneFlags] = static_cast<std::uint8_t>(rid[IntervalOneFlags] & ~0x08);
        if (type.Line == TSimLine::Tessel && ram.size() >= RamIntervalOneFlags)
            ram[RamIntervalOneFlags] = static_cast<std::uint8_t>(ram[RamIntervalOneFlags] & ~0x08);
    }
    const TSimCalibrationRegisters registers = CalibrationRegisters(type);
    auto write = [&rid](int start, const std::array<long double, 6> &set) {
        for (std::size_t k = 0; k < set.size(); ++k) {
            const auto at = static_cast<RegisterImage::Register>(start + 10 * static_cast<int>(k));
            if (at + ExtendedSize - 1 > rid.size())
                return;
            EncodeExtended(set[k], rid.Range(at, ExtendedSize).data());
        }
    };
    if (registers.InnerTemperature != 0)
        write(registers.InnerTemperature, InnerTemperatureSet);
    // Their pressure reading is taken as it comes, whatever the water's temperature.
    if (type.Line == TSimLine::VostrelCtd && registers.Compensation != 0)
        write(registers.Compensation + 10, {0, 0, 0, 0, 0, 0});
    if (const std::optional<TForm> form = FormOf(type.Number, firmware);
        form == TForm::LogicBlocks || form == TForm::LogicCtdBlocks || form == TForm::LogicTiltBlocks) {
        const std::optional<TSimPolynomial> pressure = ReadSet(rid, registers.Pressure);
        const std::optional<long double> count =
            pressure ? InvertPolynomial(*pressure, LogicLimitPressure, 0, MaxCount) : std::nullopt;
        const auto limit = static_cast<std::uint16_t>(count ? RoundHalfEven(*count) : 0);
        rid[LogicLimitHigh] = static_cast<std::uint8_t>(limit >> 8);
        rid[LogicLimitLow] = static_cast<std::uint8_t>(limit & 0xFF);
        if (form != TForm::LogicTiltBlocks && ram.size() >= RamLogicLimitHigh + 1) {
            ram[RamLogicLimitHigh] = static_cast<std::uint8_t>(limit >> 8);
            ram[RamLogicLimitHigh + 1] = static_cast<std::uint8_t>(limit & 0xFF);
        }
    }
    StoreSimImageCRC(rid, type);
}

TSimRecording GenerateRecording(const TSimType &type, std::uint8_t firmware, const RegisterImage &rid,
                                const TSimProfile &profile)
{
    if (!HasRealisticMemory(type.Number, firmware))
        throw std::invalid_argument("The software recorder has no realistic memory for recorder type " +
                                    std::to_string(type.Number) + " with firmware " + std::to_string(firmware));
    return TGenerator(type, firmware, rid, profile).Run();
}

std::string ExpectedValuesText(const TSimType &type, const TSimRecording &recording)
{
    std::string text = "# " + std::string(type.Name) + " (type " + std::to_string(type.Number) +
                       "): the values of the stored counts, temperatures in degrees Celsius, pressure in bar\n";
    text += "Nr\tT\tP\tTi\tHR\tQI\tT count\tP count\tTi count\tHR word\tChosen T\tChosen P\tNote\n";
    for (const TSimExpected &m : recording.Measurements) {
        text += std::to_string(m.Number) + '\t' + Number(m.Temperature) + '\t' + Number(m.Pressure) + '\t' +
                Number(m.InnerTemperature) + '\t' + Number(m.HeartRate) + '\t' + Number(m.Quality) + '\t' +
                Number(m.TemperatureCount) + '\t' + Number(m.PressureCount) + '\t' +
                Number(m.InnerTemperatureCount) + '\t' + Number(m.HeartWord) + '\t' +
                Number(std::optional<long double>(m.Chosen.Temperature)) + '\t' +
                Number(std::optional<long double>(m.Chosen.Pressure)) + '\t' + NoteOf(m) + '\n';
    }
    const auto hasBurst = [](const TSimExpected &m) { return !m.Burst.empty(); };
    if (std::none_of(recording.Measurements.begin(), recording.Measurements.end(), hasBurst))
        return text;
    text += "# Heart-rate bursts: the measurement's number, then its " + std::to_string(BurstSamples) +
            " samples in the order taken\n";
    text += "Nr\tBurst\n";
    for (const TSimExpected &m : recording.Measurements) {
        if (m.Burst.empty())
            continue;
        text += std::to_string(m.Number);
        for (const int sample : m.Burst)
            text += '\t' + std::to_string(sample);
        text += '\n';
    }
    return text;
}

namespace {

// The count a conversion goes on with after testing it against the
// limits; nullopt where the straight line stands in.
struct TTested {
    long double Count = 0;
    bool Outside = false;
    int Crossed = 0; // the limit crossed, when outside
};

class TCountTest {
public:
    TCountTest(std::pair<int, int> limits, TSimOutsideCount outside) : limits_(limits), outside_(outside) {}

    // The count tested is whole; inside, it is what the recorder meant.
    TTested Test(long double whole)
    {
        TTested tested{whole};
        if (whole < limits_.first || whole > limits_.second) {
            tested.Outside = true;
            tested.Crossed = whole < limits_.first ? limits_.first : limits_.second;
            if (outside_ == TSimOutsideCount::LastInside)
                tested.Count = lastInside_;
            else if (outside_ == TSimOutsideCount::Limit)
                tested.Count = tested.Crossed;
            return tested;
        }
        lastInside_ = whole;
        return tested;
    }

private:
    std::pair<int, int> limits_;
    TSimOutsideCount outside_;
    long double lastInside_ = 1000; // what a conversion starts from
};

// The straight line through a polynomial's values at the ends of the
// limits a count is tested against, for counts beyond them: it meets the
// converted values where the test hands over to it.
long double LimitLine(const TSimPolynomial &polynomial, std::pair<int, int> limits, long double count)
{
    const long double low = polynomial(limits.first);
    if (limits.second <= limits.first)
        return low;
    const long double high = polynomial(limits.second);
    return low + (count - limits.first) * (high - low) / (limits.second - limits.first);
}

constexpr long double StandardGravity = 9.80665L;
constexpr long double SeawaterDensity = 1.026L;
// A fathom is six feet, 1.8288 m, held a hair short as the recorder's
// makers have always divided by it.
constexpr long double MetresPerFathom = 1.8287999879299202L;
constexpr long double PsiPerBar = 14.5037744L;

std::string Trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

std::optional<long double> ReadNumber(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const long double value = std::strtold(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> ReadLimits(const std::string &text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<long double> low = ReadNumber(text.substr(0, colon));
    const std::optional<long double> high = ReadNumber(text.substr(colon + 1));
    if (!low || !high || *low < 0 || *high > 65535 || *low > *high || *low != std::floor(*low) ||
        *high != std::floor(*high))
        return std::nullopt;
    return std::pair{static_cast<int>(*low), static_cast<int>(*high)};
}

const char *PressureUnitName(TSimPressureUnit unit)
{
    switch (unit) {
    case TSimPressureUnit::Bar: return "bar";
    case TSimPressureUnit::Metre: return "m";
    case TSimPressureUnit::Fathom: return "fathom";
    case TSimPressureUnit::Psi: return "psi";
    }
    return "bar";
}

// Whether a conversion tests the counts against the calibration ranges of
// the recorder's images: only for the types whose ranges it combines into
// "found"; the others (the heart-rate and radio recorders among them) are
// tested against full scale.
bool CalibrationRangesTested(int typeNumber)
{
    switch (typeNumber) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12:
    case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 22: case 25: case 30:
        return true;
    default:
        return false;
    }
}

constexpr std::pair<int, int> FullScale{0, 4095};

} // namespace

TSimConversion ConvertRecording(const TSimType &type, const RegisterImage &rid, const TSimRecording &recording,
                                const TSimConversionOptions &options)
{
    const TCalibration calibration = ReadCalibration(type, rid);
    const std::pair<int, int> range =
        CalibrationRangesTested(type.Number) ? std::pair<int, int>{SimRawLow, SimRawHigh} : FullScale;
    const std::pair<int, int> pressureLimits = options.PressureLimits.value_or(range);
    TCountTest temperatureTest(options.TemperatureLimits.value_or(range), options.OutsideCount);
    TCountTest pressureTest(pressureLimits, options.OutsideCount);
    TSimConversion conversion;
    conversion.Values.reserve(recording.Measurements.size());
    if (calibration.Pressure)
        conversion.PressureOnlyWaterTemperature =
            options.PressureOnlyReference.value_or(calibration.ReferenceTemperature);
    for (const TSimExpected &m : recording.Measurements) {
        TSimConvertedValue value;
        // The water's temperature in °C, offset taken off; and whether its
        // count lay outside the limits.
        std::optional<long double> celsius;
        bool temperatureOutside = false;
        if (m.TemperatureCount && m.Temperature) {
            const TTested tested = temperatureTest.Test(*m.TemperatureCount);
            temperatureOutside = tested.Outside;
            long double t = 0;
            if (tested.Outside && options.TemperatureEstimation) {
                // The temperature's line runs in counts, straight through
                // both ends of any range: the count is taken as it is.
                t = *m.Temperature;
                ++conversion.TemperatureEstimates;
            } else if (!tested.Outside) {
                t = *m.Temperature; // what the recorder meant, straightened where it has to be
            } else {
                t = calibration.Freeze ? calibration.Temperature((*calibration.Freeze)(tested.Count))
                                       : calibration.Temperature(tested.Count);
            }
            if (options.TemperatureOffset)
                t -= *options.TemperatureOffset;
            celsius = t;
            value.Temperature = options.Fahrenheit ? t * 1.8L + 32 : t;
        }
        if (m.PressureCount && calibration.Pressure) {
            // The water's temperature the count is compensated at: the
            // fixed one, the pressure-only recorder's own, or the measured.
            long double water = calibration.ReferenceTemperature;
            if (!celsius)
                water = options.PressureOnlyReference.value_or(calibration.ReferenceTemperature);
            else if (options.FixedReference)
                water = *options.FixedReference;
            else
                water = *celsius;
            if (options.OutsideTemperature == TSimOutsideTemperature::Limit)
                water = std::clamp(water, calibration.CorrectionLow, calibration.CorrectionHigh);
            const bool compensate =
                !options.NoTemperatureCompensation &&
                !(temperatureOutside && options.OutsideTemperature == TSimOutsideTemperature::NoCompensation);
            long double v = *m.PressureCount;
            if (compensate)
                v += CompensationAt(calibration.Compensation, calibration.ReferenceTemperature) -
                     CompensationAt(calibration.Compensation, water);
            v = std::clamp(v, 0.0L, 65535.0L);
            const TTested tested = pressureTest.Test(RoundHalfEven(v));
            long double p = 0;
            if (tested.Outside && options.PressureEstimation) {
                p = LimitLine(*calibration.Pressure, pressureLimits, v);
                ++conversion.PressureEstimates;
            } else {
                p = (*calibration.Pressure)(tested.Outside ? tested.Count : v);
            }
            if (options.PressureOffset)
                p -= *options.PressureOffset;
            if (options.PressureRate)
                p += (options.FirstElapsed + (m.Number - 1) * options.Interval) * *options.PressureRate;
            switch (options.PressureUnit) {
            case TSimPressureUnit::Bar: break;
            case TSimPressureUnit::Metre:
            case TSimPressureUnit::Fathom:
                p *= 100 / options.Gravity.value_or(StandardGravity);
                if (options.Seawater)
                    p /= SeawaterDensity;
                if (options.PressureUnit == TSimPressureUnit::Fathom)
                    p /= MetresPerFathom;
                break;
            case TSimPressureUnit::Psi: p *= PsiPerBar; break;
            }
            if (options.ZeroNegativePressure && p < 0)
                p = 0;
            value.Pressure = p;
        }
        conversion.Values.push_back(value);
    }
    return conversion;
}

bool ParseConversionOption(const std::string &setting, TSimConversionOptions &options)
{
    const std::size_t equals = setting.find('=');
    const std::string name = Trimmed(setting.substr(0, equals));
    const std::string text = equals == std::string::npos ? std::string() : Trimmed(setting.substr(equals + 1));
    const bool hasValue = equals != std::string::npos;
    const std::optional<long double> number = ReadNumber(text);
    const auto flag = [&](bool &target) {
        if (hasValue)
            return false;
        target = true;
        return true;
    };
    const auto real = [&](std::optional<long double> &target) {
        if (!number)
            return false;
        target = number;
        return true;
    };
    if (name == "fahrenheit")
        return flag(options.Fahrenheit);
    if (name == "seawater")
        return flag(options.Seawater);
    if (name == "zero-negative")
        return flag(options.ZeroNegativePressure);
    if (name == "no-compensation")
        return flag(options.NoTemperatureCompensation);
    if (name == "temperature-estimation")
        return flag(options.TemperatureEstimation);
    if (name == "pressure-estimation")
        return flag(options.PressureEstimation);
    if (name == "temperature-offset")
        return real(options.TemperatureOffset);
    if (name == "pressure-offset")
        return real(options.PressureOffset);
    if (name == "fixed-reference")
        return real(options.FixedReference);
    if (name == "pressure-only-reference")
        return real(options.PressureOnlyReference);
    if (name == "pressure-rate")
        return real(options.PressureRate);
    if (name == "gravity") {
        if (!number || *number <= 0)
            return false;
        options.Gravity = number;
        return true;
    }
    if (name == "first-elapsed" || name == "interval") {
        if (!number || *number < 0)
            return false;
        (name == "interval" ? options.Interval : options.FirstElapsed) = *number;
        return true;
    }
    if (name == "pressure-unit") {
        for (const TSimPressureUnit unit :
             {TSimPressureUnit::Bar, TSimPressureUnit::Metre, TSimPressureUnit::Fathom, TSimPressureUnit::Psi})
            if (text == PressureUnitName(unit)) {
                options.PressureUnit = unit;
                return true;
            }
        return false;
    }
    if (name == "outside-temperature") {
        const std::pair<const char *, TSimOutsideTemperature> choices[] = {
            {"limit", TSimOutsideTemperature::Limit},
            {"as-is", TSimOutsideTemperature::AsIs},
            {"none", TSimOutsideTemperature::NoCompensation}};
        for (const auto &[word, choice] : choices)
            if (text == word) {
                options.OutsideTemperature = choice;
                return true;
            }
        return false;
    }
    if (name == "outside-count") {
        const std::pair<const char *, TSimOutsideCount> choices[] = {
            {"keep", TSimOutsideCount::Keep}, {"last", TSimOutsideCount::LastInside}, {"limit", TSimOutsideCount::Limit}};
        for (const auto &[word, choice] : choices)
            if (text == word) {
                options.OutsideCount = choice;
                return true;
            }
        return false;
    }
    if (name == "temperature-limits" || name == "pressure-limits") {
        const std::optional<std::pair<int, int>> limits = ReadLimits(text);
        if (!limits)
            return false;
        (name == "temperature-limits" ? options.TemperatureLimits : options.PressureLimits) = limits;
        return true;
    }
    return false;
}

std::string ConvertedValuesText(const TSimType &type, const RegisterImage &rid, const TSimRecording &recording,
                                const TSimConversionOptions &options)
{
    const TSimConversion conversion = ConvertRecording(type, rid, recording, options);
    std::string text = "# " + std::string(type.Name) + " (type " + std::to_string(type.Number) +
                       "): the values a conversion so set gives, temperatures in degrees " +
                       (options.Fahrenheit ? "Fahrenheit" : "Celsius") + ", pressure in " +
                       PressureUnitName(options.PressureUnit) + "; " + std::to_string(conversion.TemperatureEstimates) +
                       " temperature and " + std::to_string(conversion.PressureEstimates) + " pressure estimates\n";
    text += "Nr\tT\tP\n";
    for (std::size_t k = 0; k < conversion.Values.size(); ++k)
        text += std::to_string(recording.Measurements[k].Number) + '\t' + Number(conversion.Values[k].Temperature) +
                '\t' + Number(conversion.Values[k].Pressure) + '\n';
    return text;
}

TSimCounts CountsOf(const TSimType &type, const RegisterImage &rid, const TSimPhysical &value)
{
    TSimCounts counts;
    const int middle = static_cast<int>(SimRawLow + SimRawHigh) / 2;
    counts = {middle, middle, middle};
    TCalibration calibration;
    try {
        calibration = ReadCalibration(type, rid);
    } catch (const std::invalid_argument &) {
        return counts;
    }
    const TMeasurementMaker maker(calibration, MaxCount);
    TSimExpected m;
    maker.Temperature(m, value.Temperature, TSimOddity::None);
    maker.Pressure(m, value.Pressure, TSimOddity::None);
    maker.InnerTemperature(m, value.InnerTemperature, TSimOddity::None);
    counts.Temperature = m.TemperatureCount.value_or(middle);
    counts.Pressure = m.PressureCount.value_or(middle);
    counts.InnerTemperature = m.InnerTemperatureCount.value_or(middle);
    return counts;
}

} // namespace pelagon::sim
