#pragma once

namespace pelagon {

class TMainForm;

// The Wizards menu: the wizard panel, the step wizards on their items, the
// connection wizard on F11, the menu's states as it opens, and the main
// window's operations the steps call. Undone by ReleaseWizardCommands.
void ConnectWizardCommands(TMainForm &form);
void ReleaseWizardCommands();

} // namespace pelagon
