/*
 * Checks, over a table of recorder types, which out-of-range form OorFormForType picks for each.
 * The form is one of temperature, CTD, three-axis, two-axis, temperature-depth, or none for the
 * types that have no such form.
 */
#include "shell/reconversion/reconversion_commands.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ReconversionCommandsTest, EachRecorderTypeOpensItsOutOfRangeForm)
{
    const struct {
        TLoggerType Type;
        TOorFormKind Kind;
    } cases[] = {
        {VostrelOrviNr, TOorFormKind::Temperature},   {TesselHeartNr, TOorFormKind::Temperature},
        {TesselSarvoHRTnr, TOorFormKind::Temperature}, {TesselCTDNr, TOorFormKind::Ctd},
        {VostrelCTDnr, TOorFormKind::Ctd},             {Vostrel3DNr, TOorFormKind::ThreeAxis},
        {TesselCompassNr, TOorFormKind::TwoAxis},      {TesselLogicPRNr, TOorFormKind::TwoAxis},
        {ltHalvane, TOorFormKind::None},               {PTQuorvanNr, TOorFormKind::None},
        {VostrelTDNr, TOorFormKind::TemperatureDepth}, {TesselZervaNr, TOorFormKind::TemperatureDepth},
        {TesselBirdNr, TOorFormKind::TemperatureDepth},
    };
    // The type is streamed as an int, so a failing case names the recorder type it came from.
    for (const auto &c : cases)
        EXPECT_EQ(OorFormForType(c.Type), c.Kind) << int(c.Type);
}

} // namespace
} // namespace pelagon
