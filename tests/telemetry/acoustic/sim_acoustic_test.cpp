// The acoustic controllers and the MES retrieval against the software
// recorder on a pseudo-terminal.
#include "core/model/model_table.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"
#include "support/run_until.h"
#include "support/served_recorder.h"
#include "telemetry/acoustic/mes_retrieval.h"
#include "telemetry/acoustic/rx_controler.h"
#include "telemetry/acoustic/tx_controler.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimAcoustic;
using testing::ServedRecorder;

class SimAcousticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
    }
    void Connect(const TRecorderSim &recorder, const QString &portPath)
    {
        const auto type = static_cast<TLoggerType>(recorder.Type());
        TCurrentLogger &logger = test::UseRecorder(type, recorder.FirmwareVersion());
        logger.Serial = recorder.Serial();
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = portPath;
        Link().MeasurementBaseName = dir.filePath(QStringLiteral("1CTX77"));
        ASSERT_TRUE(OpenRecorderPort(type));
    }
    QTemporaryDir dir;
};

TEST_F(SimAcousticTest, MesRetrievalOfFiveHundredPackagesWithAPageSentAgain)
{
    TRecorderSim recorder(TarnelTxNr, 77);
    RegisterImage ram = recorder.Ram();
    ram.SetWord(108, 500);
    recorder.SetRam(ram);
    recorder.Acoustic().InjectPageFault(3, TSimAcoustic::TPageFault::BadCrc);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());

    TRetrieveMESData retrieval(ComForm().ActiveDevice(), 0, 500);
    retrieval.ReadAllPages();
    EXPECT_EQ(retrieval.PageCount(), 12); // 3,000 bytes
    EXPECT_EQ(recorder.Acoustic().SentPages(), (std::vector<std::size_t>{0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<TMesPackage> forwarded;
    int rows = 0;
    EXPECT_EQ(retrieval.SaveAndShow(Link().MeasurementBaseName + QStringLiteral(".MID"), Core().CurrentLogger,
                                    [&forwarded](const TMesPackage &p) { forwarded.push_back(p); },
                                    [&rows](std::unique_ptr<TData> table) { rows = table->RowCount(); }),
              QStringLiteral("Done"));
    ASSERT_EQ(forwarded.size(), 500u);
    EXPECT_EQ(rows, 500);
    // Rising measurement numbers from 1, with the transmitter's ID.
    for (std::size_t k = 0; k < forwarded.size(); ++k)
        ASSERT_EQ(forwarded[k], sim::SimAcousticPackage(1, int(k) + 1, 600 + int(k) % 200, 1000 + (int(k) * 3) % 400))
            << k;
    QFile mes(dir.filePath(QStringLiteral("1CTX77.MES")));
    ASSERT_TRUE(mes.open(QIODevice::ReadOnly));
    EXPECT_EQ(mes.readAll().count('\n'), 500);
}

TEST_F(SimAcousticTest, TransmitterModesConfigAndPolling)
{
    TRecorderSim recorder(TarnelTxNr, 77);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    auto table = std::make_unique<TData>();
    table->SetColumnCount(3);
    table->SetOutputFileName(dir.filePath(QStringLiteral("1CTX77.Tx")));
    TTxControler controler(RecorderAcousticCommandLink(), RecorderTxWorkerLink(), std::move(table), dir.path());
    controler.ModeButton(TxModeButtons[1]); // "Pulse Train"
    EXPECT_EQ(controler.Memo(), QStringList({"OK"}));
    EXPECT_EQ(recorder.Acoustic().LastMode(), 0x03);
    controler.Config(700, 1700, 50);
    EXPECT_EQ(controler.Memo(), QStringList({"Config OK"}));
    controler.TransmitMes(500);
    EXPECT_EQ(controler.Memo(), QStringList({"41 OK"}));
    // The recorder keeps a block when the PC's last "U" comes, which nothing
    // answers: looked at after the next exchange.
    EXPECT_EQ(recorder.Acoustic().TxConfig(), (std::array<std::uint8_t, 5>{0xBC, 0x02, 0xA4, 0x06, 50}));

    std::mutex lock;
    std::condition_variable changed;
    std::vector<TTxPoll> polls;
    controler.PollReceived = [&](const TTxPoll &poll) {
        std::lock_guard guard(lock);
        polls.push_back(poll);
        changed.notify_all();
    };
    controler.MeasureAndTransmit(0);
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return polls.size() >= 3; });
    }
    controler.Stop();
    EXPECT_EQ(recorder.Acoustic().TransmitCount(), 500);
    std::lock_guard guard(lock);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(polls[i].PacketCounter, int(i) + 1);
        EXPECT_EQ(polls[i].Package[1] & 0x7F, 0); // numbers 1 to 3 fit the low bits of byte 0
        EXPECT_EQ((polls[i].Package[0] >> 4) & 7, int(i) + 1);
    }
}

// The lost windows depend on when packages arrive, so only the numbering is
// checked here; the windows have their own table of cases.
TEST_F(SimAcousticTest, ReceiverStreamWithDropsAndTheMatWrap)
{
    TRecorderSim recorder(TarnelRxNr, 78);
    recorder.Acoustic().StreamIntervalMs = 20;
    recorder.Acoustic().DropEvery = 4;
    recorder.Acoustic().FirstNumber = 0x3FFE;
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    auto table = std::make_unique<TData>();
    table->SetColumnCount(3);
    table->SetOutputFileName(dir.filePath(QStringLiteral("1CRX78.Rx")));
    TRxControler controler(RecorderAcousticCommandLink(), RecorderRxWorkerLink(), std::move(table), dir.path());
    controler.TypeChanged(MatPackage);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TRxPackage> packages;
    controler.PackageReceived = [&](const TRxPackage &package) {
        std::lock_guard guard(lock);
        packages.push_back(package);
        changed.notify_all();
    };
    controler.RetrieveMesPackages();
    EXPECT_EQ(controler.Memo(), QStringList({"OK"}));
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return packages.size() >= 6; });
    }
    controler.Stop();
    // The stop byte is on its way; the recorder ends the stream when it reads it.
    EXPECT_TRUE(testing::RunUntil([&] { return !recorder.Acoustic().Streaming(); }, "the recorder's end of its stream"));
    std::lock_guard guard(lock);
    // 0x3FFE, 0x3FFF, 0, (1 dropped), 2, 3, 4, (5 dropped) ...
    const TStatistics::TCounts counts = packages[5].Counts;
    EXPECT_EQ(counts.GoodPacks + counts.PacksWithErrors, 6);
    EXPECT_EQ(counts.PacksWithErrors, 1); // the number after the dropped one jumps
    EXPECT_EQ(counts.LastMeasNumber, 4);
}

// The receiver is asked command 1 both to start its package stream and, by
// the online measurement frame, for a reading; the simulator is told which.
TEST(SimAcousticCommandOne, StreamsOrReadsAsTheRecorderIsSetUp)
{
    for (const bool reads : {false, true}) {
        SCOPED_TRACE(reads ? "reading" : "stream");
        TRecorderSim recorder(TarnelRxNr, 78);
        recorder.Acoustic().CommandOneReads = reads;
        for (int poll = 0; poll < 2 && (reads || poll == 0); ++poll) {
            const std::vector<std::uint8_t> echo = recorder.Receive(0x01).Bytes;
            ASSERT_FALSE(echo.empty());
            EXPECT_EQ(echo[0], 0x01);
            const std::vector<std::uint8_t> answer = recorder.Receive(0x55).Bytes;
            if (reads) {
                EXPECT_EQ(answer.size(), 8u) << "temperature, middle, pressure, middle";
                EXPECT_FALSE(recorder.Acoustic().Streaming());
            } else {
                EXPECT_EQ(answer, std::vector<std::uint8_t>{0x55});
                EXPECT_TRUE(recorder.Acoustic().Streaming());
            }
        }
        // The single-byte stream starts either way, and a zero ends it.
        recorder.Receive(0x00);
        EXPECT_EQ(recorder.Receive(0x02).Bytes, std::vector<std::uint8_t>{0x02});
        EXPECT_EQ(recorder.Receive(0x55).Bytes, std::vector<std::uint8_t>{0x55});
        EXPECT_TRUE(recorder.Acoustic().Streaming());
        recorder.Receive(0x00);
        EXPECT_FALSE(recorder.Acoustic().Streaming());
    }
}

} // namespace
} // namespace pelagon
