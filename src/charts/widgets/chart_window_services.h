#pragma once

namespace pelagon {

// Makes the chart windows the program's IChartServices: a chart opens as a
// child of the main window's MDI area (a window of its own when there is
// none).
void InstallChartServices();

} // namespace pelagon
