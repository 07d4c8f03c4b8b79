#pragma once

namespace pelagon {

class TMainForm;

// Help > "Check for Updates" and "Submit Ticket", Settings > "Options", the
// F1 and PrintScreen keys anywhere in the program, and the start-up check.
void ConnectUpdateAndTicketCommands(TMainForm &form);

} // namespace pelagon
