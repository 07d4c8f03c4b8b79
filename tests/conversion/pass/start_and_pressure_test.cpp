// Two faults a download from the software recorder showed: the clock of a
// recorder that keeps its start date, and the temperature regulation of the
// pressure count.
#include "conversion_pass_fixture.h"

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

// A = 2000 (20 °C), B = 1000.
const std::vector<int> OneTriple{0xD0, 0xE8, 0x37};

// Initiated 01.02.24 10:00, the hulma from firmware 17 keeps its start,
// 01.02.24 12:00:00, in registers 24 to 29; the first measurement is taken
// then, not at the initiation. It measures temperature only, two a triple.
TEST_F(ConversionPassTest, ARecorderThatKeepsItsStartDateIsTimedFromThatDate)
{
    UseRecorder(TesselHulmaNr, 17);
    Core().ModelNameSuffixIndex = 1; // "-T", as the identification names it
    RegisterImage &mid = Core().MidImage;
    for (const auto &[reg, value] : {std::pair{24, 24}, {25, 2}, {26, 1}, {27, 12}, {28, 0}, {29, 0}})
        mid[static_cast<RegisterImage::Register>(reg)] = static_cast<std::uint8_t>(value);
    WriteDad(OneTriple);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t12:00:00\t20.000", "2\t01.02.24\t12:01:00\t10.000"}));
}

// The pressure-reference set: reference count 1500 (15 °C) and one count a
// degree. At 20 °C the count 1000 is regulated to 1000 + 15 - 20 = 995.
TEST_F(ConversionPassTest, ThePressureCountIsRegulatedForTheTemperatureAboutTheReference)
{
    Put(Core().MidImage, RecorderTypes[TesselHulmaNr].CalibOffset3, {1500, 1, 0, 0, 0, 0});
    WriteDad(OneTriple);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t9.95"}));
}

} // namespace
} // namespace pelagon
