/*
 * Supplies the fixed battery-model factors of the magnetic variant through five output references.
 */
#include "core/model/battery_memory.h"

namespace pelagon {

void SetMagneticBatteryFactors(long double &f1, long double &f2, long double &f3, long double &f4,
                               long double &f5)
{
    f1 = 0.0193L;
    f2 = 1.68L;
    f3 = 0.0028L;
    f4 = 0.0088L;
    f5 = 0.0028L;
}

} // namespace pelagon
