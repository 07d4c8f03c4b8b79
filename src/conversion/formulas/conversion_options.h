#pragma once

namespace pelagon {

// What a conversion takes from the reconversion settings before its first
// sample, so that every conversion (the general pass and the GPS recorder's
// own) applies them by the same rules.

// Which offsets the caller's situation applies: a reconversion its
// switches, a retrieval their "use at next data retrieval" twins.
struct TAppliedOffsets {
    bool Temperature = false;
    bool InnerTemperature = false;
    bool Pressure = false;
    bool Light = false;
};

// The references the formulas subtract: each the stored offset value (a
// positive value is subtracted, a negative one added) when applied, else 0,
// so that a report of the references names only what was applied.
void SetOffsetReferences(const TAppliedOffsets &applied);

// The acceleration of gravity the depth of a conversion is computed with:
// the user's g in a reconversion with that option on, else standard gravity.
bool UserGravityApplies(bool reconversion);
long double GravityUsed(bool reconversion);

// The linear estimates outside the calibration range, prepared once the
// calibration constants and the pass's DV limit set are known. The pressure
// line gives bar from a compensated count and runs through the pressure
// polynomial's values at the two ends of the pressure DV limits the pass
// tests against, so that an estimate joins the converted values where the
// test hands over to it. The temperature and inner-temperature estimates
// feed the count on to their polynomials, so their line is the identity:
// an out-of-range count is converted by the polynomial, not replaced.
void PrepareEstimationLines(bool pressure);

} // namespace pelagon
