#include "platform/file_writer.h"
#include "platform/ini_file.h"
#include "platform/set_commit.h"
#include "platform/write_fault.h"
#include "support/file_contents.h"
#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using pelagon::FileWriter;
using pelagon::IniFile;
using pelagon::ScopedWriteFault;
using pelagon::TFaultStep;
using pelagon::TWriteFault;
using pelagon::WriteWholeFile;
using pelagon::test::ScopedFileSizeLimit;
using pelagon::test::ScopedTmpfs;
using namespace std::string_literals;

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    QString PathOf(const QString &name) const { return folder.filePath(name); }

    static QByteArray Contents(const QString &path) { return pelagon::test::FileContents(path); }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};

} // namespace

TEST_F(FileWriterTest, CommitWritesExactBytes)
{
    const QString path = PathOf("report.txt");
    FileWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.appendLine("Temperature");
    writer.appendLine(QStringLiteral("Unit: \u00B0C, \u00B5S/cm"));
    writer.append(std::string_view("a\0b", 3));
    writer.append(QByteArray("\xFF", 1));
    writer.endLine();
    writer.append(QStringLiteral("outside Latin-1: \u2264"));
    writer.setLineEnd("\n");
    writer.endLine();
    writer.appendLine(std::string("last"));
    EXPECT_EQ(Contents(path), "<missing>") << "nothing appears under the real name before commit";

    ASSERT_TRUE(writer.commit()) << writer.errorText().toStdString();
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(Contents(path), QByteArray::fromStdString("Temperature\r\nUnit: \xB0"
                                                        "C, \xB5S/cm\r\na\0b\xFF\r\noutside Latin-1: ?\nlast\n"s));
    EXPECT_EQ(Entries(), QStringList{"report.txt"});
}

TEST_F(FileWriterTest, CommitReplacesAnExistingFile)
{
    const QString path = PathOf("result.txt");
    Put(path, "old contents that are longer");
    FileWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.append("new");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(Contents(path), "new");
}

TEST_F(FileWriterTest, WithoutCommitTheExistingFileIsUnchanged)
{
    const QString path = PathOf("result.txt");
    Put(path, "old");
    {
        FileWriter writer;
        ASSERT_TRUE(writer.open(path));
        writer.appendLine("new");
    }
    EXPECT_EQ(Contents(path), "old");

    FileWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.append("new");
    writer.discard();
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Entries(), QStringList{"result.txt"}) << "no temporary file is left behind";
}

TEST_F(FileWriterTest, UnwritableFolderGivesAnErrorNamingTheFile)
{
    Put(PathOf("plain-file"), "x");
    const QString paths[] = {PathOf("no-such-folder/report.txt"), PathOf("plain-file/report.txt")};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        FileWriter writer;
        EXPECT_FALSE(writer.open(path));
        EXPECT_TRUE(writer.errorText().startsWith("Cannot create file \"" + path + "\": "))
            << writer.errorText().toStdString();
        writer.append("ignored");
        EXPECT_FALSE(writer.commit());
        EXPECT_TRUE(writer.errorText().contains(path));
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(FileWriterTest, CommitWithoutOpenFails)
{
    FileWriter writer;
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.errorText(), "No file is open for writing");
}

TEST_F(FileWriterTest, LargeOutputCrossingTheBufferIsWrittenInOrder)
{
    // Chunks from a few bytes up to more than the internal buffer, so every
    // path through the buffering is taken.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> smallLength(0, 200);
    std::string expected;
    FileWriter writer;
    const QString path = PathOf("large.txt");
    ASSERT_TRUE(writer.open(path));
    for (int i = 0; expected.size() < 3'000'000; ++i) {
        const std::size_t length = i % 1000 == 999 ? 700'000 : static_cast<std::size_t>(smallLength(random));
        const std::string chunk(length, static_cast<char>('a' + i % 26));
        writer.append(chunk);
        expected += chunk;
    }
    ASSERT_TRUE(writer.commit()) << writer.errorText().toStdString();
    const QByteArray written = Contents(path);
    EXPECT_EQ(written.size(), static_cast<qsizetype>(expected.size()));
    EXPECT_TRUE(written == QByteArray::fromStdString(expected));
}

TEST_F(FileWriterTest, RowsWrittenInPlaceMixWithAppendsInOrder)
{
    // Rows of every size up to more than the writer's own room, between
    // plain appends, with the room asked for larger than the row.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> rowLength(0, 300);
    std::string expected;
    FileWriter writer;
    const QString path = PathOf("rows.txt");
    ASSERT_TRUE(writer.open(path));
    for (int i = 0; expected.size() < 3'000'000; ++i) {
        const std::size_t length = i % 2000 == 1999 ? 400'000 : static_cast<std::size_t>(rowLength(random));
        const char fill = static_cast<char>('a' + i % 26);
        if (i % 3 == 0) {
            writer.appendLine(std::string(length, fill));
            expected += std::string(length, fill) + "\r\n";
            continue;
        }
        char *row = writer.rowSpace(length + 10);
        std::fill_n(row, length, fill);
        writer.rowEnd(row + length);
        expected.append(length, fill);
    }
    ASSERT_TRUE(writer.commit()) << writer.errorText().toStdString();
    const QByteArray written = Contents(path);
    EXPECT_EQ(written.size(), static_cast<qsizetype>(expected.size()));
    EXPECT_TRUE(written == QByteArray::fromStdString(expected));
}

TEST_F(FileWriterTest, RowsOfAWriterThatCouldNotOpenAreDropped)
{
    FileWriter writer;
    EXPECT_FALSE(writer.open(PathOf("no-such-folder/rows.txt")));
    for (int i = 0; i < 100'000; ++i) {
        char *row = writer.rowSpace(64);
        std::fill_n(row, 64, 'x');
        writer.rowEnd(row + 64);
    }
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(writer.errorText().startsWith("Cannot create file")) << writer.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(PathOf("no-such-folder/rows.txt")));
}

TEST_F(FileWriterTest, FrontOfTheKeptSizeIsWrittenInPlace)
{
    FileWriter writer;
    const QString path = PathOf("front.txt");
    ASSERT_TRUE(writer.open(path));
    writer.reserveFront(6);
    writer.appendLine("body");
    ASSERT_TRUE(writer.writeFront("#D\t12\n"));
    writer.appendLine("more");
    ASSERT_TRUE(writer.commit()) << writer.errorText().toStdString();
    EXPECT_EQ(Contents(path), "#D\t12\nbody\r\nmore\r\n");
}

TEST_F(FileWriterTest, FrontOfAnotherSizeMovesTheBodyBehindIt)
{
    // Longer and shorter than kept, after a body larger than the buffer.
    for (const std::string &front : {"#D\t1234567890\n"s, "#\n"s, ""s}) {
        FileWriter writer;
        const QString path = PathOf("moved.txt");
        ASSERT_TRUE(writer.open(path));
        writer.reserveFront(8);
        std::string body;
        for (int i = 0; body.size() < 700'000; ++i)
            body += std::to_string(i) + "\t";
        writer.append(body);
        ASSERT_TRUE(writer.writeFront(front)) << writer.errorText().toStdString();
        writer.append("end");
        ASSERT_TRUE(writer.commit()) << writer.errorText().toStdString();
        EXPECT_TRUE(Contents(path) == QByteArray::fromStdString(front + body + "end")) << front;
        // No temporary file is left behind.
        EXPECT_EQ(Entries(), QStringList{"moved.txt"});
    }
}

namespace {

// The whole-file writes of the program, each given a path and the bytes.
struct WholeFileWrite {
    const char *name;
    bool (*write)(const QString &path, const QByteArray &bytes, QString *errorText);
};

bool ThroughWriteWholeFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    return WriteWholeFile(path, bytes, errorText);
}

bool ThroughIniFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    IniFile ini = IniFile::FromBytes(bytes);
    ini.SetFileName(path);
    const bool saved = ini.Save();
    *errorText = ini.ErrorString();
    return saved;
}

// Appended in pieces of every size, so both the buffered and the direct
// writes meet the failure.
bool ThroughFileWriter(const QString &path, const QByteArray &bytes, QString *errorText)
{
    FileWriter writer;
    if (writer.open(path)) {
        for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece *= 7)
            writer.append(bytes.mid(at, piece));
        if (writer.commit())
            return true;
    }
    *errorText = writer.errorText();
    return false;
}

const WholeFileWrite Writes[] = {
    {"WriteWholeFile", ThroughWriteWholeFile},
    {"IniFile::Save", ThroughIniFile},
    {"FileWriter", ThroughFileWriter},
};

// Settings text, as IniFile writes it back unchanged.
QByteArray SettingsText(int keys)
{
    QByteArray text = "[Application Settings]\r\nType=15\r\nPort=/dev/ttyUSB0\r\n";
    for (int i = 0; i < keys; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray(20, 'v') + "\r\n";
    return text;
}

} // namespace

TEST_F(FileWriterTest, AWriteTheSystemCutsShortOrRefusesFailsAndKeepsTheOldFile)
{
    // A file size limit stops a write the way a full disk does: the write
    // that reaches it is cut short, the next is refused.
    struct Case {
        const char *what;
        int keys;      // size of the new text
        rlim_t limit;  // bytes a file may reach
    };
    const Case cases[] = {
        {"small file, nothing fits", 2, 0},
        {"small file, cut short", 2, 40},
        {"larger than the buffer, cut short", 20000, 300 * 1024},
    };
    const QByteArray old = SettingsText(1);
    for (const WholeFileWrite &write : Writes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(write.name) + ": " + c.what);
            const QString path = PathOf("Pelagon.ini");
            Put(path, old);
            const QByteArray next = SettingsText(c.keys);
            ASSERT_GT(next.size(), static_cast<qsizetype>(c.limit));
            QString error;
            bool written = false;
            {
                ScopedFileSizeLimit limit(c.limit);
                written = write.write(path, next, &error);
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(error, "Cannot write file \"" + path + "\": File too large");
            EXPECT_EQ(Contents(path), old);
            EXPECT_EQ(Entries(), QStringList{"Pelagon.ini"}) << "no temporary file is left behind";

            // With room again the same write goes through.
            ASSERT_TRUE(write.write(path, next, &error)) << error.toStdString();
            EXPECT_EQ(Contents(path), next);
        }
    }
}

TEST_F(FileWriterTest, OnAFullFileSystemTheOldFileStaysAndTheFailureNamesIt)
{
    ScopedTmpfs disk(PathOf("disk"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    const QString path = PathOf("disk/Pelagon.ini");
    const QByteArray old = SettingsText(3);
    Put(path, old);
    ASSERT_TRUE(disk.Fill());
    for (const WholeFileWrite &write : Writes) {
        for (const int keys : {3, 20000}) {
            SCOPED_TRACE(std::string(write.name) + ", keys " + std::to_string(keys));
            QString error;
            EXPECT_FALSE(write.write(path, SettingsText(keys), &error));
            EXPECT_EQ(error, "Cannot write file \"" + path + "\": No space left on device");
            EXPECT_EQ(Contents(path), old);
            EXPECT_EQ(QDir(PathOf("disk")).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "Pelagon.ini"}));
        }
    }
}

// A chosen write fails as a full disk makes it fail: the writes before it
// go through, it is cut short, every later one to such a file is refused,
// and files of other names are not touched.
TEST_F(FileWriterTest, AChosenWriteFailsTheWayAFullDiskMakesItFail)
{
    struct Case {
        const char *what;
        TWriteFault fault;
        int keys;
        bool written;
    };
    const Case cases[] = {
        {"the first write, nothing kept", {QStringLiteral(".ini"), 1, 0}, 3, false},
        {"the first write, cut short", {QStringLiteral(".ini"), 1, 40}, 3, false},
        {"a write after the last one", {QStringLiteral(".ini"), 3, 0}, 3, true},
        {"another file's name", {QStringLiteral(".DAT"), 1, 0}, 3, true},
        {"a reason of its own", {QStringLiteral(".ini"), 1, 0, EFBIG}, 3, false},
        // The disk finds itself full or broken only when the data must reach it.
        {"the sync", {QStringLiteral(".ini"), 1, 0, EIO, TFaultStep::Sync}, 3, false},
        {"the close", {QStringLiteral(".ini"), 1, 0, EIO, TFaultStep::Close}, 3, false},
    };
    const QByteArray old = SettingsText(1);
    for (const WholeFileWrite &write : Writes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(write.name) + ": " + c.what);
            const QString path = PathOf("Pelagon.ini");
            Put(path, old);
            const QByteArray next = SettingsText(c.keys);
            QString error;
            bool written = false;
            {
                ScopedWriteFault fault(c.fault);
                written = write.write(path, next, &error);
            }
            EXPECT_EQ(written, c.written);
            EXPECT_EQ(Contents(path), c.written ? next : old);
            if (!c.written) {
                EXPECT_EQ(error, (c.fault.Step == TFaultStep::Close ? "Cannot save file \"" : "Cannot write file \"") +
                                     path + "\": " +
                                     (c.fault.Error == EFBIG ? "File too large"
                                      : c.fault.Error == EIO ? "Input/output error"
                                                             : "No space left on device"));
            }
            EXPECT_EQ(Entries(), QStringList{"Pelagon.ini"}) << "no temporary file is left behind";
        }
    }
}

namespace {

// A set of files goes into place whole or not at all: a file that cannot be
// written leaves every older file of the set as it was, names itself, and
// no second name is left behind.
TEST_F(FileWriterTest, ASetOfFilesIsCommittedAllOrNone)
{
    struct Case {
        const char *what;
        QString failing; // the name whose writes fail; empty: none
    };
    const Case cases[] = {{"all written", {}}, {"the second fails", QStringLiteral("b.txt")},
                          {"the last fails", QStringLiteral("c.txt")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : Entries())
            QFile::remove(PathOf(name));
        Put(PathOf("a.txt"), "older a");
        Put(PathOf("b.txt"), "older b");
        pelagon::FileWriter a, b, n;
        std::vector<pelagon::FileWriter *> set{&a, &b, &n};
        {
            std::optional<ScopedWriteFault> fault;
            if (!c.failing.isEmpty())
                fault.emplace(TWriteFault{c.failing});
            ASSERT_TRUE(a.open(PathOf("a.txt")));
            ASSERT_TRUE(b.open(PathOf("b.txt")));
            ASSERT_TRUE(n.open(PathOf("c.txt")));
            for (pelagon::FileWriter *writer : set)
                writer->append("new " + QFileInfo(writer->path()).fileName());
            const pelagon::TSetCommit commit = pelagon::CommitAllOrNone(set);

            EXPECT_EQ(commit.Ok, c.failing.isEmpty());
            if (c.failing.isEmpty()) {
                EXPECT_EQ(commit.ErrorText, QString());
                EXPECT_EQ(Contents(PathOf("a.txt")), "new a.txt");
                EXPECT_EQ(Contents(PathOf("b.txt")), "new b.txt");
                EXPECT_EQ(Contents(PathOf("c.txt")), "new c.txt");
                continue;
            }
            EXPECT_EQ(commit.ErrorText,
                      "Cannot write file \"" + PathOf(c.failing) + "\": No space left on device");
            EXPECT_TRUE(commit.Restored);
            EXPECT_EQ(commit.OlderInPlace, (QStringList{PathOf("a.txt"), PathOf("b.txt")}));
        }
        EXPECT_EQ(Contents(PathOf("a.txt")), "older a");
        EXPECT_EQ(Contents(PathOf("b.txt")), "older b");
        EXPECT_EQ(Entries(), (QStringList{"a.txt", "b.txt"}));
    }
}

} // namespace

namespace {

// The rename that gives a file of the set its name is refused: every file
// replaced before it gets its older file back. When the put-backs are
// refused too, the older files stay under their second names, the text names
// each, and the set does not claim to be as it was.
TEST_F(FileWriterTest, ASetWhoseRenameIsRefusedPutsBackWhatItReplacedOrSaysWhereItIs)
{
    struct Case {
        const char *what;
        int failingRename; // counted over every rename of the set's files
        bool putBackFails;
    };
    // a and b are renamed into place (1, 2), c is refused (3); then a and b
    // are put back (4, 5) unless the fault refuses every rename from 3 on.
    const Case cases[] = {{"the put-back succeeds", 3, false}, {"the put-back fails", 3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : Entries())
            QFile::remove(PathOf(name));
        Put(PathOf("a.txt"), "older a");
        Put(PathOf("b.txt"), "older b");
        pelagon::FileWriter a, b, n;
        std::vector<pelagon::FileWriter *> set{&a, &b, &n};
        ASSERT_TRUE(a.open(PathOf("a.txt")));
        ASSERT_TRUE(b.open(PathOf("b.txt")));
        ASSERT_TRUE(n.open(PathOf("c.txt")));
        for (pelagon::FileWriter *writer : set)
            writer->append("new " + QFileInfo(writer->path()).fileName());
        pelagon::TSetCommit commit;
        {
            // Only c's renames are refused when the put-back is to succeed.
            ScopedWriteFault fault(TWriteFault{c.putBackFails ? QStringLiteral(".txt") : QStringLiteral("c.txt"),
                                               c.putBackFails ? c.failingRename : 1, 0, EBUSY, TFaultStep::Rename});
            commit = pelagon::CommitAllOrNone(set);
        }

        EXPECT_FALSE(commit.Ok);
        const QString refused = "Cannot save file \"" + PathOf("c.txt") + "\": Device or resource busy";
        if (!c.putBackFails) {
            EXPECT_EQ(commit.ErrorText, refused);
            EXPECT_TRUE(commit.Restored);
            EXPECT_EQ(commit.OlderInPlace, (QStringList{PathOf("a.txt"), PathOf("b.txt")}));
            EXPECT_EQ(Contents(PathOf("a.txt")), "older a");
            EXPECT_EQ(Contents(PathOf("b.txt")), "older b");
            EXPECT_EQ(Entries(), (QStringList{"a.txt", "b.txt"}));
            continue;
        }
        EXPECT_EQ(commit.ErrorText, refused + "\rThe older " + PathOf("a.txt") + " is kept as " + PathOf("a.txt.~1") +
                                        "\rThe older " + PathOf("b.txt") + " is kept as " + PathOf("b.txt.~1"));
        EXPECT_FALSE(commit.Restored);
        EXPECT_TRUE(commit.OlderInPlace.isEmpty());
        EXPECT_EQ(Contents(PathOf("a.txt.~1")), "older a");
        EXPECT_EQ(Contents(PathOf("b.txt.~1")), "older b");
        EXPECT_FALSE(QFile::exists(PathOf("c.txt")));
        // The record of the set stays: once the names can be given again, a
        // restore puts the older files back and leaves nothing else, and
        // says what happened: a put-back that failed, not the program's end.
        const std::optional<pelagon::TRecoveredSet> restored = pelagon::RecoverInterruptedCommit(folder.path());
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored);
        EXPECT_FALSE(restored->NewerSet);
        EXPECT_EQ(restored->Cause, pelagon::TRecoveredSet::TCause::PutBackFailed);
        EXPECT_EQ(Contents(PathOf("a.txt")), "older a");
        EXPECT_EQ(Contents(PathOf("b.txt")), "older b");
        EXPECT_EQ(Entries(), (QStringList{"a.txt", "b.txt"}));
    }
}

// The copy of a set says that none of its copies was made, naming them,
// only when every older file is back under its name.
TEST_F(FileWriterTest, ACopiedSetSaysNoCopyWasMadeOnlyWhenEveryOlderFileIsBack)
{
    struct Case {
        const char *what;
        bool putBackFails;
        QString tail;
    };
    const Case cases[] = {
        {"put back", false,
         "\rNone of the copies was made, and no file was replaced: a.txt, b.txt in \"" + PathOf("out") + "\"."},
        {"not put back", true, "\rThe older " + PathOf("out/a.txt") + " is kept as " + PathOf("out/a.txt.~1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(PathOf("out")).removeRecursively();
        Put(PathOf("a.txt"), "new a");
        Put(PathOf("b.txt"), "new b");
        ASSERT_TRUE(QDir().mkpath(PathOf("out")));
        Put(PathOf("out/a.txt"), "older a");
        QString error;
        bool copied = true;
        {
            // a is renamed into place (1), b refused (2), a put back (3).
            ScopedWriteFault fault(TWriteFault{c.putBackFails ? QStringLiteral(".txt") : QStringLiteral("out/b.txt"),
                                               c.putBackFails ? 2 : 1, 0, EBUSY, TFaultStep::Rename});
            copied = pelagon::CopyFilesForceDir(
                {{PathOf("a.txt"), PathOf("out/a.txt")}, {PathOf("b.txt"), PathOf("out/b.txt")}}, &error);
        }

        EXPECT_FALSE(copied);
        EXPECT_EQ(error, "Cannot save file \"" + PathOf("out/b.txt") + "\": Device or resource busy" + c.tail);
        EXPECT_EQ(Contents(PathOf(c.putBackFails ? "out/a.txt.~1" : "out/a.txt")), "older a");
        EXPECT_FALSE(QFile::exists(PathOf("out/b.txt")));
    }
}

// A name of the set that is a symbolic link: the save replaces the file the
// link leads to, and the older content kept and put back is that file's, so a
// roll-back gives it back and leaves no second name; the link stays a link. A
// chain of links that never ends is refused with the reason.
TEST_F(FileWriterTest, ALinkedNameInASetKeepsAndPutsBackTheFileItLeadsTo)
{
    struct Case {
        const char *what;
        bool refused;
    };
    const Case cases[] = {{"committed", false}, {"rolled back", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : Entries())
            QFile::remove(PathOf(name));
        QDir(PathOf("real")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(PathOf("real")));
        Put(PathOf("real/r.txt"), "older r");
        // Relative, as links usually are; and a link to that link.
        ASSERT_TRUE(QFile::link(QStringLiteral("real/r.txt"), PathOf("first.txt")));
        ASSERT_TRUE(QFile::link(PathOf("first.txt"), PathOf("link.txt")));
        pelagon::FileWriter linked, other;
        ASSERT_TRUE(linked.open(PathOf("link.txt")));
        ASSERT_TRUE(other.open(PathOf("other.txt")));
        linked.append("new r");
        other.append("new other");
        std::vector<pelagon::FileWriter *> set{&linked, &other};
        pelagon::TSetCommit commit;
        {
            std::optional<ScopedWriteFault> fault;
            if (c.refused)
                fault.emplace(TWriteFault{QStringLiteral("other.txt"), 1, 0, EBUSY, TFaultStep::Rename});
            commit = pelagon::CommitAllOrNone(set);
        }

        EXPECT_EQ(commit.Ok, !c.refused);
        EXPECT_EQ(commit.Restored, true);
        EXPECT_EQ(Contents(PathOf("real/r.txt")), c.refused ? "older r" : "new r");
        EXPECT_TRUE(QFileInfo(PathOf("link.txt")).isSymLink());
        EXPECT_TRUE(QFileInfo(PathOf("first.txt")).isSymLink());
        EXPECT_EQ(QDir(PathOf("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"r.txt"});
        EXPECT_EQ(Entries(), c.refused ? (QStringList{"first.txt", "link.txt"})
                                       : (QStringList{"first.txt", "link.txt", "other.txt"}));
        if (c.refused) {
            EXPECT_EQ(commit.OlderInPlace, QStringList{PathOf("link.txt")});
        }
    }

    // A loop of links leads to no file.
    for (const QString &name : Entries())
        QFile::remove(PathOf(name));
    ASSERT_TRUE(QFile::link(PathOf("y.txt"), PathOf("x.txt")));
    ASSERT_TRUE(QFile::link(PathOf("x.txt"), PathOf("y.txt")));
    pelagon::FileWriter looped;
    looped.open(PathOf("x.txt"));
    looped.append("new");
    std::vector<pelagon::FileWriter *> set{&looped};
    const pelagon::TSetCommit commit = pelagon::CommitAllOrNone(set);
    EXPECT_FALSE(commit.Ok);
    EXPECT_EQ(commit.ErrorText, "Cannot keep the older file \"" + PathOf("x.txt") +
                                    "\" while the new one is saved: Too many levels of symbolic links");
    EXPECT_TRUE(QFileInfo(PathOf("x.txt")).isSymLink());
    // Links that lead nowhere are listed as system entries.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              (QStringList{"x.txt", "y.txt"}));
}

} // namespace
