/*
 * Maps a numeric "source" argument to one of the core state's register images and to its display
 * name, for callers that read calibration data or dates. The two mappings use different numbers:
 * calibration sources 0, 1 and 2 give MID, RID and RBD, while date sources 1, 2 and 3 give RID,
 * MID and read-back, so MID and RID swap places between them. Any unlisted number throws.
 */
#include "core/images/image_sources.h"

#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"

namespace pelagon {

namespace {

// Being noreturn lets each switch end in this call without a return after it.
[[noreturn]] void UnknownSource(std::uint8_t source)
{
    throw EKelvaraError(QStringLiteral("Unknown register image source %1").arg(source));
}

} // namespace

const RegisterImage &CalibrationSourceImage(std::uint8_t source)
{
    const CoreState &core = Core();
    switch (source) {
    case 0: return core.MidImage;
    case 1: return core.RidImage;
    case 2: return core.RbdImage;
    default: UnknownSource(source);
    }
}

QString CalibrationSourceName(std::uint8_t source)
{
    switch (source) {
    case 0: return QStringLiteral("MID");
    case 1: return QStringLiteral("RID");
    case 2: return QStringLiteral("RBD");
    default: UnknownSource(source);
    }
}

const RegisterImage &DateSourceImage(std::uint8_t source)
{
    const CoreState &core = Core();
    switch (source) {
    case 1: return core.RidImage;
    case 2: return core.MidImage;
    case 3: return core.ReadBackImage;
    default: UnknownSource(source);
    }
}

QString DateSourceName(std::uint8_t source)
{
    switch (source) {
    case 1: return QStringLiteral("RID");
    case 2: return QStringLiteral("MID");
    case 3: return QStringLiteral("read-back");
    default: UnknownSource(source);
    }
}

} // namespace pelagon
