#pragma once

#include "core/model/logger_type.h"

namespace pelagon {

// The raw extremes of the angle and compass axes of the conversion just run,
// kept in the reconversion settings: the range dialogs offer them as "Use
// Last Conversion Statistic values" and the recorder settings file keeps them.
// The pitch-and-roll and two-axis compass recorders give X and Y; the tilt
// recorders with a compass give X and Y from their first two magnetic axes,
// and the magnetometers W from the third. Other types and axes without a
// sample keep what they had.
void KeepLastConversionStatistics(TLoggerType type);

} // namespace pelagon
