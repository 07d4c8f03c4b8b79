#pragma once

// An update's apply, or the restore of one, in another process (a small
// program of its own, apply_copy, that links only the program's library)
// that ends after a chosen step of it, as a kill would (the crash stand-in,
// support/crashed_commit.h).
#include "platform/write_fault.h"
#include "shell/update/update_apply.h"
#include "support/child_role.h"
#include "support/hang_deadline.h"
#include "support/named_folder_waits.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>

namespace pelagon::test {

// Only a hang keeps a copy's apply or restore that long.
inline constexpr std::chrono::seconds ApplyCopyLife = HangDeadline;

// The program the copies run (tests/CMakeLists.txt builds it beside the
// suites).
inline QString ApplyCopyProgram()
{
    return ProgramBesideThis("apply_copy");
}

// args: the updates folder, the archive's name, the executable's name and
// file, the step after which the copy ends (0: none). Exit status 0 when
// the apply went through, 1 when it failed.
inline int ApplyInCopyRole(const QStringList &args)
{
    if (args.size() != 5)
        return 3;
    NameFolderWaits();
    SetCrashAfterCommitStep(args[4].toInt());
    bool restartNeeded = false;
    QString error;
    if (ApplyApplicationArchive(args[0], args[1], args[2], args[3], restartNeeded, &error))
        return 0;
    std::fprintf(stderr, "the copy's apply failed: %s\n", qPrintable(error));
    return 1;
}
inline const TChildRole ApplyInCopyChild{"apply-in-copy", ApplyInCopyRole};

// The copy's exit status (CrashExitCode: it ended after the step), or -1
// when it did not end within its life.
inline int ApplyInCopy(const QString &updates, const QString &archive, const QString &exeName, const QString &exe,
                       int step)
{
    TChildProcess copy("apply-in-copy", {updates, archive, exeName, exe, QString::number(step)}, ApplyCopyLife,
                       ApplyCopyProgram());
    return copy.Wait(ApplyCopyLife).value_or(-1);
}

// args: the updates folder, the executable's file, the step after which
// the copy ends.
inline int RestoreUpdateInCopyRole(const QStringList &args)
{
    if (args.size() != 3)
        return 3;
    NameFolderWaits();
    SetCrashAfterCommitStep(args[2].toInt());
    RecoverInterruptedUpdate(args[0], args[1]);
    return 0;
}
inline const TChildRole RestoreUpdateInCopyChild{"restore-update-in-copy", RestoreUpdateInCopyRole};

inline int RestoreUpdateInCopy(const QString &updates, const QString &exe, int step)
{
    TChildProcess copy("restore-update-in-copy", {updates, exe, QString::number(step)}, ApplyCopyLife,
                       ApplyCopyProgram());
    return copy.Wait(ApplyCopyLife).value_or(-1);
}

} // namespace pelagon::test
