#include "conversion/formulas/conversion_options.h"

#include "conversion/formulas/util_conv.h"
#include "conversion/state/conversion_state.h"
#include "core/calibration/pressure_units.h"
#include "core/state/core_state.h"

namespace pelagon {

void SetOffsetReferences(const TAppliedOffsets &applied)
{
    ConversionState &conversion = Conversion();
    const TReconversionSettings &recon = conversion.Recon;
    TFormulaSettings &f = conversion.Formulas;
    const auto reference = [](bool on, const TOffsetRecord &offset) {
        return on ? static_cast<long double>(offset.Value) : 0.0L;
    };
    f.TemperatureReference = reference(applied.Temperature, recon.TemperatureOffset);
    f.InnerTemperatureReference = reference(applied.InnerTemperature, recon.InnerTemperatureOffset);
    f.PressureReference = reference(applied.Pressure, recon.PressureOffset);
    f.LightReference = reference(applied.Light, recon.LightOffset);
}

bool UserGravityApplies(bool reconversion)
{
    const TFormulaSettings &f = Conversion().Formulas;
    return reconversion && f.UserGravityOn && f.UserGravity > 0;
}

long double GravityUsed(bool reconversion)
{
    return UserGravityApplies(reconversion) ? Conversion().Formulas.UserGravity : StandardGravity;
}

void PrepareEstimationLines(bool pressure)
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;
    f.TemperatureEstimate.Slope = 1;
    f.TemperatureEstimate.Intercept = 0;
    f.InnerTemperatureEstimate.Slope = 1;
    f.InnerTemperatureEstimate.Intercept = 0;
    f.PressureEstimate.Slope = 1;
    f.PressureEstimate.Intercept = 0;
    if (!pressure)
        return;
    const TOutOfRangeSettings &oor = conversion.OutOfRange;
    const TDvLimits &limits = oor.PressureDV;
    // The same fallback for a damaged limit-set index as the DV test's.
    const std::size_t set = oor.DvOorMethod < limits.Lower.size() ? oor.DvOorMethod : 0;
    const long double low = limits.Lower[set];
    const long double high = limits.Upper[set];
    const TCoefficientSet &polynomial = Core().Calibration.Pressure;
    const long double atLow = TUtilConv::PolyValue(polynomial, 5, polynomial[0], low);
    const long double atHigh = TUtilConv::PolyValue(polynomial, 5, polynomial[0], high);
    // Crossed or equal limits give no line: the value at the lower limit.
    f.PressureEstimate.Slope = high > low ? (atHigh - atLow) / (high - low) : 0;
    f.PressureEstimate.Intercept = atLow - f.PressureEstimate.Slope * low;
}

} // namespace pelagon
