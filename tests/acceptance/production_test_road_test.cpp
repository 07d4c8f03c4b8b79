// The production test (F9, production mode on) for each recorder type of the
// edition, pressed with the recorder in the box and not yet connected: it
// connects, test-retrieves the memory, erases the flash recorder's flash,
// sends the recorder to sleep with its sequence number cleared, and logs
// the result in the type's .LF9.
#include "acceptance_fixture.h"

#include "core/model/current_logger.h"

#include <QFileInfo>

namespace pelagon::test {
namespace {

constexpr std::uint8_t TestedState = 1;

class ProductionTestRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {};

TEST_P(ProductionTestRoadTest, F9TestsTheRecorderAndLogsOk)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    TMainForm &mainForm = Start(type, served.Path(), QByteArray("[Mode]\r\nM=38\r\n"));
    ASSERT_TRUE(Core().DebugMode);
    Core().AutoDataRetrieve = 1;
    const QString log = ProductionTestLogFile();
    ASSERT_FALSE(QFileInfo::exists(log));

    // Recorder > Production Test.
    ASSERT_TRUE(Choose("RecorderF12Test"));
    const QString id = Core().CurrentLogger.RecorderID;
    ASSERT_FALSE(id.isEmpty()) << "never connected";
    const QString text = QString::fromLatin1(Read(log));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QString *result = nullptr;
    for (const QString &line : lines)
        if (line.startsWith(u'\t' + id.rightJustified(8)))
            result = &line;
    ASSERT_TRUE(result) << "no result line for " << id.toStdString() << " in " << text.toStdString();
    if (type == TesselSarvoFNr)
        EXPECT_TRUE(result->contains(QStringLiteral("       OK Erased P= "))) << result->toStdString();
    else
        EXPECT_TRUE(result->endsWith(QStringLiteral("       OK"))) << result->toStdString();

    // The recorder as the test left it, read from its own image: asleep as
    // tested, sequence number cleared.
    // The closing byte of the last write is not answered: the program may be
    // done before the recorder has taken it.
    RunUntil([&] { return recorder.Rid()[45] == TestedState; });
    const RegisterImage rid = recorder.Rid();
    EXPECT_EQ(rid[45], TestedState) << "PSSM";
    EXPECT_EQ(rid[43], 0) << "NSNR_L";
    EXPECT_EQ(rid[44], 0) << "NSNR_H";
    if (type == TesselSarvoFNr) {
        EXPECT_FALSE(recorder.ErasedSectors().empty());
        EXPECT_EQ(recorder.MemoryUsed(), 0u);
    }

    // The program answers the next command: Connect is offered, production
    // mode kept, the link free.
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(Core().DebugMode);
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("RecorderConnectAndGetID")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, ProductionTestRoadTest, ::testing::ValuesIn(Edition3AllowedTypes),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
