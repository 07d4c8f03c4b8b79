#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace pelagon {

// A file that grows a row at a time while a run goes on (an online run's
// readings, a log): each row reaches the file whole or not at all. A row the
// system takes only in part, as a disk that fills does, is cut off again, so
// the file ends at its last whole row and whoever reads it sees whole rows
// only. Each write goes to the system at once, so its failure is seen with
// the system's own reason and never later in a flush; a failure is worded
// FileErrorText's way: Cannot write file "<path>": No space left on device.
class RowFile {
public:
    RowFile() = default;
    ~RowFile();
    RowFile(const RowFile &) = delete;
    RowFile &operator=(const RowFile &) = delete;

    // Starts the file at path empty, emptying one of that name. False with
    // errorText() "Cannot create file ...".
    bool create(const QString &path);
    // Opens the file at path to add rows at its end, making it when it is
    // not there; false with errorText() "Cannot write file ..." (or "Cannot
    // create file ..." where it was not there).
    bool openForAppend(const QString &path);
    bool isOpen() const { return handle_ >= 0; }
    // Its size now; -1 when it is not open.
    qint64 size() const;
    const QString &path() const { return path_; }

    // Adds row (one or more lines with their ends) at the end of the file.
    // False with errorText() set; the file then ends where it did before.
    bool append(std::string_view row);
    bool append(const QByteArray &row) { return append(std::string_view(row.constData(), std::size_t(row.size()))); }

    void close();
    // Closes and removes the file create() or openForAppend() made: a run
    // that could not begin its file leaves none behind.
    void removeCreated();

    const QString &errorText() const { return errorText_; }

private:
    bool Open(const QString &path, int flags, const QString &what);

    int handle_ = -1;
    bool created_ = false;
    QString path_;
    QString errorText_;
};

// Adds rows to the end of the file at path, making it when it is not there,
// as RowFile::append does: whole or not at all, and a file it made is not
// left empty. False with *errorText (when given) naming the file and the
// system's reason.
bool AppendRowsToFile(const QString &path, std::string_view rows, QString *errorText = nullptr);
inline bool AppendRowsToFile(const QString &path, const QByteArray &rows, QString *errorText = nullptr)
{
    return AppendRowsToFile(path, std::string_view(rows.constData(), std::size_t(rows.size())), errorText);
}

} // namespace pelagon
