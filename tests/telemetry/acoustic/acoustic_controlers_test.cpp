/*
 * Drives the transmit and receive controllers through recorded command links and checks four
 * things: the bytes they send, the memo and current-mode text they show, the start and stop state
 * of their workers, and what they write into test.TXD, test.RXD, test.log and the result table in
 * a temporary directory. Each test builds a controller from a TRecordedLink, a worker link and a
 * fresh table from Table(). The recorded vectors and counters then show commands, writes and stops
 * in the order the controller issued them. Where a file is only saved when the controller ends,
 * the controller lives in an inner scope and is gone before the file is read.
 */
#include "telemetry/acoustic/rx_controler.h"
#include "telemetry/acoustic/tx_controler.h"

#include "acoustic_test_links.h"
#include "core/results/data_table.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

using namespace acoustic_test;

// Finds a mode button by comparing captions as Latin-1 text, in the order of TxModeButtons. An
// unknown caption throws, so a renamed button fails the test at once instead of returning a
// dangling reference.
const TTxModeButton &TxButton(const char *caption)
{
    for (const TTxModeButton &button : TxModeButtons)
        if (QString::fromLatin1(button.Caption) == QString::fromLatin1(caption))
            return button;
    throw std::logic_error("no such button");
}

// The same button twice appends to the memo, and a different button clears it first. The link's
// reply byte decides whether the entry reads OK or Error.
TEST(TTxControler, ModeButtonsKeepTheLogForTheSameModeAndClearItForAnother)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TTxControler controler(link.Link(), IdleTxLink(), Table(dir, "a.Tx"), dir.path());
    controler.ModeButton(TxButton("Pulse"));
    controler.ModeButton(TxButton("Pulse"));
    EXPECT_EQ(controler.Memo(), QStringList({"OK", "OK"}));
    EXPECT_EQ(controler.Current(), QStringLiteral("Pulse"));
    EXPECT_FALSE(controler.StopEnabled());
    // From here on the link answers 0x33, so the Byte button's entry is Error. The memo was
    // cleared because the mode changed.
    link.reply = 0x33;
    controler.ModeButton(TxButton("Byte"));
    EXPECT_EQ(controler.Memo(), QStringList({"Error"}));
    // Commands are recorded in sending order, one per button press. No stop was sent, because
    // Pulse does not keep the stop button enabled.
    EXPECT_EQ(link.commands, (std::vector<std::uint8_t>{0x02, 0x02, 0x21}));
    EXPECT_EQ(link.stops, 0);

    // A train runs until stopped: the next button stops it first.
    link.reply = 0x55;
    controler.ModeButton(TxButton("Byte Train"));
    EXPECT_TRUE(controler.StopEnabled());
    // Pressing ST-MES while the train runs sends exactly one stop before the new command. The new
    // command is the last byte recorded.
    controler.ModeButton(TxButton("ST-MES"));
    EXPECT_EQ(link.stops, 1);
    ASSERT_FALSE(link.commands.empty());
    EXPECT_EQ(link.commands.back(), 0x1F);
}

TEST(TTxControler, ConfigAndTransmitMesWriteLittleEndian)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TTxControler controler(link.Link(), IdleTxLink(), Table(dir, "a.Tx"), dir.path());
    // Each 16-bit value goes low byte first, and only the low byte of the third value is written.
    // For example, 700 = 0x02BC gives BC 02, 1700 = 0x06A4 gives A4 06, and 0x132 gives 32, which
    // makes the five bytes checked below.
    controler.Config(700, 1700, 0x132);
    // 500 = 0x01F4 is written as F4 01 under its own command byte.
    controler.TransmitMes(500);
    ASSERT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(link.writes[0].first, 0x14);
    EXPECT_EQ(link.writes[0].second, (std::vector<std::uint8_t>{0xBC, 0x02, 0xA4, 0x06, 0x32}));
    EXPECT_EQ(link.writes[1].first, 0x29);
    EXPECT_EQ(link.writes[1].second, (std::vector<std::uint8_t>{0xF4, 0x01}));
    // Only the transmit's entry remains, so the Config entry before it was cleared along with the
    // mode change.
    EXPECT_EQ(controler.Memo(), QStringList({"41 OK"}));
    // With writeOk false the write callback reports failure, and Config logs Failed instead of an
    // OK line.
    link.writeOk = false;
    controler.Config(0, 0, 0);
    EXPECT_EQ(controler.Memo(), QStringList({"Failed"}));
}

TEST(TTxControler, PollsGoToTestTxdAndTheTableWhichIsSavedAtTheEnd)
{
    QTemporaryDir dir;
    TRecordedLink link;
    {
        // The controller lives only in this block, so the table it owns is saved to a.Tx before
        // the check at the end.
        TTxControler controler(link.Link(), IdleTxLink(), Table(dir, "a.Tx"), dir.path());
        TTxPoll poll;
        poll.PacketCounter = 1;
        poll.Time = TDateTime(1.0);
        poll.RawTemperature = 1000;
        poll.RawPressure = 2000;
        poll.Package = {0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F};
        controler.AddPoll(poll);
        EXPECT_EQ(controler.Table().RowCount(), 1);
    }
    QFile txd(dir.filePath(QStringLiteral("test.TXD")));
    ASSERT_TRUE(txd.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = txd.readAll().split('\n');
    // Lines end in CRLF, so splitting on LF leaves the CR at the end of the header.
    EXPECT_EQ(lines[0], "#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress\r");
    // The poll's packet counter of 1 opens the first data line.
    EXPECT_TRUE(lines[1].startsWith("1\t"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.Tx"))));
}

TEST(TRxControler, ConfigWritesTheSevenByteRecordAndTakesThePulseIntoTheInterval)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    TTarnelRxConfig config;
    // A default-built config gives the seven bytes below in one write. The memo and the current
    // mode then both name Config.
    controler.Config(config);
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0].first, 0x14);
    EXPECT_EQ(link.writes[0].second, (std::vector<std::uint8_t>{0xC6, 0x02, 0xA4, 0x06, 40, 1, 50}));
    EXPECT_EQ(controler.Memo(), QStringList({"Config OK"}));
    EXPECT_EQ(controler.Current(), QStringLiteral("Config"));
}

TEST(TRxControler, SingleByteModeIsLeftBeforeAnotherCommandEvenWithStopDisabled)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    // Single-byte retrieval leaves the worker running but does not enable the stop button.
    controler.RetrieveSingleByte();
    EXPECT_FALSE(controler.StopEnabled());
    EXPECT_FALSE(controler.Worker().Paused());
    EXPECT_EQ(controler.Memo(), QStringList({"OK"}));
    // Config still has to leave single-byte mode: the worker is paused and one stop goes out
    // through the link even though Stop was disabled.
    controler.Config(TTarnelRxConfig{});
    EXPECT_TRUE(controler.Worker().Paused());
    EXPECT_EQ(link.stops, 1);
    // Config uses the write callback, so the command list holds only the byte sent to start
    // single-byte retrieval.
    EXPECT_EQ(link.commands, (std::vector<std::uint8_t>{0x02}));

    controler.RetrieveMesPackages();
    EXPECT_TRUE(controler.StopEnabled());
    // Stop pauses the worker again and sets the current mode to Stop.
    controler.Stop();
    EXPECT_TRUE(controler.Worker().Paused());
    EXPECT_EQ(controler.Current(), QStringLiteral("Stop"));
}

TEST(TRxControler, AFailedStartLeavesTheWorkerPausedAndLogsNothing)
{
    QTemporaryDir dir;
    TRecordedLink link;
    // Every command is answered with 0x33, so the MES start below fails.
    link.reply = 0x33;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    // A failed start writes no memo line and never unpauses the worker.
    controler.RetrieveMesPackages();
    EXPECT_TRUE(controler.Worker().Paused());
    EXPECT_TRUE(controler.Memo().isEmpty());
}

// A package of two bytes, 0x01E2, as the receiver hands it on.
TRxPackage TwoBytePackage()
{
    TRxPackage package;
    package.Time = TDateTime(1.0);
    package.Buffer = {0xE2, 0x01, 0, 0, 0, 0};
    package.HexText = QStringLiteral("01 E2");
    return package;
}

// The disk fills in the middle of a package's line: told once in the memo
// with the system's reason, and the file keeps whole lines.
TEST(TRxControler, APackageLineTheDiskTookInPartIsToldOnce)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    const TRxPackage package = TwoBytePackage();
    // The first package is written whole before the fault is set, so the file already holds the
    // header and one line.
    controler.AddPackage(package);
    {
        // The write fault is active only inside this block, while two more packages are added.
        const ScopedWriteFault full({QStringLiteral("test.RXD"), 1, 5});
        controler.AddPackage(package);
        controler.AddPackage(package);
    }
    const QString rxd = dir.filePath(QStringLiteral("test.RXD"));
    const QString told = QStringLiteral("Cannot write file \"%1\": No space left on device").arg(rxd);
    // Two failed writes yield a single memo line, which carries the file path and the system's
    // reason.
    EXPECT_EQ(controler.Memo().count(told), 1) << controler.Memo().join(u'|').toStdString();
    QFile file(rxd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Neither faulted package left a partial line behind, so the file still ends on a complete
    // CRLF line.
    EXPECT_EQ(bytes.count('\n'), 2) << "the header and the first package";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

TEST(TRxControler, PackagesAreLoggedAndTheLogKeepsTenLines)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    TRxPackage package = TwoBytePackage();
    package.Counts.GoodPacks = 1;
    // Eleven packages go in, one past the ten lines the memo keeps.
    for (int i = 0; i < 11; ++i)
        controler.AddPackage(package);
    // After the eleventh package the memo holds a single line, which ends with the package's hex
    // text.
    ASSERT_EQ(controler.Memo().size(), 1);
    EXPECT_TRUE(controler.Memo()[0].endsWith(QStringLiteral(" 01 E2 0")));
    EXPECT_EQ(controler.Table().RowCount(), 11);

    QFile rxd(dir.filePath(QStringLiteral("test.RXD")));
    ASSERT_TRUE(rxd.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = rxd.readAll().split('\n');
    // Six bytes, the four after a 2-byte package zero.
    EXPECT_TRUE(lines[1].contains("\tE20100000000\t")) << lines[1].toStdString();

    QFile log(dir.filePath(QStringLiteral("test.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One header line plus eleven package lines gives twelve line ends in test.log.
    EXPECT_EQ(log.readAll().count('\n'), 12);

    // A short read of 3 out of 6 bytes is appended to the memo as Error 3/6.
    controler.ShowReadError(3, 6);
    ASSERT_FALSE(controler.Memo().empty());
    EXPECT_EQ(controler.Memo().back(), QStringLiteral("Error 3/6"));
}

TEST(TRxControler, TypeChangeResetsTheCounts)
{
    QTemporaryDir dir;
    TRecordedLink link;
    TSilentPort port;
    TRxControler controler(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path());
    // An all-zero six-byte package added to the statistics counts as one pack with errors.
    controler.Statistics().Add(std::array<std::uint8_t, 6>{}, 5, TDateTime(1.0));
    EXPECT_EQ(controler.Statistics().Counts().PacksWithErrors, 1);
    // Changing the package type resets the counts and records the new type.
    controler.TypeChanged(MatPackage);
    EXPECT_EQ(controler.Statistics().Counts().PacksWithErrors, 0);
    EXPECT_EQ(controler.Statistics().Counts().PackageType, MatPackage);
    // After the reset the statistics text starts from a total of zero.
    EXPECT_TRUE(controler.StatisticsText().startsWith(QStringLiteral("Total received: 0\r\n")));
}

} // namespace
} // namespace pelagon
