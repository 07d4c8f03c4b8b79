#pragma once

namespace pelagon {

// "Mode -1" is the wizards' mode: a command asks nothing the wizard settled.
inline constexpr int WizardMode = -1;

} // namespace pelagon
