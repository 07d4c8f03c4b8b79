#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace pelagon {

// A replacement of files made in steps (the set commit, set_commit.h; the
// program update's apply, shell/update/update_record.h) keeps a record of
// itself on disk while it runs: written whole and synced before its first
// step, its stage one byte rewritten in place as it goes, removed after its
// last step. A record found later tells what the program's end interrupted.
// Read back, it is outside input.
//
// The bytes: a head naming the kind of record and ending "STAGE ", the stage
// byte, a line end, one line for each thing recorded (fields parted by one
// space, paths percent-encoded), and "END\n".

// A record that names a few files; larger bytes are no record.
inline constexpr qint64 MaxStepRecordSize = 16 * 1024 * 1024;

QByteArray StepRecordBytes(QByteArrayView head, char stage, const QList<QByteArray> &lines);

// A record's frame as read: its stage and each line's fields.
struct TStepRecordText {
    char Stage = 0;
    QList<QList<QByteArray>> Lines;
    // The number of the first of those lines in the file (from 1), for the
    // reader's reasons.
    int FirstLine = 0;
};

// Reads the frame of a record whose head is head and whose stage is one of
// stages; std::nullopt with *reason when the bytes are not such a whole
// record ("not the record of " + what, an unknown stage, cut short, a line
// without its end). The lines' fields are the caller's to read.
std::optional<TStepRecordText> ParseStepRecord(QByteArrayView bytes, QByteArrayView head, QByteArrayView stages,
                                               const QString &what, QString *reason);

// A field of decimal digits (at most 20), read as a number; false for any
// other field or a number too large.
bool ReadRecordNumber(QByteArrayView field, quint64 *value);
// A number that may be absent ("-"), as a field and back.
QByteArray OptionalRecordNumber(const std::optional<quint64> &value);
bool ReadOptionalRecordNumber(QByteArrayView field, std::optional<quint64> *value);
// A path as a field, and back: false when the field cannot be a path the
// program wrote (empty, a NUL byte, bytes the system would not spell back).
QByteArray EncodeRecordPath(const QString &path);
bool DecodeRecordPath(QByteArrayView field, QString *path);
// A relative name that stays in its folder: no "/" at its start, no empty,
// "." or ".." part.
bool IsNameInsideFolder(const QString &name);
// A text (UTF-8) as a field, and back: false when the field is no text the
// program wrote (empty, or bytes that are no UTF-8 spelt back the same).
QByteArray EncodeRecordText(const QString &text);
bool DecodeRecordText(QByteArrayView field, QString *text);

// How the record at a path was found.
enum class TRecordFound {
    Read, // read whole: bytes hold it
    Missing, // nothing stands there
    Link, // a symbolic link stands there: never followed, as it may lead anywhere
    NotAFile, // a folder, a pipe, a socket or a device stands there
    Failed, // it cannot be read now (errorText): a later try may
};
// The record at path, read whole (at most MaxStepRecordSize + 1 bytes, so a
// larger file reads as no record), opened without following a link.
TRecordFound ReadStepRecordFile(const QString &path, QByteArray *bytes, QString *errorText);
// Writes a new record whole and synced (WriteWholeFile), its folder synced
// too; false with errorText naming the file and the reason. Refused when the
// bytes are more than a reader takes (MaxStepRecordSize), and when anything
// stands at path already (a link there would lead the write elsewhere).
bool WriteStepRecordFile(const QString &path, const QByteArray &bytes, QString *errorText);
// Replaces the record at path whole, atomically: the bytes are written under
// a name of their own beside it (path + ".new"; whatever a run ended there
// left is removed first) and renamed over it, the folder synced. False with
// errorText naming the file and the reason; the record then is as it was.
bool ReplaceStepRecordFile(const QString &path, const QByteArray &bytes, QString *errorText);
// Rewrites the stage byte at offset in place, synced; the record is opened
// without following a link. False with the reason.
bool SetStepRecordStage(const QString &path, qint64 offset, char stage, QString *reason);
// Removes the record (or an empty folder standing at its name), and syncs
// its folder so that its going reaches the disk; false with the reason when
// it stays.
bool RemoveStepRecord(const QString &path, QString *reason = nullptr);

// The names of a folder reach the disk: 0 or the system's error number. A
// file system that cannot sync a folder has nothing to sync.
int SyncFolder(const QString &folder);
// The name itself, never what a link at it leads to.
bool PathExists(const QString &path);
// A path absolute and in its plainest form (no ".", "..", or doubled "/";
// links are not followed).
QString FullPath(const QString &path);
std::optional<quint64> InodeOf(const QString &path);
// Removes a file or link (a missing one is no failure); false with the reason.
bool RemoveFile(const QString &path, QString *reason);

} // namespace pelagon
