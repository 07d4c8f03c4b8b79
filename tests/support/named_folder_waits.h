#pragma once

// A test process's waits for a held folder (a lock a fault left held) end
// at the hang deadline, not at ctest's time-out, and its output names what
// each waited for. A lock a test left held is found as that test ends
// (process_home.cpp), not by a wait that ran out.
#include "platform/folder_lock.h"
#include "support/hang_deadline.h"

#include <QString>

#include <chrono>
#include <cstdio>

namespace pelagon::test {

inline constexpr std::chrono::seconds TestFolderWaitDeadline = HangDeadline;

class TNamedFolderWaits final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override
    {
        std::fprintf(stderr, "waiting: %s\n", qPrintable(FolderWaitText(wait)));
    }
    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        wake.Sleep(interval);
        return true;
    }
    void End(const TFolderWait &wait, const QString &refusal) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(refusal.isEmpty() ? FolderWaitEndedText(wait)
                                                                  : QStringLiteral("stopped waiting: ") + refusal));
    }
};

// The deadline the program starts with, as found before a test process
// sets its own (NameFolderWaits asks first).
inline std::chrono::milliseconds ProgramFolderWaitDeadline()
{
    static const std::chrono::milliseconds deadline{CurrentFolderWaitDeadline()};
    return deadline;
}

// Every wait of this process from here on (a test that starts the program
// installs the program's own waiter).
inline void NameFolderWaits()
{
    static TNamedFolderWaits waits;
    ProgramFolderWaitDeadline();
    SetFolderWaitDeadline(TestFolderWaitDeadline);
    SetFolderWaiter(&waits);
}

} // namespace pelagon::test
