#pragma once

#include <vector>

namespace pelagon {

// The shown part of one chart axis.
struct TViewRange {
    double Minimum = 0;
    double Maximum = 0;

    bool operator==(const TViewRange &) const = default;
};

// The axes of a chart as the zoom history sees them: the bottom (time) axis
// is axis 0, the value axes follow.
class IViewAxes {
public:
    virtual ~IViewAxes() = default;
    virtual int AxisCount() const = 0;
    virtual TViewRange AxisRange(int axis) const = 0;
    virtual void SetAxisRange(int axis, TViewRange range) = 0;
};

// The zoom history of a chart: one level per view, the views above the
// current one kept for "Zoom In" until a new zoom discards them.
class TViewStack {
public:
    explicit TViewStack(IViewAxes &axes);

    // Forgets every level.
    void Reset();
    // Stores the current view as the next level; levels that could be
    // redone are discarded.
    void Push();
    // Back to the view of level (0-based); nothing when that level is not
    // stored.
    void Restore(int level);
    // The first view with data becomes level 0.
    void PushInitial();

    bool CanZoomOut() const { return count_ > 1; }
    bool CanZoomIn() const { return count_ < mark_; }
    int Count() const { return count_; }

private:
    IViewAxes &axes_;
    std::vector<std::vector<TViewRange>> levels_;
    int count_ = 0;
    int mark_ = 0;
};

} // namespace pelagon
