#pragma once

#include "platform/date_time.h"

class QWidget;

namespace pelagon {

// The Qt forms of the single-interval sequence dialogs, thin views over their
// states. Installs a runner per dialog class; each form's state is made on
// first use and kept until the program ends.
void InstallSingleIntervalDialogs(QWidget *parent);

// "Recorder Start Date & Time": true on OK with start = the picked date,
// hour and minute.
bool RunStartDateTimeDialog(TDateTime &start, QWidget *parent);

} // namespace pelagon
