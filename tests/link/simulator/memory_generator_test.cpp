#include "platform/extended_codec.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelagon {
namespace {

using sim::TSimChannel;
using sim::TSimExpected;
using sim::TSimOddity;
using sim::TSimPhysical;
using sim::TSimPolynomial;
using sim::TSimProfile;
using sim::TSimRecording;
using Triple = std::array<std::uint8_t, 3>;

// What a reader of the download makes of a triple: A = B1 + 256 (B3 and
// 15), B = B2 + 256 (B3 shr 4).
std::pair<int, int> Words(const std::vector<std::uint8_t> &memory, std::size_t at)
{
    return {memory[at] + 256 * (memory[at + 2] & 15), memory[at + 1] + 256 * (memory[at + 2] >> 4)};
}

TSimProfile Steady(int measurements, TSimPhysical value)
{
    TSimProfile profile;
    profile.Measurements = measurements;
    profile.Values.assign(static_cast<std::size_t>(measurements), value);
    return profile;
}

TEST(MemoryGenerator, PacksTwelveBitWordsIntoTriples)
{
    // The three download lines 16, 32, 33 read as A = 16 + 256, B = 32 + 512.
    EXPECT_EQ(sim::PackTriple(272, 544), (Triple{16, 32, 33}));
    EXPECT_EQ(sim::PackTriple(0x123, 0xABC), (Triple{0x23, 0xBC, 0xA1}));
    EXPECT_EQ(sim::PackTriple(4095, 0), (Triple{0xFF, 0x00, 0x0F}));
    // The conductivity triple reads its first word as B2 + 256 (B3 and 15).
    EXPECT_EQ(sim::PackConductivityTriple(0x123, 0x456), (Triple{0x56, 0x23, 0x41}));
}

TEST(MemoryGenerator, FindsTheCountOfAValueOnTheCalibrationCurve)
{
    const TSimPolynomial temperature{{-5.0L, 0.0125L, 0, 0, 0, 0}};
    // (20 + 5) / 0.0125
    EXPECT_NEAR(static_cast<double>(*sim::InvertPolynomial(temperature, 20.0L, 0, 4095)), 2000.0, 1e-9);
    // -10 + 0.02 x - 1e-6 x^2 = 20: x = (20000 - sqrt(2.8e8)) / 2, the root below the vertex.
    const TSimPolynomial curved{{-10.0L, 0.02L, -1e-6L, 0, 0, 0}};
    EXPECT_NEAR(static_cast<double>(*sim::InvertPolynomial(curved, 20.0L, 0, 4095)), 1633.3997346592, 1e-7);
    // A falling curve too.
    const TSimPolynomial falling{{100.0L, -0.5L, 0, 0, 0, 0}};
    EXPECT_NEAR(static_cast<double>(*sim::InvertPolynomial(falling, 40.0L, 0, 4095)), 120.0, 1e-9);
    // 10 + 1e-9 (x - 2000)^3: flat at 2000, where a tangent leads nowhere
    // and the root is only as sharp as the value can tell it.
    const TSimPolynomial cubic{{2.0L, 0.012L, -6e-6L, 1e-9L, 0, 0}};
    EXPECT_NEAR(static_cast<double>(*sim::InvertPolynomial(cubic, 10.0L, 0, 4095)), 2000.0, 0.01);
    EXPECT_NEAR(static_cast<double>(*sim::InvertPolynomial(cubic, 11.0L, 0, 4095)), 3000.0, 1e-6);
    // Beyond the curve's reach over the counts.
    EXPECT_FALSE(sim::InvertPolynomial(temperature, 60.0L, 0, 4095));
    EXPECT_FALSE(sim::InvertPolynomial(temperature, -6.0L, 0, 4095));
}

TEST(MemoryGenerator, ReadsThePolynomialFromTheImage)
{
    const sim::TRecorderSim zerva(5, 57);
    const TSimPolynomial temperature = sim::ReadPolynomial(zerva.Rid(), 140);
    EXPECT_EQ(temperature.C[0], -5.0L);
    EXPECT_EQ(temperature.C[1], 0.0125L);
    EXPECT_EQ(temperature(2000), -5.0L + 0.0125L * 2000);
}

// Temperature 20 °C is count 2000. Pressure 30 bar is 600 once compensated;
// the compensation adds c1 (Tr - T) = 1 x (0 - 20) counts (the reference
// count 0 reads -5 °C, which no water has, so Tr is 0), so the recorder
// stores 620.
TEST(MemoryGenerator, StoresTemperatureAndPressureCountsOfATesselRecorder)
{
    sim::TRecorderSim hulma(4, 57, 16);
    const TSimRecording recording = hulma.UseRealisticMemory(Steady(2, {.Temperature = 20, .Pressure = 30}));
    ASSERT_EQ(recording.Measurements.size(), 2u);
    const TSimExpected &m = recording.Measurements[0];
    EXPECT_EQ(m.Number, 1);
    EXPECT_EQ(m.TemperatureCount, 2000);
    EXPECT_EQ(m.PressureCount, 620);
    EXPECT_NEAR(static_cast<double>(*m.Temperature), 20.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(*m.Pressure), 30.0, 1e-12);
    EXPECT_FALSE(m.InnerTemperature);
    EXPECT_FALSE(m.HeartRate);
    EXPECT_EQ(recording.Memory, (std::vector<std::uint8_t>{0xD0, 0x6C, 0x27, 0xD0, 0x6C, 0x27}));
    EXPECT_EQ(hulma.MemoryUsed(), 6u);
    EXPECT_EQ(hulma.Memory(0, 6), recording.Memory);
}

// The program compensates a pressure at the temperature held within the
// temperature's calibration range: counts 200..3900 read -2.5 °C (rounded
// to -2) and 43.75 °C (44). At 45 °C the recorder stores 30 bar as 645
// (600 + 45 counts), which the program takes back at 44 °C: 601 counts,
// 30.05 bar; at -3.75 °C it stores 596 (596.25 rounded), taken back at
// -2 °C: 598 counts, 29.90 bar.
TEST(MemoryGenerator, AnExpectedPressureIsCompensatedWithinTheTemperaturesCalibrationRange)
{
    struct Case {
        long double Temperature;
        int TemperatureCount;
        int PressureCount;
        double Pressure;
    };
    const Case cases[] = {{45, 4000, 645, 30.05}, {20, 2000, 620, 30.00}, {-3.75L, 100, 596, 29.90}};
    TSimProfile profile;
    profile.Measurements = static_cast<int>(std::size(cases));
    for (const Case &c : cases)
        profile.Values.push_back({.Temperature = c.Temperature, .Pressure = 30});
    const TSimRecording recording = sim::TRecorderSim(4, 57, 16).UseRealisticMemory(profile);
    ASSERT_EQ(recording.Measurements.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const TSimExpected &m = recording.Measurements[k];
        EXPECT_EQ(m.TemperatureCount, cases[k].TemperatureCount) << k;
        EXPECT_EQ(m.PressureCount, cases[k].PressureCount) << k;
        EXPECT_NEAR(static_cast<double>(*m.Pressure), cases[k].Pressure, 1e-12) << k;
    }
}

// Every type but the orvi keeps the range its sensors were calibrated over
// where the expected values read it back.
TEST(MemoryGenerator, EachTypesTemperatureRangeIsWhereItsImageKeepsIt)
{
    for (const sim::TSimType &type : sim::SimTypes()) {
        SCOPED_TRACE(::testing::Message() << "type " << type.Number);
        const std::optional<sim::TSimRangePlace> place = sim::TemperatureRangePlace(type);
        ASSERT_EQ(place.has_value(), type.Number != 0);
        if (!place)
            continue;
        const RegisterImage rid = sim::TRecorderSim(type.Number, 57).Rid();
        ASSERT_LE(static_cast<std::size_t>(place->Register + 3), rid.size());
        const auto at = [&](int k) { return static_cast<int>(rid[static_cast<RegisterImage::Register>(place->Register + k)]); };
        if (place->Words) {
            EXPECT_EQ(at(0) | at(1) << 8, sim::SimRawLow);
            EXPECT_EQ(at(2) | at(3) << 8, sim::SimRawHigh);
        } else {
            EXPECT_EQ(at(0) | (at(1) & 0x0F) << 8, sim::SimRawHigh);
            EXPECT_EQ(at(2) | (at(1) >> 4) << 8, sim::SimRawLow);
        }
    }
}

TEST(MemoryGenerator, AValueTheRangeCannotGiveIsMarked)
{
    // 50 °C needs count 4400, beyond 12 bits: the sensor gives its last count.
    TSimProfile profile = Steady(2, {.Temperature = 20});
    profile.Values[1].Temperature = 50;
    const TSimRecording recording = sim::TRecorderSim(24, 57).UseRealisticMemory(profile);
    ASSERT_EQ(recording.Measurements.size(), 2u);
    EXPECT_EQ(recording.Measurements[0].Oddity, TSimOddity::None);
    EXPECT_EQ(recording.Measurements[1].TemperatureCount, 4095);
    EXPECT_EQ(recording.Measurements[1].Oddity, TSimOddity::AboveRange);
}

TEST(MemoryGenerator, AMemoryWithoutItsExpectedValues)
{
    TSimProfile profile = sim::RealisticProfile(100);
    profile.KeepExpected = false;
    const TSimRecording recording = sim::TRecorderSim(31, 57).UseRealisticMemory(profile);
    EXPECT_TRUE(recording.Measurements.empty());
    EXPECT_EQ(recording.MeasurementCount, 100);
    EXPECT_EQ(recording.Memory.size(), 600u);
}

TEST(MemoryGenerator, TheLogicRecorderKeepsWhatLiesPastItsLimitInBlocksOfEight)
{
    // 40 bar is past the 30-bar limit, 20 bar is not: of ten measurements
    // the recorder keeps the second, fourth and tenth.
    TSimProfile profile = Steady(10, {.Temperature = 15, .Pressure = 20});
    for (const int kept : {1, 3, 9})
        profile.Values[static_cast<std::size_t>(kept)].Pressure = 40;
    sim::TRecorderSim logic(9, 57);
    const TSimRecording recording = logic.UseRealisticMemory(profile);
    EXPECT_EQ(recording.MeasurementCount, 10);
    ASSERT_EQ(recording.Measurements.size(), 3u);
    EXPECT_EQ(recording.Measurements[0].Number, 2);
    EXPECT_EQ(recording.Measurements[1].Number, 4);
    EXPECT_EQ(recording.Measurements[2].Number, 10);
    const int limit = logic.Rid()[59] * 256 + logic.Rid()[60];
    EXPECT_GT(*recording.Measurements[0].PressureCount, limit);
    // Header 0b1010, two triples; header 0b10 for the last two slots, one triple.
    const std::vector<std::uint8_t> &memory = recording.Memory;
    ASSERT_EQ(memory.size(), 11u);
    EXPECT_EQ(memory[0], 0x0A);
    EXPECT_EQ(Words(memory, 1), std::make_pair(*recording.Measurements[0].TemperatureCount,
                                               *recording.Measurements[0].PressureCount));
    EXPECT_EQ(memory[7], 0x02);
    EXPECT_EQ(Words(memory, 8).second, *recording.Measurements[2].PressureCount);
}

TEST(MemoryGenerator, TheLogicCTDMeasuresItsConductivityForTwoKeptMeasurements)
{
    TSimProfile profile = Steady(10, {.Temperature = 15, .Pressure = 20});
    for (const int kept : {1, 3, 9})
        profile.Values[static_cast<std::size_t>(kept)].Pressure = 40;
    const TSimRecording recording = sim::TRecorderSim(10, 57).UseRealisticMemory(profile);
    // The tenth waits for a second kept measurement: no conversion can give
    // it its conductivity yet.
    ASSERT_EQ(recording.Measurements.size(), 2u);
    EXPECT_EQ(recording.Measurements[1].Number, 4);
    const std::vector<std::uint8_t> &memory = recording.Memory;
    ASSERT_EQ(memory.size(), 14u);
    EXPECT_EQ(memory[0], 0x0A);
    EXPECT_EQ(Words(memory, 4).first, *recording.Measurements[1].TemperatureCount);
    EXPECT_EQ(memory[10], 0x02);
}

TEST(MemoryGenerator, TheSarvoRWritesOverItsOldestMeasurementsOnceItsRingIsFull)
{
    // 21738 slots of three bytes and one filler byte; two more measurements
    // than slots.
    TSimProfile profile = Steady(21740, {.Temperature = 15, .Pressure = 20});
    profile.Values[21738].Temperature = 10; // the 21739th lands in slot 1
    const TSimRecording recording = sim::TRecorderSim(3, 57).UseRealisticMemory(profile);
    EXPECT_EQ(recording.RingWraps, 1);
    EXPECT_EQ(recording.RingPosition, 6u);
    ASSERT_EQ(recording.Memory.size(), 65215u);
    EXPECT_EQ(recording.Memory[65214], sim::BankFiller);
    ASSERT_EQ(recording.Measurements.size(), 21738u);
    EXPECT_EQ(recording.Measurements.front().Taken, 3);
    EXPECT_EQ(recording.Measurements.front().Number, 1);
    EXPECT_EQ(recording.Measurements[21736].Taken, 21739);
    EXPECT_EQ(Words(recording.Memory, 0).first, *recording.Measurements[21736].TemperatureCount);
}

TEST(MemoryGenerator, ValuesAreThoseOfTheWholeCountsStored)
{
    // 20.004 °C lies between counts 2000 and 2001 (20.0125); the nearer is stored.
    const TSimRecording recording =
        sim::TRecorderSim(24, 57).UseRealisticMemory(Steady(2, {.Temperature = 20.004L}));
    ASSERT_EQ(recording.Measurements.size(), 2u);
    EXPECT_EQ(recording.Measurements[0].TemperatureCount, 2000);
    EXPECT_NEAR(static_cast<double>(*recording.Measurements[0].Temperature), 20.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(recording.Measurements[0].Chosen.Temperature), 20.004, 1e-12);
}

TEST(MemoryGenerator, ATemperatureOnlyTripleHoldsTwoMeasurementsAFirst)
{
    TSimProfile profile = Steady(3, {.Temperature = 20});
    profile.Values[1].Temperature = 10; // count 1200
    const TSimRecording recording = sim::TRecorderSim(27, 57).UseRealisticMemory(profile);
    // A record of two measurements is stored whole: three become four.
    ASSERT_EQ(recording.Measurements.size(), 4u);
    ASSERT_EQ(recording.Memory.size(), 6u);
    EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(2000, 1200));
    EXPECT_EQ(recording.Measurements[1].Number, 2);
    EXPECT_FALSE(recording.Measurements[0].Pressure);
}

TEST(MemoryGenerator, TheHulmaMeasuresTemperatureOnlyFromFirmware17)
{
    TSimProfile profile = Steady(2, {.Temperature = 20, .Pressure = 30});
    profile.Values[1].Temperature = 10; // count 1200
    for (const std::uint8_t firmware : {17, 19}) {
        SCOPED_TRACE(int(firmware));
        const TSimRecording recording = sim::TRecorderSim(4, 57, firmware).UseRealisticMemory(profile);
        ASSERT_EQ(recording.Measurements.size(), 2u);
        // Both measurements in one triple, no pressure.
        ASSERT_EQ(recording.Memory.size(), 3u);
        EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(2000, 1200));
        EXPECT_FALSE(recording.Measurements[0].Pressure);
        EXPECT_FALSE(recording.Measurements[1].PressureCount);
    }
}

TEST(MemoryGenerator, AHeartRateRecordHoldsTheRateAndItsQualityIndex)
{
    const TSimRecording recording =
        sim::TRecorderSim(26, 57).UseRealisticMemory(Steady(1, {.Temperature = 20, .HeartRate = 75, .Quality = 3}));
    ASSERT_EQ(recording.Measurements.size(), 1u);
    EXPECT_EQ(recording.Measurements[0].HeartWord, 3 << 10 | 75);
    // Behind the byte of its own that leads the first packet.
    ASSERT_EQ(recording.Memory.size(), 4u);
    EXPECT_EQ(recording.Memory[0], sim::LeadingByte);
    EXPECT_EQ(Words(recording.Memory, 1), std::make_pair(2000, 3 << 10 | 75));
    EXPECT_EQ(recording.Measurements[0].HeartRate, 75);
    EXPECT_EQ(recording.Measurements[0].Quality, 3);
}

TEST(MemoryGenerator, TheClassicVostrelStoresItsSecondMeasurementFirst)
{
    // Firmware 1: temperatures, pressures, then inner temperatures, each
    // triple with measurement 2 in word A and measurement 1 in word B.
    TSimProfile profile = Steady(2, {.Temperature = 20, .Pressure = 30, .InnerTemperature = 20});
    profile.Values[1] = {.Temperature = 10, .Pressure = 15, .InnerTemperature = 20};
    const TSimRecording recording = sim::TRecorderSim(1, 57, 1).UseRealisticMemory(profile);
    ASSERT_EQ(recording.Memory.size(), 9u);
    EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(1200, 2000));
    // It has no pressure compensation: 15 and 30 bar are counts 300 and 600.
    EXPECT_EQ(Words(recording.Memory, 3), std::make_pair(300, 600));
    // The inner temperature's curve gives 20 °C at 1633.3997.
    EXPECT_EQ(Words(recording.Memory, 6), std::make_pair(1633, 1633));
    EXPECT_NEAR(static_cast<double>(*recording.Measurements[0].InnerTemperature), 19.993311, 1e-9);
}

TEST(MemoryGenerator, TheVostrelsStoreWordsLowByteFirst)
{
    const TSimPhysical value{.Temperature = 20, .Pressure = 30, .InnerTemperature = 20};
    const TSimRecording td = sim::TRecorderSim(31, 57).UseRealisticMemory(Steady(1, value));
    // Temperature 2000, pressure 600 (no compensation), inner temperature 1633.
    EXPECT_EQ(td.Memory, (std::vector<std::uint8_t>{0xD0, 0x07, 0x58, 0x02, 0x61, 0x06}));
    const TSimRecording ctd = sim::TRecorderSim(25, 57).UseRealisticMemory(Steady(1, value));
    // Inner temperature, temperature, the two conductivity counts, pressure.
    EXPECT_EQ(ctd.Memory, (std::vector<std::uint8_t>{0x61, 0x06, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0x58, 0x02}));
}

TEST(MemoryGenerator, TheTesselCtdStoresTwoMeasurementsInThreeTriples)
{
    TSimProfile profile = Steady(2, {.Temperature = 20, .Pressure = 30});
    profile.Values[1] = {.Temperature = 10, .Pressure = 30};
    const TSimRecording recording = sim::TRecorderSim(6, 57).UseRealisticMemory(profile);
    ASSERT_EQ(recording.Memory.size(), 9u);
    EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(2000, 620));
    // Compensated at its own 10 °C: 600 + 10.
    EXPECT_EQ(Words(recording.Memory, 3), std::make_pair(1200, 610));
    EXPECT_NEAR(static_cast<double>(*recording.Measurements[1].Pressure), 30.0, 1e-12);
}

// Register 1 makes a temperature-and-pressure recorder one of a single
// channel: 0x10 two temperatures a triple, 0x20 two pressures, word A the
// first. A pressure-only recorder has no temperature to compensate for:
// 30 bar is count 600, 15 bar 300. The sarvo has no sub-types before
// firmware 11.
TEST(MemoryGenerator, TheSubTypeRegisterMakesATemperatureOnlyOrAPressureOnlyRecorder)
{
    TSimProfile profile = Steady(3, {.Temperature = 20, .Pressure = 30});
    profile.Values[1] = {.Temperature = 10, .Pressure = 15}; // counts 1200 and 300
    struct TCase {
        int Type;
        std::uint8_t Firmware;
    };
    for (const TCase c : {TCase{2, 20}, TCase{2, 11}, TCase{4, 16}, TCase{5, 14}, TCase{15, 14}, TCase{16, 10}}) {
        SCOPED_TRACE(::testing::Message() << "type " << c.Type << " firmware " << int(c.Firmware));
        sim::TRecorderSim temperatures(c.Type, 57, c.Firmware);
        temperatures.SetRidRegister(1, 0x10);
        const TSimRecording t = temperatures.UseRealisticMemory(profile);
        // Three measurements are stored as two records of two.
        ASSERT_EQ(t.Measurements.size(), 4u);
        ASSERT_EQ(t.Memory.size(), 6u);
        EXPECT_EQ(Words(t.Memory, 0), std::make_pair(2000, 1200));
        EXPECT_NEAR(static_cast<double>(*t.Measurements[1].Temperature), 10.0, 1e-12);
        EXPECT_FALSE(t.Measurements[0].PressureCount);
        EXPECT_FALSE(t.Measurements[0].Pressure);

        sim::TRecorderSim pressures(c.Type, 57, c.Firmware);
        pressures.SetRidRegister(1, 0x20);
        const TSimRecording p = pressures.UseRealisticMemory(profile);
        ASSERT_EQ(p.Measurements.size(), 4u);
        ASSERT_EQ(p.Memory.size(), 6u);
        EXPECT_EQ(Words(p.Memory, 0), std::make_pair(600, 300));
        EXPECT_EQ(p.Measurements[1].PressureCount, 300);
        EXPECT_NEAR(static_cast<double>(*p.Measurements[1].Pressure), 15.0, 1e-12);
        EXPECT_FALSE(p.Measurements[0].TemperatureCount);
        EXPECT_FALSE(p.Measurements[0].Temperature);
    }
    // Other values of the register, and the older sarvo, leave both channels.
    for (const auto &[firmware, subType] : {std::pair<std::uint8_t, std::uint8_t>{10, 0x10}, {20, 0x40}, {20, 0x00}}) {
        SCOPED_TRACE(::testing::Message() << "sarvo firmware " << int(firmware) << " sub-type " << int(subType));
        sim::TRecorderSim sarvo(2, 57, firmware);
        sarvo.SetRidRegister(1, subType);
        const TSimRecording recording = sarvo.UseRealisticMemory(profile);
        ASSERT_EQ(recording.Memory.size(), 9u);
        EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(2000, 620));
    }
}

// The pressure count is compensated for the temperature (by -T counts here)
// and tested against the calibration range as the whole count it rounds
// to: outside the range that rounded count is what a conversion goes on
// with. At 15.85 °C the stored 4000 is 3984.15 compensated, tested as
// 3984: 199.20 bar, not the 199.2075 of the unrounded count. The realistic
// profile's pressure above the range at measurement 21 lies at 15.8375 °C
// in a recording of 22,000 measurements.
TEST(MemoryGenerator, APressureCountOutsideTheRangeStandsForItsRoundedCompensatedCount)
{
    TSimProfile profile = sim::RealisticProfile(30);
    for (int k = 0; k < 30; ++k)
        profile.Values.push_back(sim::RealisticValue(k, 30));
    profile.Values[20].Temperature = 15.85L;
    profile.Values[21] = {.Temperature = 15.85L, .Pressure = 2.0L}; // count 40 + 15.85: below the range
    profile.Values[22] = {.Temperature = 15.85L, .Pressure = 150.0L}; // 3015.85: inside, not rounded
    const TSimRecording recording = sim::TRecorderSim(5, 57).UseRealisticMemory(profile);
    const auto &m = recording.Measurements;
    ASSERT_EQ(m.size(), 30u);
    EXPECT_EQ(m[20].PressureCount, 4000);
    EXPECT_EQ(m[20].Oddity, TSimOddity::AboveRange);
    EXPECT_NEAR(static_cast<double>(*m[20].Pressure), 199.20, 1e-12);
    EXPECT_EQ(m[21].PressureCount, 56);
    EXPECT_EQ(m[21].Oddity, TSimOddity::BelowRange);
    EXPECT_NEAR(static_cast<double>(*m[21].Pressure), 2.0, 1e-12); // 40.15 tested as 40
    EXPECT_EQ(m[22].PressureCount, 3016);
    EXPECT_NEAR(static_cast<double>(*m[22].Pressure), 150.0075, 1e-12);

    const TSimRecording longer = sim::TRecorderSim(5, 57).UseRealisticMemory(sim::RealisticProfile(22000));
    ASSERT_EQ(longer.Measurements[20].OddChannel, TSimChannel::Pressure);
    EXPECT_NEAR(static_cast<double>(*longer.Measurements[20].Temperature), 15.8375, 1e-12);
    EXPECT_NEAR(static_cast<double>(*longer.Measurements[20].Pressure), 199.20, 1e-12);
}

TEST(MemoryGenerator, PacksFourBurstSamplesIntoFiveBytes)
{
    // Taken in the order 0x101, 0x202, 0x303, 0x004: the reader's s4 is the
    // first, s1 the last, each with its two high bits in the fifth byte.
    EXPECT_EQ(sim::PackBurstGroup({0x101, 0x202, 0x303, 0x004}),
              (std::array<std::uint8_t, 5>{0x04, 0x03, 0x02, 0x01, 0b00'11'10'01}));
}

// Ten-bit samples as the burst reader takes them from a quint: s1 = B1 +
// 256 ((B5 shr 6) and 3), ... s4 = B4 + 256 (B5 and 3), written s4 first.
std::vector<int> BurstAt(const std::vector<std::uint8_t> &memory, std::size_t at)
{
    std::vector<int> samples;
    for (int group = 0; group < 150; ++group, at += 5) {
        const std::uint8_t high = memory[at + 4];
        for (int s = 3; s >= 0; --s)
            samples.push_back(memory[at + static_cast<std::size_t>(s)] + 256 * ((high >> (6 - 2 * s)) & 3));
    }
    return samples;
}

// With the heart-rate flag on interval 1 each measurement from the second
// on has a burst of 600 samples, 750 bytes, before its triple; the oldest
// hulma-HRT writes it after the triple instead.
TEST(MemoryGenerator, AHeartRateIntervalRecordsABurstWithEachMeasurementFromTheSecond)
{
    TSimProfile profile = Steady(3, {.Temperature = 20, .HeartRate = 70});
    profile.Values[1].HeartRate = 80;
    for (const std::uint8_t firmware : {15, 4}) {
        SCOPED_TRACE(int(firmware));
        sim::TRecorderSim heart(23, 57, firmware);
        heart.SetRidRegister(66, static_cast<std::uint8_t>(heart.Rid()[66] | 0x10));
        const TSimRecording recording = heart.UseRealisticMemory(profile);
        ASSERT_EQ(recording.Measurements.size(), 3u);
        EXPECT_TRUE(recording.Measurements[0].Burst.empty());
        const std::vector<int> &burst = recording.Measurements[1].Burst;
        ASSERT_EQ(burst.size(), 600u);
        EXPECT_EQ(recording.Measurements[2].Burst.size(), 600u);
        // Both high bits of a ten-bit sample are used, and no two neighbours are alike.
        EXPECT_GE(*std::max_element(burst.begin(), burst.end()), 768);
        EXPECT_LT(*std::min_element(burst.begin(), burst.end()), 256);
        EXPECT_NE(burst[0], burst[1]);
        // The leading byte, then three triples and two bursts.
        ASSERT_EQ(recording.Memory.size(), 1u + 3u * 3u + 2u * 750u);
        EXPECT_EQ(Words(recording.Memory, 1), std::make_pair(2000, 70));
        const std::size_t second = firmware >= 5 ? 4 + 750 : 4;
        EXPECT_EQ(Words(recording.Memory, second), std::make_pair(2000, 80));
        EXPECT_EQ(BurstAt(recording.Memory, firmware >= 5 ? 4 : 7), burst);
        EXPECT_EQ(BurstAt(recording.Memory, firmware >= 5 ? 757 : 760), recording.Measurements[2].Burst);
    }
    // Without the flag there is none.
    const TSimRecording plain = sim::TRecorderSim(29, 57).UseRealisticMemory(profile);
    EXPECT_EQ(plain.Memory.size(), 10u);
    ASSERT_GE(plain.Measurements.size(), 2u);
    EXPECT_TRUE(plain.Measurements[1].Burst.empty());
}

// Measurements 7 and 13 carry temperature counts outside the calibration
// range 200..3900, 21 a pressure count above it, 30 a spike of 8 °C.
TEST(MemoryGenerator, TheRealisticProfileHasItsOdditiesWhereItSays)
{
    const TSimRecording recording = sim::TRecorderSim(5, 57).UseRealisticMemory(sim::RealisticProfile(40));
    ASSERT_EQ(recording.Measurements.size(), 40u);
    const auto &m = recording.Measurements;
    EXPECT_EQ(m[6].TemperatureCount, 4000);
    EXPECT_EQ(m[6].Oddity, TSimOddity::AboveRange);
    EXPECT_EQ(m[12].TemperatureCount, 100);
    EXPECT_EQ(m[12].Oddity, TSimOddity::BelowRange);
    EXPECT_EQ(m[20].PressureCount, 4000);
    EXPECT_EQ(m[20].OddChannel, TSimChannel::Pressure);
    EXPECT_EQ(m[29].Oddity, TSimOddity::Spike);
    EXPECT_NEAR(static_cast<double>(*m[29].Temperature - m[29].Chosen.Temperature), 8.0, 0.007);
    int odd = 0;
    for (const TSimExpected &e : m) {
        odd += e.Oddity != TSimOddity::None;
        if (e.Oddity == TSimOddity::None) {
            // Within half a count of what was chosen.
            EXPECT_NEAR(static_cast<double>(*e.Temperature), static_cast<double>(e.Chosen.Temperature), 0.00625);
            EXPECT_NEAR(static_cast<double>(*e.Pressure), static_cast<double>(e.Chosen.Pressure), 0.02501);
            EXPECT_GE(*e.TemperatureCount, sim::SimRawLow);
            EXPECT_LE(*e.TemperatureCount, sim::SimRawHigh);
        }
    }
    EXPECT_EQ(odd, 4);
    // A temperature-only recorder has no pressure to spoil.
    const TSimRecording irva = sim::TRecorderSim(27, 57).UseRealisticMemory(sim::RealisticProfile(40));
    EXPECT_EQ(irva.Measurements[20].Oddity, TSimOddity::None);
}

// The sarvo's large banks: its first bank holds 65216 downloaded bytes, of
// which the reader takes 65214 as data and steps over 2; the later ones hold
// 65535, whole triples. Here a sarvo of temperature and pressure.
TEST(MemoryGenerator, RecordsStopAtABankEndAndTheRestIsFiller)
{
    sim::TRecorderSim sarvo(2, 57);
    sarvo.SetRidRegister(1, 0);
    const TSimRecording recording = sarvo.UseRealisticMemory(Steady(21740, {.Temperature = 20, .Pressure = 30}));
    ASSERT_EQ(recording.Measurements.size(), 21740u);
    ASSERT_EQ(recording.Memory.size(), 65216u + 6u);
    EXPECT_EQ(Words(recording.Memory, 65211), std::make_pair(2000, 620)); // measurement 21738
    EXPECT_EQ(recording.Memory[65214], sim::BankFiller);
    EXPECT_EQ(recording.Memory[65215], sim::BankFiller);
    EXPECT_EQ(Words(recording.Memory, 65216), std::make_pair(2000, 620));
    EXPECT_EQ(sarvo.MemoryUsed(), recording.Memory.size());
}

// The irvaRF-T's 32 KB banks: the first bank's 32448 bytes are whole
// triples; the second bank's 32767 leave one filler byte; a third bank of
// one byte holds nothing, so the memory takes 43476 measurements.
TEST(MemoryGenerator, SmallBanksAndAFullMemory)
{
    const TSimRecording recording = sim::TRecorderSim(27, 57).UseRealisticMemory(Steady(50000, {.Temperature = 20}));
    EXPECT_EQ(recording.Measurements.size(), 43476u);
    ASSERT_EQ(recording.Memory.size(), 65215u);
    EXPECT_EQ(Words(recording.Memory, 32445), std::make_pair(2000, 2000));
    EXPECT_EQ(Words(recording.Memory, 32448), std::make_pair(2000, 2000));
    EXPECT_EQ(recording.Memory[65214], sim::BankFiller);
    EXPECT_EQ(Words(recording.Memory, 65211), std::make_pair(2000, 2000));
}

// The sarvo-HRT's small memory: the bank-start packet 129 opens at 32768
// with a byte of the recorder's own; the 32767 data bytes before it end one
// byte into triple 10923, which goes on behind that byte.
TEST(MemoryGenerator, HeartRateRecordsRunOnAroundTheLeadingBytes)
{
    TSimProfile profile = Steady(10924, {.Temperature = 20, .HeartRate = 70});
    profile.Values[10922] = {.Temperature = 10, .HeartRate = 0x3FF, .Quality = 2};
    const TSimRecording recording = sim::TRecorderSim(29, 57, 1).UseRealisticMemory(profile);
    ASSERT_EQ(recording.Memory.size(), 1u + 10924u * 3u + 1u);
    EXPECT_EQ(recording.Memory[0], sim::LeadingByte);
    EXPECT_EQ(recording.Memory[32768], sim::LeadingByte);
    // 1200 = 0x4B0, 0xBFF: the bytes 0xB0, 0xFF, 0xB4.
    EXPECT_EQ(recording.Memory[32767], 0xB0);
    EXPECT_EQ(recording.Memory[32769], 0xFF);
    EXPECT_EQ(recording.Memory[32770], 0xB4);
    EXPECT_EQ(Words(recording.Memory, 32771), std::make_pair(2000, 70));
}

TEST(MemoryGenerator, BankStartsFollowThePacketPlan)
{
    const sim::TRecorderSim ctd(6, 57);
    // The CTD's large banks: 36 bytes, then 253 pages before the first bank start.
    const std::vector<std::size_t> starts = sim::BankStarts(ctd.Plan(), ctd.MemoryCapacity());
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0], 64804u);
    EXPECT_EQ(starts[1], 64804u + 65535u);
    // The heart-rate recorders run their records through.
    const sim::TRecorderSim heart(23, 57);
    EXPECT_TRUE(sim::BankStarts(heart.Plan(), heart.MemoryCapacity()).empty());
    EXPECT_EQ(sim::LeadingByteOffsets(heart.Plan(), heart.MemoryCapacity()), (std::vector<std::size_t>{0, 65536}));
    EXPECT_TRUE(sim::LeadingByteOffsets(ctd.Plan(), ctd.MemoryCapacity()).empty());
}

TEST(MemoryGenerator, TheWriterFillsTheRestOfABank)
{
    sim::TSimRecordWriter writer(9, {4});
    const Triple triple{1, 2, 3};
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_EQ(writer.Bytes(), (std::vector<std::uint8_t>{1, 2, 3, 0xFF, 1, 2, 3}));
    EXPECT_FALSE(writer.Put(triple));
    EXPECT_EQ(writer.Bytes().size(), 7u);
}

// A bank ends after the part that brings it to its end (or past it), and
// the next bank's end counts from after the fillers; a part taken back
// opens the bank again.
TEST(MemoryGenerator, TheWriterEndsEachBankAsTheLayoutSays)
{
    sim::TSimRecordWriter writer(20, sim::TSimBankLayout{sim::TSimBankEnd{4, false, 2}, sim::TSimBankEnd{5, true, 1}});
    const Triple triple{1, 2, 3};
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_EQ(writer.Bytes(), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 0xFF, 0xFF}));
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_EQ(writer.Bytes().size(), 11u);
    writer.Truncate(8);
    EXPECT_TRUE(writer.Put(triple));
    EXPECT_TRUE(writer.Put(std::array<std::uint8_t, 2>{4, 5}));
    EXPECT_EQ(writer.Bytes().size(), 13u);
    EXPECT_TRUE(writer.Put(std::array<std::uint8_t, 1>{6}));
    EXPECT_EQ(writer.Bytes(), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 0xFF}));
    EXPECT_FALSE(writer.Put(std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(writer.Bytes().size(), 15u);
}

// The logic recorder leaves two fillers where its first 32 KB bank's data
// end at 32416 bytes: a part that reaches that end is followed by them.
TEST(MemoryGenerator, TheLogicRecorderLeavesTwoFillersAtItsBankEnd)
{
    TSimProfile profile = Steady(11000, {.Temperature = 20, .Pressure = 40});
    const TSimRecording recording = sim::TRecorderSim(9, 57, 1).UseRealisticMemory(profile);
    // Blocks of a header and eight triples: 25 bytes, 1296 of them, then
    // the header and five triples reach 32416.
    ASSERT_GT(recording.Memory.size(), 32418u);
    const TSimExpected &m = recording.Measurements.front();
    const std::pair<int, int> words{*m.TemperatureCount, *m.PressureCount};
    EXPECT_EQ(recording.Memory[32400], 0xFF); // the header of block 1297: all eight kept
    EXPECT_EQ(Words(recording.Memory, 32413), words);
    EXPECT_EQ(recording.Memory[32416], sim::BankFiller);
    EXPECT_EQ(recording.Memory[32417], sim::BankFiller);
    EXPECT_EQ(Words(recording.Memory, 32418), words);
}

// This edition's sarvo (from firmware 11) and irva are -T recorders: their
// images name the sub-type, and a triple holds two temperatures.
TEST(MemoryGenerator, TheEditionsSarvoAndIrvaRecordTwoTemperaturesATriple)
{
    for (const int type : {2, 16}) {
        SCOPED_TRACE(type);
        sim::TRecorderSim recorder(type, 57);
        EXPECT_EQ(recorder.Rid()[1], 0x10);
        const TSimRecording recording = recorder.UseRealisticMemory(Steady(4, {.Temperature = 20, .Pressure = 30}));
        EXPECT_EQ(recording.Memory.size(), 6u);
        EXPECT_EQ(Words(recording.Memory, 0), std::make_pair(2000, 2000));
        ASSERT_EQ(recording.Measurements.size(), 4u);
        EXPECT_FALSE(recording.Measurements[0].Pressure.has_value());
    }
    EXPECT_EQ(sim::TRecorderSim(2, 57, 10).Rid()[1], 0);
    EXPECT_EQ(sim::TRecorderSim(5, 57).Rid()[1], 0);
}

TEST(MemoryGenerator, RealisticImagesConvertEveryChannelAndKeepAValidCrc)
{
    sim::TRecorderSim hulma(4, 57);
    ASSERT_EQ(hulma.Rid()[66], 0x08);
    hulma.UseRealisticMemory(sim::RealisticProfile(10));
    RegisterImage rid = hulma.Rid();
    EXPECT_EQ(rid[66], 0x00);
    EXPECT_EQ(hulma.Ram()[164], 0x00);
    const std::uint16_t stored = static_cast<std::uint16_t>(rid[30] | rid[31] << 8);
    EXPECT_EQ(sim::StoreSimImageCRC(rid, hulma.TypeRow()), stored);

    sim::TRecorderSim td(31, 57);
    td.UseRealisticMemory(sim::RealisticProfile(10));
    EXPECT_EQ(DecodeExtended(td.Rid().Range(770, ExtendedSize).data()), -10.0L);
    EXPECT_EQ(DecodeExtended(td.Rid().Range(270, ExtendedSize).data()), 0.0L);
}

TEST(MemoryGenerator, TypesWithoutALayoutAreRefused)
{
    EXPECT_FALSE(sim::HasRealisticMemory(32, 1));
    EXPECT_TRUE(sim::HasRealisticMemory(15, 14));
    EXPECT_TRUE(sim::HasRealisticMemory(1, 1));
    EXPECT_FALSE(sim::HasRealisticMemory(1, 2));
    EXPECT_TRUE(sim::HasRealisticMemory(25, 6));
    EXPECT_FALSE(sim::HasRealisticMemory(25, 5));
    sim::TRecorderSim quorvan(32, 57);
    EXPECT_THROW(quorvan.UseRealisticMemory(sim::RealisticProfile(10)), std::invalid_argument);
    EXPECT_EQ(quorvan.MemoryUsed(), 0u);
}

TEST(MemoryGenerator, TheExpectedValuesText)
{
    sim::TRecorderSim hulma(4, 57, 16);
    const TSimRecording recording = hulma.UseRealisticMemory(Steady(1, {.Temperature = 20, .Pressure = 30}));
    EXPECT_EQ(sim::ExpectedValuesText(hulma.TypeRow(), recording),
              "# Tessel hulma (type 4): the values of the stored counts, temperatures in degrees Celsius, "
              "pressure in bar\n"
              "Nr\tT\tP\tTi\tHR\tQI\tT count\tP count\tTi count\tHR word\tChosen T\tChosen P\tNote\n"
              "1\t20.000000\t30.000000\t-\t-\t-\t2000\t620\t-\t-\t20.000000\t30.000000\t\n");
}

TEST(MemoryGenerator, TheExpectedValuesTextListsTheBursts)
{
    sim::TRecorderSim heart(26, 57);
    heart.SetRidRegister(66, 0x10);
    const TSimRecording recording = heart.UseRealisticMemory(Steady(2, {.Temperature = 20, .HeartRate = 75}));
    const std::string text = sim::ExpectedValuesText(heart.TypeRow(), recording);
    const std::string table = "# Heart-rate bursts: the measurement's number, then its 600 samples in the order taken\n"
                              "Nr\tBurst\n2";
    const auto at = text.find(table);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    std::string row = "2";
    for (const int sample : recording.Measurements[1].Burst)
        row += '\t' + std::to_string(sample);
    EXPECT_EQ(text.substr(at + table.size() - 1), row + '\n');
}

// What a conversion gives under each option, for a sarvo-like recorder at
// a steady 20 °C and 30 bar (counts 2000 and 620: compensated from its
// reference 0 °C, one count a degree) and its pressure-only variant (count
// 600): the Parts' formulas by hand.
TEST(MemoryGenerator, AConversionUnderEachOptionGivesTheFormulasValues)
{
    const TSimProfile profile = Steady(2, {.Temperature = 20, .Pressure = 30});
    sim::TRecorderSim zerva(5, 57);
    const TSimRecording both = zerva.UseRealisticMemory(profile);
    sim::TRecorderSim zervaP(5, 57);
    zervaP.SetRidRegister(1, 0x20);
    const TSimRecording pressures = zervaP.UseRealisticMemory(profile);
    ASSERT_EQ(both.Measurements.at(0).PressureCount, 620);
    ASSERT_EQ(pressures.Measurements.at(0).PressureCount, 600);
    struct TCase {
        std::vector<std::string> Settings;
        bool PressureOnly;
        std::optional<long double> Temperature;
        long double Pressure;
        int PressureEstimates;
    };
    const long double metres = 30 * 100 / 9.80665L;
    const TCase cases[] = {
        {{}, false, 20, 30, 0},
        // The offset comes off the temperature before it compensates the pressure.
        {{"temperature-offset=0.5"}, false, 19.5L, 30.025L, 0},
        {{"pressure-offset=0.75"}, false, 20, 29.25L, 0},
        {{"fixed-reference=25"}, false, 20, 29.75L, 0},
        {{"no-compensation"}, false, 20, 31, 0},
        {{"fahrenheit"}, false, 68, 30, 0},
        {{"pressure-unit=psi"}, false, 20, 30 * 14.5037744L, 0},
        {{"pressure-unit=m"}, false, 20, metres, 0},
        {{"pressure-unit=m", "seawater"}, false, 20, metres / 1.026L, 0},
        {{"pressure-unit=m", "gravity=9.78"}, false, 20, 3000 / 9.78L, 0},
        {{"pressure-unit=fathom", "seawater"}, false, 20, metres / 1.026L / 1.8287999879299202L, 0},
        // 600 is outside 700..2000: the last count inside (1000 before
        // any), the limit, or the line through 35 bar at 700 and 100 at 2000.
        {{"pressure-limits=700:2000", "outside-count=last"}, false, 20, 50, 0},
        {{"pressure-limits=700:2000", "outside-count=limit"}, false, 20, 35, 0},
        {{"pressure-limits=700:2000", "outside-count=last", "pressure-estimation"}, false, 20, 30, 2},
        // The pressure-only recorder: compensated from its reference 0 °C
        // at its own 25 °C.
        {{}, true, std::nullopt, 30, 0},
        {{"pressure-only-reference=25"}, true, std::nullopt, 28.75L, 0},
        {{"fixed-reference=25"}, true, std::nullopt, 30, 0},
    };
    for (const TCase &c : cases) {
        std::string name;
        sim::TSimConversionOptions options;
        for (const std::string &setting : c.Settings) {
            name += setting + ' ';
            ASSERT_TRUE(sim::ParseConversionOption(setting, options)) << setting;
        }
        SCOPED_TRACE(name + (c.PressureOnly ? "(-P)" : ""));
        sim::TRecorderSim &recorder = c.PressureOnly ? zervaP : zerva;
        const sim::TSimConversion conversion =
            sim::ConvertRecording(recorder.TypeRow(), recorder.Rid(), c.PressureOnly ? pressures : both, options);
        ASSERT_EQ(conversion.Values.size(), 2u);
        for (const sim::TSimConvertedValue &value : conversion.Values) {
            ASSERT_EQ(value.Temperature.has_value(), c.Temperature.has_value());
            if (c.Temperature) {
                EXPECT_NEAR(static_cast<double>(*value.Temperature), static_cast<double>(*c.Temperature), 1e-9);
            }
            ASSERT_TRUE(value.Pressure);
            EXPECT_NEAR(static_cast<double>(*value.Pressure), static_cast<double>(c.Pressure), 1e-9);
        }
        EXPECT_EQ(conversion.PressureEstimates, c.PressureEstimates);
    }
    sim::TSimConversionOptions options;
    for (const char *bad : {"colour=red", "fahrenheit=1", "pressure-unit=furlong", "gravity=0", "pressure-limits=9:3",
                            "temperature-offset=", "outside-count=some"})
        EXPECT_FALSE(sim::ParseConversionOption(bad, options)) << bad;
}

} // namespace
} // namespace pelagon
