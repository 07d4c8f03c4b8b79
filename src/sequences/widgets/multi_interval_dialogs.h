#pragma once

class QWidget;

namespace pelagon {

// The Qt forms of the multi-interval sequence dialogs, thin views over their
// states. Installs a runner per dialog class; each form is made on first use
// and kept until the program ends.
void InstallMultiIntervalDialogs(QWidget *parent);

// "Measurement intervals ": true when closed with OK; multiple is the choice.
// Cancel is the default button, so Enter cancels.
bool RunMeasIntervalModeForm(QWidget *parent, bool &multiple);

} // namespace pelagon
