/*
 * Keeps axis ranges as a history, one vector per level. count_ is the current depth and mark_ is
 * the number of stored levels. Push cuts the history to count_ before appending. Restore moves
 * count_ anywhere below mark_.
 */
#include "charts/zoom/view_stack.h"

#include <cstddef>

namespace pelagon {

TViewStack::TViewStack(IViewAxes &axes) : axes_(axes)
{
    Reset();
}

void TViewStack::Reset()
{
    levels_.clear();
    count_ = 0;
    mark_ = 0;
}

void TViewStack::Push()
{
    std::vector<TViewRange> level(static_cast<std::size_t>(axes_.AxisCount()));
    for (int i = 0; i < axes_.AxisCount(); ++i)
        level[static_cast<std::size_t>(i)] = axes_.AxisRange(i);
    levels_.resize(static_cast<std::size_t>(count_));
    levels_.push_back(std::move(level));
    ++count_;
    mark_ = count_;
}

void TViewStack::Restore(int level)
{
    if (level < 0 || level >= mark_)
        return;
    const std::vector<TViewRange> &stored = levels_[static_cast<std::size_t>(level)];
    // Axes added after the level was stored keep their range.
    for (int i = 0; i < axes_.AxisCount() && i < static_cast<int>(stored.size()); ++i)
        axes_.SetAxisRange(i, stored[static_cast<std::size_t>(i)]);
    // mark_ stays as it is, so with 4 levels stored, Restore(1) leaves count 2 and mark 4, and
    // zooming in remains possible.
    count_ = level + 1;
}

void TViewStack::PushInitial()
{
    if (count_ == 0 && axes_.AxisCount() > 0 && axes_.AxisRange(0).Maximum > 0)
        Push();
}

} // namespace pelagon
