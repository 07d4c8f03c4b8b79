#include "platform/step_engine.h"

#include "platform/file_writer.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

namespace pelagon {

namespace {

struct TListener {
    std::mutex Lock;
    TRecoveryListener Listener;
};

TListener &Listener()
{
    static TListener listener;
    return listener;
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool Ours(TFound found)
{
    return found == TFound::Newer || found == TFound::Cut;
}

TRestorePlan Refuse(TRestorePlan::TOutcome outcome, const QString &reason)
{
    TRestorePlan plan;
    plan.Outcome = outcome;
    plan.Reason = reason;
    return plan;
}

TRestoreStep Removal(int file, const QString &path, bool folder)
{
    return {folder ? TRestoreStep::TKind::RemoveTree : TRestoreStep::TKind::Remove, file, path, {}, {}};
}

TRestoreStep Renaming(int file, const QString &from, const QString &to)
{
    return {TRestoreStep::TKind::Rename, file, from, to, {}};
}

// The work folders go once the set stands whole.
void RemoveWork(const TStepSet &set, std::span<const TWorkFacts> work, TRestorePlan &plan)
{
    for (std::size_t i = 0; i < set.Work.size() && i < work.size(); ++i)
        if (work[i].Ours)
            plan.Steps.push_back(Removal(-1, set.Work[i].Path, true));
}

// The real path of a folder; empty when it is not there.
QString RealFolder(const QString &folder)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(folder).constData(), resolved) == nullptr)
        return QString();
    return QFile::decodeName(resolved);
}

bool WithinFolder(const QString &real, const QString &folderReal)
{
    if (folderReal == u"/")
        return real.startsWith(u'/');
    return real == folderReal || real.startsWith(folderReal + u'/');
}

// The path lies in the record's folder once the links on its way are
// resolved (the name itself is never followed: the restore acts on it).
// A path whose folder is not there holds nothing to act on; it lies where
// it is spelt.
bool LiesInside(const QString &path, const QString &folder, const QString &folderReal)
{
    const QString parent = RealFolder(QFileInfo(path).path());
    return parent.isEmpty() ? WithinFolder(path, folder) : WithinFolder(parent, folderReal);
}

// The name a path gives once the links on its way are resolved: two
// spellings of one name compare equal.
QString ResolvedName(const QString &path)
{
    const QFileInfo info(path);
    const QString parent = RealFolder(info.path());
    return parent.isEmpty() ? path : QDir(parent).filePath(info.fileName());
}

// The program's own file that file is, named exactly as the program names
// it; nullptr: none.
const TOwnFile *OwnFileOf(const TStepFile &file, const TStepRecordKind &kind)
{
    for (const TOwnFile &own : kind.OwnOutside)
        if (file.Target == own.Target && file.Name == own.Target && file.New == own.New && file.Kept == own.Kept)
            return &own;
    return nullptr;
}

struct TLook {
    std::optional<quint64> Inode;
    qint64 Size = 0;
    bool Folder = false;
    bool File = false;
};

// lstat: false with the reason when the name cannot be looked at (a name
// that is not there, or whose folder is not there, holds nothing).
bool Look(const QString &path, TLook *look, QString *unreadable)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        look->Inode = static_cast<quint64>(info.st_ino);
        look->Size = static_cast<qint64>(info.st_size);
        look->Folder = S_ISDIR(info.st_mode);
        look->File = S_ISREG(info.st_mode);
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR)
        return true;
    *unreadable = FileErrorText(QStringLiteral("Cannot read file"), path, SystemErrorText(errno));
    return false;
}

bool IsPlainFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A real folder (not a link to one) with anything in it.
bool HoldsEntries(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && !QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool RemoveTree(const QString &path, QString *reason)
{
    if (QDir(path).removeRecursively())
        return true;
    *reason = QStringLiteral("the folder cannot be removed whole");
    return false;
}

// Carries out a plan's steps: each file's steps in order, a file's later
// steps left once one failed, the set's own steps (work folders) only when
// every file's went through. Each step done is counted (write_fault.h).
struct TExecuted {
    bool AllDone = true;
    // The files whose steps failed, with the reason.
    std::vector<TStepRunResult::TNotBack> Failed;
};

TExecuted Execute(const TRestorePlan &plan, const QString &recordPath, qint64 stageOffset, const TRenameStep &move)
{
    TExecuted done;
    std::set<int> failed;
    for (const TRestoreStep &step : plan.Steps) {
        if (step.File >= 0 && failed.contains(step.File))
            continue;
        if (step.File < 0 && !done.AllDone)
            continue;
        QString reason;
        bool ok = true;
        switch (step.Kind) {
        case TRestoreStep::TKind::Stage:
            ok = SetStepRecordStage(recordPath, stageOffset, static_cast<char>(step.Stage), &reason);
            if (!ok)
                reason = FileErrorText(QStringLiteral("Cannot write file"), recordPath, reason);
            break;
        case TRestoreStep::TKind::Rename:
            ok = move(step.From, step.To, &reason);
            break;
        case TRestoreStep::TKind::Remove:
            ok = RemoveFile(step.From, &reason);
            break;
        case TRestoreStep::TKind::RemoveTree:
            ok = RemoveTree(step.From, &reason);
            break;
        }
        if (!ok) {
            done.AllDone = false;
            done.Failed.push_back({step.File, reason});
            if (step.File >= 0)
                failed.insert(step.File);
            else if (step.Kind == TRestoreStep::TKind::Stage)
                break;
            continue;
        }
        CommitStepDone();
    }
    return done;
}

QString RecordPathIn(const QString &folder, const TStepRecordKind &kind)
{
    return QDir(folder).filePath(kind.FileName);
}

// Where each file of a set stands, for a user who is to sort them out. A
// file is called the older or the new one only where its identity says so:
// what stands under a second name may be a copy, or anything put there
// since. A file outside the record's folder once links are resolved (but
// for an entry the kind owns, named as the program names it) is told apart:
// it may be someone else's, and the box never asks the user to remove it.
void TellWhere(const TStepSet &set, const QString &folder, const TStepRecordKind &kind, TRecoveredSet &told)
{
    const QString folderReal = RealFolder(folder);
    for (const TStepFile &file : set.Files) {
        const QString name = QFileInfo(file.Target).fileName();
        const bool own = OwnFileOf(file, kind) != nullptr;
        for (const QString *path : {&file.Target, &file.Kept, &file.New}) {
            TLook look;
            QString unreadable;
            if (!Look(*path, &look, &unreadable) || !look.Inode)
                continue;
            QString what = QStringLiteral("as found");
            if (path == &file.Kept && FoundAtKept(file, look.Inode) == TFound::Older)
                what = QStringLiteral("the older %1, kept").arg(name);
            else if (path == &file.New && FoundAtNew(file, look.Inode, look.Size) == TFound::Newer)
                what = QStringLiteral("the new %1").arg(name);
            const bool inside = own || (!folderReal.isEmpty() && LiesInside(*path, folder, folderReal));
            (inside ? told.Where : told.WhereOutside).append(QStringLiteral("%1: %2").arg(Native(*path), what));
        }
    }
}

// The folders a set's files lie in.
QStringList FoldersOf(const TStepSet &set)
{
    QStringList folders;
    for (const TStepFile &file : set.Files)
        for (const QString *path : {&file.Target, &file.Kept, &file.New}) {
            const QString folder = QFileInfo(*path).path();
            if (!folders.contains(folder))
                folders.append(folder);
        }
    return folders;
}

// A second name for the older file: a hard link leaves it in place, so a
// crash now loses nothing; where that cannot be (no links on the file
// system, a folder, or a new entry that is no plain file to rename over it),
// the older file is moved there.
bool KeepOlder(const TStepFile &file, const TRenameStep &move, QString *reason)
{
    if (IsPlainFile(file.Target) && IsPlainFile(file.New)
        && ::link(QFile::encodeName(file.Target).constData(), QFile::encodeName(file.Kept).constData()) == 0)
        return true;
    return move(file.Target, file.Kept, reason);
}

} // namespace

TRecoveryListener SetCommitRecoveryListener(TRecoveryListener listener)
{
    const std::lock_guard guard(Listener().Lock);
    std::swap(Listener().Listener, listener);
    return listener;
}

void TellRecoveredSet(const TRecoveredSet &set)
{
    TRecoveryListener listener;
    {
        const std::lock_guard guard(Listener().Lock);
        listener = Listener().Listener;
    }
    if (listener && !set.NameTaken)
        listener(set);
}

TFound FoundAtTarget(const TStepFile &file, std::optional<quint64> inode, qint64 size)
{
    if (!inode)
        return TFound::None;
    if (*inode == file.NewInode)
        return file.NewSize && *file.NewSize != size ? TFound::Cut : TFound::Newer;
    if (file.OlderInode == inode)
        return TFound::Older;
    return TFound::Other;
}

TFound FoundAtKept(const TStepFile &file, std::optional<quint64> inode)
{
    if (!inode)
        return TFound::None;
    return file.OlderInode == inode ? TFound::Older : TFound::Other;
}

TFound FoundAtNew(const TStepFile &file, std::optional<quint64> inode, qint64 size)
{
    if (!inode)
        return TFound::None;
    if (*inode != file.NewInode)
        return TFound::Other;
    return file.NewSize && *file.NewSize != size ? TFound::Cut : TFound::Newer;
}

TRestorePlan PlanRestore(const TStepSet &set, std::span<const TFileFacts> facts, std::span<const TWorkFacts> work)
{
    using TOutcome = TRestorePlan::TOutcome;
    if (facts.size() != set.Files.size())
        return Refuse(TOutcome::Retry, QStringLiteral("the files of the set could not all be looked at"));
    for (const TFileFacts &fact : facts)
        if (!fact.Unreadable.isEmpty())
            return Refuse(TOutcome::Retry, fact.Unreadable);
    // A name in two places of the record: a step for one would undo another's.
    std::set<QString> names;
    for (const TStepFile &file : set.Files)
        for (const QString *path : {&file.Target, &file.Kept, &file.New})
            if (!names.insert(*path).second)
                return Refuse(TOutcome::Settle, QStringLiteral("the record names %1 twice").arg(Native(*path)));
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const TStepFile &file = set.Files[i];
        if (!facts[i].Disowned.isEmpty())
            return Refuse(TOutcome::Settle, facts[i].Disowned);
        if (!facts[i].Leads)
            return Refuse(TOutcome::Settle,
                          QStringLiteral("%1 no longer leads to %2").arg(Native(file.Name), Native(file.Target)));
        if (!facts[i].Outside.isEmpty())
            return Refuse(TOutcome::Settle, QStringLiteral("%1 lies outside the folder of the set")
                                                .arg(Native(facts[i].Outside)));
    }

    TRestorePlan plan;
    const auto file = [&set](std::size_t i) -> const TStepFile & { return set.Files[i]; };
    bool forward = set.Stage == TStepStage::Replace;
    for (const TFileFacts &fact : facts)
        forward = forward
                  && (fact.Target == TFound::Newer
                      || (fact.New == TFound::Newer && (fact.Target == TFound::None || fact.Target == TFound::Older)));
    if (forward) {
        plan.Outcome = TOutcome::Newer;
        for (std::size_t i = 0; i < facts.size(); ++i) {
            if (facts[i].Target != TFound::Newer)
                plan.Steps.push_back(Renaming(static_cast<int>(i), file(i).New, file(i).Target));
            else if (Ours(facts[i].New))
                // A second name of the new file that stands already.
                plan.Steps.push_back(Removal(static_cast<int>(i), file(i).New, facts[i].NewFolder));
        }
        for (std::size_t i = 0; i < facts.size(); ++i)
            if (facts[i].Kept == TFound::Older)
                plan.Steps.push_back(Removal(static_cast<int>(i), file(i).Kept, facts[i].KeptFolder));
        RemoveWork(set, work, plan);
        return plan;
    }

    // No name holds a new file yet: none is removed or replaced.
    const bool keeping = set.Stage == TStepStage::Keep;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const TFileFacts &fact = facts[i];
        if (!file(i).OlderInode || fact.Target == TFound::Older)
            continue;
        const bool freed = fact.Target == TFound::None || (!keeping && Ours(fact.Target));
        if (fact.Kept != TFound::Older || !freed)
            return Refuse(TOutcome::Settle, QStringLiteral("neither the older nor the new file of %1 is the one "
                                                           "the record names")
                                                .arg(Native(file(i).Shown)));
    }
    plan.Outcome = TOutcome::Older;
    if (set.Stage == TStepStage::Replace)
        plan.Steps.push_back({TRestoreStep::TKind::Stage, -1, {}, {}, TStepStage::Restore});
    // The last file placed goes back first.
    for (std::size_t n = facts.size(); n-- > 0;) {
        const TFileFacts &fact = facts[n];
        const int index = static_cast<int>(n);
        const TStepFile &f = file(n);
        if (f.OlderInode) {
            if (fact.Target == TFound::Older) {
                if (fact.Kept == TFound::Older)
                    plan.Steps.push_back(Removal(index, f.Kept, fact.KeptFolder));
            } else {
                if (Ours(fact.Target) && !fact.TargetAndKeptFiles)
                    plan.Steps.push_back(Removal(index, f.Target, fact.TargetFolder));
                plan.Steps.push_back(Renaming(index, f.Kept, f.Target));
            }
        } else if (!keeping && Ours(fact.Target)) {
            plan.Steps.push_back(Removal(index, f.Target, fact.TargetFolder));
        }
        if (Ours(fact.New))
            plan.Steps.push_back(Removal(index, f.New, fact.NewFolder));
    }
    RemoveWork(set, work, plan);
    return plan;
}

bool ResolveLinkChain(const QString &path, QString *target, QString *reason)
{
    // The system's own limit on links followed in one lookup.
    constexpr int MaxLinks = 40;
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == MaxLinks) {
            *reason = SystemErrorText(ELOOP);
            return false;
        }
        info.setFile(info.symLinkTarget());
    }
    *target = QDir::cleanPath(info.absoluteFilePath());
    return true;
}

std::vector<TFileFacts> ObserveFiles(const TStepSet &set, const QString &folder, const TStepRecordKind &kind,
                                     bool trusted)
{
    const QString folderReal = RealFolder(folder);
    // The names of the program's own files however spelt: a record names
    // them only as the program does.
    std::set<QString> ownNames;
    if (!trusted)
        for (const TOwnFile &own : kind.OwnOutside)
            for (const QString *path : {&own.Target, &own.New, &own.Kept})
                ownNames.insert(ResolvedName(*path));
    std::vector<TFileFacts> facts;
    for (const TStepFile &file : set.Files) {
        TFileFacts fact;
        TLook target, kept, fresh;
        if (Look(file.Target, &target, &fact.Unreadable) && Look(file.Kept, &kept, &fact.Unreadable)
            && Look(file.New, &fresh, &fact.Unreadable)) {
            fact.Target = FoundAtTarget(file, target.Inode, target.Size);
            fact.Kept = FoundAtKept(file, kept.Inode);
            fact.New = FoundAtNew(file, fresh.Inode, fresh.Size);
            fact.TargetFolder = target.Folder;
            fact.KeptFolder = kept.Folder;
            fact.NewFolder = fresh.Folder;
            fact.TargetAndKeptFiles = target.File && kept.File;
        }
        if (!trusted) {
            if (file.Name != file.Target) {
                QString resolved;
                QString why;
                fact.Leads = ResolveLinkChain(file.Name, &resolved, &why) && resolved == file.Target;
            }
            if (const TOwnFile *own = OwnFileOf(file, kind)) {
                // What takes its name in a restore is only ever the file the
                // program made there.
                if (!file.OlderInode)
                    fact.Disowned = QStringLiteral("the record names no older file of %1").arg(Native(own->Target));
                else if ((kept.Inode && !kept.File) || (fresh.Inode && !fresh.File))
                    fact.Disowned = QStringLiteral("%1 is no plain file the program made")
                                        .arg(Native(kept.Inode && !kept.File ? own->Kept : own->New));
            } else {
                for (const QString *path : {&file.Name, &file.Target, &file.Kept, &file.New})
                    if (fact.Disowned.isEmpty() && ownNames.contains(ResolvedName(*path)))
                        fact.Disowned = QStringLiteral("the record names %1 otherwise than the program does")
                                            .arg(Native(*path));
                for (const QString *path : {&file.Target, &file.Kept, &file.New})
                    if (fact.Outside.isEmpty() && (folderReal.isEmpty() || !LiesInside(*path, folder, folderReal)))
                        fact.Outside = *path;
            }
        }
        facts.push_back(fact);
    }
    return facts;
}

std::optional<TRecoveredSet> RecoverStepSet(const QString &folder, const TStepRecordKind &kind, TFolderLocks &locks)
{
    const QString recordPath = RecordPathIn(folder, kind);
    if (!PathExists(recordPath)) {
        if (kind.ClearUnrecordedWork)
            kind.ClearUnrecordedWork(folder);
        return std::nullopt;
    }
    TRecoveredSet told;
    told.Folder = Native(folder);
    told.Record = Native(recordPath);
    told.ProgramUpdate = kind.ProgramUpdate;
    QByteArray bytes;
    QString reason;
    switch (ReadStepRecordFile(recordPath, &bytes, &told.ErrorText)) {
    case TRecordFound::Missing:
        return std::nullopt;
    case TRecordFound::Failed:
        told.RecordKept = true;
        return told;
    case TRecordFound::Link:
    case TRecordFound::NotAFile: {
        // Never read through: it may lead anywhere. The name itself goes.
        told.Cause = TRecoveredSet::TCause::UnusableRecord;
        const bool link = PathExists(recordPath) && QFileInfo(recordPath).isSymLink();
        told.ErrorText = FileErrorText(QStringLiteral("Cannot read file"), recordPath,
                                       link ? QStringLiteral("the record is a symbolic link")
                                            : QStringLiteral("the record is not a file"));
        if (RemoveStepRecord(recordPath, &reason)) {
            told.ErrorText += QStringLiteral("\rThe record was removed; no file was touched.");
        } else if (HoldsEntries(recordPath)) {
            // Someone's folder: it stays as it is, and the user moves it.
            told.RecordKept = true;
            told.NameTaken = true;
            told.ErrorText = FileErrorText(QStringLiteral("Cannot read file"), recordPath,
                                           QStringLiteral("the record is a folder that holds files"))
                             + QStringLiteral("\rMove that folder out of %1, then try again.").arg(Native(folder));
        } else {
            told.RecordKept = true;
            told.ErrorText += QStringLiteral("\rIt cannot be removed: ") + reason;
        }
        return told;
    }
    case TRecordFound::Read:
        break;
    }
    std::optional<TStepSet> set = kind.Read(bytes, folder, &reason);
    if (!set) {
        // Nothing can ever be done with it: it goes, and the user is told
        // where to look.
        told.Cause = TRecoveredSet::TCause::UnusableRecord;
        told.ErrorText = FileErrorText(QStringLiteral("Cannot read file"), recordPath, reason);
        if (RemoveStepRecord(recordPath, &reason)) {
            told.ErrorText += QStringLiteral("\rThe record was removed. ") + kind.LostRecordHint(folder);
        } else {
            told.RecordKept = true;
            told.ErrorText += QStringLiteral("\rIt cannot be removed: ") + reason;
        }
        return told;
    }
    for (const TStepFile &file : set->Files)
        told.Names.append(file.Shown);
    told.Note = set->Note;
    if (set->Stage == TStepStage::PutBackFailed)
        told.Cause = TRecoveredSet::TCause::PutBackFailed;
    // The set's other folders are this restore's too, unless another
    // process works in one now: then the set is left for later.
    for (const QString &other : FoldersOf(*set)) {
        QString why;
        if (locks.TryHold(other, &why) == TFolderLocks::TTry::Busy) {
            told.RecordKept = true;
            told.ErrorText = FolderBusyText(other, FolderHolderAt(other));
            return told;
        }
    }

    std::vector<TFileFacts> facts = ObserveFiles(*set, folder, kind, false);
    const QString folderReal = RealFolder(folder);
    std::vector<TWorkFacts> work;
    for (const TStepWork &w : set->Work) {
        const QString real = RealFolder(w.Path);
        work.push_back({InodeOf(w.Path) == w.Inode && !folderReal.isEmpty() && WithinFolder(real, folderReal)
                        && real != folderReal});
    }
    const TRestorePlan plan = PlanRestore(*set, facts, work);
    using TOutcome = TRestorePlan::TOutcome;
    switch (plan.Outcome) {
    case TOutcome::Retry:
        told.RecordKept = true;
        told.ErrorText = plan.Reason;
        return told;
    case TOutcome::Settle:
        told.ErrorText = plan.Reason.left(1).toUpper() + plan.Reason.mid(1);
        TellWhere(*set, folder, kind, told);
        if (RemoveStepRecord(recordPath, &reason)) {
            told.Settled = true;
        } else {
            told.RecordKept = true;
            told.ErrorText += QStringLiteral("\r") +
                              FileErrorText(QStringLiteral("Cannot remove file"), recordPath, reason);
        }
        return told;
    case TOutcome::Older:
    case TOutcome::Newer:
        break;
    }
    // A record in a form the kind no longer writes (an earlier version's)
    // may not read back with another stage byte: it is first rewritten whole
    // in the kind's own form.
    if (const QByteArray own = kind.Write(*set, folder); own != bytes) {
        if (!ReplaceStepRecordFile(recordPath, own, &told.ErrorText)) {
            told.RecordKept = true;
            return told;
        }
    }
    const TExecuted done = Execute(plan, recordPath, kind.StageOffset, RenameFile);
    if (!done.AllDone) {
        QStringList failures;
        for (const auto &failed : done.Failed)
            failures.append(failed.File >= 0 ? QStringLiteral("%1: %2").arg(Native(set->Files[failed.File].Shown),
                                                                            failed.Reason)
                                             : failed.Reason);
        // The next start says what happened: a put-back that failed.
        QString why;
        if (plan.Outcome == TOutcome::Older)
            SetStepRecordStage(recordPath, kind.StageOffset, static_cast<char>(TStepStage::PutBackFailed), &why);
        told.RecordKept = true;
        told.ErrorText = failures.join(u'\r');
        return told;
    }
    if (!RemoveStepRecord(recordPath, &reason)) {
        told.RecordKept = true;
        told.ErrorText = FileErrorText(QStringLiteral("Cannot remove file"), recordPath, reason);
        return told;
    }
    told.Restored = true;
    told.NewerSet = plan.Outcome == TOutcome::Newer;
    return told;
}

std::optional<TRecoveredSet> RecoverStepSetUnlessHeld(const QString &folder, const TStepRecordKind &kind,
                                                      TFolderLocks &locks)
{
    QString reason;
    switch (locks.TryHold(folder, &reason)) {
    case TFolderLocks::TTry::Busy:
        return std::nullopt;
    case TFolderLocks::TTry::Failed: {
        const QString recordPath = RecordPathIn(folder, kind);
        if (!PathExists(recordPath))
            return std::nullopt;
        TRecoveredSet told;
        told.Folder = Native(folder);
        told.Record = Native(recordPath);
        told.ProgramUpdate = kind.ProgramUpdate;
        told.RecordKept = true;
        told.ErrorText = FileErrorText(QStringLiteral("Cannot open folder"), folder, reason);
        return told;
    }
    case TFolderLocks::TTry::Held:
        break;
    }
    return RecoverStepSet(folder, kind, locks);
}

TStepRunResult RunStepSet(const TStepRun &run, TFolderLocks &locks)
{
    (void)locks;
    TStepRunResult result;
    const TRenameStep move = run.Move ? run.Move : TRenameStep(RenameFile);
    const QString recordPath = RecordPathIn(run.Folder, *run.Kind);
    TStepSet set = run.Set;
    set.Stage = TStepStage::Keep;
    const auto fail = [&result](TStepRunResult::TStep step, int file, const QString &reason) {
        result.Ok = false;
        result.Failed = step;
        result.File = file;
        result.Reason = reason;
    };

    // The record first, synced: from here on a crash leaves it to say what
    // to undo.
    if (QString error; !WriteStepRecordFile(recordPath, run.Kind->Write(set, run.Folder), &error)) {
        fail(TStepRunResult::TStep::Record, -1, error);
        return result;
    }
    CommitStepDone();

    // After a failure: the older set back, the record saying how far that got.
    const auto putBack = [&]() {
        if (set.Stage == TStepStage::Replace) {
            // Whatever happens to the record now, the older set is the one to
            // give back.
            QString why;
            SetStepRecordStage(recordPath, run.Kind->StageOffset, static_cast<char>(TStepStage::Restore), &why);
            set.Stage = TStepStage::Restore;
        }
        const std::vector<TFileFacts> facts = ObserveFiles(set, run.Folder, *run.Kind, true);
        std::vector<TWorkFacts> work;
        for (const TStepWork &w : set.Work)
            work.push_back({InodeOf(w.Path) == w.Inode});
        const TRestorePlan plan = PlanRestore(set, facts, work);
        TExecuted done;
        if (plan.Outcome == TRestorePlan::TOutcome::Older) {
            done = Execute(plan, recordPath, run.Kind->StageOffset, move);
        } else {
            done.AllDone = false;
            done.Failed.push_back({-1, plan.Reason});
        }
        if (done.AllDone && RemoveStepRecord(recordPath))
            return result;
        QString why;
        SetStepRecordStage(recordPath, run.Kind->StageOffset, static_cast<char>(TStepStage::PutBackFailed), &why);
        result.Restored = false;
        for (std::size_t i = 0; i < set.Files.size(); ++i) {
            const TStepFile &file = set.Files[i];
            if (!file.OlderInode || InodeOf(file.Target) == file.OlderInode)
                continue;
            QString reason = QStringLiteral("the older file is neither under its name nor kept as %1")
                                 .arg(Native(file.Kept));
            for (const auto &failed : done.Failed)
                if (failed.File == static_cast<int>(i))
                    reason = failed.Reason;
            result.NotBack.push_back({static_cast<int>(i), reason});
        }
        return result;
    };

    // The older files keep second names; the new ones get names of their
    // own, so that they outlive the program.
    for (std::size_t i = 0; i < set.Files.size(); ++i) {
        const TStepFile &file = set.Files[i];
        const int index = static_cast<int>(i);
        QString reason;
        if (i < run.NameNew.size() && run.NameNew[i]) {
            if (!run.NameNew[i](&reason)) {
                fail(TStepRunResult::TStep::Name, index, reason);
                return putBack();
            }
            CommitStepDone();
        }
        if (file.OlderInode) {
            if (!KeepOlder(file, move, &reason)) {
                fail(TStepRunResult::TStep::Keep, index, reason);
                return putBack();
            }
            CommitStepDone();
        }
    }
    const auto syncFolders = [&]() {
        for (const QString &folder : run.SyncFolders) {
            if (const int error = SyncFolder(folder)) {
                fail(TStepRunResult::TStep::Sync, -1,
                     FileErrorText(QStringLiteral("Cannot sync folder"), folder, SystemErrorText(error)));
                return false;
            }
        }
        return true;
    };
    const auto setStage = [&](TStepStage stage) {
        QString reason;
        if (!SetStepRecordStage(recordPath, run.Kind->StageOffset, static_cast<char>(stage), &reason)) {
            fail(TStepRunResult::TStep::Stage, -1, FileErrorText(QStringLiteral("Cannot write file"), recordPath, reason));
            return false;
        }
        set.Stage = stage;
        CommitStepDone();
        return true;
    };
    if (!syncFolders())
        return putBack();
    // Every new file is whole, synced and named.
    if (!setStage(run.ReadyOncePlaced ? TStepStage::Restore : TStepStage::Replace))
        return putBack();

    for (std::size_t i = 0; i < set.Files.size(); ++i) {
        QString reason;
        if (!move(set.Files[i].New, set.Files[i].Target, &reason)) {
            fail(TStepRunResult::TStep::Place, static_cast<int>(i), reason);
            return putBack();
        }
        CommitStepDone();
    }
    if (!syncFolders())
        return putBack();
    if (set.Stage != TStepStage::Replace && !setStage(TStepStage::Replace))
        return putBack();

    // The new set stands: the older copies and the work go, then the record.
    for (const TStepFile &file : set.Files) {
        if (file.OlderInode && InodeOf(file.Kept) == file.OlderInode) {
            QString reason;
            if (QFileInfo(file.Kept).isDir() && !QFileInfo(file.Kept).isSymLink())
                RemoveTree(file.Kept, &reason);
            else
                RemoveFile(file.Kept, &reason);
            CommitStepDone();
        }
    }
    if (!set.Work.empty()) {
        for (const TStepWork &work : set.Work) {
            QString reason;
            if (InodeOf(work.Path) == work.Inode)
                RemoveTree(work.Path, &reason);
        }
        CommitStepDone();
    }
    RemoveStepRecord(recordPath);
    return result;
}

} // namespace pelagon
