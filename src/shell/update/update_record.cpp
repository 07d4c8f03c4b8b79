#include "shell/update/update_record.h"

#include "platform/step_record.h"

#include <QDir>
#include <QList>

namespace pelagon {

namespace {

const QByteArray RecordHead = QByteArrayLiteral("PELAGON UPDATE 1\nSTAGE ");

// A path of the record: one that stays in the record's folder, or an
// absolute one in its plainest form.
bool ReadPath(QByteArrayView field, QString *path)
{
    if (!DecodeRecordPath(field, path))
        return false;
    return IsNameInsideFolder(*path) || (path->startsWith(u'/') && QDir::cleanPath(*path) == *path);
}

} // namespace

QByteArray UpdateRecordBytes(const TUpdateRecord &record)
{
    static_assert(UpdateStageOffset == sizeof("PELAGON UPDATE 1\nSTAGE ") - 1);
    QList<QByteArray> lines;
    for (const TUpdateRecordEntry &entry : record.Entries)
        lines.append("ENTRY " + QByteArray::number(entry.NewInode) + ' ' + OptionalRecordNumber(entry.OlderInode) + ' ' +
                     EncodeRecordPath(entry.Target) + ' ' + EncodeRecordPath(entry.Source) + ' ' +
                     EncodeRecordPath(entry.Kept));
    for (const TUpdateWorkFolder &folder : record.WorkFolders)
        lines.append("WORK " + QByteArray::number(folder.Inode) + ' ' + EncodeRecordPath(folder.Path));
    return StepRecordBytes(RecordHead, static_cast<char>(record.Stage), lines);
}

std::optional<TUpdateRecord> ParseUpdateRecord(QByteArrayView bytes, QString *reason)
{
    const std::optional<TStepRecordText> text =
        ParseStepRecord(bytes, RecordHead, "RD", QStringLiteral("an update"), reason);
    if (!text)
        return std::nullopt;
    TUpdateRecord record;
    record.Stage = static_cast<TUpdateStage>(text->Stage);
    int line = text->FirstLine;
    for (const QList<QByteArray> &fields : text->Lines) {
        bool whole = false;
        if (fields.size() == 6 && fields[0] == "ENTRY") {
            TUpdateRecordEntry entry;
            whole = ReadRecordNumber(fields[1], &entry.NewInode) && ReadOptionalRecordNumber(fields[2], &entry.OlderInode) &&
                    ReadPath(fields[3], &entry.Target) && ReadPath(fields[4], &entry.Source) &&
                    ReadPath(fields[5], &entry.Kept);
            record.Entries.push_back(entry);
        } else if (fields.size() == 3 && fields[0] == "WORK") {
            TUpdateWorkFolder folder;
            whole = ReadRecordNumber(fields[1], &folder.Inode) && DecodeRecordPath(fields[2], &folder.Path) &&
                    IsNameInsideFolder(folder.Path);
            record.WorkFolders.push_back(folder);
        }
        if (!whole) {
            *reason = QStringLiteral("line %1 names no entry of an update").arg(line);
            return std::nullopt;
        }
        ++line;
    }
    return record;
}

} // namespace pelagon
