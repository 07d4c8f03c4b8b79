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

} // namespace pelagon
