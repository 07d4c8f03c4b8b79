#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

namespace pelagon {

// The program's own error: carries a user-facing text.
class EKelvaraError : public std::runtime_error {
public:
    explicit EKelvaraError(const QString &message);
    QString Message() const;
};

// Files not put in place because the user cancelled the wait for a folder
// another holder has: told as that choice, not as a failure.
class EWaitCancelled : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// What CopyNewLinesTo needs from a text view, so the list stays free of widgets:
// how many lines the view already shows, and a way to append more.
struct TMemoLines {
    std::function<int()> LineCount;
    std::function<void(const QStringList &)> AppendLines;
};

// Lines written by worker threads and shown by the GUI thread as they arrive.
class TSyncedStringList {
public:
    explicit TSyncedStringList(int length);

    void Add(const QString &text);
    // Appends the lines the memo does not show yet (from its line count on).
    void CopyNewLinesTo(QStringList &memo) const;
    void CopyNewLinesTo(const TMemoLines &memo) const;

    int Count() const;
    int Capacity() const;

private:
    QStringList NewLinesFrom(int shown) const;

    mutable std::mutex lock_;
    std::vector<QString> lines_;
    int count_ = 0;
};

// Folder helpers. The folder separator on this system is "/".
struct TKVDirectory {
    // Adds (flag set) or removes (flag clear) one trailing "/"; an empty path stays
    // empty and the root "/" is kept. The name keeps the backslash of the other
    // platform's separator; here it is always "/".
    static QString SetTrailingBackslash(const QString &path, bool flag);
    // Names of the files in folder matching the wildcard mask, in the order the
    // file system returns them. Matching ignores case, as the recorders' files
    // come from systems that do.
    static QStringList GetFiles(const QString &folder, const QString &mask);
};

struct TKVFile {
    // Highest n for which "<n><suffix>" exists in folder; 0 when none.
    static int HighestBackupNumber(const QString &folder, const QString &suffix);
    // Keeps an existing file set from being overwritten: when any of its files
    // is in folder, each one present gets the next free backup number as a
    // "<n>-" prefix, the same number for the whole set. Extensions carry their
    // dot (".DAT"). False when a file of the set could not be renamed, with
    // *errorText (when given) naming the first such file and the system's
    // reason.
    static bool BackupFiles(const QString &folder, const QString &fileName,
                            const QStringList &extensions, QString *errorText = nullptr);
    // Reads at most bytes.size() bytes into registers 1..; false when the file
    // does not exist or cannot be read.
    static bool ReadBytes(const QString &fileName, RegisterImage &bytes, int &count);
    // Writes registers 1..count (at most bytes.size()) as the whole file; true
    // when all of them were written, else the old file stays and errorText
    // names the file and the reason.
    static bool WriteBytes(const QString &fileName, const RegisterImage &bytes, int count,
                           QString *errorText = nullptr);
};

struct TCompare {
    // False when count reaches past either array.
    static bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                          std::size_t count);
    static bool SameArrays(const RegisterImage &a, const RegisterImage &b);
};

// A result file name: [<backup>-]<number><letter><serial>.<ext>
struct TDataFileName {
    std::int32_t Number = 0;
    std::int32_t BackupNumber = 0;
    QChar Letter = u'?';
    std::int32_t Serial = 0;

    bool operator==(const TDataFileName &) const = default;
};

TDataFileName ParseDataFileName(const QString &fileName);
// The backup number a file name starts with ("3-" gives 3); -1 when the name
// carries none.
int LeadingNumber(const QString &name);
// Names of the files in folder matching mask; when sorted, ascending by
// LeadingNumber with the file system's order kept among equal numbers.
QStringList ListFiles(const QString &folder, const QString &mask, bool sorted);

// The name with its extension replaced (extension with its dot, or empty).
QString ChangeFileExt(const QString &name, const QString &extension);

// Splits text at each separator, where a CR LF pair splits once when CR is the
// separator. Empty parts inside are kept, an empty part at the end is not.
QStringList SplitString(const QString &text, QChar separator);
QString JoinStrings(const QStringList &parts, QChar separator);

// Seconds between two date-times, rounded half to even. Throw std::out_of_range
// when the difference is not a finite number of seconds in 64 bits.
std::int64_t TimeDiffSeconds(TDateTime a, TDateTime b);
// Whole days and day fractions apart, so large dates lose no seconds.
std::int64_t DateTimeDiffSeconds(TDateTime a, TDateTime b);

// values ascending. True with the index of x when present; else false with the
// index of the last value below x (-1 when none).
bool BinarySearchValue(std::span<const double> values, int &index, double x);

// "0", "0.0" .. "0.00000" for 0..5 decimals; n is clamped to 0..5.
QString DecimalFormat(int n);

// The recorder clock's hour coding: 12 is midnight, 21..31 are 1 pm to 11 pm and
// 32 is noon.
int Hour12ToHour24(int hour);
int Hour24ToHour12(int hour);

// "major.minor" with the minor written with two digits when below 10 ("4.07").
QString FormatVersionText(int major, int minor);
// The program's version for an empty name; for another file its version from
// "<name>.version" ("" when there is none). Throws EKelvaraError for a missing file.
QString GetFileVersionText(const QString &fileName);

// Opens a URL with its associated program; true when that worked.
using TShellOpener = std::function<bool(const QUrl &)>;
// Replaces the opener (tests); an empty one restores the desktop's. Returns the old.
TShellOpener SetShellOpener(TShellOpener opener);
// Opens the file with its associated program. On failure opens the file's folder
// when it exists and returns the error text for the caller to show; "" on success.
QString OpenWithShell(const QString &fileName);

// Boolean as a message parameter: true = -1, false = 0; any non-zero reads as true.
std::intptr_t BoolToParam(bool value);
bool ParamToBool(std::intptr_t param);

} // namespace pelagon
