/*
 * Holds the start-up steps that depend on the program's edition: the title text, the allowed
 * recorder types, a byte-order check, and ApplyEdition's changes to the core state and per-type
 * tables.
 */
#include "shell/edition.h"

#include "core/state/core_state.h"
#include "core/model/current_logger.h"
#include "core/model/type_tables.h"
#include "shell/registry_values.h"

#include <cstring>

namespace pelagon {

QString ApplicationTitleText(std::uint8_t edition, const QString &versionText)
{
    return ProgramName(edition) + u' ' + versionText;
}

RArrayOfLoggerType EditionAllowedTypes()
{
    return RArrayOfLoggerType(Edition3AllowedTypes.begin(), Edition3AllowedTypes.end());
}

bool CheckByteOrder()
{
    static constexpr std::uint16_t probe = 42;
    std::uint8_t firstByte = 0;
    // Copies only the lowest-addressed byte, which holds 42 on a little-endian machine and 0 on a
    // big-endian one.
    std::memcpy(&firstByte, &probe, 1);
    return firstByte == probe;
}

void ApplyEdition(std::uint8_t edition)
{
    CoreState &core = Core();
    if (edition >= 1 && edition <= 3)
        core.PressureUnits.Unit = 0;
    core.Edition = edition;
    // Only edition 3 changes the per-type tables; other editions keep the tables as they are.
    if (edition == 3) {
        for (const TLoggerType type : {TesselSarvoNr, TesselHulmaNr, TesselIrvaNr, TesselHulmaRFNr})
            BytesPerMeasurement[type] = 1.5F;
        for (std::size_t i = 0; i < 3; ++i)
            BatteryProfiles[TesselIrvaNr][i] = 23.0F;
    }
}

} // namespace pelagon
