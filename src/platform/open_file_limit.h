#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// Raises the process's soft limit on open files to its hard limit. A set of
// files moved into place all or none (CommitAllOrNone) holds each new file
// open until the set lands, and a conversion's set can count thousands (an
// echo-sounder memory gives three sound files a measurement), past the
// usual soft limit of 1024; the program waits for no descriptor with
// select(), which that limit protects. The program calls it at start-up.
void RaiseOpenFileLimit();

// The process's soft limit on open files as it stands now.
std::uint64_t OpenFileLimit();

// Handles below the limit that a file writer leaves to the rest of the
// program. Each file of a set stays open until the set lands, so a set larger
// than the limit would take the last handles, and then nothing could tell
// why it stopped: the log cannot be opened, and the window system hands each
// new window (the box itself) a handle, without which Qt waits for the X
// server for ever. A writer whose handle falls among these is refused as the
// system refuses one past the limit, "Too many open files", and so is a
// folder lock's handle (folder_lock.h), which may outlive its wait.
inline constexpr int KeptFreeHandles = 64;

// Whether handle, just opened, is one of the KeptFreeHandles: the system
// gives the lowest free handle, so every one below it is taken.
bool IsKeptFreeHandle(int handle);

// The least limit the program starts with: its windows and Qt's threads
// (some 25 handles on an 8-processor machine, one more per processor), the
// handles kept free, and a conversion of the largest fixed set of result
// files, with room to spare. Below it the program could show no box once a
// conversion held its files, so it refuses to start.
inline constexpr int MinimumOpenFiles = 256;

// Empty when the soft limit on open files reaches MinimumOpenFiles; else why
// the program does not start, with the limit in force and what to do.
QString OpenFileLimitRefusal();

} // namespace pelagon
