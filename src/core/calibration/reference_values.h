#pragma once

#include "core/calibration/calibration_sets.h"
#include "core/model/logger_type.h"

#include <QString>

namespace pelagon {

// A calibration reference temperature and the text the reports print for it.
struct TReferenceValue {
    long double Value = 0;
    QString Text;
};

// Computed from the core's calibration sets without keeping anything, so
// that the reports of the link and the conversion share one rule.
// Two decimals in at least five characters. A pressure reference outside
// 0..50 °C is 0 with the text "Error: (Tref<0) or (Tref>50)"; the light
// recorder's light reference takes the pressure reference's place.
TReferenceValue PressureReferenceValue(const TCoefficientSet &temperatureSet);
// axis 1 X, 2 Y, 3 Z.
TReferenceValue AngleReferenceValue(int axis);
// Outside -5..100 °C the reference is 27.
TReferenceValue ConductivityReferenceValue();
QString ReferenceTemperatureText(long double value);

} // namespace pelagon
