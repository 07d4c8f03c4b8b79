/*
 * Checks IniFile, the settings file reader and writer: how bytes in any line-end style and
 * encoding are parsed, how the layout is written back with CR LF, which lines are reported as
 * skipped, how typed reads parse or refuse text, where writes put keys and which writes are
 * refused, and how loading and saving report failures. Most tests build an object from bytes with
 * FromBytes and inspect ReadString or ToBytes, so no disk is needed; the file tests work inside a
 * QTemporaryDir. Missing and Sample are shared by many tests.
 */
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

using pelagon::IniFile;

// gtest prints a QString through this, as quoted text, in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Prints a QStringList as a braced list of quoted items for gtest failure messages.
static void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    for (const QString &item : list)
        *out << " \"" << item.toStdString() << '"';
    *out << " }";
}

namespace {

// Passed as the default to ReadString; no case stores this text, so getting it back means the key
// was not found.
const QString Missing = QStringLiteral("<missing>");

// A settings file as users exchange them: CR LF, a comment on top, mixed case.
const QByteArray Sample = "; Pelagon settings\r\n"
                          "\r\n"
                          "[Communication]\r\n"
                          "Port=3\r\n"
                          "; retries after a failed command\r\n"
                          "Retrys=2\r\n"
                          "\r\n"
                          "[Formats]\r\n"
                          "Decimals=3\r\n"
                          "Unit=\xC2\xB0" "C\r\n";

// Each row parses its bytes and reads one key. Line ends may be CR, LF or CR LF in any mix, and a
// last line without one still counts unless it is a cut header. Only ; starts a comment, so #k is
// a key. The first copy of a key wins, even across a repeated header, and keys under a broken
// header stay in the section before it. Bytes that are not valid UTF-8 are read as a single-byte
// code page, yet a UTF-8 file cut inside a character keeps its complete characters.
TEST(IniFile, ReadsLinesAsTheyWereAlwaysRead)
{
    // what names the row in SCOPED_TRACE; expected is Missing where the default must come back.
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *section;
        const char *key;
        QString expected; // Missing: the default comes back
    };
    const Case cases[] = {
        {"names ignore letter case", "[Communication]\r\nPort=3\r\n", "COMMUNICATION", "port", "3"},
        {"LF line ends", "[A]\nx=1\ny=2\n", "A", "y", "2"},
        {"CR line ends", "[A]\rx=1\ry=2\r", "A", "y", "2"},
        {"mixed line ends", "[A]\r\nx=1\ny=2\rz=3", "A", "z", "3"},
        {"last line without line end", "[A]\r\nx=1\r\ny=2", "A", "y", "2"},
        {"file cut inside a key", "[A]\r\nx=1\r\nlon", "A", "x", "1"},
        {"file cut inside a header", "[A]\r\nx=1\r\n[B", "B", "x", Missing},
        {"spaces around name and value", "[A]\r\n  Key \t=  a b  \r\n", "A", "key", "a b"},
        {"spaces around the header", "  [ My Section ]  \r\nk=v\r\n", "my section", "k", "v"},
        {"value with =", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"empty value", "[A]\r\nk=\r\n", "A", "k", ""},
        {"value starting with #", "[Tessel]\r\nDAT=##\tAxis\t0\tohm\tclRed\tFalse\\##\tSeries\t0\tohm\tclRed\t0\tohm\t0\r\n",
         "tessel", "dat", "##\tAxis\t0\tohm\tclRed\tFalse\\##\tSeries\t0\tohm\tclRed\t0\tohm\t0"},
        {"value with a backslash path", "[Path]\r\nDir=C:\\Data\\\r\n", "Path", "Dir", "C:\\Data\\"},
        {"key starting with #", "[A]\r\n#k=v\r\n", "A", "#k", "v"},
        {"first duplicate key wins", "[A]\r\nk=first\r\nK=second\r\n", "A", "k", "first"},
        {"repeated section adds its keys", "[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n", "A", "y", "2"},
        {"repeated section keeps first value", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n", "A", "x", "1"},
        {"key before any section", "k=v\r\n[A]\r\n", "", "k", Missing},
        {"empty section name", "[]\r\nk=v\r\n", "", "k", "v"},
        {"line without = is skipped", "[A]\r\njunk\r\nk=v\r\n", "A", "k", "v"},
        {"line with empty key is skipped", "[A]\r\n=v\r\n", "A", "", Missing},
        {"semicolon line is a comment", "[A]\r\n;k=v\r\n", "A", ";k", Missing},
        {"keys after a broken header stay in the section before", "[A]\r\n[B\r\nk=v\r\n", "A", "k", "v"},
        {"binary junk", QByteArray("[A]\r\n\x00\x01\xFF\xFE=\r\nk=v\r\n", 17), "A", "k", "v"},
        {"UTF-8", "[A]\r\nUnit=\xC2\xB0" "C\r\n", "A", "Unit", QString::fromUtf8("\xC2\xB0" "C")},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "v"},
        {"UTF-8 cut inside a character", "[A]\r\nk=\xC2\xB0\xC2", "A", "k", QString::fromUtf8("\xC2\xB0")},
        {"ANSI file", "[A]\r\nUnit=\xB0" "C\r\n", "A", "Unit", QString::fromUtf8("\xC2\xB0" "C")},
        {"ANSI euro sign", "[A]\r\nPrice=\x80\r\n", "A", "Price", QString(QChar(0x20AC))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile ini = IniFile::FromBytes(c.bytes);
        EXPECT_EQ(ini.ReadString(c.section, c.key, Missing), c.expected);
    }
}

// Comments, blank lines and key order come back byte for byte and LF line ends are rewritten as CR
// LF, so both inputs give Sample.
TEST(IniFile, RewritesCommentsBlankLinesAndOrderWithCrLf)
{
    const QByteArray lf = QByteArray(Sample).replace("\r\n", "\n");
    EXPECT_EQ(IniFile::FromBytes(lf).ToBytes(), Sample);
    EXPECT_EQ(IniFile::FromBytes(Sample).ToBytes(), Sample);
}

// Lines that cannot be kept are dropped: a key before any section, a line without =, a duplicate
// key and the broken header [B. The indented ; comment and the # line, which has no =, stay as
// written. Spaces around names and values are trimmed, a line of spaces and tabs becomes empty,
// and the repeated [a] header merges into [A], so its line goes and more=1 follows under [A].
TEST(IniFile, NormalisesWhatItCannotKeep)
{
    const QByteArray input = "k=before any section\n"
                             "  ; indented comment\n"
                             "# hash comment\n"
                             "[ A ]\n"
                             "  Key  =  value  \n"
                             "junk line\n"
                             "key=duplicate\n"
                             "[B\n"
                             "   \t \n"
                             "[a]\n"
                             "more=1";
    const QByteArray expected = "  ; indented comment\r\n"
                                "# hash comment\r\n"
                                "[A]\r\n"
                                "Key=value\r\n"
                                "\r\n"
                                "more=1\r\n";
    const IniFile ini = IniFile::FromBytes(input);
    EXPECT_EQ(ini.ToBytes(), expected);
    // What is lost is told, so that the owner of the file can keep it.
    EXPECT_EQ(ini.SkippedLines(), (QStringList{"k=before any section", "junk line", "key=duplicate", "[B"}));
    // Parsing the normalised output skips nothing, so one load and save leaves a file stable.
    EXPECT_TRUE(IniFile::FromBytes(expected).SkippedLines().isEmpty());
    EXPECT_TRUE(IniFile::FromBytes(Sample).SkippedLines().isEmpty());
}

// Names come back with the case and order of the file while lookups ignore case; SectionExists and
// ValueExists match whole names, so Format does not find Formats.
TEST(IniFile, ListsSectionsKeysAndValuesInFileOrder)
{
    const IniFile ini = IniFile::FromBytes(Sample);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Communication", "Formats"}));
    EXPECT_EQ(ini.ReadSection("communication"), (QStringList{"Port", "Retrys"}));
    EXPECT_EQ(ini.ReadSectionValues("FORMATS"), (QStringList{"Decimals=3", QString::fromUtf8("Unit=\xC2\xB0" "C")}));
    EXPECT_EQ(ini.ReadSection("Nothing"), QStringList());
    EXPECT_TRUE(ini.SectionExists("formats"));
    EXPECT_FALSE(ini.SectionExists("Format"));
    EXPECT_TRUE(ini.ValueExists("Communication", "RETRYS"));
    EXPECT_FALSE(ini.ValueExists("Communication", "Decimals"));
    EXPECT_FALSE(ini.ValueExists("Nothing", "Port"));
}

// Integers take a sign, leading zeros and hex after $ or 0x in either case. Hex is read as a
// 32-bit pattern, so $FFFFFFFF gives -1, while a decimal outside the int range, hex past 32 bits
// or any trailing text gives the default 4711. ReadBool reads the same integer: nonzero is true,
// zero false, and anything unparsed, even true, gives the default.
TEST(IniFile, ReadsIntegersAndBooleans)
{
    struct Case {
        const char *text;
        std::optional<int> integer; // nullopt: the default
    };
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+5", 5},
        {"007", 7},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"true", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const IniFile ini = IniFile::FromBytes(QByteArray("[S]\r\nk=") + c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", 4711), c.integer.value_or(4711));
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.integer ? *c.integer != 0 : true);
        EXPECT_EQ(ini.ReadBool("S", "k", false), c.integer ? *c.integer != 0 : false);
    }
    // A default-constructed object holds nothing, so every read returns its default.
    const IniFile empty;
    EXPECT_EQ(empty.ReadInteger("S", "k", -3), -3);
    EXPECT_TRUE(empty.ReadBool("S", "k", true));
}

TEST(IniFile, ReadsFloatsWithPointOrComma)
{
    struct Case {
        const char *text;
        std::optional<double> value; // nullopt: the default
    };
    const Case cases[] = {
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"-0,25", -0.25},
        {"+2.5", 2.5},
        {"2000", 2000.0},
        {"1e3", 1000.0},
        {"1,5E-3", 0.0015},
        {".5", 0.5},
        {"1,234.5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {"12 m", std::nullopt},
        {"1e999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        // Numbers, but none a setting can hold.
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"-nan", std::nullopt},
        {"inf", std::nullopt},
        {"+inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"1e309", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const IniFile ini = IniFile::FromBytes(QByteArray("[S]\r\nk=") + c.text);
        EXPECT_EQ(ini.ReadFloat("S", "k", -99.0), c.value.value_or(-99.0));
        // The overload with a refusal pointer returns the same value as the one without.
        QString refusal;
        EXPECT_EQ(ini.ReadFloat("S", "k", -99.0, &refusal), c.value.value_or(-99.0));
        EXPECT_EQ(refusal.isEmpty(), c.value.has_value());
    }
}

// The refusal names the section and key as written in the file, the value, the path and the
// default in its shortest form. A value of 100 nines and an x is cut to its first 64 characters
// followed by ..., and the second call replaces the first message.
TEST(IniFile, ARefusedNumberIsNamedWithItsFileKeyAndDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S1234.INI"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Measurments]\r\nTempAdjust=nan\r\nPressAdjust=" + QByteArray(100, '9') + "x\r\n");
    file.close();
    // The path constructor reads the file at once, so the reads below need no LoadFile.
    const IniFile ini(path);
    QString refusal;
    EXPECT_EQ(ini.ReadFloat("measurments", "tempadjust", 0.125, &refusal), 0.125);
    EXPECT_EQ(refusal, QStringLiteral("[Measurments] TempAdjust=nan in \"%1\" is not a number; the default 0.125 is used")
                           .arg(path));
    EXPECT_EQ(ini.ReadFloat("Measurments", "PressAdjust", 0, &refusal), 0);
    EXPECT_EQ(refusal, QStringLiteral("[Measurments] PressAdjust=%1... in \"%2\" is not a number; the default 0 is used")
                           .arg(QString(64, u'9'), path));
    // A missing key is no refusal.
    refusal.clear();
    EXPECT_EQ(ini.ReadFloat("Measurments", "SalAdjust", 2, &refusal), 2);
    EXPECT_TRUE(refusal.isEmpty());
}

// WriteFloat stores the shortest text that parses back to the same double, so 1/3 keeps 16 digits
// and 1e21 is written with e+21; each row is checked both as text and after a round trip through
// ToBytes and FromBytes.
TEST(IniFile, WritesNumbersInTheirShortestExactForm)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {100.0, "100"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {5e-324, "5e-324"},
        {0.0, "0"},
    };
    IniFile ini;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteFloat("S", "f", c.value));
        EXPECT_EQ(ini.ReadString("S", "f", Missing), c.text);
        EXPECT_EQ(IniFile::FromBytes(ini.ToBytes()).ReadFloat("S", "f", -1.0), c.value);
    }

    // WriteBool writes 1 or 0. Writing f again replaces the float in place, so f stays first and
    // the list reads f=0, i=-5, t=1.
    ini.WriteInteger("S", "i", -5);
    ini.WriteBool("S", "t", true);
    ini.WriteBool("S", "f", false);
    EXPECT_EQ(ini.ReadSectionValues("S"), (QStringList{"f=0", "i=-5", "t=1"}));
}

// A write to an existing key changes its value in place and keeps the file's spelling; a new key
// goes after the last key of its section, before the blank line that parts it from the next; a new
// section is added at the end after a blank line, and later writes find it whatever the case.
TEST(IniFile, WritesKeepOrderAndLayout)
{
    IniFile ini = IniFile::FromBytes(Sample);
    ini.WriteString("COMMUNICATION", "port", "4");      // in place, name as in the file
    ini.WriteString("Communication", "CommandTout", "500"); // after the last key
    ini.WriteString("Formats", "FS", "1");
    ini.WriteString("ROC", "Make", "0");                 // new section at the end
    ini.WriteString("roc", "m", "1");
    EXPECT_EQ(ini.ToBytes(), QByteArray("; Pelagon settings\r\n"
                                        "\r\n"
                                        "[Communication]\r\n"
                                        "Port=4\r\n"
                                        "; retries after a failed command\r\n"
                                        "Retrys=2\r\n"
                                        "CommandTout=500\r\n"
                                        "\r\n"
                                        "[Formats]\r\n"
                                        "Decimals=3\r\n"
                                        "Unit=\xC2\xB0" "C\r\n"
                                        "FS=1\r\n"
                                        "\r\n"
                                        "[ROC]\r\n"
                                        "Make=0\r\n"
                                        "m=1\r\n"));
}

// In a section without keys a new key goes after the comments directly under the header and before
// the blank line, so the comment above [B] stays with [B].
TEST(IniFile, NewKeyInASectionWithoutKeysGoesUnderItsComment)
{
    IniFile ini = IniFile::FromBytes("[A]\r\n; about A\r\n\r\n; about B\r\n[B]\r\n");
    ini.WriteString("A", "k", "v");
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\n; about A\r\nk=v\r\n\r\n; about B\r\n[B]\r\n"));
}

// An empty file gets no blank line before its first section, but one before the next; the value is
// stored without its outer spaces.
TEST(IniFile, WritesIntoAnEmptyFileWithoutLeadingBlankLine)
{
    IniFile ini;
    ini.WriteString("A", "k", " spaced value ");
    ini.WriteString("B", "k", "v");
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\nk=spaced value\r\n\r\n[B]\r\nk=v\r\n"));
}

// Each refused write returns false and leaves the bytes unchanged. Refused are CR or LF in any
// name or value, a blank key, = in a key, a key starting with ;, a key and value that would form
// [x=y], which reads as a header, and a lone surrogate in a value or section.
TEST(IniFile, RefusesWritesThatWouldNotReadBack)
{
    struct Case {
        const char *what;
        QString section;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {"line break in a value", "Support", "Name", "x\r\n[Update]\r\nCheck=0"},
        {"line feed in a value", "Support", "Name", "a\nb"},
        {"line break in a key", "Support", "Na\rme", "v"},
        {"line break in a section", "Sup\nport", "Name", "v"},
        {"empty key", "Support", "  ", "v"},
        {"= in a key", "Support", "a=b", "v"},
        {"key that reads as a comment", "Support", ";Name", "v"},
        {"line that reads as a header", "Support", "[x", "y]"},
        {"half a surrogate pair", "Support", "Name", QString(QChar(0xD83D))},
        {"half a surrogate pair in a section", QString(QChar(0xDC00)), "Name", "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = IniFile::FromBytes(Sample);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_EQ(ini.ToBytes(), Sample);
    }
}

// DeleteKey and EraseSection ignore case and do nothing for names not present. A key written again
// after its delete goes to the end of the section. Erasing Communication takes its header, keys
// and inner comment and leaves a single blank line between the top comment and [Formats]; Clear
// leaves no bytes at all.
TEST(IniFile, EraseSectionAndDeleteKey)
{
    IniFile ini = IniFile::FromBytes(Sample);
    ini.DeleteKey("communication", "PORT");
    ini.DeleteKey("Communication", "NoSuchKey");
    ini.DeleteKey("NoSuchSection", "Port");
    EXPECT_FALSE(ini.ValueExists("Communication", "Port"));
    EXPECT_EQ(ini.ReadString("Communication", "Retrys", Missing), "2");
    ini.WriteString("Communication", "Port", "5");
    EXPECT_EQ(ini.ReadSection("Communication"), (QStringList{"Retrys", "Port"}));

    ini.EraseSection("COMMUNICATION");
    ini.EraseSection("NoSuchSection");
    EXPECT_FALSE(ini.SectionExists("Communication"));
    EXPECT_EQ(ini.ReadString("Formats", "Decimals", Missing), "3");
    EXPECT_EQ(ini.ToBytes(), QByteArray("; Pelagon settings\r\n"
                                        "\r\n"
                                        "[Formats]\r\n"
                                        "Decimals=3\r\n"
                                        "Unit=\xC2\xB0" "C\r\n"));

    ini.Clear();
    EXPECT_EQ(ini.ReadSections(), QStringList());
    EXPECT_EQ(ini.ToBytes(), QByteArray());
}

// A missing file loads as empty with no error. UpdateFile and Save write the exact CR LF text and
// leave only the target in the folder, and LoadFile sets FileName. Saving an object loaded from a
// missing file creates a zero-byte file.
TEST(IniFile, SavesThroughATemporaryFileAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("IPX0549.INI");

    IniFile ini(path);
    EXPECT_TRUE(ini.ErrorString().isEmpty());
    EXPECT_EQ(ini.ReadSections(), QStringList()); // a missing file reads as empty
    ini.WriteInteger("OOR", "UOR", 2);
    ini.WriteFloat("LastReconUserDef", "StartDate", 2000.0);
    ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorString().toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[OOR]\r\nUOR=2\r\n\r\n[LastReconUserDef]\r\nStartDate=2000\r\n"));
    file.close();

    IniFile again;
    ASSERT_TRUE(again.LoadFile(path));
    EXPECT_EQ(again.FileName(), path);
    EXPECT_EQ(again.ReadInteger("oor", "uor", 0), 2);
    again.WriteInteger("OOR", "UOR", 3);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(IniFile(path).ReadInteger("OOR", "UOR", 0), 3);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"IPX0549.INI"}); // no temporary left

    // Reading a missing definition file and saving it back leaves an empty file.
    const QString emptyPath = dir.filePath("--------.INI");
    IniFile empty(emptyPath);
    ASSERT_TRUE(empty.Save());
    EXPECT_TRUE(QFileInfo::exists(emptyPath));
    EXPECT_EQ(QFileInfo(emptyPath).size(), 0);
}

// Save fails when the parent is a file, the folder is missing or the target is a folder; each time
// the error starts with Cannot create file and the path, and the folder keeps exactly its two
// entries. An object with no file name also fails, with a message.
TEST(IniFile, ReportsASaveThatCannotBeDone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath("plain.txt");
    {
        // Closed at the end of the block, before the paths are used.
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    struct Case {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"inside a file", plainFile + "/settings.ini"},
        {"inside a missing folder", dir.filePath("missing/settings.ini")},
        {"onto a folder", dir.filePath("folder")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = IniFile::FromBytes(Sample);
        ini.SetFileName(c.path);
        EXPECT_FALSE(ini.Save());
        EXPECT_TRUE(ini.ErrorString().startsWith("Cannot create file \"" + c.path + "\": "))
            << ini.ErrorString().toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"folder", "plain.txt"}));

    IniFile unnamed;
    EXPECT_FALSE(unnamed.Save());
    EXPECT_FALSE(unnamed.ErrorString().isEmpty());
}

// Loading a folder fails with Cannot open file and drops the content loaded before. The second
// file is 4 MiB of ; plus ten bytes of text, just over the 4194304-byte limit, so it is refused
// with that size in the message and the object is left empty.
TEST(IniFile, ReportsAFileThatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IniFile ini = IniFile::FromBytes(Sample);
    EXPECT_FALSE(ini.LoadFile(dir.path()));
    EXPECT_TRUE(ini.ErrorString().startsWith("Cannot open file \"" + dir.path() + "\". "))
        << ini.ErrorString().toStdString();
    EXPECT_EQ(ini.ReadSections(), QStringList());

    // No settings file is this large; it is refused rather than held in memory.
    const QString huge = dir.filePath("huge.ini");
    {
        // Leaving the block closes the file, so its bytes are on disk before LoadFile reads it.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[A]\r\nk=v\r\n");
        file.write(QByteArray(4 * 1024 * 1024, ';'));
    }
    EXPECT_FALSE(ini.LoadFile(huge));
    EXPECT_EQ(ini.ErrorString(), "Cannot read file \"" + huge + "\". It is larger than 4194304 bytes, too large for a settings file.");
    EXPECT_EQ(ini.ReadSections(), QStringList());
}

// Builds 100 sections of 50 keys, 5100 lines in all; section99/key49 holds 99 * 1000 + 49 = 99049.
// The input is already CR LF without blank lines and comes back byte for byte, so no blank lines
// are added between loaded sections.
TEST(IniFile, LoadsAFileOfSeveralThousandLines)
{
    QByteArray bytes;
    for (int s = 0; s < 100; ++s) {
        bytes += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 50; ++k)
            bytes += "Key" + QByteArray::number(k) + "=" + QByteArray::number(s * 1000 + k) + "\r\n";
    }
    const IniFile ini = IniFile::FromBytes(bytes);
    EXPECT_EQ(ini.ReadSections().size(), 100);
    EXPECT_EQ(ini.ReadInteger("section99", "key49", 0), 99049);
    EXPECT_EQ(ini.ToBytes(), bytes);
}

} // namespace
