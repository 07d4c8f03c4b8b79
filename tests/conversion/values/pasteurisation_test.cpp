/*
 * Tests two value helpers. PasteurisationStep is called once per row with the same
 * TPasteurisation, which accumulates totals and crossing times, and it returns tab-led column
 * text; PasteurisationTimeText reads the time back from that state. CompassSectorText maps a
 * heading to the centre of its sector. SetUp pins edition 2, the logger model and the decimals (2
 * for PU, 3 for CO2) so the expected texts can be written out exactly.
 */
#include "conversion/values/compass_sector.h"
#include "conversion/values/pasteurisation.h"

#include "conversion_fixture.h"

#include <cmath>

namespace pelagon {
namespace {

class Pasteurisation : public FreshConversion {
protected:
    void SetUp() override
    {
        FreshConversion::SetUp();
        Core().Edition = 2;
        Core().CurrentLogger.Model = TesselSarvoNr;
        Core().PUDecimals = 2;
        Core().CO2Decimals = 3;
        Core().DataFilePrefs.DecimalPointPref = 1;
    }
};

TEST_F(Pasteurisation, SixtyMinutesAtSeventyDegrees)
{
    TPasteurisation pu;
    for (int k = 0; k < 60; ++k)
        PasteurisationStep("01.01.15", "00:00:00", false, pu, 60, 0, 70, 60);
    // After sixty identical calls the expected total is 60 times 1.393 to the power 10, and
    // SecondsAbove has reached 3600.
    const long double expected = 60 * std::pow(1.393L, 10.0L);
    EXPECT_NEAR(static_cast<double>(pu.Total), static_cast<double>(expected), 1e-9);
    EXPECT_EQ(pu.SecondsAbove, 3600);
}

TEST_F(Pasteurisation, ColumnsAndCrossings)
{
    TPasteurisation pu;
    QString columns = PasteurisationStep("01.01.15", "10:00:00", false, pu, 60, 1, 20, 60);
    // 293.15 is the temperature argument 20 in kelvin; the CO2 column is printed with the 3
    // decimals set in SetUp.
    const long double co2 = std::exp(2617.25L / 293.15L - 10.73797L) * 2.013L * 10;
    EXPECT_EQ(columns, "\t0.00\t" + QString::number(static_cast<double>(co2), 'f', 3));
    EXPECT_FALSE(pu.FirstCrossingSet);

    // With true passed here, the first crossing takes this row's date and time, 10:01 on 1 January
    // 2015 from "01.01.15".
    columns = PasteurisationStep("01.01.15", "10:01:00", true, pu, 60, 1, 60, 60);
    EXPECT_EQ(columns, "\t1.00\t____");
    EXPECT_TRUE(pu.FirstCrossingSet);
    EXPECT_EQ(pu.FirstCrossing, EncodeDateTime(2015, 1, 1, 10, 1, 0, 0));

    // The fall from 60 to 59 records the last crossing at 10:02.
    PasteurisationStep("01.01.15", "10:02:00", false, pu, 60, 1, 59, 60);
    EXPECT_TRUE(pu.LastCrossingSet);
    EXPECT_EQ(pu.LastCrossing, EncodeDateTime(2015, 1, 1, 10, 2, 0, 0));
    PasteurisationStep("01.01.15", "10:03:00", false, pu, 60, 1, 61, 60);
    PasteurisationStep("01.01.15", "10:04:00", false, pu, 60, 1, 10, 60);
    EXPECT_EQ(pu.LastCrossing, EncodeDateTime(2015, 1, 1, 10, 2, 0, 0)) << "only the first fall counts";
    // 283.15 is 10 degrees in kelvin, the lowest temperature given, so the maximum CO2 text
    // follows the coldest step.
    EXPECT_EQ(pu.MaxCo2Text, QString::number(static_cast<double>(std::exp(2617.25L / 283.15L - 10.73797L) * 2.013L * 10), 'f', 3));
}

TEST_F(Pasteurisation, TheTVariantHasNoCo2AndOtherRecordersNoColumns)
{
    TPasteurisation pu;
    Core().CurrentLogger.VariantFlag = true;
    ASSERT_TRUE(Core().CurrentLogger.IsTVariant());
    // The T variant writes only the PU column; with edition 3 nothing is written, and even 80
    // degrees adds nothing to Total.
    EXPECT_EQ(PasteurisationStep("01.01.15", "10:00:00", false, pu, 60, 1, 20, 60), "\t0.00");
    Core().Edition = 3;
    EXPECT_EQ(PasteurisationStep("01.01.15", "10:00:00", false, pu, 60, 1, 80, 60), "");
    EXPECT_EQ(pu.Total, 0);
}

TEST_F(Pasteurisation, TimeAboveTheLimitInWholeMinutesOnceItFellBack)
{
    TPasteurisation pu;
    EXPECT_EQ(PasteurisationTimeText(pu), "0");
    // Both steps stay above the limit, so the time text stays "0" until the fall at 11:59:59.
    PasteurisationStep("01.01.15", "10:00:00", false, pu, 30, 1, 70, 60);
    PasteurisationStep("01.01.15", "10:47:30", false, pu, 30, 1, 70, 60);
    EXPECT_EQ(PasteurisationTimeText(pu), "0") << "still above the limit";
    PasteurisationStep("01.01.15", "11:59:59", false, pu, 30, 1, 50, 60);
    // 1 h 59 min 59 s: whole minutes, not rounded up.
    EXPECT_EQ(PasteurisationTimeText(pu), "119");
}

struct SectorCase {
    int resolution;
    int heading;
    const char *text;
};

TEST(CompassSector, CentresOfTheSectors)
{
    // At resolution 2 the sectors are 22.5 degrees wide and the centres print rounded (202.5 as
    // 203), so 191 stays in the 180 sector and 192 moves on. Resolution 1 steps by 45 and 0 by 90,
    // and -1, 361 and resolution 5 all give "0".
    const SectorCase cases[] = {
        {2, 192, "203"}, {2, 191, "180"}, {2, 11, "0"},   {2, 12, "23"},  {2, 348, "338"}, {2, 349, "0"},
        {2, 360, "0"},   {1, 23, "0"},    {1, 24, "45"},  {1, 336, "315"}, {1, 337, "0"},  {0, 45, "0"},
        {0, 46, "90"},   {0, 225, "180"}, {0, 226, "270"}, {0, 316, "0"},  {0, -1, "0"},   {0, 361, "0"},
        {5, 100, "0"},
    };
    for (const SectorCase &c : cases)
        EXPECT_EQ(CompassSectorText(c.resolution, c.heading), c.text) << c.resolution << " " << c.heading;
}

} // namespace
} // namespace pelagon
