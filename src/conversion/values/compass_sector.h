#pragma once

#include <QString>

namespace pelagon {

// The centre of the compass sector that holds heading (whole degrees):
// resolution 0 four sectors, 1 eight, 2 sixteen. Headings outside 0..360
// and unknown resolutions give "0".
QString CompassSectorText(int resolution, int heading);

} // namespace pelagon
