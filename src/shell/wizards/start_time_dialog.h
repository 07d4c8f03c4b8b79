#pragma once

#include "platform/date_time.h"

class QWidget;

namespace pelagon {

// "Recorder Start Date & Time": the date, hour and minute of start; true on OK.
bool AskRecorderStartDateTime(TDateTime &start, QWidget *parent);

} // namespace pelagon
