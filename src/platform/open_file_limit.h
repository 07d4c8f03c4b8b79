#pragma once

namespace pelagon {

// Raises the process's soft limit on open files to its hard limit. A set of
// files moved into place all or none (CommitAllOrNone) holds each new file
// open until the set lands, and a conversion's set can count thousands (an
// echo-sounder memory gives three sound files a measurement), past the
// usual soft limit of 1024; the program waits for no descriptor with
// select(), which that limit protects. The program calls it at start-up.
void RaiseOpenFileLimit();

} // namespace pelagon
