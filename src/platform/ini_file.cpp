/*
 * Reads, edits and writes INI-style settings text while keeping its comments, blank lines and line
 * order. Loading splits the text into a preamble of lines before the first header and a list of
 * sections. Each section holds lines that are either key=value entries or kept comment and blank
 * lines; lines that cannot be read go to skipped_. Case-folded indexes map section names to
 * positions in sections_ and key names to positions in each section's lines, so every insertion or
 * removal must keep those positions right. Reads look names up through these indexes and parse the
 * stored text. Writes first check that the text can be stored and read back, and ToText rebuilds
 * the whole file with CRLF endings for Save to write as UTF-8.
 */
#include "platform/ini_file.h"

#include "platform/file_writer.h"
#include "platform/number_text.h"
#include "platform/windows_1252.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace pelagon {

namespace {

// Settings files are a few kilobytes; anything this large is not one, and
// reading it whole would only waste memory.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

// Every control character counts as white space at the ends of a line, a name
// or a value: a stray CR or tab must not become part of a value.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

QStringView Trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Case folding makes every section and key lookup case-insensitive; the original spelling is
// stored separately for writing.
QString Fold(QStringView name)
{
    return name.toString().toCaseFolded();
}

// Text that cannot be one line of a UTF-8 file: a line break, or half of a
// surrogate pair.
bool IsStorableLine(QStringView text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && text.isValidUtf16();
}

QString DecodeIniBytes(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    // A BOM marks the file as UTF-8 outright: it is stripped, and decoding errors then no longer
    // lead to the fallback.
    const bool hasBom = view.startsWith("\xEF\xBB\xBF");
    if (hasBom)
        view = view.sliced(3);
    // Stateful on purpose: a file cut inside a multi-byte character is still
    // UTF-8; the partial character at the end is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    // Without a BOM, any invalid UTF-8 makes the whole file be read again from its bytes as
    // Windows-1252.
    if (!utf8.hasError() || hasBom)
        return text;
    return DecodeWindows1252(view);
}

std::optional<int> ParseInteger(QStringView text)
{
    // Accepts an optional sign, then "$" or "0x" for hexadecimal, then digits only. Inner blanks,
    // a prefix with no digits after it, or empty text give no value.
    text = Trim(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    // Hexadecimal covers the whole 32-bit pattern ("$FFFFFFFF" is -1).
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Because this is checked after each digit, magnitude never exceeds limit * 16 + 15 and
        // cannot overflow 64 bits.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Two's complement does the rest: "-2147483648" becomes 0x80000000, and "-$1" becomes -1.
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(static_cast<std::int32_t>(bits));
}

std::optional<double> ParseFloat(QStringView text)
{
    text = Trim(text);
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    bool sawSeparator = false;
    // Only ASCII passes; ',' and '.' both stand for the decimal point, so "1,5" and "1.5" both
    // give 1.5.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x7F)
            return std::nullopt;
        if (u == u',' || u == u'.') {
            // One separator only: "1,234.5" is ambiguous and reads as the default.
            if (sawSeparator)
                return std::nullopt;
            sawSeparator = true;
            ascii.push_back('.');
        } else {
            ascii.push_back(static_cast<char>(u));
        }
    }
    const char *begin = ascii.data();
    const char *end = begin + ascii.size();
    // A single leading '+' is dropped before ReadFiniteNumber sees the text, and "+-5" is refused
    // outright.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return std::nullopt;
    }
    // Empty text, or a lone '+', holds no number.
    if (begin == end)
        return std::nullopt;
    // Finite only, as every number read from outside text: "nan" or "inf"
    // would pass through every range check of the settings behind it.
    double value = 0.0;
    if (!ReadFiniteNumber(std::string_view(begin, static_cast<std::size_t>(end - begin)), value))
        return std::nullopt;
    return value;
}

// std::to_chars without a format gives the shortest text that std::from_chars reads back as the
// same double, for example "0.1" rather than seventeen digits.
QString FormatFloat(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

// A load failure is not reported here; it is only recorded in error_.
IniFile::IniFile(const QString &fileName)
{
    LoadFile(fileName);
}

IniFile IniFile::FromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.LoadBytes(bytes);
    return ini;
}

IniFile IniFile::FromText(QStringView text)
{
    IniFile ini;
    ini.LoadText(text);
    return ini;
}

bool IniFile::LoadFile(const QString &fileName)
{
    // Everything loaded earlier is dropped first, so a failed load leaves an empty object bound to
    // the new name.
    Clear();
    fileName_ = fileName;
    error_.clear();
    QFile file(fileName);
    // A missing file is not an error: the object starts empty, and Save later writes to this name.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    // Read in pieces so that a device without a size cannot make us allocate
    // without bound.
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                error_ = QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString());
                return false;
            }
            break;
        }
        bytes += piece;
        // Because the size is checked after each piece, at most one piece past the limit is ever
        // held.
        if (bytes.size() > MaxFileSize) {
            error_ = QStringLiteral("Cannot read file \"%1\". It is larger than %2 bytes, too large for a settings file.")
                         .arg(fileName)
                         .arg(MaxFileSize);
            return false;
        }
    }
    LoadBytes(bytes);
    return true;
}

void IniFile::LoadBytes(const QByteArray &bytes)
{
    LoadText(DecodeIniBytes(bytes));
}

void IniFile::LoadText(QStringView text)
{
    Clear();
    // current is the index of the section being filled, or -1 before the first header.
    qsizetype current = -1;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView raw = text.sliced(pos, end - pos);
        pos = end;
        // CR, LF and CRLF each end exactly one line.
        if (pos < size)
            pos += (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n') ? 2 : 1;

        const QStringView line = Trim(raw);
        const bool blank = line.isEmpty();
        // A '#' line counts as a comment only when it has no '=', so "#key=1" is read as the key
        // "#key".
        const bool comment = !blank && (line[0] == u';' || (line[0] == u'#' && !line.contains(u'=')));
        if (blank || comment) {
            // Blank lines are kept as empty text, and comments as their raw, untrimmed line. Both
            // have an empty key, which marks a kept line throughout this class.
            Line kept{QString(), blank ? QString() : raw.toString()};
            if (current < 0)
                preamble_.append(kept.text);
            else
                sections_[current].lines.append(std::move(kept));
            continue;
        }
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            const QStringView name = Trim(line.sliced(1, line.size() - 2));
            // A repeated section adds to the first one, which is the one read.
            const qsizetype found = sectionIndex_.value(Fold(name), -1);
            if (found >= 0) {
                current = found;
            } else {
                // The new section's index is its position before the append, matching the entry
                // put into sectionIndex_.
                current = sections_.size();
                sections_.append(Section{name.toString(), {}, {}});
                sectionIndex_.insert(Fold(name), current);
            }
            continue;
        }
        // Keys outside any section and lines without "=" cannot be read.
        const qsizetype equals = line.indexOf(u'=');
        // equals == 0 means an empty key. ToText never writes skipped_, so a save drops these
        // lines.
        if (current < 0 || equals <= 0) {
            skipped_.append(line.toString());
            continue;
        }
        const QStringView key = Trim(line.first(equals));
        Section &section = sections_[current];
        QString folded = Fold(key);
        // The first of several equal keys wins, and the later ones go to skipped_.
        if (section.keyIndex.contains(folded)) {
            skipped_.append(line.toString());
            continue;
        }
        // The key maps to the position of the line about to be appended.
        section.keyIndex.insert(std::move(folded), section.lines.size());
        // Both key and value are trimmed, so the spacing around '=' is not kept.
        section.lines.append(Line{key.toString(), Trim(line.sliced(equals + 1)).toString()});
    }
}

QString IniFile::ToText() const
{
    QString text;
    // Every line, the last one too, ends in CRLF.
    const auto addLine = [&text](QStringView line) {
        text += line;
        text += u"\r\n";
    };
    for (const QString &line : preamble_)
        addLine(line);
    for (const Section &section : sections_) {
        addLine(QString(u'[' + section.name + u']'));
        for (const Line &line : section.lines)
            addLine(line.key.isEmpty() ? line.text : line.key + u'=' + line.text);
    }
    return text;
}

QByteArray IniFile::ToBytes() const
{
    // No BOM is written; DecodeIniBytes reads valid UTF-8 without a BOM as UTF-8.
    return ToText().toUtf8();
}

bool IniFile::Save()
{
    error_.clear();
    if (fileName_.isEmpty()) {
        error_ = QStringLiteral("Cannot create file \"\": no file name given");
        return false;
    }
    // WriteWholeFile is handed error_ to fill when the write fails.
    return WriteWholeFile(fileName_, ToBytes(), &error_);
}

const IniFile::Section *IniFile::FindSection(const QString &section) const
{
    // Names are trimmed and folded the same way as when they were loaded or added.
    const qsizetype found = sectionIndex_.value(Fold(Trim(section)), -1);
    return found < 0 ? nullptr : &sections_[found];
}

IniFile::Section *IniFile::FindSection(const QString &section)
{
    const qsizetype found = sectionIndex_.value(Fold(Trim(section)), -1);
    return found < 0 ? nullptr : &sections_[found];
}

const IniFile::Line *IniFile::FindEntry(const QString &section, const QString &key) const
{
    const Section *found = FindSection(section);
    if (!found)
        return nullptr;
    const qsizetype position = found->keyIndex.value(Fold(Trim(key)), -1);
    return position < 0 ? nullptr : &found->lines[position];
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *entry = FindEntry(section, key);
    return entry ? entry->text : defaultValue;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *entry = FindEntry(section, key);
    if (!entry)
        return defaultValue;
    // Text that does not parse, such as "12abc", gives the default, just as a missing key does.
    return ParseInteger(entry->text).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero integer is true; text such as "yes" is not an integer and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    return ReadFloat(section, key, defaultValue, nullptr);
}

double IniFile::ReadFloat(const QString &section, const QString &key, double defaultValue, QString *refusal) const
{
    const Line *entry = FindEntry(section, key);
    if (!entry)
        return defaultValue;
    if (const std::optional<double> value = ParseFloat(entry->text))
        return *value;
    if (refusal) {
        // A log line, so a value of any length is cut short.
        constexpr qsizetype Shown = 64;
        // Only the first 64 characters of a long value are shown, followed by "...".
        const QString text = entry->text.size() > Shown ? entry->text.left(Shown) + QStringLiteral("...") : entry->text;
        *refusal = QStringLiteral("[%1] %2=%3").arg(FindSection(section)->name, entry->key, text);
        if (!fileName_.isEmpty())
            *refusal += QStringLiteral(" in \"%1\"").arg(QDir::toNativeSeparators(fileName_));
        *refusal += QStringLiteral(" is not a number; the default %1 is used").arg(FormatFloat(defaultValue));
    }
    return defaultValue;
}

IniFile::Section &IniFile::AddSection(const QString &name)
{
    // Keep a blank line between sections, as a person would write it.
    const bool blankBefore = sections_.isEmpty()
                                 ? (!preamble_.isEmpty() && !preamble_.back().isEmpty())
                                 : (sections_.back().lines.isEmpty()
                                    || !sections_.back().lines.back().key.isEmpty()
                                    || !sections_.back().lines.back().text.isEmpty());
    // Nothing is added when the last line is already blank, or when nothing at all comes before
    // the new header.
    if (blankBefore) {
        if (sections_.isEmpty())
            preamble_.append(QString());
        else
            sections_.back().lines.append(Line{});
    }
    // Indexed before the append, under the position the section is about to take.
    sectionIndex_.insert(Fold(name), sections_.size());
    sections_.append(Section{name, {}, {}});
    return sections_.back();
}

void IniFile::AddLine(Section &section, Line line)
{
    // New keys go after the last key, so comments and the blank line that end
    // a section stay in front of the next one; in a section without keys they
    // go after the comments right under the header.
    qsizetype position = section.lines.size();
    // Example: the lines k1, k2, ";c", "" give position 2, right after k2.
    while (position > 0 && section.lines[position - 1].key.isEmpty())
        --position;
    // In a section without keys, step over the comments under the header and stop at the first
    // blank line.
    if (position == 0) {
        while (position < section.lines.size() && !section.lines[position].text.isEmpty())
            ++position;
    }
    // Only keyless lines follow this position, so inserting here shifts no stored key position.
    section.keyIndex.insert(Fold(line.key), position);
    section.lines.insert(position, std::move(line));
}

bool IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Section, key and value are stored trimmed, as LoadText would trim them when reading them
    // back.
    const QStringView name = Trim(section);
    const QStringView keyName = Trim(key);
    const QStringView text = Trim(value);
    if (!IsStorableLine(name) || !IsStorableLine(keyName) || !IsStorableLine(text))
        return false;
    // A key containing '=' would split at the wrong place, and one starting with ';' would read
    // back as a comment. A refused write changes nothing.
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u';'))
        return false;
    // "[a=b]" would read back as a section header.
    if (keyName.startsWith(u'[') && text.endsWith(u']'))
        return false;

    Section *found = FindSection(section);
    Section &target = found ? *found : AddSection(name.toString());
    const qsizetype position = target.keyIndex.value(Fold(keyName), -1);
    // An existing key keeps its place and spelling; only its value changes.
    if (position >= 0)
        target.lines[position].text = text.toString();
    else
        AddLine(target, Line{keyName.toString(), text.toString()});
    return true;
}

bool IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    // ReadBool reads these back through ReadInteger.
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // ReadFloat accepts this text again, since its '.' is one of the two separators ParseFloat
    // allows.
    return WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindEntry(section, key) != nullptr;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    names.reserve(sections_.size());
    // Names come back in file order, with the case they were stored with.
    for (const Section &section : sections_)
        names.append(section.name);
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *found = FindSection(section)) {
        for (const Line &line : found->lines) {
            // Kept comment and blank lines are left out.
            if (!line.key.isEmpty())
                keys.append(line.key);
        }
    }
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList values;
    if (const Section *found = FindSection(section)) {
        for (const Line &line : found->lines) {
            if (!line.key.isEmpty())
                values.append(line.key + u'=' + line.text);
        }
    }
    return values;
}

void IniFile::EraseSection(const QString &section)
{
    const qsizetype found = sectionIndex_.value(Fold(Trim(section)), -1);
    if (found < 0)
        return;
    // Every later section moves down one place, so the whole index is rebuilt.
    sections_.removeAt(found);
    RebuildSectionIndex();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *found = FindSection(section);
    if (!found)
        return;
    const QString folded = Fold(Trim(key));
    const qsizetype position = found->keyIndex.value(folded, -1);
    if (position < 0)
        return;
    // Only the key's own line goes; comments around it stay where they are.
    found->lines.removeAt(position);
    found->keyIndex.remove(folded);
    // Lines after the removed one moved up one place, so their stored positions drop by one.
    for (auto it = found->keyIndex.begin(); it != found->keyIndex.end(); ++it) {
        if (it.value() > position)
            --it.value();
    }
}

// fileName_ and error_ are left unchanged.
void IniFile::Clear()
{
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    skipped_.clear();
}

void IniFile::RebuildSectionIndex()
{
    sectionIndex_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i)
        sectionIndex_.insert(Fold(sections_[i].name), i);
}

} // namespace pelagon
