#pragma once

#include "platform/companion_channel.h"

namespace pelagon {

// The program's own companion server, owned by the application object and
// made on first use (GUI thread, after the application object exists).
// Other parts register their message ids on it with Handle.
CompanionServer &ProgramCompanionServer();

// Serves the program's name. False, with an event-log line, when another
// copy of the program already serves it or the name cannot be served.
bool ServeProgramName();

} // namespace pelagon
