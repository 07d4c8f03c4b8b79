/*
 * Defines the three run-time type tables, each starting as a copy of its built-in table, and can
 * copy all three back from those built-ins.
 */
#include "core/model/type_tables.h"

namespace pelagon {

TypeTable<float> BytesPerMeasurement = BuiltInBytesPerMeasurement;
TypeTable<TBatteryProfile> BatteryProfiles = BuiltInBatteryProfiles;
TypeTable<bool> SelfTimingTypes = BuiltInSelfTimingTypes;

void ResetVariableTypeTables()
{
    BytesPerMeasurement = BuiltInBytesPerMeasurement;
    BatteryProfiles = BuiltInBatteryProfiles;
    SelfTimingTypes = BuiltInSelfTimingTypes;
}

} // namespace pelagon
