#pragma once

#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "platform/write_fault.h"
#include "support/child_role.h"
#include "support/hang_deadline.h"
#include "support/named_folder_waits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelagon::test {

// The crash stand-in: a commit in another process (a small program of its
// own, commit_copy, that links only the platform), which a chosen step ends
// with CrashExitCode, as a kill would (SetCrashAfterCommitStep). Each
// path's new bytes, committed as one set (CommitAllOrNone, with the
// writer's note) after Fault is set; the copy ends after Step of the commit
// (0: none).
struct TCommitInCopy {
    int Step = 0;
    std::vector<std::pair<QString, QByteArray>> Files;
    QString Note;
    std::optional<TWriteFault> Fault;
};

// The copy's role (args: the step, the note, the fault as "-" or its name
// end, write, bytes kept, error and step, then each path and its new bytes
// in hex): its exit status is the commit's end.
inline int CommitInCopyRole(const QStringList &args)
{
    if (args.size() < 3)
        return 3;
    NameFolderWaits();
    qsizetype at = 3;
    if (args[2] != QLatin1String("-")) {
        if (args.size() < 7)
            return 3;
        SetWriteFault(TWriteFault{args[2].mid(1), args[3].toInt(), args[4].toLongLong(), args[5].toInt(),
                                  static_cast<TFaultStep>(args[6].toInt())});
        at = 7;
    }
    SetCrashAfterCommitStep(args[0].toInt());
    std::vector<std::unique_ptr<FileWriter>> writers;
    std::vector<FileWriter *> set;
    for (; at + 1 < args.size(); at += 2) {
        writers.push_back(std::make_unique<FileWriter>());
        writers.back()->open(args[at]);
        writers.back()->append(QByteArray::fromHex(args[at + 1].toLatin1()));
        set.push_back(writers.back().get());
    }
    return CommitAllOrNone(set, args[1]).Ok ? 0 : 1;
}
inline const TChildRole CommitInCopyChild{"commit-in-copy", CommitInCopyRole};

// How long a copy that commits or restores a few files may take: only a
// hang takes that long.
inline constexpr std::chrono::seconds CrashedCopyLife = HangDeadline;

// The program the copies run (tests/CMakeLists.txt builds it beside the
// suites).
inline QString CommitCopyProgram()
{
    return ProgramBesideThis("commit_copy");
}

// The copy's exit status (CrashExitCode: it ended after the step), or -1
// when it did not exit within its life.
inline int CommitInCopy(const TCommitInCopy &commit)
{
    // The fault's name end is marked so that an empty one stays an argument.
    QStringList args{QString::number(commit.Step), commit.Note};
    if (commit.Fault)
        args << u'=' + commit.Fault->NameEnd << QString::number(commit.Fault->FailingWrite)
             << QString::number(commit.Fault->BytesKept) << QString::number(commit.Fault->Error)
             << QString::number(static_cast<int>(commit.Fault->Step));
    else
        args << QStringLiteral("-");
    for (const auto &[path, bytes] : commit.Files)
        args << path << QString::fromLatin1(bytes.toHex());
    TChildProcess copy("commit-in-copy", args, CrashedCopyLife, CommitCopyProgram());
    return copy.Wait(CrashedCopyLife).value_or(-1);
}

// Writes each path's new bytes and commits them as one set in another copy
// of the program that ends after the given step of the commit: 1 when it
// ended there, 0 when the commit had fewer steps and went into place, -1
// when it failed.
inline int CommitEndedAfterStep(int step, const std::vector<std::pair<QString, QByteArray>> &files)
{
    const int status = CommitInCopy({step, files, {}, std::nullopt});
    return status == CrashExitCode ? 1 : status == 0 ? 0 : -1;
}

// The restore of a folder's interrupted commit in another process that ends
// after the given step of it (args: the folder, the step); its exit status.
inline int RestoreCommitRole(const QStringList &args)
{
    if (args.size() != 2)
        return 3;
    NameFolderWaits();
    SetCrashAfterCommitStep(args[1].toInt());
    RecoverInterruptedCommit(args[0]);
    return 0;
}
inline const TChildRole RestoreCommitChild{"restore-commit", RestoreCommitRole};

inline int RestoreCommitInCopy(const QString &folder, int step)
{
    TChildProcess copy("restore-commit", {folder, QString::number(step)}, CrashedCopyLife, CommitCopyProgram());
    return copy.Wait(CrashedCopyLife).value_or(-1);
}

} // namespace pelagon::test
