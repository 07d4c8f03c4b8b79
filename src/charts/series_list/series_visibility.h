#pragma once

#include <vector>

namespace pelagon {

// The popup commands of the series list over the series' visibility.
enum class TSeriesVisibilityCommand { All, None, Invert };

void ApplySeriesVisibility(std::vector<bool> &visible, TSeriesVisibilityCommand command);

// After the list's OK: whether the table shows the column of each series.
// With onlyActive the columns of hidden series go; otherwise all stay.
std::vector<bool> ShownTableColumns(const std::vector<bool> &visible, bool onlyActive);

// The series the cursor line follows: the last visible one, -1 for none.
int LastVisibleSeries(const std::vector<bool> &visible);

} // namespace pelagon
