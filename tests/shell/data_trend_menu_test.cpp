/*
 * Checks which per-type menu items DataTrendMenuItems shows for given conditions: a recorder type,
 * a firmware number, a serial number and two flags. Shown turns the item list into a
 * name-to-visibility map. A name missing from the list reads as false through operator[], so
 * EXPECT_FALSE also passes for an absent item.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelagon {
namespace {

std::map<std::string, bool> Shown(const TDataTrendConditions &conditions)
{
    std::map<std::string, bool> shown;
    for (const TPerTypeMenuItem &item : DataTrendMenuItems(conditions))
        shown[std::string(item.Name)] = item.Shown;
    return shown;
}

TEST(DataTrendMenu, TiltItemsFollowTheFamily)
{
    // The tilt type shows ShowBAD at firmware 5 but not at firmware 4.
    auto shown = Shown({TesselTiltNr, 5, 100, false, false});
    EXPECT_TRUE(shown["ViewTNR"]);
    EXPECT_TRUE(shown["ilt90A901"]);
    EXPECT_FALSE(shown["ViewMag"]); // type 17 has no magnetic files
    EXPECT_TRUE(shown["ShowBAD"]);
    EXPECT_FALSE(Shown({TesselTiltNr, 4, 100, false, false})["ShowBAD"]);

    // For the compass tilt, serial 535 at firmware 4 shows ShowBMD and serial 534 does not. The
    // geomagnetic type shows it at firmware 1 and serial 0.
    shown = Shown({TesselCompTiltNr, 4, 535, false, false});
    EXPECT_TRUE(shown["ViewMNR"]);
    EXPECT_TRUE(shown["ShowBMD"]); // firmware 4 above serial 534
    EXPECT_FALSE(Shown({TesselCompTiltNr, 4, 534, false, false})["ShowBMD"]);
    EXPECT_TRUE(Shown({TesselGeoMagNr, 1, 0, false, false})["ShowBMD"]);

    // Each of the three magnetic types shows all three magnetic items, while the plain tilt shows
    // none.
    for (const TLoggerType type : {TesselCompTiltNr, TesselMagneticNr, TesselGeoMagNr}) {
        shown = Shown({type, 1, 0, false, false});
        EXPECT_TRUE(shown["ViewMag"] && shown["ViewMNR"] && shown["ViewMHN"]) << static_cast<int>(type);
    }
    shown = Shown({TesselTiltNr, 1, 0, false, false});
    EXPECT_FALSE(shown["ViewMag"] || shown["ViewMNR"] || shown["ViewMHN"]);

    shown = Shown({VostrelOrviNr, 1, 0, false, false});
    EXPECT_FALSE(shown["ViewTNR"]);
    EXPECT_FALSE(shown["Hat1"]);
}

TEST(DataTrendMenu, CorrectionFilesFollowTypeFirmwareAndVariant)
{
    // On this type ViewTempTiCorr needs firmware 2, while PressurebinTempTiCorrBPI1 already shows
    // at firmware 1.
    EXPECT_FALSE(Shown({VostrelQVnr, 1, 0, false, false})["ViewTempTiCorr"]);
    EXPECT_TRUE(Shown({VostrelQVnr, 2, 0, false, false})["ViewTempTiCorr"]);
    EXPECT_TRUE(Shown({VostrelQVnr, 1, 0, false, false})["PressurebinTempTiCorrBPI1"]);
    // ViewPressCorr shows when only the second flag is set; setting the first flag as well hides
    // it.
    EXPECT_TRUE(Shown({VostrelQVnr, 1, 0, false, true})["ViewPressCorr"]);
    EXPECT_FALSE(Shown({VostrelQVnr, 1, 0, true, true})["ViewPressCorr"]);
    EXPECT_TRUE(Shown({TesselCTDNr, 1, 0, false, false})["ViewCondCorr"]);
    EXPECT_TRUE(Shown({VostrelJXnr, 1, 0, false, false})["ViewVOH"]);
    EXPECT_TRUE(Shown({TesselHeartNr, 1, 0, false, false})["Has1"]);
}

} // namespace
} // namespace pelagon
