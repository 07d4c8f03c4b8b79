#pragma once

#include "core/model/logger_type.h"

#include <cstdint>

namespace pelagon {

class IMainFormHost;

// Which out-of-range limit form a recorder type opens.
enum class TOorFormKind : std::uint8_t { None, Temperature, TemperatureDepth, Ctd, ThreeAxis, TwoAxis };
TOorFormKind OorFormForType(TLoggerType type);

// The reconversion-definition, out-of-range, TSD and ROC menu items: each opens its
// dialog and, on OK, saves what the dialog changed.
void ConnectReconversionCommands(IMainFormHost &form);

} // namespace pelagon
