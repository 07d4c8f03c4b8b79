// Reads arbitrary bytes as an INI file, reads and writes through the public
// interface, and checks that what is written reads back the same.
#include "platform/ini_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using pelagon::IniFile;

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "ini_file fuzz check failed: %s\n", what);
    std::abort();
}

void Check(bool condition, const char *what)
{
    if (!condition)
        Fail(what);
}

// The case-insensitivity check is kept to ASCII names, where upper- and lower-casing map one to
// one.
bool IsAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Compares the ordered section lists, then each section's key and value list; list equality covers
// keys present only in b.
void CheckSameContents(const IniFile &a, const IniFile &b)
{
    const QStringList sections = a.ReadSections();
    Check(sections == b.ReadSections(), "sections differ after a round trip");
    for (const QString &section : sections)
        Check(a.ReadSectionValues(section) == b.ReadSectionValues(section), "keys or values differ after a round trip");
}

// Every value must read back as itself, in every type it parses as.
void ReadAll(IniFile &ini)
{
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections) {
        Check(ini.SectionExists(section), "listed section does not exist");
        for (const QString &key : ini.ReadSection(section)) {
            Check(ini.ValueExists(section, key), "listed key does not exist");
            // Section upper-cased and key lower-cased, so both directions of case folding are
            // tried at once.
            if (IsAscii(section) && IsAscii(key))
                Check(ini.ValueExists(section.toUpper(), key.toLower()), "names are not case-insensitive");
            const QString text = ini.ReadString(section, key, QString());
            // A read of 17 is ambiguous: rereading with default 18 tells them apart, e.g. text
            // "17" gives 17 both times and is tested, while "abc" gives 17 then 18 and is skipped.
            const int number = ini.ReadInteger(section, key, 17);
            if (number != 17 || ini.ReadInteger(section, key, 18) == 17) {
                // A fresh file with fixed names keeps the integer round trip independent of odd
                // names; the default number + 1 makes a failed read differ from the value.
                IniFile copy;
                Check(copy.WriteInteger("s", "k", number), "integer not written");
                Check(copy.ReadInteger("s", "k", number + 1) == number, "integer does not read back");
            }
            QString refusal;
            const double value = ini.ReadFloat(section, key, 0.5, &refusal);
            Check(std::isfinite(value), "a number read is not finite");
            // A refused read must return its default; reading again with default 0.25 then
            // separates parsed from refused, since a parsed 0.25 equals the default and is allowed
            // by the second clause.
            Check(refusal.isEmpty() || value == 0.5, "a refused number is not the default");
            Check(refusal.isEmpty() == (ini.ReadFloat(section, key, 0.25) != 0.25 || value == 0.25),
                  "a number read is refused, or a refused one read");
            {
                IniFile copy;
                Check(copy.WriteFloat("s", "k", value), "float not written");
                Check(copy.ReadFloat("s", "k", -value) == value, "float does not read back");
            }
            (void)ini.ReadBool(section, key, true);
            (void)text;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    IniFile ini = IniFile::FromBytes(bytes);
    ReadAll(ini);

    // Writes with names and values taken from the input itself, so that odd
    // text reaches the writer; a refused write must leave everything as it was.
    const QStringList sections = ini.ReadSections();
    // The first 64 input bytes give the written names: the first 8 characters as the key, the rest
    // as the value.
    const QString text = QString::fromUtf8(bytes.left(64));
    // Fallback section names when the file has none.
    const QString firstSection = sections.isEmpty() ? QStringLiteral("Communication") : sections.front();
    const QString lastSection = sections.isEmpty() ? QStringLiteral("ROC") : sections.back();
    // Snapshot taken before the write so a refused write can be shown to leave the bytes
    // unchanged.
    const QByteArray before = ini.ToBytes();
    if (!ini.WriteString(lastSection, text.left(8), text.mid(8)))
        Check(ini.ToBytes() == before, "refused write changed the file");
    ini.WriteString(firstSection, QStringLiteral("Port"), QStringLiteral("3"));
    // Written under a lower-case section name and read back under different casing, so writes must
    // fold case as reads do.
    ini.WriteInteger(QStringLiteral("communication"), QStringLiteral("Retrys"), static_cast<int>(size));
    ini.WriteFloat(lastSection, QStringLiteral("Adjust"), static_cast<double>(size) / 7.0);
    ini.WriteBool(text.left(4), QStringLiteral("Make"), size % 2 == 0);
    Check(ini.ReadInteger(QStringLiteral("COMMUNICATION"), QStringLiteral("retrys"), -1) == static_cast<int>(size),
          "written integer not read back");
    const QStringList firstKeys = ini.ReadSection(firstSection);
    // Deletion and erasure run only for some input sizes, so both the kept and removed cases are
    // reached; with more than two sections, index 1 is neither of the sections written to above.
    if (!firstKeys.isEmpty() && size % 3 == 0)
        ini.DeleteKey(firstSection, firstKeys.front());
    if (sections.size() > 2 && size % 5 == 0)
        ini.EraseSection(sections.at(1));

    // Writing what was just read must give the same contents and byte-identical output, so one
    // write is enough to reach a stable form.
    const QByteArray written = ini.ToBytes();
    IniFile again = IniFile::FromBytes(written);
    CheckSameContents(ini, again);
    Check(again.ToBytes() == written, "second write differs from the first");
    ReadAll(again);
    return 0;
}
