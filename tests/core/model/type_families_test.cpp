/*
 * Checks each membership table of type families against an explicit list of type enum names.
 * Building the expected table from the list and comparing it at every entry of AllLoggerTypes
 * catches a missing member and an extra one alike. A second test checks that the ltHalvane type
 * belongs to none of a set of families.
 */
#include "core/model/type_families.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace pelagon {
namespace {

// The families are written as type numbers; naming the members here catches a
// mistyped number.
struct FamilyCase {
    std::string_view Name;
    // Held by reference, so each case points at the global family table itself.
    const TypeTable<bool> &Family;
    std::vector<TLoggerType> Members;
};

TEST(TypeFamilies, HoldExactlyTheirNamedMembers)
{
    const FamilyCase cases[] = {
        {"heart rate", HeartRateTypes, {TesselHeartNr, TesselHeartRFnr, TesselSarvoHRTnr}},
        {"heart layout", HeartLayoutTypes, {TesselHeartNr, TesselHeartRFnr, TesselSarvoHRTnr, TarnelTxNr, TarnelRxNr}},
        {"heart memory", HeartMemoryTypes, {TesselHeartNr, TesselHeartRFnr, TesselSarvoHRTnr, TarnelTxNr}},
        {"tarnel", TarnelTypes, {TarnelTxNr, TarnelRxNr}},
        {"usb", UsbTypes, {VostrelCTDnr, VostrelTDNr, PTQuorvanNr}},
        {"vostrel ctd layout", VostrelCtdLayoutTypes, {VostrelCTDnr, VostrelTDNr}},
        {"tessel ctd", TesselCtdTypes, {TesselCTDNr, TesselLogicCTDNr}},
        {"logic", LogicTypes, {TesselLogicNr, TesselLogicCTDNr, TesselLogicPRNr}},
        {"pitch and roll", PitchRollTypes, {TesselPRNr, TesselLogicPRNr}},
        {"tilt", TiltTypes, {TesselTiltNr, TesselCompTiltNr, TesselMagneticNr, TesselGeoMagNr}},
        {"heading tilt", HeadingTiltTypes, {TesselCompTiltNr, TesselMagneticNr, TesselGeoMagNr}},
        {"magnetic", MagneticTypes, {TesselMagneticNr, TesselGeoMagNr}},
        {"sound", SoundTypes, {TesselSonicNr, TesselKovraNr}},
        {"rf", RFTypes, {TesselHulmaRFNr, TesselHeartRFnr, TesselIrvaRFnr}},
        {"transmitter", TransmitterTypes, {TesselHulmaRFNr, TesselHeartRFnr, TesselIrvaRFnr, TarnelTxNr}},
        {"inner temperature", InnerTemperatureTypes,
         {VostrelQVnr, VostrelCTDnr, VostrelJXnr, VostrelTDNr, PTQuorvanNr}},
        {"light sensor", LightSensorTypes, {TesselBirdNr, PTQuorvanNr}},
        {"classic vostrel", ClassicVostrelTypes, {VostrelOrviNr, VostrelQVnr, Vostrel3DNr, VostrelJXnr, VostrelLCnr}},
    };
    for (const FamilyCase &c : cases) {
        // Only the listed members are set to true here. Every type is then compared, so any type
        // the family holds beyond the list fails, named by its type number.
        TypeTable<bool> expected;
        for (const TLoggerType member : c.Members)
            expected[member] = true;
        for (const TLoggerType type : AllLoggerTypes)
            EXPECT_EQ(c.Family[type], expected[type]) << c.Name << ", type " << TypeNumber(type);
    }
}

TEST(TypeFamilies, TheEmptyPlaceholderBelongsToNoFamily)
{
    // This list also takes in TesselLineTypes, CableTypes and IdAcknowledgeTypes, which the case
    // list above leaves out, and it skips a few of the families checked there.
    for (const TypeTable<bool> *family : {&HeartLayoutTypes, &UsbTypes, &TesselCtdTypes, &LogicTypes, &TiltTypes,
                                          &SoundTypes, &TransmitterTypes, &InnerTemperatureTypes, &LightSensorTypes,
                                          &TesselLineTypes, &ClassicVostrelTypes, &CableTypes, &IdAcknowledgeTypes})
        EXPECT_FALSE((*family)[ltHalvane]);
}

} // namespace
} // namespace pelagon
