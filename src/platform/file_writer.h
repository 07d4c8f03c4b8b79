#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <QStringList>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QSaveFile;

namespace pelagon {

// Writes a file as a whole: the text goes to a temporary file beside the
// target, and only commit() moves it into place. A writer destroyed (or
// discarded) without a successful commit leaves the real file as it was, so
// a crash, a full disk or an error half-way never leaves a half-written file.
//
// Text is written one byte per character, the encoding the programs that read
// these files expect: QString text is converted with QString::toLatin1, and
// characters outside Latin-1 become '?'.
// Raw byte overloads (std::string_view, const char *, QByteArray) are copied
// as they are; they are the fast path for large files, where the caller
// formats numbers itself and appends the bytes.
//
// Output is buffered here and written to the system unbuffered, so every
// write the system refuses or cuts short (a full disk) is seen when it
// happens, never inside commit() where a failed flush would go unnoticed; the
// file is synced to disk before it takes the real name. The first failure is
// kept: later appends do nothing, commit() returns false, and errorText()
// names the file and the reason.
class FileWriter {
public:
    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Starts a new file at path; anything not committed before is discarded.
    bool open(const QString &path);
    bool isOpen() const;
    // The new file takes the old one's permissions; this sets others (an
    // executable's) on the temporary file, so that the file never stands
    // under its name without them.
    bool setPermissions(QFileDevice::Permissions permissions);
    const QString &path() const { return path_; }

    // What appendLine() and endLine() write; "\r\n" unless changed.
    void setLineEnd(std::string_view lineEnd) { lineEnd_ = lineEnd; }
    const std::string &lineEnd() const { return lineEnd_; }

    void append(std::string_view bytes);
    void append(const char *bytes) { append(std::string_view(bytes)); }
    void append(const QByteArray &bytes) { append(std::string_view(bytes.constData(), bytes.size())); }
    void append(const QString &text) { append(text.toLatin1()); }

    void appendLine(std::string_view bytes);
    void appendLine(const char *bytes) { appendLine(std::string_view(bytes)); }
    void appendLine(const QByteArray &bytes) { appendLine(std::string_view(bytes.constData(), bytes.size())); }
    void appendLine(const QString &text) { appendLine(text.toLatin1()); }
    void endLine() { append(lineEnd_); }

    // The fast path for many short rows: room for one row of at most bound
    // bytes in the writer's own buffer, so the row is formatted where it is
    // written and never copied. Write the row (its line end too) at the
    // pointer handed out, then pass rowEnd the end of what was written;
    // nothing else may be written in between.
    char *rowSpace(std::size_t bound);
    void rowEnd(const char *end);

    // A file whose first bytes are known only at its end (a table's header
    // states its row count): reserveFront, called before anything else is
    // written, keeps size bytes at the start; writeFront puts bytes there.
    // When bytes is not the size kept, what was written after the kept bytes
    // is copied behind them into a new temporary file (slower, and it reads
    // the old one back through /proc/self/fd); false when that fails.
    void reserveFront(std::size_t size);
    bool writeFront(std::string_view bytes);

    // Moves the finished file into place; false with errorText() set when
    // anything failed, in which case the real file is untouched.
    bool commit();
    // Drops what was written; the real file is untouched.
    void discard();

    const QString &errorText() const { return errorText_; }
    // The system's words in errorText(), e.g. "Too many open files", for a
    // caller that names the file its own way.
    const QString &errorReason() const { return errorReason_; }

    // For a set of files that CommitAllOrNone moves into place itself, so
    // that an interrupted move can be completed: syncForCommit writes out and
    // syncs what was written, as commit() does before the rename (false with
    // errorText() set, the writer then closed); linkTemporary gives the
    // synced temporary file the name name as well, in the same folder, so it
    // outlives the program (false with the system's reason); temporaryIdentity
    // gives its inode number and size. discard() afterwards closes the writer
    // without touching that name.
    bool syncForCommit();
    bool linkTemporary(const QString &name, QString *reason);
    bool temporaryIdentity(quint64 *inode, qint64 *size) const;

private:
    bool Flush();
    // All of size bytes to the temporary file (or to handle, a second one);
    // false with the reason kept.
    bool Write(const char *data, qint64 size);
    bool WriteTo(int handle, const char *data, qint64 size);
    void Fail(const QString &what);
    void SetError(const QString &what, const QString &reason);

    std::unique_ptr<QSaveFile> file_;
    QString path_;
    QString errorText_;
    QString errorReason_;
    // Why the last write failed when the file cannot say (a chosen fault).
    QString reason_;
    // Bytes not yet written: used_ of them, in a block of BufferCapacity
    // and room for one more row.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t room_ = 0;
    std::string lineEnd_ = "\r\n";
    std::size_t front_ = 0;
};

// The files of a set, moved into place all or none (CommitAllOrNone).
struct TSetCommit {
    bool Ok = true;
    // The file that failed and why; then each older file that could not take
    // its name back, with the name it is kept under.
    QString ErrorText;
    // After a failure: every name holds again what it held before.
    bool Restored = true;
    // After a failure: the names that hold their older file.
    QStringList OlderInPlace;
    // Not a failure: the user cancelled the wait for a folder another
    // holder has, and nothing was replaced. ErrorText is then the wait's
    // sentence, which names the folder and its holder.
    bool Cancelled = false;
};

// Moves every file of a set into place, all or none: the older files of those
// names keep second names until every new one is in place; when one fails,
// those moved already give their names back to the older files and the rest
// are dropped. Every writer is closed afterwards. A set of more than one
// file keeps a record in its folder while it moves (set_commit.h), so that
// one the program's end interrupts is restored whole at the next start or
// before the next commit into that folder; such a commit is restored here
// first, and when that fails the set is not moved at all. note: what the
// caller does after the set, told with such a restore (TStepSet::Note).
TSetCommit CommitAllOrNone(std::span<FileWriter *const> files, const QString &note = {});

// One file of a set of copies.
struct TFileCopy {
    QString Source;
    QString Target;
};
// Copies each source that exists to its target whole, creating the target's
// folders, the set all or none (CommitAllOrNone): the targets take their new
// contents together, or every one stays as it was. False with *errorText
// naming the file that failed and the reason, then (a set of more than one)
// that none of the copies was made, naming them: the sources are not what
// failed; should an older target not take its name back, the text says
// where it is kept and names the targets that were not replaced.
// *cancelled (when given) says whether the user cancelled the commit's wait
// for a held folder.
bool CopyFilesForceDir(const std::vector<TFileCopy> &copies, QString *errorText, bool *cancelled = nullptr);

// Files named for a box: their names and the one folder they are in, or
// their whole paths when they are in several.
QString FileListText(const QStringList &paths);

// The system's words for an error number, e.g. "No space left on device":
// the one wording of every system error the program shows.
QString SystemErrorText(int error);

// Whether opening a file failed (error, the system's number) because the
// file is in use: held busy, or a program that is running. Any other
// failure has a reason of its own to tell.
bool IsInUseError(int error);

// Syncs the open file handle of the file at path to disk: 0, or the system's
// error number (a file system that finds itself full only now says so here).
// A sync fault a test chose (write_fault.h) fails it too.
int SyncToDisk(int handle, const QString &path);

// Gives the file (or folder) at from the name to, in the same file system,
// replacing a file of that name (rename(2)); false with *reason in the
// system's words. A rename fault a test chose (write_fault.h) fails it too.
bool RenameFile(const QString &from, const QString &to, QString *reason);

// Writes all of size bytes to the open file handle, however the system splits
// the write; path names the file for a write fault a test chose
// (write_fault.h). False with the system's error number in *error, and in
// *written (when given) how many bytes the system took before it refused the
// rest, as a disk that fills takes part of a write.
bool WriteAll(int handle, const QString &path, const char *data, qint64 size, int *error,
              qint64 *written = nullptr);

// A failed file operation as the program words it: what + " \"" + the
// file in the system's notation + "\": " + the reason, e.g. Cannot write
// file "/data/12C0057.DAB": No space left on device.
QString FileErrorText(const QString &what, const QString &path, const QString &reason);

// Writes bytes as the whole file at path through a FileWriter: the old file
// stays until the new one is completely written and synced. False with
// errorText naming the file and the reason.
bool WriteWholeFile(const QString &path, std::string_view bytes, QString *errorText = nullptr);
inline bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *errorText = nullptr)
{
    return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), errorText);
}

} // namespace pelagon
