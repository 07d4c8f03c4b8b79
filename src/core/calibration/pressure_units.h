#pragma once

// The factors between bar and the other pressure and depth units, one
// definition each for the link's reports, the information-image ranges, the
// conversion and the online views.

namespace pelagon {

// Standard gravity; depth per bar is 100/g metres.
inline constexpr long double StandardGravity = 9.80665L;
// Metres of water per bar at standard gravity, as the depth texts and the
// online views have always used it.
inline constexpr long double MetresPerBar = 10.197162129779283L;
// Metres per fathom: 1.8288 as the value the recorders' software was made with.
inline constexpr long double MetresPerFathom = 1.8287999879299202L;
// Psi per bar.
inline constexpr long double PsiPerBar = 14.5037744L;
// The density of seawater against fresh water.
inline constexpr long double SeawaterDensity = 1.026L;

// Metres per bar for an acceleration of gravity g: 100/g, the standard
// factor when no g of the user's is to be used (or it is no positive number,
// which would make every depth infinite or negative).
inline long double DepthFactor(bool userGravity, long double g)
{
    return userGravity && g > 0 ? 100 / g : 100 / StandardGravity;
}

// The factor the water's density puts on a depth, the one rule of every
// view that shows one: a depth is pressure over density times g, so seawater
// (1.026 against fresh water) gives the shorter column.
inline long double DensityFactor(bool seawater)
{
    return seawater ? 1 / SeawaterDensity : 1;
}

// What sets a depth apart between the views that show one: the metres per
// bar and the factor the water's density puts on the depth (DensityFactor).
struct TDepthRule {
    long double MetresPerBar = 100 / StandardGravity;
    long double DensityFactor = 1;
};

// Pressure units: 0 bar, 1 metres, 2 fathoms, 3 psi.
//
// A pressure in bar in the pressure unit. The out-of-range test, test(value),
// sees the value where its limits apply and may replace it: the depth in
// metres before it goes to fathoms, or the pressure in bar before it goes to
// psi.
template <typename Test>
long double BarToPressureUnit(long double bar, int unit, const TDepthRule &rule, Test &&test)
{
    if (unit == 1 || unit == 2) {
        long double metres = bar * rule.MetresPerBar * rule.DensityFactor;
        test(metres);
        return unit == 2 ? metres / MetresPerFathom : metres;
    }
    long double p = bar;
    test(p);
    return unit == 3 ? p * PsiPerBar : p;
}

inline long double BarToPressureUnit(long double bar, int unit, const TDepthRule &rule)
{
    return BarToPressureUnit(bar, unit, rule, [](long double &) {});
}

} // namespace pelagon
