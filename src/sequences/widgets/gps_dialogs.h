#pragma once

class QWidget;

namespace pelagon {

// The Qt forms of the GPS recorder's sequence dialogs and of "Set Primary GPS
// Receive Code Formats", thin views over their states; installs their
// runners and the receive-code view.
void InstallGpsDialogs(QWidget *parent);

} // namespace pelagon
