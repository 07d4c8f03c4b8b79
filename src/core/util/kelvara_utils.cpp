/*
 * Small helpers shared by the program: strict integer parsing, file-name and folder handling,
 * numbered backups of a file set, whole-file byte reads and writes, splitting, time differences,
 * version text and opening files with the desktop. BackupFiles takes its next number from
 * HighestBackupNumber, which parses with ToInt, and ListFiles sorts with LeadingNumber.
 * TSyncedStringList lets threads add lines under a lock while a view copies only the lines it
 * lacks.
 */
#include "core/util/kelvara_utils.h"

#include "pelagon_version.h"
#include "platform/file_writer.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace pelagon {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

// Optional sign and decimal digits that fit in 32 bits; nothing else is a number.
std::optional<int> ToInt(QStringView text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        pos = 1;
    }
    // A lone sign, or empty text, is no number.
    if (pos == text.size())
        return std::nullopt;
    // Summed in 64 bits so that INT_MAX + 1, the magnitude of INT_MIN, fits: "-2147483648" passes,
    // while "2147483648" fails the last check.
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsAsciiDigit(text[pos]))
            return std::nullopt;
        value = value * 10 + (text[pos].unicode() - u'0');
        // Stopping here keeps a long run of digits from overflowing the 64-bit sum.
        if (value > std::int64_t(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return int(value);
}

int ToIntOrZero(QStringView text)
{
    return ToInt(text).value_or(0);
}

std::int64_t RoundToInt64(double seconds)
{
    // Default rounding mode: halves go to the even neighbour.
    const double rounded = std::nearbyint(seconds);
    // Infinity, NaN and anything beyond about 9.2e18 would not convert to int64, so they throw
    // instead.
    if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18)
        throw std::out_of_range("time difference out of range");
    return std::int64_t(rounded);
}

bool DesktopOpen(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

TShellOpener &ShellOpener()
{
    static TShellOpener opener = DesktopOpen;
    return opener;
}

} // namespace

QString ChangeFileExt(const QString &name, const QString &extension)
{
    // Only a dot after the last '/' starts an extension: "a.b.c" with ".x" gives "a.b.x", while
    // "dir.v2/data" gets ".x" appended.
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype slash = name.lastIndexOf(u'/');
    if (dot > slash)
        return name.left(dot) + extension;
    return name + extension;
}

EKelvaraError::EKelvaraError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString EKelvaraError::Message() const
{
    return QString::fromUtf8(what());
}

// ---------------------------------------------------------------------------

TSyncedStringList::TSyncedStringList(int length)
    : lines_(std::size_t(std::max(length, 0)))
{
}

void TSyncedStringList::Add(const QString &text)
{
    std::lock_guard guard(lock_);
    // When every slot is used, the store grows to 1024 slots or doubles, so slots past count_ are
    // spare capacity, not lines.
    if (std::size_t(count_) == lines_.size())
        lines_.resize(lines_.empty() ? 1024 : lines_.size() * 2);
    lines_[std::size_t(count_)] = text;
    ++count_;
}

QStringList TSyncedStringList::NewLinesFrom(int shown) const
{
    std::lock_guard guard(lock_);
    QStringList lines;
    // A negative shown starts at 0, and a shown at or past the count gives no lines.
    for (int i = std::max(shown, 0); i < count_; ++i)
        lines.append(lines_[std::size_t(i)]);
    return lines;
}

void TSyncedStringList::CopyNewLinesTo(QStringList &memo) const
{
    // memo's size is taken as the number of lines it already shows, so it must hold exactly this
    // list's first lines and nothing else.
    memo.append(NewLinesFrom(int(memo.size())));
}

void TSyncedStringList::CopyNewLinesTo(const TMemoLines &memo) const
{
    // The view is appended to outside the lock so a slow view never holds up
    // the workers.
    const QStringList lines = NewLinesFrom(memo.LineCount());
    if (!lines.isEmpty())
        memo.AppendLines(lines);
}

int TSyncedStringList::Count() const
{
    std::lock_guard guard(lock_);
    return count_;
}

int TSyncedStringList::Capacity() const
{
    std::lock_guard guard(lock_);
    return int(lines_.size());
}

// ---------------------------------------------------------------------------

QString TKVDirectory::SetTrailingBackslash(const QString &path, bool flag)
{
    if (path.isEmpty())
        return path;
    // Only '/' counts here; without flag one trailing '/' is dropped, but "/" itself and empty
    // text stay as they are.
    const bool hasSeparator = path.endsWith(u'/');
    if (flag)
        return hasSeparator ? path : path + u'/';
    if (hasSeparator && path.size() > 1)
        return path.chopped(1);
    return path;
}

QStringList TKVDirectory::GetFiles(const QString &folder, const QString &mask)
{
    QStringList names;
    // Not recursive: hidden files are included, names come bare in the iterator's order, and an
    // empty folder means the current directory.
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder, QStringList{mask},
                    QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

// ---------------------------------------------------------------------------

int TKVFile::HighestBackupNumber(const QString &folder, const QString &suffix)
{
    int highest = 0;
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // Compared by hand rather than by a wildcard so that a suffix holding
        // "[" or "?" is taken literally.
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // The part before suffix must be a whole number: with suffix "-12A345.MRD", "4-12A345.mrd"
        // gives 4.
        const std::optional<int> n = ToInt(QStringView(name).chopped(suffix.size()));
        if (n && *n > highest)
            highest = *n;
    }
    return highest;
}

bool TKVFile::BackupFiles(const QString &folder, const QString &fileName,
                          const QStringList &extensions, QString *errorText)
{
    QStringList setNames;
    for (const QString &extension : extensions)
        setNames.append(ChangeFileExt(fileName, extension));
    setNames.removeDuplicates();

    const QDir dir(folder);
    // One number for the whole set: if any member has backup 2, every existing member is renamed
    // with "3-".
    int highest = 0;
    bool anyExists = false;
    for (const QString &name : setNames) {
        highest = std::max(highest, HighestBackupNumber(folder, u'-' + name));
        anyExists = anyExists || QFileInfo::exists(dir.filePath(name));
    }
    // No member exists, so there is nothing to back up, which counts as success.
    if (!anyExists)
        return true;

    const QString prefix = QString::number(highest + 1) + u'-';
    bool allRenamed = true;
    for (const QString &name : setNames) {
        const QString path = dir.filePath(name);
        // A missing member of the set simply has nothing to move.
        if (!QFileInfo::exists(path))
            continue;
        QString reason;
        if (!RenameFile(path, dir.filePath(prefix + name), &reason)) {
            // Only the first failure's text is kept; the other members are still renamed.
            if (allRenamed && errorText)
                *errorText = FileErrorText(QStringLiteral("Cannot rename file"), path, reason);
            allRenamed = false;
        }
    }
    return allRenamed;
}

bool TKVFile::ReadBytes(const QString &fileName, RegisterImage &bytes, int &count)
{
    count = 0;
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // At most the image's size is read, and a shorter file leaves the remaining bytes as they
    // were.
    const qint64 room = qint64(std::min<std::size_t>(bytes.size(), INT_MAX));
    qint64 total = 0;
    // read may return less than asked, so it loops until the room is full, the file ends (0) or a
    // read fails (-1).
    while (total < room) {
        const qint64 got = file.read(reinterpret_cast<char *>(bytes.data() + total), room - total);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    count = int(total);
    return true;
}

bool TKVFile::WriteBytes(const QString &fileName, const RegisterImage &bytes, int count, QString *errorText)
{
    const qint64 high = qint64(bytes.size());
    // A negative count writes no bytes; a count past the size writes the whole image.
    const auto wanted = static_cast<std::size_t>(std::clamp<qint64>(count, 0, high));
    return WriteWholeFile(fileName, std::string_view(reinterpret_cast<const char *>(bytes.data()), wanted), errorText);
}

// ---------------------------------------------------------------------------

bool TCompare::SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                         std::size_t count)
{
    // A count of 0 is equal; a count beyond either span is unequal rather than read out of bounds.
    if (count > a.size() || count > b.size())
        return false;
    return std::equal(a.begin(), a.begin() + std::ptrdiff_t(count), b.begin());
}

bool TCompare::SameArrays(const RegisterImage &a, const RegisterImage &b)
{
    return a == b;
}

// ---------------------------------------------------------------------------

TDataFileName ParseDataFileName(const QString &fileName)
{
    QStringView name(fileName);
    // Reads "[backup-]number letter serial" from the bare name: "/d/3-12A345.MRD" gives backup 3,
    // number 12, letter 'A' and serial 345.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.left(dot);

    TDataFileName result;
    const qsizetype dash = name.indexOf(u'-');
    if (dash >= 0) {
        result.BackupNumber = ToIntOrZero(name.left(dash));
        name = name.mid(dash + 1);
    }

    // The letter must leave at least one character for the serial.
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        if (!IsAsciiDigit(name[i])) {
            // Parts that are not numbers read as 0; with no non-digit before the last character,
            // the result keeps its defaults.
            result.Number = ToIntOrZero(name.left(i));
            result.Letter = name[i];
            result.Serial = ToIntOrZero(name.mid(i + 1));
            return result;
        }
    }
    return result;
}

int LeadingNumber(const QString &name)
{
    const qsizetype dash = name.indexOf(u'-');
    if (dash < 0)
        return -1;
    return ToInt(QStringView(name).left(dash)).value_or(-1);
}

QStringList ListFiles(const QString &folder, const QString &mask, bool sorted)
{
    QStringList names = TKVDirectory::GetFiles(TKVDirectory::SetTrailingBackslash(folder, true), mask);
    if (sorted) {
        // Stable and by numeric prefix, so "10-x" follows "2-x", and names without a prefix (-1)
        // come first.
        std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return LeadingNumber(a) < LeadingNumber(b);
        });
    }
    return names;
}

QStringList SplitString(const QString &text, QChar separator)
{
    QStringList parts;
    qsizetype start = 0;
    // Empty parts between separators are kept, but a trailing separator adds none: "a,,b," gives
    // "a", "", "b". With '\r' as the separator, a following '\n' is skipped, so "\r\n" is one
    // break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != separator)
            continue;
        parts.append(text.mid(start, i - start));
        if (separator == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        parts.append(text.mid(start));
    return parts;
}

QString JoinStrings(const QStringList &parts, QChar separator)
{
    return parts.join(separator);
}

std::int64_t TimeDiffSeconds(TDateTime a, TDateTime b)
{
    // Days times 86400 are seconds, rounded to the nearest whole second with halves going to even.
    return RoundToInt64((a.value - b.value) * 86400.0);
}

std::int64_t DateTimeDiffSeconds(TDateTime a, TDateTime b)
{
    // Whole days are subtracted apart from the day fractions to keep the time's precision: 2.25
    // and 1.5 give 1 day and -0.25 day, so 86400 - 21600 = 64800 seconds.
    const double dayA = std::trunc(a.value);
    const double dayB = std::trunc(b.value);
    const std::int64_t days = RoundToInt64(dayA - dayB);
    if (days > INT64_MAX / 86400 || days < INT64_MIN / 86400)
        throw std::out_of_range("time difference out of range");
    return days * 86400 + TimeDiffSeconds(TDateTime(a.value - dayA), TDateTime(b.value - dayB));
}

bool BinarySearchValue(std::span<const double> values, int &index, double x)
{
    // values must ascend. On a miss, index is the last element below x, or -1 when x is below all:
    // {1, 3, 5} with x = 4 gives 1 and false.
    const auto it = std::lower_bound(values.begin(), values.end(), x);
    const int position = int(it - values.begin());
    if (it != values.end() && *it == x) {
        index = position;
        return true;
    }
    index = position - 1;
    return false;
}

QString DecimalFormat(int n)
{
    const int decimals = std::clamp(n, 0, 5);
    if (decimals == 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(decimals, u'0');
}

int Hour12ToHour24(int hour)
{
    // 12 is midnight, 32 is noon and 21..31 are the hours 1 to 11 PM, so 25 gives 17; other values
    // pass unchanged.
    if (hour == 12)
        return 0;
    if (hour == 32)
        return 12;
    if (hour >= 21 && hour <= 31)
        return hour - 8;
    return hour;
}

int Hour24ToHour12(int hour)
{
    // The inverse of Hour12ToHour24: 0 gives 12, 12 gives 32 and 17 gives 25.
    if (hour == 0)
        return 12;
    if (hour == 12)
        return 32;
    if (hour >= 13 && hour <= 23)
        return hour + 8;
    return hour;
}

QString FormatVersionText(int major, int minor)
{
    // The minor is padded to two digits: 4 and 0 give "4.00".
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QChar(u'0'));
}

QString GetFileVersionText(const QString &fileName)
{
    if (fileName.isEmpty())
        return FormatVersionText(PELAGON_VERSION_MAJOR, PELAGON_VERSION_MINOR);
    if (!QFileInfo::exists(fileName))
        throw EKelvaraError(QStringLiteral("File not found '%1'.").arg(fileName));

    // Other files carry their version beside them as "major.minor[.patch]".
    QFile sidecar(fileName + QStringLiteral(".version"));
    // An unreadable or malformed sidecar gives empty text; only a missing file throws.
    if (!sidecar.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(sidecar.read(64)).trimmed();
    const QStringList fields = text.split(u'.');
    // Two or three all-digit fields are accepted; a patch field is dropped from the result.
    if (fields.size() < 2 || fields.size() > 3 || !std::all_of(fields.begin(), fields.end(), IsDigits))
        return QString();
    const std::optional<int> major = ToInt(fields[0]);
    const std::optional<int> minor = ToInt(fields[1]);
    if (!major || !minor)
        return QString();
    return FormatVersionText(*major, *minor);
}

TShellOpener SetShellOpener(TShellOpener opener)
{
    // The previous opener is returned so a caller can restore it; a null opener brings back the
    // desktop one.
    TShellOpener previous = ShellOpener();
    ShellOpener() = opener ? std::move(opener) : TShellOpener(DesktopOpen);
    return previous;
}

QString OpenWithShell(const QString &fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("The specified file was not found.");

    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    QString error;
    // The first failing check gives the message, and only a successful open returns empty text.
    if (!folder.isDir())
        error = QStringLiteral("The specified path was not found.");
    else if (!file.exists())
        error = QStringLiteral("The specified file was not found.");
    else if (!file.isReadable())
        error = QStringLiteral("The operating system denied access to the specified file.");
    else if (ShellOpener()(QUrl::fromLocalFile(file.absoluteFilePath())))
        return QString();
    else
        error = QStringLiteral("There is no application associated with the given file name extension.");

    // Show the user where the file is (or should be); a file manager cannot be
    // asked portably to select the file itself.
    if (folder.isDir())
        ShellOpener()(QUrl::fromLocalFile(folder.absoluteFilePath()));
    return error;
}

std::intptr_t BoolToParam(bool value)
{
    // true becomes -1, with all bits set; ParamToBool takes any non-zero value as true.
    return value ? -1 : 0;
}

bool ParamToBool(std::intptr_t param)
{
    return param != 0;
}

} // namespace pelagon
