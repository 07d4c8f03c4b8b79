/*
 * Checks how an axis's view range is scaled: ScaledAxisRange takes each end from the data when
 * that end is automatic and keeps the current end when it is fixed. Five flag sets are tested,
 * along with the per-end flag queries and the margin PaddedRange adds at both ends.
 */
#include "charts/axis/axis_scaling.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

struct ScalingCase {
    const char *Name;
    TAxisScaling Scaling;
    TViewRange Expected;
};

class ScaledAxisRangeTest : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(ScaledAxisRangeTest, AutomaticEndsFollowTheDataAndFixedEndsStay)
{
    const TViewRange current{-5, 5};
    const TViewRange data{10, 20};
    EXPECT_EQ(ScaledAxisRange(GetParam().Scaling, current, data), GetParam().Expected);
    // Without data nothing moves.
    EXPECT_EQ(ScaledAxisRange(GetParam().Scaling, current, std::nullopt), current);
}

// The flags read as all automatic, minimum automatic, maximum automatic. So {false, false, true}
// keeps the minimum at -5 and takes the maximum 20 from the data, while MaximumFixed gives 10..5.
INSTANTIATE_TEST_SUITE_P(
    Ends, ScaledAxisRangeTest,
    ::testing::Values(ScalingCase{"Automatic", {true, true, true}, {10, 20}},
                    // "Automatic" covers both ends whatever the boxes say.
                    ScalingCase{"AutomaticOverridesTheBoxes", {true, false, false}, {10, 20}},
                    ScalingCase{"MinimumFixed", {false, false, true}, {-5, 20}},
                    ScalingCase{"MaximumFixed", {false, true, false}, {10, 5}},
                    ScalingCase{"BothFixed", TAxisScaling::Fixed(), {-5, 5}}),
    [](const ::testing::TestParamInfo<ScalingCase> &info) { return info.param.Name; });

TEST(AxisScalingTest, TheFlagsOfEachEnd)
{
    // The third flag alone makes only the maximum automatic, so some end is automatic but not
    // both.
    const TAxisScaling minimumFixed{false, false, true};
    EXPECT_FALSE(minimumFixed.MinimumAutomatic());
    EXPECT_TRUE(minimumFixed.MaximumAutomatic());
    EXPECT_TRUE(minimumFixed.AnyAutomatic());
    EXPECT_FALSE(minimumFixed.FullyAutomatic());
    EXPECT_FALSE(TAxisScaling::Fixed().AnyAutomatic());
    EXPECT_TRUE(TAxisScaling().FullyAutomatic());
}

TEST(AxisScalingTest, PaddingLeavesRoomAtBothEnds)
{
    // Each end moves out by the span times the fraction: 100 × 0.03 = 3, so 0..100 becomes
    // -3..103.
    EXPECT_EQ(PaddedRange(0, 100, 0.03), (TViewRange{-3, 103}));
    // One value alone still gets a span.
    const TViewRange single = PaddedRange(50, 50, 0.03);
    EXPECT_LT(single.Minimum, 50);
    EXPECT_GT(single.Maximum, 50);
    // Equal ends still give a non-empty range, even when both are zero.
    const TViewRange zero = PaddedRange(0, 0, 0.03);
    EXPECT_LT(zero.Minimum, zero.Maximum);
}

} // namespace
} // namespace pelagon
