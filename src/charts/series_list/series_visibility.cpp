/*
 * Applies the series list's popup commands to per-series visibility flags, and derives from those
 * flags which table columns show and which series the cursor follows. The functions keep no state.
 */
#include "charts/series_list/series_visibility.h"

namespace pelagon {

void ApplySeriesVisibility(std::vector<bool> &visible, TSeriesVisibilityCommand command)
{
    for (std::size_t i = 0; i < visible.size(); ++i) {
        switch (command) {
        case TSeriesVisibilityCommand::All:
            visible[i] = true;
            break;
        case TSeriesVisibilityCommand::None:
            visible[i] = false;
            break;
        case TSeriesVisibilityCommand::Invert:
            visible[i] = !visible[i];
            break;
        }
    }
}

std::vector<bool> ShownTableColumns(const std::vector<bool> &visible, bool onlyActive)
{
    // Without onlyActive, the columns of hidden series show too.
    std::vector<bool> shown(visible.size(), true);
    if (onlyActive)
        shown = visible;
    return shown;
}

int LastVisibleSeries(const std::vector<bool> &visible)
{
    // The i-- > 0 test visits index 0 and makes an empty vector return -1 without wrapping.
    for (std::size_t i = visible.size(); i-- > 0;)
        if (visible[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace pelagon
