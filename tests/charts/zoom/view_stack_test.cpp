/*
 * Tests TViewStack's zoom history against two fake axes: each Zoom sets both ranges and pushes
 * them, and ZoomOut and ZoomIn restore the level below or above the current one. The tests treat
 * Count() as the number of levels up to the current one. Restoring a lower level keeps the levels
 * above it for ZoomIn until a new push replaces them.
 */
#include "charts/zoom/view_stack.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

class FakeAxes : public IViewAxes {
public:
    int AxisCount() const override { return static_cast<int>(ranges.size()); }
    TViewRange AxisRange(int axis) const override { return ranges[static_cast<std::size_t>(axis)]; }
    void SetAxisRange(int axis, TViewRange range) override { ranges[static_cast<std::size_t>(axis)] = range; }

    std::vector<TViewRange> ranges{{0, 100}, {-5, 5}};
};

class ViewStackTest : public ::testing::Test {
protected:
    // Axis 1 gets a tenth of axis 0, so Zoom(20, 30) leaves {2, 3} there.
    void Zoom(double lo, double hi)
    {
        axes.ranges = {{lo, hi}, {lo / 10, hi / 10}};
        stack.Push();
    }
    // At the first level Count() is 1, so ZoomOut asks for level -1, which the tests expect to
    // change nothing.
    void ZoomOut() { stack.Restore(stack.Count() - 2); }
    void ZoomIn() { stack.Restore(stack.Count()); }

    FakeAxes axes;
    TViewStack stack{axes};
};

TEST_F(ViewStackTest, OutThenInBringsTheSecondZoomBack)
{
    stack.PushInitial();
    Zoom(10, 50);
    Zoom(20, 30);
    EXPECT_TRUE(stack.CanZoomOut());
    EXPECT_FALSE(stack.CanZoomIn());

    ZoomOut();
    EXPECT_EQ(axes.ranges[0], (TViewRange{10, 50}));
    EXPECT_TRUE(stack.CanZoomIn());
    ZoomIn();
    EXPECT_EQ(axes.ranges[0], (TViewRange{20, 30}));
    EXPECT_EQ(axes.ranges[1], (TViewRange{2, 3}));
    EXPECT_FALSE(stack.CanZoomIn());

    ZoomOut();
    ZoomOut();
    EXPECT_EQ(axes.ranges[0], (TViewRange{0, 100}));
    EXPECT_FALSE(stack.CanZoomOut());
    ZoomOut(); // nothing below the first view
    EXPECT_EQ(axes.ranges[0], (TViewRange{0, 100}));
}

TEST_F(ViewStackTest, ANewZoomAfterOutDiscardsTheRedo)
{
    stack.PushInitial();
    Zoom(10, 50);
    Zoom(20, 30);
    ZoomOut();
    // Pushing at level 2 drops the {20, 30} level, so the ZoomIn below (Restore(3)) finds nothing
    // above and {40, 45} stays.
    Zoom(40, 45);
    EXPECT_FALSE(stack.CanZoomIn());
    ZoomIn();
    EXPECT_EQ(axes.ranges[0], (TViewRange{40, 45}));
    ZoomOut();
    EXPECT_EQ(axes.ranges[0], (TViewRange{10, 50}));
}

TEST_F(ViewStackTest, TheFirstViewIsPushedOnceAndOnlyWithData)
{
    axes.ranges[0] = {-1, 0};
    stack.PushInitial();
    EXPECT_EQ(stack.Count(), 0);
    axes.ranges[0] = {0, 100};
    stack.PushInitial();
    stack.PushInitial();
    EXPECT_EQ(stack.Count(), 1);
    // Many levels beyond the first room.
    for (int i = 1; i < 20; ++i)
        Zoom(i, 100);
    EXPECT_EQ(stack.Count(), 20);
    stack.Restore(0);
    EXPECT_EQ(axes.ranges[0], (TViewRange{0, 100}));
    EXPECT_TRUE(stack.CanZoomIn());
}

} // namespace
} // namespace pelagon
