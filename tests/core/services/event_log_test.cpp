/*
 * Tests the event log by calling its writers and then reading the raw bytes back from disk. The
 * writers are EventLog::Add, AppendToLogFile, DebugLog and AssignFileLogged. Each test gets its
 * own TemporaryHome, so the log and data folders start out absent. The tests check CR LF line
 * ends, the bracketed time stamp, one byte per character, and moving old logs out of the data
 * folder. They also check that lines from parallel writers stay whole, that failures come back as
 * false, that partial disk writes leave whole lines, type log names and headers, and how
 * multi-line box text is flattened onto one line.
 */
#include "core/services/event_log.h"

#include "log_test_home.h"
#include "platform/app_paths.h"
#include "platform/date_time.h"
#include "platform/write_fault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

using namespace pelagon;

namespace {

// Returns an empty array when the file cannot be opened, so an absent log reads as zero lines
// instead of failing here.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates the parent folders first, so a test can plant a file in a folder the log code has not
// made yet. ASSERT_TRUE in this void helper only returns from the helper.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lines of a file that must end every line with CR LF.
QList<QByteArray> CrLfLines(const QByteArray &bytes)
{
    // The isEmpty case lets an absent or empty file pass as zero lines.
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting "a\r\nb\r\n" on '\n' gives "a\r", "b\r" and an empty tail, and removing that tail
    // leaves two lines. Empty input splits into one empty element, which leaves zero lines.
    lines.removeLast();
    for (QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        // Drops the last byte even when the expectation above failed, so a failing line is
        // reported and then shown one character short.
        line.chop(1);
    }
    return lines;
}

// Captures 1 to 6 are the date and time fields. Capture 7 is everything after the closing bracket,
// so a message must follow the bracket with no separator.
const QRegularExpression LogLinePattern(
    QStringLiteral(R"(^\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\](.*)$)"));

class EventLogTest : public ::testing::Test {
protected:
    test::TemporaryHome home;
};

TEST_F(EventLogTest, AddWritesTheTimeStampAndThenDirectlyTheMessage)
{
    // The log folder must not exist yet, so this Add has to create it.
    ASSERT_FALSE(QFileInfo::exists(LogFolder()));
    // The two clock reads bracket the Add, giving a window the stamp must fall in.
    const TDateTime before = Now();
    ASSERT_TRUE(EventLog::Add(QStringLiteral("Closed Pelagon")));
    const TDateTime after = Now();

    EXPECT_EQ(EventLog::LogPath(), LogFolder() + "/Pelagon.log");
    const QList<QByteArray> lines = CrLfLines(ReadFile(EventLog::LogPath()));
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpressionMatch match = LogLinePattern.match(QString::fromLatin1(lines[0]));
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(match.captured(7), "Closed Pelagon");
    const TDateTime stamp = EncodeDateTime(match.captured(1).toInt(), match.captured(2).toInt(),
                                           match.captured(3).toInt(), match.captured(4).toInt(),
                                           match.captured(5).toInt(), match.captured(6).toInt(), 0);
    // The stamp has whole seconds.
    EXPECT_GE(stamp.value, std::floor(before.value * SecsPerDay) / SecsPerDay - 1e-9);
    // One millisecond of margin, as a fraction of a day, is allowed above the second clock read.
    EXPECT_LE(stamp.value, after.value + 1.0 / MSecsPerDay);
}

TEST_F(EventLogTest, LinesAreAppendedInTheEightBitEncoding)
{
    ASSERT_TRUE(EventLog::Add(QStringLiteral("first")));
    // U+00D6 must be written as the single byte 0xD6, and the tab must stay as it is, as the
    // second expectation below shows.
    ASSERT_TRUE(EventLog::Add(QStringLiteral("Tsl\u00D6 \tsecond")));
    const QList<QByteArray> lines = CrLfLines(ReadFile(EventLog::LogPath()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("]first"));
    EXPECT_TRUE(lines[1].endsWith("]Tsl\xD6 \tsecond"));
}

TEST_F(EventLogTest, FirstAddMovesTheOldLogIntoTheLogFolder)
{
    // An old log left in the data folder under the same name as the current log.
    const QString oldPath = DataFolder() + "/Pelagon.log";
    WriteFile(oldPath, "[2014-01-02 03:04:05]old line\r\n");
    ASSERT_TRUE(EventLog::Add(QStringLiteral("new line")));

    // The old file is gone, and its line comes before the new one in the log folder, so the first
    // Add moved it there before appending.
    EXPECT_FALSE(QFileInfo::exists(oldPath));
    const QList<QByteArray> lines = CrLfLines(ReadFile(EventLog::LogPath()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "[2014-01-02 03:04:05]old line");
    EXPECT_TRUE(lines[1].endsWith("]new line"));
}

TEST_F(EventLogTest, ConcurrentWritersNeverMixTheirLines)
{
    // 8 threads of 200 lines each must give exactly 1600 lines. Each message carries 100 filler
    // characters, so an interleaved write would break a line.
    constexpr int Threads = 8;
    constexpr int LinesPerThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < LinesPerThread; ++i)
                EventLog::Add(QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(100, u'x'));
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    const QList<QByteArray> lines = CrLfLines(ReadFile(EventLog::LogPath()));
    // The exact count shows no line was lost or split. Every line must also match the pattern, so
    // no two writes ran into each other.
    ASSERT_EQ(lines.size(), Threads * LinesPerThread);
    // A set makes the check independent of the order in which the threads' lines landed.
    std::set<QString> messages;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = LogLinePattern.match(QString::fromLatin1(line));
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        messages.insert(match.captured(7));
    }
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < LinesPerThread; ++i)
            EXPECT_TRUE(messages.count(QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(100, u'x')));
    }
}

TEST_F(EventLogTest, AFailedWriteIsReportedNotThrown)
{
    // A file where the log folder should be.
    WriteFile(LogFolder(), "in the way");
    // Both writers answer false rather than throw when the log folder cannot be created.
    EXPECT_FALSE(EventLog::Add(QStringLiteral("lost")));
    EXPECT_FALSE(EventLog::AppendToLogFile(QStringLiteral("TslM.LOG"), {QStringLiteral("lost")}));
}

// The disk fills in the middle of an entry: the log keeps whole lines, and a
// new log that took none is not left without its header.
TEST_F(EventLogTest, AnEntryTheDiskTookInPartLeavesWholeLines)
{
    const QString name = EventLog::TypeLogFileName(TesselSarvoNr);
    const QStringList header = {"\tFilename: TslM.LOG"};
    {
        // The first append, with the fault in scope, fails. The type log is then absent, so a
        // header that was written without its entry did not stay behind.
        const ScopedWriteFault full({QStringLiteral("TslM.LOG"), 1, 4});
        EXPECT_FALSE(EventLog::AppendToLogFile(name, {"\tfirst"}, header));
    }
    EXPECT_FALSE(QFile::exists(EventLog::TypeLogPath(TesselSarvoNr)));
    // Once the fault's scope ends, the same append succeeds and writes the header once, followed
    // by the first line.
    ASSERT_TRUE(EventLog::AppendToLogFile(name, {"\tfirst"}, header));
    {
        const ScopedWriteFault full({QStringLiteral("TslM.LOG"), 1, 3});
        // A two-line append under the second fault fails. The file keeps only the header and the
        // first line, so no part of the failed entry remains.
        EXPECT_FALSE(EventLog::AppendToLogFile(name, {"\tsecond", "\tthird"}, header));
    }
    EXPECT_EQ(ReadFile(EventLog::TypeLogPath(TesselSarvoNr)), "\tFilename: TslM.LOG\r\n\tfirst\r\n");
}

TEST_F(EventLogTest, TypeLogIsNamedByTheTypeKey)
{
    // Type log names can hold a non-ASCII character, and type log paths lie in the log folder.
    EXPECT_EQ(EventLog::TypeLogFileName(TesselSarvoNr), "TslM.LOG");
    EXPECT_EQ(EventLog::TypeLogFileName(TesselKovraNr), QStringLiteral("Tsl\u00D6.LOG"));
    EXPECT_EQ(EventLog::TypeLogPath(VostrelCTDnr), LogFolder() + "/VoCTD.LOG");
}

TEST_F(EventLogTest, ANewLogFileStartsWithItsHeader)
{
    const QString name = EventLog::TypeLogFileName(TesselSarvoNr);
    // A three-line header, one line of it empty, is written only when the file is created. The
    // second append adds none, as the expected bytes show.
    const QStringList header = {"\tFilename: TslM.LOG", "", "\tRecorder  Seq.Nr."};
    ASSERT_TRUE(EventLog::AppendToLogFile(name, {"\tfirst"}, header));
    ASSERT_TRUE(EventLog::AppendToLogFile(name, {"\tsecond", "\tthird"}, header));
    EXPECT_EQ(ReadFile(EventLog::TypeLogPath(TesselSarvoNr)),
              "\tFilename: TslM.LOG\r\n\r\n\tRecorder  Seq.Nr.\r\n\tfirst\r\n\tsecond\r\n\tthird\r\n");
}

TEST_F(EventLogTest, AnOldLogFileIsTakenOverWithoutANewHeader)
{
    // A type log already in the data folder is taken over with its own header, so "new header" is
    // never written.
    WriteFile(DataFolder() + "/TslM.LOG", "old header\r\nold line\r\n");
    ASSERT_TRUE(EventLog::AppendToLogFile(QStringLiteral("TslM.LOG"), {"new line"}, {"new header"}));
    EXPECT_EQ(ReadFile(EventLog::TypeLogPath(TesselSarvoNr)), "old header\r\nold line\r\nnew line\r\n");
}

TEST_F(EventLogTest, DebugTraceIsWrittenOnlyInProductionMode)
{
    // The second argument decides whether anything is written. With false, no debug file is
    // created at all.
    DebugLog(QStringLiteral("not written"), false);
    EXPECT_FALSE(QFileInfo::exists(EventLog::DebugLogPath()));

    QString fileVariable;
    // AssignFileLogged sets the variable whether or not it writes a trace line.
    AssignFileLogged(fileVariable, QStringLiteral("/data/M0001/1M0001.HAT"), QStringLiteral("Conv.SetupDataFiles"),
                     QStringLiteral("M0001"), false);
    EXPECT_EQ(fileVariable, "/data/M0001/1M0001.HAT");
    EXPECT_FALSE(QFileInfo::exists(EventLog::DebugLogPath()));

    DebugLog(QStringLiteral("written"), true);
    AssignFileLogged(fileVariable, QStringLiteral("/data/M0001/1M0001.HAS"), QStringLiteral("Conv.SetupDataFiles"),
                     QStringLiteral("M0001"), true);
    EXPECT_EQ(fileVariable, "/data/M0001/1M0001.HAS");
    EXPECT_EQ(EventLog::DebugLogPath(), LogFolder() + "/debug.xls");
    const QList<QByteArray> lines = CrLfLines(ReadFile(EventLog::DebugLogPath()));
    ASSERT_EQ(lines.size(), 2);
    // Unlike event log lines, debug lines put a tab after the stamp. AssignFileLogged joins its
    // caller, path and name with tabs in that order.
    const QRegularExpression tracePattern(QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\]\t(.*)$)"));
    EXPECT_EQ(tracePattern.match(QString::fromLatin1(lines[0])).captured(1), "written");
    EXPECT_EQ(tracePattern.match(QString::fromLatin1(lines[1])).captured(1),
              "Conv.SetupDataFiles\t/data/M0001/1M0001.HAS\tM0001");
}

// A box's text on the log's one line: a line that ends without a mark
// before a new sentence is ended, so a refusal never runs into the sentence
// after it; a sentence the box only broke, or one whose line ends in a mark
// that leads on (: ; ,), goes on.
TEST_F(EventLogTest, ATextOfSeveralLinesIsOneLineWithEachSentenceEnded)
{
    // CR, LF and CR LF all break lines. A line that already ends in "." "!" or "?" only gets a
    // space, and empty lines at either end disappear, as the third and fifth cases show.
    const struct {
        const char *Text;
        const char *Logged;
    } cases[] = {
        {"held the folder \"/d\" for 2 s and did not let it go\rNo result file was replaced.",
         "held the folder \"/d\" for 2 s and did not let it go. No result file was replaced."},
        {"Disk full.\rNo file was replaced.", "Disk full. No file was replaced."},
        {"Terminating!\r\nAgain?\nWhy:\r/a/b", "Terminating! Again? Why: /a/b"},
        {"One line\t", "One line\t"},
        {"\rLeading and trailing\r", "Leading and trailing"},
        {"The constants\rin the file are corrupted", "The constants in the file are corrupted"},
        // A line that ends in a mark that leads on is no sentence ended.
        {"These files were not replaced:\rData.DAT", "These files were not replaced: Data.DAT"},
        {"The first is kept;\rThe second is not", "The first is kept; The second is not"},
        {"Kept as 1#A.DAT,\rB.DAT and C.DAT", "Kept as 1#A.DAT, B.DAT and C.DAT"},
    };
    for (const auto &c : cases) {
        // The trace names the input text, so a failing case can be found in the output.
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(LogLineText(QString::fromLatin1(c.Text)).toStdString(), c.Logged);
    }
}

TEST(LogTimeStamp, IsTheBracketedShortDateAndLongTime)
{
    // The bare stamp matches because the trailing (.*) also accepts nothing after the bracket.
    EXPECT_TRUE(LogLinePattern.match(LogTimeStamp()).hasMatch()) << LogTimeStamp().toStdString();
}

} // namespace
