#pragma once

namespace pelagon {

class IMainFormHost;

// The Wizards menu: the wizard panel, the step wizards on their items, the
// connection wizard on F11, the menu's states as it opens, and the main
// window's operations the steps call. Undone by ReleaseWizardCommands.
void ConnectWizardCommands(IMainFormHost &form);
void ReleaseWizardCommands();
// Item states and captions of the Wizards menu, set as it opens.
void ShowWizardMenuItems(IMainFormHost &form);

// An operation on the recorder, an online measurement or a test controller
// holds the link: no other command may talk to the recorder meanwhile.
bool RecorderLinkTaken(const IMainFormHost &form);

} // namespace pelagon
