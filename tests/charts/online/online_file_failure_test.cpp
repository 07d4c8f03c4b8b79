#include "charts/online/online_frame_logic.h"
#include "charts/online/online_window_logic.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "platform/write_fault.h"
#include "support/file_contents.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pelagon {
namespace {

// The recorder answers every poll alike.
class SteadyFailureExchange final : public IOnlineExchange {
public:
    bool SetUpCommand() override { return true; }
    TOnlineReply AckRead(std::uint8_t, std::size_t count) override
    {
        TOnlineReply reply{0xD0, 0x07, 0xB8, 0x0B, 0xAB, 0x01, 0x02, 0x03, 0x04, 0xFE};
        reply.resize(count);
        return reply;
    }
    TOnlineReply ReadStreamed(std::size_t) override { return {}; }
    void WriteByte(std::uint8_t) override {}
};

using test::NoFile;

// Every way a file of an online run can fail, on both roads (the windows'
// and the frames'): told once in one form, naming the file and the system's
// reason however the system refused the bytes, and the file holding whole
// rows only afterwards, or not there at all when the run could not begin it.
class OnlineFileFailureTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
        // 100 counts per degree, 1000 counts per bar.
        TCalibrationSets &sets = Core().Calibration;
        sets.Temperature[1] = 0.01L;
        sets.Pressure[1] = 0.001L;
        Core().TemperatureUnits = {0, 2};
        Core().PressureUnits = {0, 3};
        Core().CurrentLogger.Model = TesselHulmaNr;
    }
    void TearDown() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    static QByteArray Contents(const QString &path) { return test::FileContents(path); }

    // The window of a temperature and pressure recorder: .ONL and .DAD.
    std::unique_ptr<TOnlineWindowLogic> Window() const
    {
        return std::make_unique<TOnlineWindowLogic>(TOnlineWindowKind::TD, Path(QStringLiteral("TslB1234.RID")),
                                                    Path(QStringLiteral("7TslB1234.MID")));
    }
    // One reading of it; false with error when a file failed.
    bool Reading(TOnlineWindowLogic &window, QString &error) const
    {
        QStringList memo;
        return window.Accept(exchange.AckRead(2, 4), now, memo, error);
    }

    std::unique_ptr<TOnlineFrameLogic> Frame(TOnlineFrameKind kind) const
    {
        return std::make_unique<TOnlineFrameLogic>(kind, false, Path(QStringLiteral("12345.RID")),
                                                   Path(QStringLiteral("712345.DAT")));
    }
    bool Poll(TOnlineFrameLogic &frame, QString &error)
    {
        const TOnlinePollRequest request = frame.Request();
        return frame.Accept(exchange.AckRead(request.Command, request.Count), now, error);
    }

    // An earlier file of the set, and its backup name taken by a folder, so
    // that the rename is refused by the system.
    void EarlierFileWhoseBackupNameIsTaken(const QString &name, const QString &backup) const
    {
        QFile earlier(Path(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\r\n");
        earlier.close();
        ASSERT_TRUE(QDir(dir.path()).mkdir(backup));
    }

    QTemporaryDir dir;
    mutable SteadyFailureExchange exchange;
    TDateTime now{46000.5};
};

// The window's first reading as its .ONL keeps it.
const QByteArray FirstWindowRow = "    1\t09.12.25 12:00:00\t  20,00\t3,000\r\n";

struct FailureCase {
    const char *Name;
    // Runs the road to its failure; false when the failure did not come.
    std::function<bool(OnlineFileFailureTest &, QString &error)> Run;
    // The text told, %1 the run's folder.
    const char *Told;
    // The file looked at afterwards and its last bytes (NoFile: not there).
    const char *File;
    QByteArray End;
};

TEST_F(OnlineFileFailureTest, EveryFileFailureIsToldWithTheSystemsReasonAndLeavesWholeRows)
{
    using T = OnlineFileFailureTest;
    const auto windowRun = [](TWriteFault fault) {
        return [fault](T &t, QString &error) {
            auto window = t.Window();
            if (!window->Open(t.now, error) || !t.Reading(*window, error))
                return false;
            const ScopedWriteFault failing(fault);
            return !t.Reading(*window, error);
        };
    };
    const auto frameRun = [](TOnlineFrameKind kind, TWriteFault fault) {
        return [kind, fault](T &t, QString &error) {
            auto frame = t.Frame(kind);
            if (!frame->SetUp(t.exchange, TesselHulmaNr, error) || !t.Poll(*frame, error))
                return false;
            const ScopedWriteFault failing(fault);
            return !t.Poll(*frame, error);
        };
    };
    const FailureCase cases[] = {
        {"window: the header written in part",
         [](T &t, QString &error) {
             const ScopedWriteFault failing({QStringLiteral(".ONL"), 1, 20});
             return !t.Window()->Open(t.now, error);
         },
         "Cannot write file \"%1/0TslB1234.ONL\": No space left on device", "0TslB1234.ONL", NoFile},
        {"window: a row written in part", windowRun({QStringLiteral(".ONL"), 1, 12}),
         "Cannot write file \"%1/0TslB1234.ONL\": No space left on device", "0TslB1234.ONL", FirstWindowRow},
        {"window: a row refused whole", windowRun({QStringLiteral(".ONL"), 1, 0}),
         "Cannot write file \"%1/0TslB1234.ONL\": No space left on device", "0TslB1234.ONL", FirstWindowRow},
        {"window: the echo written in part", windowRun({QStringLiteral(".DAD"), 1, 4}),
         "Cannot write file \"%1/0TslB1234.DAD\": No space left on device", "0TslB1234.DAD", "208\r\n184\r\n183\r\n"},
        {"window: the earlier files cannot be renamed",
         [](T &t, QString &error) {
             t.EarlierFileWhoseBackupNameIsTaken(QStringLiteral("0TslB1234.ONL"), QStringLiteral("1-0TslB1234.ONL"));
             return !t.Window()->Open(t.now, error);
         },
         "Cannot rename file \"%1/0TslB1234.ONL\": Is a directory", "0TslB1234.ONL", "earlier run\r\n"},
        {"window: the echo file cannot be made, a link planted in its name",
         [](T &t, QString &error) {
             QFile::link(t.Path(QStringLiteral("nowhere/file")), t.Path(QStringLiteral("0TslB1234.DAD")));
             return !t.Window()->Open(t.now, error);
         },
         "Cannot create file \"%1/0TslB1234.DAD\": No such file or directory", "0TslB1234.ONL", NoFile},
        {"frame: the echo written in part",
         frameRun(TOnlineFrameKind::TemperaturePressure, {QStringLiteral(".DAD"), 1, 2}),
         "Cannot write file \"%1/012345.DAD\": No space left on device", "012345.DAD", "208\n184\n183\n"},
        {"frame: the echo refused whole",
         frameRun(TOnlineFrameKind::TemperaturePressure, {QStringLiteral(".DAD"), 1, 0}),
         "Cannot write file \"%1/012345.DAD\": No space left on device", "012345.DAD", "208\n184\n183\n"},
        {"frame: the transmit-echo line written in part",
         frameRun(TOnlineFrameKind::TarnelTransmitEcho, {QStringLiteral(".TXD"), 1, 5}),
         "Cannot write file \"%1/712345.TXD\": No space left on device", "712345.TXD",
         "2025-12-09 12:00:00\tAB01020304FE\n"},
        {"frame: the earlier files cannot be renamed",
         [](T &t, QString &error) {
             t.EarlierFileWhoseBackupNameIsTaken(QStringLiteral("012345.DAD"), QStringLiteral("1-012345.DAD"));
             return !t.Frame(TOnlineFrameKind::TemperaturePressure)->SetUp(t.exchange, TesselHulmaNr, error);
         },
         "Cannot rename file \"%1/012345.DAD\": Is a directory", "012345.DAD", "earlier run\r\n"},
        {"frame: a table cannot be saved at the end",
         [](T &t, QString &error) {
             auto frame = t.Frame(TOnlineFrameKind::TemperaturePressure);
             if (!frame->SetUp(t.exchange, TesselHulmaNr, error) || !t.Poll(*frame, error))
                 return false;
             const ScopedWriteFault failing({QStringLiteral(".ONB"), 1, 0});
             return !frame->TearDown(&error);
         },
         "Cannot write file \"%1/012345.ONB\": No space left on device", "012345.ONB", NoFile},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        QString error;
        ASSERT_TRUE(c.Run(*this, error)) << "it did not fail: " << error.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(c.Told).arg(dir.path()));
        const QByteArray after = Contents(Path(QString::fromLatin1(c.File)));
        if (c.End == NoFile)
            EXPECT_EQ(after, QByteArray(NoFile));
        else
            EXPECT_TRUE(after.endsWith(c.End)) << "the file ends \"" << after.right(c.End.size() + 8).toStdString()
                                               << "\", not \"" << c.End.toStdString() << '"';
    }
}

// A folder that refuses the run's first file, on both roads, leaves nothing.
TEST_F(OnlineFileFailureTest, AFolderThatRefusesTheFileIsToldWithTheSystemsReason)
{
    test::ScopedTmpfs disk(dir.path(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    ASSERT_TRUE(disk.MakeReadOnly());
    QString error;
    EXPECT_FALSE(Window()->Open(now, error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1/0TslB1234.ONL\": Read-only file system").arg(dir.path()));
    error.clear();
    EXPECT_FALSE(Frame(TOnlineFrameKind::TemperaturePressure)->SetUp(exchange, TesselHulmaNr, error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1/012345.DAD\": Read-only file system").arg(dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A real disk that fills during a run: the row that straddles its last free
// byte is taken in part by the system, told with its reason, and cut off.
TEST_F(OnlineFileFailureTest, ADiskThatFillsDuringARunLeavesTheLastWholeRow)
{
    const QString small = Path(QStringLiteral("small"));
    test::ScopedTmpfs disk(small, 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    TOnlineWindowLogic window(TOnlineWindowKind::TD, small + QStringLiteral("/TslB1234.RID"),
                              small + QStringLiteral("/7TslB1234.MID"));
    QString error;
    ASSERT_TRUE(window.Open(now, error)) << error.toStdString();
    // The first reading gives each file its first page; then the disk is
    // full, and the .ONL's page holds a little over a hundred rows, the
    // .DAD's more.
    ASSERT_TRUE(Reading(window, error)) << error.toStdString();
    ASSERT_TRUE(disk.Fill());
    int readings = 1;
    while (readings < 1000 && Reading(window, error))
        ++readings;
    const QString online = small + QStringLiteral("/0TslB1234.ONL");
    EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\": No space left on device").arg(online));
    const QByteArray after = Contents(online);
    EXPECT_LE(after.size(), 4096);
    const QList<QByteArray> rows = after.split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows.back().isEmpty()) << "it ends in part of a row: \"" << rows.back().toStdString() << '"';
    const QByteArray last = rows[rows.size() - 2] + '\n';
    EXPECT_TRUE(last.endsWith("\t09.12.25 12:00:00\t  20,00\t3,000\r\n")) << last.toStdString();
    EXPECT_EQ(last.left(5).trimmed().toInt(), readings) << "the last row in the file is the last whole reading";
    EXPECT_EQ(Contents(small + QStringLiteral("/0TslB1234.DAD")).count('\n'), 3 * readings);
}

} // namespace
} // namespace pelagon
