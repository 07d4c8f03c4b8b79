/*
 * Checks the register-name tables that the map builds for every logger type, firmware byte and the
 * three output flags. There are three checks: parameterized tables of single names, compared after
 * trimming the padding; sweeps that check the table sizes and which registers are left empty; and
 * direct checks of the padding itself. A variant (type, firmware, OrviGen22, Bmd, Bad) picks the
 * layout for the information map and the RAM map. The last test drives the program-wide builders
 * through CoreState. Both builders write into the same RegisterListings().RegisterNames, so each
 * build replaces the names of the one before it.
 */
#include "core/state/core_state.h"
#include "core/fresh_state.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "link/registers/register_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelagon {
namespace {

// Fields are filled in declaration order: type, firmware, then the OrviGen22, Bmd and Bad flags,
// which all default to false. The firmware is narrowed to one byte, so only 0 to 255 reach the map
// unchanged, and the sweep's 254 and 255 sit at the top of that range.
TRegisterMapVariant Variant(TLoggerType type, int firmware, bool orviGen22 = false, bool bmd = false,
                            bool bad = false)
{
    return {type, static_cast<std::uint8_t>(firmware), orviGen22, bmd, bad};
}

// The stored name without its trailing padding, as the tables spell it.
std::string Name(const TRegisterNames &names, int reg)
{
    // The register number is used directly as the table index, so slot 0 lines up with register 0
    // and register n sits in slot n.
    QString name = names.at(static_cast<std::size_t>(reg));
    // Only trailing spaces are removed, so inner spaces stay: "Ligh_ C5_9" keeps its gap, and
    // "Data[  1]" keeps the spaces that right-align its number. A blank entry of nine spaces, such
    // as magnetic firmware 5 register 356, trims to "", the same as a truly empty entry.
    while (name.endsWith(u' '))
        name.chop(1);
    return name.toStdString();
}

// One expected name. Label is used only for printing, Variant picks the layout, and Expected is
// the trimmed name, where "" covers both an empty entry and an all-space one.
struct NameCase {
    const char *Label;
    TRegisterMapVariant Variant;
    int Register;
    const char *Expected;
};

// gtest finds this overload by argument-dependent lookup in the same namespace, so a failing
// parameter prints as its label and register number instead of a byte dump.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.Label << " register " << c.Register;
}

// Empty fixture; each instance takes one NameCase from the array it is instantiated with.
class InformationNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(InformationNames, NameTheRegister)
{
    const NameCase &c = GetParam();
    // The whole table is built for each case and one entry is read from it. Padding is trimmed
    // here and checked on its own in LiteralNamesArePaddedToNineGeneratedNamesAreNot.
    EXPECT_EQ(Name(InformationRegisterNames(c.Variant), c.Register), c.Expected);
}

// The edges of each range, the coefficient blocks and the firmware and flag
// variants, per line and generation.
const NameCase InformationCases[] = {
    // Identity block, every type.
    {"orvi", Variant(VostrelOrviNr, 21), 1, "SubTYPE"},
    {"sarvo", Variant(TesselSarvoNr, 20), 9, "SW_VER"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 23, "I_Time_h"},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 16, "BP_pr_L"},
    // Classic layout.
    {"JX", Variant(VostrelJXnr, 2), 24, "NU"},
    {"JX", Variant(VostrelJXnr, 2), 88, "CRC_L"},
    {"JX", Variant(VostrelJXnr, 2), 90, "Ttic_C0_0"},
    {"JX", Variant(VostrelJXnr, 2), 139, "Ttic_C4_9"},
    {"JX", Variant(VostrelJXnr, 2), 250, "Paine_C0_0"},
    {"JX", Variant(VostrelJXnr, 2), 339, "Paine_C8_9"},
    {"JX", Variant(VostrelJXnr, 2), 455, "Pcor_C0_0"},
    {"JX", Variant(VostrelJXnr, 2), 462, "Pcor_C0_7"},
    {"JX", Variant(VostrelJXnr, 2), 463, "Pcor_C1_0"},
    {"JX", Variant(VostrelJXnr, 2), 470, "Pcor_C1_7"},
    {"JX", Variant(VostrelJXnr, 2), 475, "PaineSN_2"},
    {"QV firmware 1", Variant(VostrelQVnr, 1), 90, "TEMP_C0_0"},
    {"QV firmware 1", Variant(VostrelQVnr, 1), 270, "Ti_C0_0"},
    {"QV firmware 1", Variant(VostrelQVnr, 1), 329, "Ti_C5_9"},
    {"QV firmware 1", Variant(VostrelQVnr, 1), 330, ""},
    {"QV firmware 5", Variant(VostrelQVnr, 5), 90, "Ttic_C0_0"},
    {"QV firmware 5", Variant(VostrelQVnr, 5), 270, "Paine_C2_0"},
    {"LC", Variant(VostrelLCnr, 1), 32, "LC-Snr_0"},
    {"LC", Variant(VostrelLCnr, 1), 37, "NU"},
    {"LC", Variant(VostrelLCnr, 1), 189, "LCcc_C4_9"},
    {"orvi firmware 21", Variant(VostrelOrviNr, 21), 84, "NU"},
    {"orvi firmware 21", Variant(VostrelOrviNr, 21), 85, "MaxTb_L"},
    {"orvi firmware 21", Variant(VostrelOrviNr, 21), 87, "MinTb_L"},
    {"orvi firmware 22", Variant(VostrelOrviNr, 22, true), 82, "NU"},
    {"orvi firmware 22", Variant(VostrelOrviNr, 22, true), 83, "NU"},
    {"orvi firmware 22", Variant(VostrelOrviNr, 22, true), 84, "TBmin_L"},
    {"orvi firmware 22", Variant(VostrelOrviNr, 22, true), 87, "TBmax_H"},
    {"orvi", Variant(VostrelOrviNr, 21), 149, "TEMP_C5_9"},
    {"orvi", Variant(VostrelOrviNr, 21), 209, "------"},
    {"3D", Variant(Vostrel3DNr, 0), 330, "Zar_REF_0"},
    {"3D", Variant(Vostrel3DNr, 0), 340, "Zar_C1_0"},
    {"3D", Variant(Vostrel3DNr, 0), 518, "MinZb_L"},
    {"3D", Variant(Vostrel3DNr, 0), 519, ""},
    {"3D", Variant(Vostrel3DNr, 0), 721, ""},
    {"3D with OrviGen22", Variant(Vostrel3DNr, 0, true), 86, "TBmax_L"},
    {"JX ignores OrviGen22", Variant(VostrelJXnr, 2, true), 84, "DAC2_L"},
    // The Tessel-line layout.
    {"sarvo", Variant(TesselSarvoNr, 20), 30, "CRC_L"},
    {"sarvo", Variant(TesselSarvoNr, 20), 67, "1_CNTH0"},
    {"sarvo", Variant(TesselSarvoNr, 20), 114, "7_NCNT1"},
    {"sarvo", Variant(TesselSarvoNr, 20), 115, "1_ISP"},
    {"sarvo", Variant(TesselSarvoNr, 20), 128, "14_ISP"},
    {"sarvo", Variant(TesselSarvoNr, 20), 139, "PSensType"},
    {"sarvo", Variant(TesselSarvoNr, 20), 140, "TEMP_C0_0"},
    {"sarvo", Variant(TesselSarvoNr, 20), 199, "TEMP_C5_9"},
    {"sarvo", Variant(TesselSarvoNr, 20), 200, "Pres_C0_0"},
    {"sarvo", Variant(TesselSarvoNr, 20), 260, "PTR_REF_0"},
    {"sarvo", Variant(TesselSarvoNr, 20), 269, "PTR_REF_9"},
    {"sarvo", Variant(TesselSarvoNr, 20), 270, "PTR_C1_0"},
    {"sarvo", Variant(TesselSarvoNr, 20), 319, "PTR_C5_9"},
    {"hulma firmware 10", Variant(TesselHulmaNr, 10), 67, "1_CNTH0"},
    {"hulma firmware 10", Variant(TesselHulmaNr, 10), 62, "S_CNTH0"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 67, "1_M0"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 111, "7_Scnt"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 62, "S_M0"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 24, "NU"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 24, "S_Year"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 29, "S_second"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 61, "S_Year"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 65, "S_Minute"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 62, "S_Month"},
    {"hulma firmware 17", Variant(TesselHulmaNr, 17), 66, "1_ITCV"},
    {"irva firmware 3", Variant(TesselIrvaNr, 3), 64, "S_Scnt"},
    {"bird firmware 4", Variant(TesselBirdNr, 4), 63, "S_CNTH1"},
    {"bird firmware 5", Variant(TesselBirdNr, 5), 63, "S_M1"},
    {"hulmaRF firmware 1", Variant(TesselHulmaRFNr, 1), 62, "S_Month"},
    {"hulmaRF firmware 1", Variant(TesselHulmaRFNr, 1), 68, "1_M1"},
    {"hulma-HRT firmware 0", Variant(TesselHeartNr, 0), 67, "1_CNTH0"},
    {"hulma-HRT firmware 0", Variant(TesselHeartNr, 0), 70, "1_CNTS"},
    {"hulma-HRT firmware 1", Variant(TesselHeartNr, 1), 67, "1_ICO"},
    {"hulma-HRT firmware 1", Variant(TesselHeartNr, 1), 70, "1_Scnt"},
    {"hulma-HRT firmware 1", Variant(TesselHeartNr, 1), 109, "7_ICO"},
    {"hulma-HRT firmware 1", Variant(TesselHeartNr, 1), 114, "7_N1"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 199, "TEMP_C5_9"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 200, "NU"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 205, "Period_1"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 214, "LP_FIR_C2"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 217, "LP_FIR_C5"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 219, "HP-IIRA01"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 224, "HP-IIRA13"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 229, "HP-IIRB_h"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 230, ""},
    {"hulmaRF-HRT", Variant(TesselHeartRFnr, 15), 60, "RFD_REF"},
    {"CTD", Variant(TesselCTDNr, 15), 320, "Salt_C0_0"},
    {"CTD", Variant(TesselCTDNr, 15), 564, "SA11_C3_4"},
    {"CTD", Variant(TesselCTDNr, 15), 565, "SA11_C3_5"},
    {"CTD", Variant(TesselCTDNr, 15), 566, "SA11_C3_6"},
    {"CTD", Variant(TesselCTDNr, 15), 630, "SA11C10_0"},
    {"CTD", Variant(TesselCTDNr, 15), 649, "SA11C11_9"},
    {"CTD", Variant(TesselCTDNr, 15), 731, "NU"},
    {"GPS", Variant(TesselGPSNr, 17), 25, "N/S"},
    {"GPS", Variant(TesselGPSNr, 17), 190, "LGCNT_H"},
    {"GPS", Variant(TesselGPSNr, 17), 200, "TEMP_C0_0"},
    {"GPS", Variant(TesselGPSNr, 17), 330, "PTR_C1_0"},
    {"GPS", Variant(TesselGPSNr, 17), 399, "M4LG_H"},
    {"logic CTD", Variant(TesselLogicCTDNr, 6), 655, "RPLR_L"},
    {"tilt", Variant(TesselTiltNr, 6), 320, "OrigoX_L"},
    {"tilt", Variant(TesselTiltNr, 6), 354, "MaxWB_L"},
    {"tilt", Variant(TesselTiltNr, 6), 355, "MaxWB_H"},
    {"tilt", Variant(TesselTiltNr, 6), 357, "MVec_H"},
    {"tilt", Variant(TesselTiltNr, 6), 575, "NU"},
    {"bird", Variant(TesselBirdNr, 7), 200, "Ligh_C0_0"},
    {"bird", Variant(TesselBirdNr, 7), 258, "Ligh_C5_8"},
    {"bird", Variant(TesselBirdNr, 7), 259, "Ligh_ C5_9"},
    {"bird", Variant(TesselBirdNr, 7), 270, "LTR_C1_0"},
    {"irvaRF", Variant(TesselIrvaRFnr, 2), 259, "------"},
    {"irvaRF", Variant(TesselIrvaRFnr, 2), 260, ""},
    {"sonic firmware 7", Variant(TesselSonicNr, 7), 331, "MeasStat"},
    {"sonic firmware 7", Variant(TesselSonicNr, 7), 332, "1_Var"},
    {"sonic firmware 7", Variant(TesselSonicNr, 7), 831, "500_Var"},
    {"sonic firmware 8", Variant(TesselSonicNr, 8), 326, "Log Code"},
    {"sonic firmware 8", Variant(TesselSonicNr, 8), 340, "1_Var"},
    {"sonic firmware 8", Variant(TesselSonicNr, 8), 831, "492_Var"},
    {"sonic firmware 9", Variant(TesselSonicNr, 9), 319, "PTR_C5_9"},
    {"sonic firmware 9", Variant(TesselSonicNr, 9), 320, ""},
    {"kovra", Variant(TesselKovraNr, 9), 332, "1_Var"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 356, ""},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 360, "UTR_C1_0"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 515, "MagTr_H"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 516, "MAXPTC_L"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 537, "NU"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 540, "XTR_C1_0"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 689, "ZTR_C5_9"},
    {"magnetic firmware 5", Variant(TesselMagneticNr, 5, false, true, true), 831, "NU"},
    {"magnetic firmware 4", Variant(TesselMagneticNr, 4, false, true, false), 360, "UTR_C1_0"},
    {"magnetic firmware 4", Variant(TesselMagneticNr, 4, false, true, false), 516, "NU"},
    {"magnetic firmware 3", Variant(TesselMagneticNr, 3), 356, "MVec_L"},
    {"magnetic firmware 3", Variant(TesselMagneticNr, 3), 358, "NU"},
    {"GeoMag", Variant(TesselGeoMagNr, 3), 356, ""},
    {"GeoMag", Variant(TesselGeoMagNr, 3), 537, "GeoMTr_L"},
    {"GeoMag", Variant(TesselGeoMagNr, 3), 1022, "NU"},
    // Vostrel CTD and TD, PT Quorvan, Tarnel.
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 33, "Channel"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 59, "Seq.Point"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 67, "1_ICO"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 320, "Cr_C0_0"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 565, "SA11_C3_5"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 835, "MaxCrtcH_L"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 836, "MaxCrtcH_L"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 1089, "Crti_C5_9"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 1156, "NU"},
    {"Vostrel CTD firmware 0", Variant(VostrelCTDnr, 0), 24, "NU"},
    {"Vostrel CTD firmware 0", Variant(VostrelCTDnr, 0), 61, "S_ITC"},
    {"Vostrel CTD firmware 0", Variant(VostrelCTDnr, 0), 67, "1_CNTH0"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 137, "NU"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 139, "PSTYPE"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 320, "NU"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 440, "MinPB_L"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 770, "Ti_C0_0"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 832, "MinTiB_L"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 833, "NU"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 969, "Ptic_C5_9"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 32, "L_POR_A0"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 60, "Rel-Status"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 128, "14_ISP"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 195, "SR_Orbi_0"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 205, "SR_Orbi_10"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 232, "SR_Orbi_37"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 329, "Ti_1\u00B0_C0_0"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 337, "Ti_1\u00B0_C1_0"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 392, "Ti_5\u00B0_C5_7"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 946, "ADC-Gain4"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 1024, "NU"},
    {"PT Quorvan firmware 0", Variant(PTQuorvanNr, 0), 114, "7_NCNT1"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 60, "Tx_ID"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 170, "TEMP_C0_0"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 230, "Pres_C0_0"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 349, "PTR_C5_9"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 352, "NU"},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 40, "NU"},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 229, "TEMP_C5_9"},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 230, ""},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 349, ""},
};

// Makes one test per entry of InformationCases under the prefix Layouts, each labelled through
// PrintTo.
INSTANTIATE_TEST_SUITE_P(Layouts, InformationNames, ::testing::ValuesIn(InformationCases));

TEST(InformationRegisterMap, SizesTheTableForTheTypesFullImage)
{
    // Each table holds RIDLength + 1 entries: slot 0 plus registers 1 to RIDLength. Firmware 1 is
    // used for every type here, and the sweep below does not check sizes for other generations.
    for (const TLoggerType type : AllLoggerTypes)
        EXPECT_EQ(InformationRegisterNames(Variant(type, 1)).size(), RecorderTypes[type].RIDLength + 1u)
            << TypeNumber(type);
    // ltHalvane is in AllLoggerTypes, so together with the loop above this also requires its
    // RIDLength to be zero. Firmware 7 gives the same single slot as firmware 1.
    EXPECT_EQ(InformationRegisterNames(Variant(ltHalvane, 7)).size(), 1u);
}

TEST(InformationRegisterMap, IdentityBlockIsTheSameForEveryType)
{
    // Sarvo firmware 20 is the reference, and the raw names, padding included, must match
    // registers 1 to 23 of every other type.
    const TRegisterNames reference = InformationRegisterNames(Variant(TesselSarvoNr, 20));
    for (const TLoggerType type : AllLoggerTypes) {
        // ltHalvane's table holds only slot 0, so indexing registers 1 to 23 would run past its
        // end.
        if (type == ltHalvane)
            continue;
        const TRegisterNames names = InformationRegisterNames(Variant(type, 1));
        for (int reg = 1; reg <= 23; ++reg)
            EXPECT_EQ(names[reg], reference[reg]) << TypeNumber(type) << " register " << reg;
    }
}

// Names taken as literals from a table are right-padded to nine characters, for example "SW_VER"
// plus three spaces and "RUN_STAT" plus one. Names built from a pattern, such as the counter name
// "1_ISP", keep their own length. Blank entries are nine spaces rather than empty, so the sweep
// counts them as named.
TEST(InformationRegisterMap, LiteralNamesArePaddedToNineGeneratedNamesAreNot)
{
    const TRegisterNames names = InformationRegisterNames(Variant(TesselSarvoNr, 20));
    EXPECT_EQ(names[9], "SW_VER   ");
    EXPECT_EQ(names[47], "RUN_STAT ");
    EXPECT_EQ(names[39], "PC_PORCNT");
    EXPECT_EQ(names[140], "TEMP_C0_0");
    EXPECT_EQ(names[115], "1_ISP");
    EXPECT_EQ(InformationRegisterNames(Variant(TesselMagneticNr, 5, false, true, true))[356], "         ");
    EXPECT_EQ(InformationRegisterNames(Variant(VostrelCTDnr, 6))[849], "         ");
}

TEST(InformationRegisterMap, OneRegistersNameOutsideTheImageIsEmpty)
{
    // The single lookup returns the same padded text as the full table.
    EXPECT_EQ(InformationRegisterName(Variant(TesselSarvoNr, 20), 30), "CRC_L    ");
    // Register 0 gives "".
    EXPECT_EQ(InformationRegisterName(Variant(TesselSarvoNr, 20), 0), "");
    // Sarvo's information image ends at register 319 ("PTR_C5_9" in the cases), so 320 is past it
    // and gives "".
    EXPECT_EQ(InformationRegisterName(Variant(TesselSarvoNr, 20), 320), "");
    // A type with no registers gives "" even for register 1.
    EXPECT_EQ(InformationRegisterName(Variant(ltHalvane, 1), 1), "");
}

// Registers the layouts leave unnamed; every other register of every type and
// generation carries a name.
std::set<int> UnnamedRegisters(const TRegisterMapVariant &v)
{
    // Lists the registers whose entries must be exactly empty for a variant. Only Type and
    // FirmwareVersion are read, so the flags never change which registers are empty.
    std::set<int> unnamed;
    // Both bounds are inclusive: add(230, 231) marks two registers.
    auto add = [&](int first, int last) {
        for (int reg = first; reg <= last; ++reg)
            unnamed.insert(reg);
    };
    switch (v.Type) {
    case VostrelQVnr:
        // QV firmware 0 and 1 stop naming at 329, which agrees with the case that expects "" at QV
        // firmware 1 register 330. From firmware 2 on, the whole image is named.
        if (v.FirmwareVersion < 2)
            add(330, 475);
        break;
    case Vostrel3DNr:
        add(519, 721);
        break;
    case TesselHeartNr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
        // The HRT layouts end their named block at 229 ("HP-IIRB_h"), which leaves 230 and 231
        // empty.
        add(230, 231);
        break;
    case TesselHulmaRFNr:
    case TesselIrvaRFnr:
        add(260, 319);
        break;
    case TesselSonicNr:
        // From firmware 9, sonic keeps the common layout up to 319 ("PTR_C5_9") and leaves 320 to
        // 831 empty. Firmware 7 and 8 fill these registers with their "_Var" entries instead.
        if (v.FirmwareVersion >= 9)
            add(320, 831);
        break;
    case TarnelRxNr:
        // Tarnel Rx names nothing from 230 (just after "TEMP_C5_9" at 229) to 349; the cases check
        // both ends.
        add(230, 349);
        break;
    default:
        break;
    }
    return unnamed;
}

// Firmware bytes on both sides of every threshold the map knows.
std::set<int> Generations(TLoggerType type)
{
    // Fixed bytes that cover the firmware splits the cases test directly (QV below 2; sonic 7, 8
    // and 9; orvi 21 and 22) plus both ends of the byte range.
    std::set<int> firmware{0, 1, 2, 7, 8, 9, 21, 22, 254, 255};
    // Each of the four per-type version tables gives a threshold, and both that threshold and the
    // byte below it are swept, so each side of every firmware switch is built at least once.
    for (const std::uint8_t threshold :
         {NewFirmwareVersion[type], StartDateVersion[type], IntervalFlagsVersion[type], Crc16PacketVersion[type]}) {
        firmware.insert(threshold);
        // Without this guard, threshold - 1 is computed as an int and would put -1 in the set,
        // which Variant would then turn into 255.
        if (threshold > 0)
            firmware.insert(threshold - 1);
    }
    return firmware;
}

TEST(InformationRegisterMap, EveryTypeAndGenerationNamesEveryRegisterItsLayoutNames)
{
    // Collected first: one assertion per register would make the sweep slow.
    std::vector<std::string> wrong;
    for (const TLoggerType type : AllLoggerTypes) {
        for (const int firmware : Generations(type)) {
            for (int flags = 0; flags < 8; ++flags) {
                // Bit 0 of flags sets OrviGen22, bit 1 Bmd and bit 2 Bad. For example, flags 6
                // gives Bmd and Bad on with OrviGen22 off, as in the magnetic firmware 5 cases.
                // All eight combinations are built for each type and firmware.
                const TRegisterMapVariant v = Variant(type, firmware, flags & 1, flags & 2, flags & 4);
                const TRegisterNames names = InformationRegisterNames(v);
                const std::set<int> unnamed = UnnamedRegisters(v);
                // Slot 0 is skipped, and the bound comes from the table itself, so this sweep
                // checks emptiness but not size.
                for (int reg = 1; reg < static_cast<int>(names.size()); ++reg)
                    if (names[reg].isEmpty() != (unnamed.count(reg) == 1))
                        wrong.push_back("type " + std::to_string(TypeNumber(type)) + " firmware " +
                                        std::to_string(firmware) + " flags " + std::to_string(flags) +
                                        " register " + std::to_string(reg) + " '" + names[reg].toStdString() +
                                        "'");
            }
        }
    }
    // Comparing with an empty vector makes gtest print every collected mismatch in one failure
    // message.
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// Same shape as InformationNames, but reading the RAM map.
class RamNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RamNames, NameTheRegister)
{
    const NameCase &c = GetParam();
    // Trimmed the same way as the information names, so the RAM padding is checked separately.
    EXPECT_EQ(Name(RamRegisterNames(c.Variant), c.Register), c.Expected);
}

// The RAM layouts change at their own firmware splits: sarvo 15 and 16 differ at registers 121 to
// 126, and so do logic 1 and 2 at 124. Vostrel TD numbers its data registers from register 13, so
// the index is register minus 12: 13 gives "Data[  1]" and 292 gives "Data[280]".
const NameCase RamCases[] = {
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 1, "TMRO"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 121, "CRC_H"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 122, "CRCBUF"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 124, ""},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 126, "CRC_L"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 213, "1_SP"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 226, "14_SP"},
    {"sarvo firmware 16", Variant(TesselSarvoNr, 16), 349, "-------"},
    {"sarvo firmware 15", Variant(TesselSarvoNr, 15), 121, "-------"},
    {"sarvo firmware 15", Variant(TesselSarvoNr, 15), 122, "-------"},
    {"sarvo firmware 15", Variant(TesselSarvoNr, 15), 124, "LAdr_P"},
    {"sarvo firmware 15", Variant(TesselSarvoNr, 15), 126, "CRC"},
    {"sarvo-R", Variant(TesselSarvoRNr, 0), 126, "CRC"},
    {"hulma firmware 10", Variant(TesselHulmaNr, 10), 33, "MCNT0"},
    {"hulma firmware 10", Variant(TesselHulmaNr, 10), 42, "R_MCNTM"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 33, "M0"},
    {"hulma firmware 11", Variant(TesselHulmaNr, 11), 42, "R_Scnt"},
    {"logic", Variant(TesselLogicNr, 2), 121, "B1SA"},
    {"logic", Variant(TesselLogicNr, 2), 124, ""},
    {"logic firmware 1", Variant(TesselLogicNr, 1), 124, "LAdr_P"},
    {"GPS", Variant(TesselGPSNr, 17), 126, "CRC/FLAG3"},
    {"GPS", Variant(TesselGPSNr, 17), 326, "MP8_H/TDC_3"},
    {"sonic firmware 3", Variant(TesselSonicNr, 3), 121, "TEST"},
    {"sonic firmware 3", Variant(TesselSonicNr, 3), 126, "CRC"},
    {"sonic firmware 7", Variant(TesselSonicNr, 7), 119, "DSPINR"},
    {"sonic firmware 7", Variant(TesselSonicNr, 7), 126, "CRC_L"},
    {"sonic firmware 8", Variant(TesselSonicNr, 8), 59, "LL_CNT"},
    {"sonic firmware 8", Variant(TesselSonicNr, 8), 119, "L_CNT"},
    {"sonic firmware 9", Variant(TesselSonicNr, 9), 59, "R_SAC"},
    {"sonic firmware 9", Variant(TesselSonicNr, 9), 119, "-------"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 33, "M0"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 349, "-------"},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 350, ""},
    {"PT Quorvan", Variant(PTQuorvanNr, 1), 456, ""},
    {"JX", Variant(VostrelJXnr, 2), 126, "CRC"},
    {"JX", Variant(VostrelJXnr, 2), 171, ""},
    {"JX", Variant(VostrelJXnr, 2), 333, "MT32_H"},
    {"orvi", Variant(VostrelOrviNr, 22), 62, "DATAEND"},
    {"orvi", Variant(VostrelOrviNr, 22), 112, "WDAY"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 13, "Data[  1]"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 112, "Data[100]"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 292, "Data[280]"},
    {"Vostrel TD", Variant(VostrelTDNr, 3), 324, "Flag_Vostre"},
    {"Vostrel CTD", Variant(VostrelCTDnr, 6), 456, "DAC2_H"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 66, "Sequence01"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 79, "Sequence14"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 108, "RFBuffer12"},
    {"hulma-HRT", Variant(TesselHeartNr, 15), 114, "CLKerror"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 1, "FlagTarneL"},
    {"Tarnel Tx", Variant(TarnelTxNr, 2), 38, "MES_Adr_W"},
    {"Tarnel Rx", Variant(TarnelRxNr, 2), 111, "TxCount-H"},
};

// Makes one test per entry of RamCases under the prefix Layouts.
INSTANTIATE_TEST_SUITE_P(Layouts, RamNames, ::testing::ValuesIn(RamCases));

TEST(RamRegisterMap, LiteralNamesArePaddedToTenAndElevenInTheVostrelCtdMap)
{
    // Literal RAM names are padded to ten characters, "TMRO" plus six spaces, and an unnamed slot
    // is ten spaces.
    EXPECT_EQ(RamRegisterNames(Variant(TesselSarvoNr, 16))[1], "TMRO      ");
    EXPECT_EQ(RamRegisterNames(Variant(TesselSarvoNr, 16))[60], "          ");
    // The Vostrel CTD RAM map pads to eleven characters: "Flag_Serial" already has eleven, and
    // "NU" gets nine spaces.
    EXPECT_EQ(RamRegisterNames(Variant(VostrelCTDnr, 6))[1], "Flag_Serial");
    EXPECT_EQ(RamRegisterNames(Variant(VostrelCTDnr, 6))[8], "NU         ");
    // "Data[  1]" is a generated name, so it keeps its nine characters with no extra padding.
    EXPECT_EQ(RamRegisterNames(Variant(VostrelCTDnr, 6))[13], "Data[  1]");
}

TEST(RamRegisterMap, EveryTypeAndGenerationNamesEveryRamRegister)
{
    for (const TLoggerType type : AllLoggerTypes) {
        for (const int firmware : Generations(type)) {
            // No flags are set here; only type and firmware are swept for the RAM map.
            const TRegisterNames names = RamRegisterNames(Variant(type, firmware));
            // ASSERT_EQ ends the whole test on a size mismatch, so a table that is too short is
            // never indexed by the loop below.
            ASSERT_EQ(names.size(), RecorderTypes[type].RAMLength + 1u);
            for (int reg = 1; reg < static_cast<int>(names.size()); ++reg)
                EXPECT_EQ(names[reg].isEmpty(), type == PTQuorvanNr && reg >= 350)
                    << "type " << TypeNumber(type) << " firmware " << firmware << " register " << reg;
        }
    }
}

using ProgramWideRegisterNames = FreshState;

TEST_F(ProgramWideRegisterNames, BuildFromTheCurrentRecorderAndItsFlags)
{
    CoreState &core = Core();
    // CurrentLogger is rebuilt over every type in AllLoggerTypes before SetLoggerType picks one
    // from it.
    core.CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    core.CurrentLogger.SetLoggerType(VostrelOrviNr);
    core.CurrentLogger.FirmwareVersion = 22;
    // With orvi firmware 22, the OrviGen22 flag in CoreState makes the build choose the same
    // layout as the variant case with the flag set, so register 84 reads "TBmin_L".
    core.OrviGen22 = true;
    // The build takes no arguments: type, firmware and flags are all read from the core state set
    // above.
    BuildRegisterNames();
    const TRegisterNames &names = RegisterListings().RegisterNames;
    // The orvi image ends at register 209 ("------"), which gives 210 entries including slot 0.
    ASSERT_EQ(names.size(), 210u);
    // "TBmin_L" has seven characters, and the two trailing spaces bring it to the literal width of
    // nine.
    EXPECT_EQ(names[84], "TBmin_L  ");

    core.CurrentLogger.SetLoggerType(TesselMagneticNr);
    core.CurrentLogger.FirmwareVersion = 4;
    // Bmd on and Bad off matches the magnetic firmware 4 case, where 360 is "UTR_C1_0". That name
    // is generated, so it keeps its eight characters with no padding.
    core.BmdOutputEnabled = true;
    core.BadOutputEnabled = false;
    BuildRegisterNames();
    EXPECT_EQ(RegisterListings().RegisterNames.size(), 832u);
    EXPECT_EQ(RegisterListings().RegisterNames[360], "UTR_C1_0");

    // The RAM build replaces the information names in the same RegisterNames: 350 entries for
    // magnetic, with register 59 padded to ten.
    BuildRamRegisterNames();
    EXPECT_EQ(RegisterListings().RegisterNames.size(), 350u);
    EXPECT_EQ(RegisterListings().RegisterNames[59], "DEG_REF   ");
}

} // namespace
} // namespace pelagon
