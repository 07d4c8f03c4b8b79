/*
 * Table-driven checks of the pure helpers that classify a recorder and unpack its words, with no
 * conversion pass involved. ChooseConversionKind maps type, firmware, model-name suffix index and
 * T-variant flag to a TConversionKind, and the table pins which rule wins when several could
 * apply. The kind then feeds TakesCommonTemperatureStep, alongside BankCheckFor and
 * WritesOwnDacLines, which depend on type and firmware alone. TripleWords, ConductivityTripleWords
 * and PairWord fix how download bytes become words. FilterHeartRate is exercised across its
 * option, limit and output settings, including how it updates the caller's last good value.
 */
#include "conversion/pass/record_kinds.h"
#include "conversion/readers/download_readers.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// One classification input (type, firmware, suffix index, T-variant flag) and the kind it must
// give.
struct TKindCase {
    TLoggerType Type;
    std::uint8_t Firmware;
    std::uint8_t Suffix;
    bool TVariant;
    TConversionKind Kind;
};

TEST(ConversionKind, FirstMatchingRuleChoosesTheKind)
{
    using K = TConversionKind;
    // Several types appear twice with only one input changed. Orvi firmware 22 versus 21, QV
    // firmware 1 versus 2, heart firmware 4 versus 5, and hulma suffix 1 versus 2 show where the
    // firmware or suffix splits the kind. A hulma with neither suffix nor variant falls through to
    // TemperaturePressure.
    const TKindCase cases[] = {
        {VostrelOrviNr, 22, 0, false, K::OrviWord},
        {VostrelOrviNr, 21, 0, false, K::TemperaturePair},
        {TesselHulmaRFNr, 1, 0, false, K::TemperaturePair},
        {TesselIrvaRFnr, 1, 0, false, K::TemperaturePair},
        {TesselHulmaNr, 1, 1, true, K::TemperaturePair},
        {TesselHulmaNr, 1, 2, true, K::PressurePair},
        // The "-P" suffix wins over the CTD's own -T variant.
        {TesselCTDNr, 1, 2, true, K::PressurePair},
        {TesselCTDNr, 1, 0, true, K::TemperatureConductivity},
        {TesselCTDNr, 1, 0, false, K::CTD},
        {TesselLogicCTDNr, 1, 0, false, K::CTD},
        {Vostrel3DNr, 3, 0, false, K::ThreeAxisTilt},
        {TesselPRNr, 1, 0, false, K::PitchRoll},
        {TesselLogicPRNr, 1, 0, false, K::PitchRoll},
        {TesselCompassNr, 1, 0, false, K::Compass2D},
        {TesselSonicNr, 1, 0, false, K::Sound},
        {TesselKovraNr, 1, 0, false, K::Sound},
        {TesselTiltNr, 1, 0, false, K::TiltCompass},
        {TesselGeoMagNr, 1, 0, false, K::TiltCompass},
        {TesselBirdNr, 1, 0, false, K::Light},
        {VostrelQVnr, 1, 0, false, K::OldVostrel},
        {VostrelQVnr, 2, 0, false, K::Paine},
        {VostrelCTDnr, 1, 0, false, K::VostrelCTD},
        {TesselHeartNr, 4, 0, false, K::HeartOld},
        {TesselHeartNr, 5, 0, false, K::Heart},
        {TesselHeartRFnr, 1, 0, false, K::Heart},
        {TesselSarvoHRTnr, 1, 0, false, K::Heart},
        {VostrelJXnr, 1, 0, false, K::Paine},
        {VostrelTDNr, 1, 0, false, K::VostrelTD},
        {PTQuorvanNr, 1, 0, false, K::EightWord},
        {VostrelLCnr, 1, 0, false, K::LoadCell},
        {TesselHulmaNr, 1, 0, false, K::TemperaturePressure},
        {TesselSarvoNr, 1, 0, false, K::TemperaturePressure},
        {TarnelTxNr, 1, 0, false, K::TemperaturePressure},
    };
    // Type and firmware are cast to int in the message so that the uint8_t firmware prints as a
    // number rather than a character.
    for (const TKindCase &c : cases)
        EXPECT_EQ(ChooseConversionKind(c.Type, c.Firmware, c.Suffix, c.TVariant), c.Kind)
            << "type " << int(c.Type) << " firmware " << int(c.Firmware);
}

TEST(ConversionKind, CommonTemperatureStepLeavesOutTheKindsWithTheirOwnWords)
{
    using K = TConversionKind;
    EXPECT_TRUE(TakesCommonTemperatureStep(K::TemperaturePressure, TesselHulmaNr, 1));
    EXPECT_TRUE(TakesCommonTemperatureStep(K::OldVostrel, VostrelQVnr, 1));
    EXPECT_FALSE(TakesCommonTemperatureStep(K::PressurePair, TesselHulmaNr, 1));
    EXPECT_FALSE(TakesCommonTemperatureStep(K::Paine, VostrelQVnr, 2));
    for (const TLoggerType type : {TesselBirdNr, TesselHeartNr, VostrelCTDnr, TesselHeartRFnr, TesselSarvoHRTnr,
                                   VostrelJXnr, VostrelTDNr, VostrelLCnr})
        EXPECT_FALSE(TakesCommonTemperatureStep(ChooseConversionKind(type, 5, 0, false), type, 5)) << int(type);
    // The pop-up recorder's byte blocks carry no temperature word.
    EXPECT_FALSE(TakesCommonTemperatureStep(K::EightWord, PTQuorvanNr, 1));
}

TEST(ConversionKind, PopUpRecorderHasNoBankStarts)
{
    // Firmware 1, 5 and 40 all give TBankCheck::None, so no firmware version turns bank checks on
    // for this type.
    for (const std::uint8_t firmware : {1, 5, 40})
        EXPECT_EQ(BankCheckFor(PTQuorvanNr, firmware), TBankCheck::None);
}

TEST(ConversionKind, LoadCellWritesItsOwnEchoLines)
{
    EXPECT_TRUE(WritesOwnDacLines(VostrelLCnr));
    EXPECT_TRUE(WritesOwnDacLines(VostrelTDNr));
    EXPECT_FALSE(WritesOwnDacLines(TesselHulmaNr));
}

TEST(TripleWords, LowNibbleBelongsToAHighNibbleToB)
{
    // The third byte 33 is 0x21. Its low nibble 1 becomes A's high byte and its high nibble 2
    // becomes B's, giving A = 272 and B = 544.
    const TTripleWords w = TripleWords(16, 32, 33);
    EXPECT_EQ(w.A, 16 + 256 * 1);
    EXPECT_EQ(w.B, 32 + 256 * 2);
    // The conductivity form swaps which low byte each nibble joins: A takes 32 with nibble 1, and
    // B takes 16 with nibble 2.
    const TTripleWords c = ConductivityTripleWords(16, 32, 33);
    EXPECT_EQ(c.A, 32 + 256 * 1);
    EXPECT_EQ(c.B, 16 + 256 * 2);
    // The first byte is the low byte.
    EXPECT_EQ(PairWord(0x34, 0x12), 0x1234);
}

// Filter settings (Option, Limits, Output), one rate and QI, the last good value before the call,
// the text expected, and the last good value after it.
struct THeartCase {
    std::uint8_t Option;
    std::uint8_t Limits;
    std::uint8_t Output;
    int Rate;
    int Qi;
    std::optional<int> LastGood;
    const char *Text;
    std::optional<int> LastGoodAfter;
};

TEST(HeartRateFilter, TextAndLastGoodValue)
{
    // Limits 20 < R < 250.
    const THeartCase cases[] = {
        // "QI=3", "Remove": a bad QI is removed.
        {0, 0, 1, 80, 3, std::nullopt, "____", std::nullopt},
        {0, 0, 1, 80, 2, std::nullopt, "80", std::nullopt},
        // "QI=3 and 2" counts 2 as bad too.
        {1, 0, 1, 80, 2, std::nullopt, "____", std::nullopt},
        // "AND": removed only when also outside the limits.
        {0, 1, 1, 80, 3, std::nullopt, "80", std::nullopt},
        {0, 1, 1, 300, 3, std::nullopt, "____", std::nullopt},
        // "OR": outside the limits is enough.
        {0, 2, 1, 300, 0, std::nullopt, "____", std::nullopt},
        // "Limits only".
        {2, 0, 1, 20, 0, std::nullopt, "____", std::nullopt},
        {2, 0, 0, 90, 0, 70, "90", 90},
        {2, 0, 0, 250, 0, 70, "70", 70},
        // "As last good": a good QI becomes the last good value, a bad one is replaced.
        {0, 0, 0, 90, 1, 70, "90", 90},
        {0, 0, 0, 90, 3, 70, "70", 70},
        {0, 0, 0, 90, 3, std::nullopt, "90", std::nullopt},
        {0, 1, 0, 90, 3, 70, "90", 70},
        {0, 2, 0, 300, 0, 70, "70", 70},
    };
    for (const THeartCase &c : cases) {
        // Every case gets a fresh filter with correction on and strict limits 20 < R < 250. For
        // example, option 2 (limits only) with output 0 turns rate 250 into the last good value,
        // "70", because 250 is not below the high limit.
        THeartRateFilter filter;
        filter.UseCorrection = true;
        filter.HighLimit = 250;
        filter.LowLimit = 20;
        filter.Options = c.Option;
        filter.LimitsWithQi = c.Limits;
        filter.Output = c.Output;
        // A copy is passed because FilterHeartRate may overwrite the last good value; the copy is
        // then compared with LastGoodAfter.
        std::optional<int> lastGood = c.LastGood;
        EXPECT_EQ(FilterHeartRate(filter, c.Rate, c.Qi, lastGood).toStdString(), c.Text)
            << int(c.Option) << " " << int(c.Limits) << " " << int(c.Output) << " R " << c.Rate << " QI " << c.Qi;
        EXPECT_EQ(lastGood, c.LastGoodAfter);
    }
}

TEST(HeartRateFilter, OffWritesTheRate)
{
    std::optional<int> lastGood;
    // A value-initialised filter writes the rate unchanged, even 1000 with QI 3, which the
    // correcting cases above would remove.
    EXPECT_EQ(FilterHeartRate(THeartRateFilter{}, 1000, 3, lastGood), QStringLiteral("1000"));
}

} // namespace
} // namespace pelagon
