// The memory download over a real serial port: the termios port on a
// pseudo-terminal, the test playing the recorder on the far side.
#include "core/model/model_table.h"
#include "link/device/link_errors.h"
#include "download_fixture.h"
#include "support/pty_pair.h"
#include "support/recording_services.h"

#include <QTemporaryDir>

#include <future>

namespace pelagon {
namespace {

class SerialDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        ResetDownloadStats();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        ChangeRecorderType(TesselSarvoNr, false);
        Core().CurrentLogger.FirmwareVersion = 10;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselSarvoNr].BaudRate);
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

    QTemporaryDir dir;
};

TEST_F(SerialDownloadTest, TheRecorderHearsTheStopByteAfterStop)
{
    testing::PtyPair pty;
    Link().ComPortNumber = pty.SlavePath();
    ASSERT_TRUE(OpenRecorderPort(TesselSarvoNr));
    const Bytes memory = MemoryPattern(448);
    const Bytes first = WirePacket(Slice(memory, 0, 192), 2, false);

    auto recorder = std::async(std::launch::async, [&pty, &first] {
        std::string heard = pty.Receive(1);
        pty.Send("\x07");
        heard += pty.Receive(1);
        pty.Send(std::string(first.begin(), first.end()));
        // The U for packet 2, then the stop byte; the request to send again
        // is refused by the stopped port.
        heard += pty.Receive(2);
        return heard;
    });
    RecordingStats stats;
    stats.OnPosition = [](int position) {
        if (position == 192)
            ComForm().Delay().Stop();
    };
    const QString path = dir.filePath(QStringLiteral("1S1234.DAD"));
    EXPECT_FALSE(RetrieveMemoryPackets(300, path, TesselSarvoNr, ReadMemoryCommand, stats));
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    EXPECT_EQ(recorder.get(), (std::string{'\x07', 'U', 'U', '\xCC'}));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 192));
}

} // namespace
} // namespace pelagon
