/*
 * Tests the extraction of a ring-buffer download (RING.DAD) into a time-ordered RING.DAR.
 * ExtractRecycledDownload takes the download's path, the ring position and, in one test, the
 * ring's value count, and returns whether the conversion may go on. Boxes shown along the way are
 * caught by a sink installed in SetUp, which records each one as caption|text and answers IDOK.
 * TearDown removes the sink before the base fixture ends. Dar reads the result, or gives "missing"
 * when no file was written.
 */
#include "conversion/files/recycled_download.h"

#include "conversion/derived/derived_file_io.h"
#include "conversion_fixture.h"
#include "core/services/message_box.h"
#include "platform/write_fault.h"
#include "support/logged_boxes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

class RecycledDownload : public FreshConversion {
protected:
    void SetUp() override
    {
        FreshConversion::SetUp();
        // The sink appends every box in order, so tests can check both the number and the sequence
        // of messages.
        SetMessageSink([this](const QString &text, const QString &caption, int) {
            messages_.append(caption + u'|' + text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageSink({});
        FreshConversion::TearDown();
    }

    QString Write(const QByteArray &bytes)
    {
        const QString name = dir_.filePath(QStringLiteral("RING.DAD"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the bytes are on disk before the caller uses
        // the path.
        file.write(bytes);
        return name;
    }

    QByteArray Dar() const
    {
        QFile file(dir_.filePath(QStringLiteral("RING.DAR")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    QTemporaryDir dir_;
    QStringList messages_;
};

TEST_F(RecycledDownload, WritesTheRingInTimeOrder)
{
    const QString name = Write("1\r\n2\r\n3\r\n255\r\n0\r\n");
    EXPECT_TRUE(ExtractRecycledDownload(name, 3));
    // At position 3 of five values, the values from index 3 on (255, 0) come first, followed by
    // those before it (1, 2, 3).
    EXPECT_EQ(Dar(), "255\r\n0\r\n1\r\n2\r\n3\r\n");
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(RecycledDownload, PositionAtEitherEndKeepsTheOrder)
{
    const QString name = Write("7\r\n8\r\n");
    // Positions 0 and 2, the latter equal to the value count, both split the ring at an end, so
    // nothing moves.
    EXPECT_TRUE(ExtractRecycledDownload(name, 0));
    EXPECT_EQ(Dar(), "7\r\n8\r\n");
    EXPECT_TRUE(ExtractRecycledDownload(name, 2));
    EXPECT_EQ(Dar(), "7\r\n8\r\n");
}

TEST_F(RecycledDownload, AShortDownloadLeavesAnEmptyDar)
{
    const QString name = Write("7\r\n8\r\n");
    EXPECT_FALSE(ExtractRecycledDownload(name, 3));
    // Position 3 lies past the two values. The DAR is still written, but empty, and one box names
    // the inconsistency.
    EXPECT_EQ(Dar(), "");
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0], "Conversion Error|The DAD file is inconsistent with\rno. of meas. Terminating conversion");
}

// The ring file a download that does not fit leaves empty is told, file and
// reason, when it cannot be saved, before the download's own fault.
TEST_F(RecycledDownload, AnEmptyDarThatCannotBeSavedIsToldToo)
{
    const QString name = Write("7\r\n8\r\n");
    // The fault makes renaming RING.DAR fail with EBUSY, so the empty DAR never reaches its name.
    const ScopedWriteFault fault({QStringLiteral("RING.DAR"), 1, 0, EBUSY, TFaultStep::Rename});
    EXPECT_FALSE(ExtractRecycledDownload(name, 3));
    EXPECT_EQ(Dar(), "missing");
    ASSERT_EQ(messages_.size(), 2);
    // The save failure comes first, with the native path and the system's text for EBUSY; the
    // inconsistency follows.
    EXPECT_EQ(messages_[0], "Conversion Error|Cannot save file \"" +
                                QDir::toNativeSeparators(dir_.filePath(QStringLiteral("RING.DAR"))) +
                                "\": Device or resource busy");
    EXPECT_EQ(messages_[1], "Conversion Error|The DAD file is inconsistent with\rno. of meas. Terminating conversion");
}

TEST_F(RecycledDownload, TheFillerAfterTheRingStaysAtTheEnd)
{
    // Two three-value records of a six-value ring, then the bank's filler:
    // moved into the middle it would shift the record after it by a value.
    const QString name = Write("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n255\r\n");
    // With a ring of six, position 3 moves values 4 to 6 ahead of 1 to 3, while 255, the seventh
    // value, stays last.
    EXPECT_TRUE(ExtractRecycledDownload(name, 3, 6));
    EXPECT_EQ(Dar(), "4\r\n5\r\n6\r\n1\r\n2\r\n3\r\n255\r\n");
    // A position past the ring's records does not fit the download.
    EXPECT_FALSE(ExtractRecycledDownload(name, 7, 6));
    EXPECT_EQ(messages_.size(), 1);
}

TEST_F(RecycledDownload, AMissingDownloadWritesNothing)
{
    const QString name = dir_.filePath(QStringLiteral("RING.DAD"));
    EXPECT_FALSE(ExtractRecycledDownload(name, 0));
    EXPECT_EQ(Dar(), "missing");
    ASSERT_EQ(messages_.size(), 1);
    // A missing download has its own caption and wording, distinct from a download that exists but
    // cannot be read.
    EXPECT_EQ(messages_[0], "DAD File Not Found|Not found: " + name + "\rTerminating conversion!");
}

// A download that is there but cannot be read is told with the system's
// reason, never as missing, and nothing is written.
TEST_F(RecycledDownload, ADownloadThatCannotBeReadIsToldWithItsReason)
{
    const QString name = dir_.filePath(QStringLiteral("RING.DAD"));
    struct Case {
        const char *what;
        std::function<void()> make;
        QString reason;
    };
    const std::vector<Case> cases{
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(name)); }, QStringLiteral("file to open is a directory")},
        {"a loop of links", [&] { ASSERT_TRUE(QFile::link(name, name)); },
         QStringLiteral("Too many levels of symbolic links")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's folder or link is removed and its messages cleared, so each case
        // starts with nothing at the path.
        QDir(name).removeRecursively();
        QFile::remove(name);
        messages_.clear();
        c.make();
        EXPECT_FALSE(ExtractRecycledDownload(name, 0));
        EXPECT_EQ(Dar(), "missing");
        ASSERT_EQ(messages_.size(), 1);
        // The reason is the platform's text for the failed open, and the message ends in the same
        // "Terminating conversion!" as a missing file.
        EXPECT_EQ(messages_[0].toStdString(), ("Conversion Error|Cannot read file \"" + QDir::toNativeSeparators(name) +
                                               "\": " + c.reason + "\rTerminating conversion!")
                                                  .toStdString());
    }
}

// A conversion that cannot read what it converts ends told in a box and kept
// in the event log, in the same words.
TEST_F(RecycledDownload, AMissingInputIsLoggedWithTheWordsOfItsBox)
{
    const QString dad = dir_.filePath(QStringLiteral("RING.DAD"));
    const QString dat = dir_.filePath(QStringLiteral("RING.DAT"));
    struct Case {
        std::function<void()> Run;
        QString Text;
        QString Caption;
        QString LogLine;
    };
    const std::vector<Case> cases{
        {[&] { EXPECT_FALSE(ExtractRecycledDownload(dad, 0)); }, "Not found: " + dad + "\rTerminating conversion!",
         "DAD File Not Found", "DAD File Not Found: Not found: " + dad + ". Terminating conversion!"},
        {[&] {
             // The row converter returns an empty result; the case depends only on RING.DAT not
             // existing.
             const TDerivedFileResult result = ConvertDerivedFile(
                 dat, QStringLiteral(".ROC"), QStringLiteral("Terminating"),
                 [](const QByteArray &, const QString &, const TDatRowFormat &) { return TDerivedFileResult{}; });
             EXPECT_FALSE(result.Error.isEmpty());
         },
         dat + " Not found\rTerminating", "File Not Found", "File Not Found: " + dat + " Not found. Terminating"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        // LoggedBoxes records the boxes shown and the event-log lines added while it lives.
        const test::LoggedBoxes logged;
        c.Run();
        const std::vector<test::LoggedBoxes::Box> boxes = logged.Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_EQ(boxes[0].Caption, c.Caption);
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        // As both cases show, the log line is the caption, a colon and the box text, with its CR
        // turned into a full stop and a space.
        EXPECT_EQ(logged.NewLogLines(), QStringList{c.LogLine});
    }
}

} // namespace
} // namespace pelagon
