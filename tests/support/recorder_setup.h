#pragma once

#include "core/state/core_state.h"
#include "core/model/recorder_type_change.h"

#include <cstdint>

namespace pelagon::test {

// Makes type the current recorder, connected, with its images sized and
// cleared and the given firmware version; every type is offered.
inline TCurrentLogger &UseRecorder(TLoggerType type, std::uint8_t firmware)
{
    CoreState &core = Core();
    core.CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    ChangeRecorderType(type, false);
    core.CurrentLogger.FirmwareVersion = firmware;
    core.CurrentLogger.NotConnected = false;
    return core.CurrentLogger;
}

} // namespace pelagon::test
