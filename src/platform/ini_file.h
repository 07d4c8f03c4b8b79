#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace pelagon {

// An INI file held wholly in memory, read and written in one piece: the
// settings files, the per-recorder files, templates, the embedded chart
// set-up table and the registry stand-in all sit on it.
//
// - Section and key names compare without regard to letter case; the order of
//   sections and of the keys inside a section is kept, and so are comment lines
//   (";", or "#" without "="), blank lines and the comments before the first
//   section.
// - Names and values lose surrounding whitespace (any character up to a space),
//   so hand-edited files with stray tabs still read; inside a value nothing
//   is interpreted.
// - A line that is not a comment, a "[section]" header or "key=value" inside a
//   section is skipped. A repeated key reads as its first occurrence; a
//   repeated section adds its keys to the first one.
// - Text is read as UTF-8, or as Windows-1252 when the bytes are not UTF-8
//   (settings written by older programs); it is written as UTF-8 with CR LF
//   line ends, which those programs also read.
class IniFile {
public:
    IniFile() = default;
    // Reads the file when it exists (a missing file reads as empty); see
    // LoadFile() for errors.
    explicit IniFile(const QString &fileName);

    static IniFile FromBytes(const QByteArray &bytes);
    static IniFile FromText(QStringView text);

    // Replaces the contents with the file and takes its name for Save(). A
    // missing file gives an empty INI and true; a file that exists but cannot
    // be read gives an empty INI, false and ErrorString().
    bool LoadFile(const QString &fileName);
    void LoadBytes(const QByteArray &bytes);
    void LoadText(QStringView text);

    QString FileName() const { return fileName_; }
    void SetFileName(const QString &fileName) { fileName_ = fileName; }

    // Writes the whole file through a temporary file that replaces the old one
    // only when complete; false with ErrorString() on failure, and then the
    // file on disk is as it was.
    bool Save();
    bool UpdateFile() { return Save(); }
    QString ErrorString() const { return error_; }

    // The lines the last load skipped (trimmed): they are not written back.
    const QStringList &SkippedLines() const { return skipped_; }

    QByteArray ToBytes() const;
    QString ToText() const;

    // A key that is present with an empty value reads as empty, not as the default.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else, and numbers
    // outside 32 bits, give the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // "0" is false, any other integer true, anything else the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    // Accepts "." or "," as the decimal separator; a number that is not
    // finite ("nan", "inf") gives the default, as any other text does.
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;
    // The same; when the key is present but its value gives the default,
    // *refusal is set to a line for the log naming the section, the key, the
    // value, the file and the default.
    double ReadFloat(const QString &section, const QString &key, double defaultValue, QString *refusal) const;

    // The writers add the section and the key when missing and return false,
    // changing nothing, when the text cannot be stored as one INI line: a line
    // break or a broken surrogate pair anywhere, an empty key, a key with "="
    // or starting with ";".
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    // Shortest text that reads back as the same double, with ".".
    bool WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSectionValues(const QString &section) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    void Clear();

private:
    // A key (non-empty) with its value, or a comment or blank line kept as text.
    struct Line {
        QString key;
        QString text;
    };
    struct Section {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> keyIndex; // folded key -> position in lines
    };

    const Section *FindSection(const QString &section) const;
    Section *FindSection(const QString &section);
    const Line *FindEntry(const QString &section, const QString &key) const;
    Section &AddSection(const QString &name);
    static void AddLine(Section &section, Line line);
    void RebuildSectionIndex();

    QString fileName_;
    QString error_;
    QStringList preamble_; // comments and blank lines before the first section
    QStringList skipped_;
    QList<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_; // folded name -> position in sections_
};

} // namespace pelagon
