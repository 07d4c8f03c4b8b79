#pragma once

namespace pelagon {

class IMainFormHost;

// Help > "Check for Updates" and "Submit Ticket", Settings > "Options", the
// F1 and PrintScreen keys anywhere in the program, and the start-up check.
void ConnectUpdateAndTicketCommands(IMainFormHost &form);

} // namespace pelagon
