/*
 * Converts an update apply's step set to and from the record on disk. UpdateRecordOf makes paths
 * relative to the record's folder. UpdateRecordBytes writes ENTRY and WORK lines under a versioned
 * head, with the stage byte at a fixed offset. ParseUpdateRecord reads that format or the previous
 * one, and UpdateStepSet turns its paths back into full ones. UpdateRecordKind bundles these
 * conversions with the record's name, its stage offset and its clean-up hooks for the step engine.
 */
#include "shell/update/update_record.h"

#include "platform/step_record.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace pelagon {

namespace {

// The stage character follows this head directly, so the head's length has to equal
// UpdateStageOffset.
const QByteArray RecordHead = QByteArrayLiteral("PELAGON UPDATE 2\nSTAGE ");
// The previous version's: its stages meant Restore ("R") and Replace ("D").
const QByteArray FirstRecordHead = QByteArrayLiteral("PELAGON UPDATE 1\nSTAGE ");

// A path of the record: one that stays in the record's folder, or an
// absolute one in its plainest form.
bool ReadPath(QByteArrayView field, QString *path)
{
    // "/opt/x/../y" is refused because cleanPath makes it "/opt/y"; an absolute path must already
    // be in its cleaned form.
    if (!DecodeRecordPath(field, path))
        return false;
    return IsNameInsideFolder(*path) || (path->startsWith(u'/') && QDir::cleanPath(*path) == *path);
}

// A path in full as the record keeps it: relative where it lies in folder.
QString RecordedPath(const QString &path, const QString &folder)
{
    // With folder "/d", "/d/a/b" becomes "a/b", but "/dx/a" stays absolute because a slash must
    // follow the folder.
    return path.startsWith(folder + u'/') ? path.mid(folder.size() + 1) : path;
}

} // namespace

QByteArray UpdateRecordBytes(const TUpdateRecord &record)
{
    static_assert(UpdateStageOffset == sizeof("PELAGON UPDATE 2\nSTAGE ") - 1);
    QList<QByteArray> lines;
    // The field order Target, Source, Kept after the two inodes must match the indexes
    // ParseUpdateRecord reads back.
    for (const TUpdateRecordEntry &entry : record.Entries)
        lines.append("ENTRY " + QByteArray::number(entry.NewInode) + ' ' + OptionalRecordNumber(entry.OlderInode) + ' ' +
                     EncodeRecordPath(entry.Target) + ' ' + EncodeRecordPath(entry.Source) + ' ' +
                     EncodeRecordPath(entry.Kept));
    for (const TUpdateWorkFolder &folder : record.WorkFolders)
        lines.append("WORK " + QByteArray::number(folder.Inode) + ' ' + EncodeRecordPath(folder.Path));
    // The stage enum's value is written as the stage character, so it must be one of the letters
    // the parser accepts, "KRBF".
    return StepRecordBytes(RecordHead, static_cast<char>(record.Stage), lines);
}

std::optional<TUpdateRecord> ParseUpdateRecord(QByteArrayView bytes, QString *reason)
{
    // A record with the previous head accepts only the stage letters "RD"; a current one accepts
    // "KRBF".
    const bool first = bytes.startsWith(FirstRecordHead);
    const std::optional<TStepRecordText> text =
        first ? ParseStepRecord(bytes, FirstRecordHead, "RD", QStringLiteral("an update"), reason)
              : ParseStepRecord(bytes, RecordHead, "KRBF", QStringLiteral("an update"), reason);
    if (!text)
        return std::nullopt;
    TUpdateRecord record;
    // An old 'D' becomes Replace and the only other old letter, 'R', becomes Restore. A new letter
    // is cast straight to TStepStage.
    record.Stage = !first ? static_cast<TStepStage>(text->Stage)
                   : text->Stage == 'D' ? TStepStage::Replace
                                        : TStepStage::Restore;
    int line = text->FirstLine;
    for (const QList<QByteArray> &fields : text->Lines) {
        bool whole = false;
        // An entry with a bad field is still pushed, but the parse then fails as a whole, so no
        // partial record is returned.
        if (fields.size() == 6 && fields[0] == "ENTRY") {
            TUpdateRecordEntry entry;
            whole = ReadRecordNumber(fields[1], &entry.NewInode) && ReadOptionalRecordNumber(fields[2], &entry.OlderInode) &&
                    ReadPath(fields[3], &entry.Target) && ReadPath(fields[4], &entry.Source) &&
                    ReadPath(fields[5], &entry.Kept);
            record.Entries.push_back(entry);
        } else if (fields.size() == 3 && fields[0] == "WORK") {
            TUpdateWorkFolder folder;
            // Unlike entry paths, a work folder must lie inside the record's folder; an absolute
            // path is refused.
            whole = ReadRecordNumber(fields[1], &folder.Inode) && DecodeRecordPath(fields[2], &folder.Path) &&
                    IsNameInsideFolder(folder.Path);
            record.WorkFolders.push_back(folder);
        }
        // Lines with an unknown keyword or the wrong field count also end here; line counts from
        // text->FirstLine.
        if (!whole) {
            *reason = QStringLiteral("line %1 names no entry of an update").arg(line);
            return std::nullopt;
        }
        ++line;
    }
    return record;
}

TStepSet UpdateStepSet(const TUpdateRecord &record, const QString &folder)
{
    const QDir dir(folder);
    // Relative paths resolve against the folder and absolute ones stay as they are; cleanPath
    // removes "." and "..".
    const auto full = [&dir](const QString &path) { return QDir::cleanPath(dir.absoluteFilePath(path)); };
    TStepSet set;
    set.Stage = record.Stage;
    for (const TUpdateRecordEntry &entry : record.Entries) {
        TStepFile file;
        // Relative targets are shown as recorded; absolute ones are shown with native separators.
        file.Shown = entry.Target.startsWith(u'/') ? QDir::toNativeSeparators(entry.Target) : entry.Target;
        file.Target = full(entry.Target);
        file.Name = file.Target;
        file.New = full(entry.Source);
        file.Kept = full(entry.Kept);
        file.NewInode = entry.NewInode;
        file.OlderInode = entry.OlderInode;
        set.Files.push_back(file);
    }
    for (const TUpdateWorkFolder &work : record.WorkFolders)
        set.Work.push_back({full(work.Path), work.Inode});
    return set;
}

TUpdateRecord UpdateRecordOf(const TStepSet &set, const QString &folder)
{
    TUpdateRecord record;
    record.Stage = set.Stage;
    for (const TStepFile &file : set.Files)
        record.Entries.push_back({RecordedPath(file.Target, folder), RecordedPath(file.New, folder),
                                  RecordedPath(file.Kept, folder), file.NewInode, file.OlderInode});
    for (const TStepWork &work : set.Work)
        record.WorkFolders.push_back({RecordedPath(work.Path, folder), work.Inode});
    return record;
}

TStepRecordKind UpdateRecordKind(const QString &exeFile)
{
    TStepRecordKind kind;
    kind.FileName = QString::fromLatin1(UpdateRecordName);
    kind.StageOffset = UpdateStageOffset;
    kind.ProgramUpdate = true;
    // Write and Read form a round trip: set to relative record to bytes, and bytes to record to
    // full paths.
    kind.Write = [](const TStepSet &set, const QString &folder) {
        return UpdateRecordBytes(UpdateRecordOf(set, folder));
    };
    kind.Read = [](QByteArrayView bytes, const QString &folder, QString *reason) -> std::optional<TStepSet> {
        const std::optional<TUpdateRecord> record = ParseUpdateRecord(bytes, reason);
        if (!record)
            return std::nullopt;
        return UpdateStepSet(*record, folder);
    };
    const QString oldExe = UpdatedExeOld(exeFile);
    kind.LostRecordHint = [oldExe](const QString &folder) {
        return QStringLiteral("Older files of the program that the update kept aside may lie in %1 or as %2.")
            .arg(QDir::toNativeSeparators(QDir(folder).filePath(QString::fromLatin1(UpdateReplacedFolder))),
                 QDir::toNativeSeparators(oldExe));
    };
    // These three are the only files outside the folder that a record may name.
    kind.OwnOutside = {{exeFile, UpdatedExeNew(exeFile), oldExe}};
    // Work left before the record was written: nothing had been replaced.
    kind.ClearUnrecordedWork = [newExe = UpdatedExeNew(exeFile)](const QString &folder) {
        const QDir dir(folder);
        // Before the record exists, the staging folder and the new executable hold only new
        // content, so they are removed.
        QDir(dir.filePath(QString::fromLatin1(UpdateStagingFolder))).removeRecursively();
        QFile::remove(newExe);
        // Only when empty: what it holds then is what a refusal names as kept.
        dir.rmdir(QString::fromLatin1(UpdateReplacedFolder));
    };
    return kind;
}

} // namespace pelagon
