#pragma once

#include <QString>

#include <cerrno>
#include <functional>
#include <optional>

namespace pelagon {

// Which step of writing a file a fault strikes.
enum class TFaultStep {
    Write, // the writes handed to the system
    Sync,  // the sync to disk before the file takes its name
    Close, // the close of the file
    Rename, // the rename that gives a file its name (a commit, a put-back)
};

// A full disk, on request: a test chooses a write that the file writers of
// the program see fail the way a full disk makes it fail, so each writer's
// failure can be tried without filling a disk. Nothing fails unless a test
// sets a fault.
struct TWriteFault {
    // Only files whose name (the target's, not a temporary one's) ends so
    // are counted and failed; empty: every file.
    QString NameEnd;
    // The first write that fails, counted from 1 over the writes the writers
    // hand to the system for such files; for a sync, close or rename fault
    // the first such step that fails, counted the same way.
    int FailingWrite = 1;
    // How many bytes of that write still reach the file: a write cut short.
    qint64 BytesKept = 0;
    // The system's reason, from then on for every later write to such files
    // too (a full disk stays full).
    int Error = ENOSPC;
    // A sync or close fault lets every write through and fails the syncs (or
    // closes) of such files instead, as a file system that finds itself full
    // or broken only when the data must reach the disk; a rename fault fails
    // the renames to such names, as a name held busy does.
    TFaultStep Step = TFaultStep::Write;
};

// Sets the fault (std::nullopt: none); the count starts afresh.
void SetWriteFault(std::optional<TWriteFault> fault);

// For the file writers, before each write to the system: how many of size
// bytes of a write to path may be written. Fewer than size: the write is to
// fail after them, and *error says why.
qint64 WritableBytes(const QString &path, qint64 size, int *error);

// For the file writers, before they sync or close a file at path, or give a
// file the name path: 0 when the step may go through, else the reason the
// chosen fault gives.
int StepFault(TFaultStep step, const QString &path);

// A crash, on request: the set commit (CommitAllOrNone), the update's apply
// (ApplyApplicationArchive) and the restoring of what either left tell each
// step they have done, and the step a test chose
// ends the process there and then (_exit with CrashExitCode), as a kill
// would, so that what a later start finds can be tried for every step.
// Steps are counted from 1 after the choice; 0: no crash.
inline constexpr int CrashExitCode = 86;
void SetCrashAfterCommitStep(int step);
void CommitStepDone();
// A pause, on request: the step a test chose (counted as for a crash) calls
// call there and then, so that another copy of the program can come in at
// that moment. 0: none.
void SetCallAfterCommitStep(int step, std::function<void()> call);

// Sets a fault for a scope (a test's).
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(const TWriteFault &fault) { SetWriteFault(fault); }
    ~ScopedWriteFault() { SetWriteFault(std::nullopt); }
    ScopedWriteFault(const ScopedWriteFault &) = delete;
    ScopedWriteFault &operator=(const ScopedWriteFault &) = delete;
};

} // namespace pelagon
