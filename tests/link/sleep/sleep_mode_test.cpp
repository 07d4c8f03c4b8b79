/*
 * Tests the sleep-mode sequence, which reads the recorder's identity, checks it, clears RAM,
 * writes the new settings and the PC clock, reads the settings back to compare them, and tells the
 * recorder to sleep, logging one line per step to a view. OldOrvi answers as a hand-written far
 * end through the fixture's Answer hook. SleepSequenceServices overrides the services the sequence
 * calls so the images it copies are known. The tests break single steps and check the log, the
 * message boxes, whether the port stays open and which commands were sent. A second fixture runs
 * the same sequence against TRecorderSim, and the SleepRegisters tests check SetSleepRegisters by
 * type, firmware and serial.
 */
#include "link/sleep/sleep_mode.h"

#include "core/images/register_image_crc.h"
#include "core/model/model_table.h"
#include "link_fixture.h"
#include "recorder-sim/recorder_sim.h"

#include <set>

namespace pelagon {
namespace {

// The oldest recorders as a hand-written far end: the identity and the
// settings read come straight after the echo (no "U"), written blocks are
// echoed as they come, status commands answer "U".
class OldOrvi {
public:
    // The image returned to 0x06 starts filled with 0x5A until a finished 0x08 write replaces it.
    explicit OldOrvi(std::size_t imageLength) : image_(imageLength, 0x5A) {}

    // Takes one byte from the link: while a write is open the byte is data, otherwise it is a
    // command.
    TFakeRecorderPort::TReply operator()(std::uint8_t byte)
    {
        TFakeRecorderPort::TReply reply;
        // Data bytes are stored in the open write, counted down and echoed echoes_ times: twice
        // each for 0x08 and once for 0x16.
        if (remaining_ > 0) {
            written_.back().push_back(byte);
            --remaining_;
            // echoFault_ drops on every data byte, so only the byte that brings it to exactly 0 is
            // XORed with 0x5A; starting from 0 it goes negative and never returns to 0, and
            // SpoilEcho(100) spoils the 100th byte of the 209-byte settings write.
            const std::uint8_t echo = --echoFault_ == 0 ? static_cast<std::uint8_t>(byte ^ 0x5A) : byte;
            for (int i = 0; i < echoes_; ++i)
                reply.Bytes.push_back(echo);
            // When the last byte of a 0x08 write arrives, that write becomes the image read back
            // by 0x06, unless ForgetWrittenImage was called.
            if (remaining_ == 0 && command_ == 0x08 && keepWrittenImage_)
                image_ = written_.back();
            return reply;
        }
        // Every command is logged before the silence check, so a silenced command still shows in
        // commands_.
        commands_.push_back(byte);
        command_ = byte;
        if (silentCommand_ == byte)
            return reply;
        switch (byte) {
        case 0x0A: reply.Bytes = {0x0A, 0x33, 23, 0x21, 0x02}; break;
        case 0x0D:
        case 0x1C: reply.Bytes = {byte, 0x55}; break;
        // 0x08 opens a write as long as the image, with two echoes per byte; 0x16 opens a six-byte
        // write with one.
        case 0x08: StartWrite(image_.size(), 2, reply); break;
        case 0x16: StartWrite(6, 1, reply); break;
        case 0x06:
            reply.Bytes = {0x06};
            reply.Bytes.insert(reply.Bytes.end(), image_.begin(), image_.end());
            break;
        // Any other command gets an empty reply.
        default: break;
        }
        return reply;
    }

    // The n-th data byte written from now on is echoed wrongly.
    void SpoilEcho(int n) { echoFault_ = n; }
    void SilenceCommand(std::uint8_t command) { silentCommand_ = command; }
    // The image written is not the one read back.
    void ForgetWrittenImage() { keepWrittenImage_ = false; }

    std::vector<std::uint8_t> commands_;
    std::vector<std::vector<std::uint8_t>> written_;

private:
    // Echoes the command, opens a new entry in written_ and sets how many of the following bytes
    // are data.
    void StartWrite(std::size_t length, int echoes, TFakeRecorderPort::TReply &reply)
    {
        reply.Bytes = {command_};
        written_.emplace_back();
        remaining_ = length;
        echoes_ = echoes;
    }

    std::vector<std::uint8_t> image_;
    std::uint8_t command_ = 0;
    std::size_t remaining_ = 0;
    int echoes_ = 1;
    int echoFault_ = 0;
    // An int, so -1, outside any byte value, means no command is silenced.
    int silentCommand_ = -1;
    bool keepWrittenImage_ = true;
};

// The sequence programming's routines as this sequence needs them.
class SleepSequenceServices : public TRecordingSequenceServices {
public:
    // When false, the base check still runs but the sequence is told the ID does not match.
    bool IdMatches = true;

    bool TestRecorderId() override
    {
        TRecordingSequenceServices::TestRecorderId();
        return IdMatches;
    }
    // Copies the whole image, whereas the Copy helper used by the other overrides copies only
    // registers 1 to RIDLength.
    void CopyRidImageToNewImage() override { Core().NewSettingsImage = Core().RidImage; }
    void CalcBatteryAndMemoryUsage(std::uint8_t source) override
    {
        TRecordingSequenceServices::CalcBatteryAndMemoryUsage(source);
        // Fixed battery bytes, which the first test expects to find in registers 16 and 17 of the
        // written image.
        Core().BatteryCalcResult.BatteryFractionLow = 0x34;
        Core().BatteryCalcResult.BatteryFractionHigh = 0x12;
    }
    void CopyNewImageToLinkBuffer() override { Copy(Core().NewSettingsImage, Link().ReceiveBuffer); }
    void PutPcClockIntoLinkBuffer() override
    {
        // Puts 0x11 to 0x16 in buffer positions 1 to 6, which the 0x16 write must carry as its six
        // bytes.
        for (RegisterImage::Register n = 1; n <= 6; ++n)
            Link().ReceiveBuffer[n] = static_cast<std::uint8_t>(0x10 + n);
    }
    void CopyLinkBufferToRecorderImage() override { Copy(Link().ReceiveBuffer, Core().ReadBackImage); }
    // Compares registers 1 to RIDLength of the new and read-back images, failing at the first
    // difference.
    bool CompareNewWithRecorderImage() override
    {
        for (RegisterImage::Register n = 1; n <= Length(); ++n)
            if (Core().NewSettingsImage[n] != Core().ReadBackImage[n])
                return false;
        return true;
    }

private:
    // Always the VostrelOrviNr length, whatever type is in use.
    static RegisterImage::Register Length() { return RecorderTypes[VostrelOrviNr].RIDLength; }
    static void Copy(const RegisterImage &from, RegisterImage &to)
    {
        for (RegisterImage::Register n = 1; n <= Length(); ++n)
            to[n] = from[n];
    }
};

// Records what the sequence shows: the log lines, whether it was shown and closed, and each status
// text as panel:text.
class LogView : public ISleepModeView {
public:
    void Show() override { shown = true; }
    void ClearLog() override { lines.clear(); }
    // Returns the new line's index so that ReplaceLine can rewrite it later.
    int AddLine(const QString &text) override
    {
        lines.append(text);
        return static_cast<int>(lines.size()) - 1;
    }
    void ReplaceLine(int index, const QString &text) override { lines[index] = text; }
    void Close() override { closed = true; }
    void SetStatusText(const QString &text, std::int32_t panel) override
    {
        // The failure tests look for a "2:" entry, which means the sequence wrote to panel 2.
        status.append(QString::number(panel) + u':' + text);
    }

    bool shown = false;
    bool closed = false;
    QStringList lines;
    QStringList status;
};

class SleepModeTest : public LinkTest {
protected:
    // Installs the test services, selects VostrelOrviNr with serial 545, fills registers 1 to 209
    // with their own numbers, opens the port at 19200 and routes every written byte to recorder_.
    void SetUp() override
    {
        LinkTest::SetUp();
        auto services = std::make_unique<SleepSequenceServices>();
        services_ = services.get();
        SetSequenceServices(std::move(services));
        UseType(VostrelOrviNr);
        Core().CurrentLogger.Serial = 545;
        for (RegisterImage::Register n = 1; n <= 209; ++n)
            Core().RidImage[n] = static_cast<std::uint8_t>(n);
        OpenPort(19200);
        Answer([this](std::uint8_t byte) { return recorder_(byte); });
    }
    void TearDown() override
    {
        // Puts back the standard services so later tests do not run with these overrides.
        InstallRecordingSequenceServices();
        LinkTest::TearDown();
    }

    SleepSequenceServices *services_ = nullptr;
    // 209 matches the registers filled in SetUp and the written length checked below.
    OldOrvi recorder_{209};
    LogView view_;
};

TEST_F(SleepModeTest, OldRecorderIsWrittenCheckedAndPutToSleep)
{
    // This run needs the old sequence to be chosen for this type and serial.
    ASSERT_TRUE(UsesOldSleepSequence());
    ASSERT_TRUE(RunSleepModeSequence(view_)) << view_.lines.join(u'|').toStdString();

    const RegisterImage &image = Core().NewSettingsImage;
    const std::uint16_t crc = CalcRegisterImageCRC(image, VostrelOrviNr);
    // The expected CRC line is computed over NewSettingsImage as it stands after the sequence.
    EXPECT_EQ(view_.lines, (QStringList{
                               QStringLiteral("Retrieving recorder ID..\tOK"),
                               QStringLiteral("Testing ID..\t\tOK"),
                               QStringLiteral("The CRC number is = \t") + QString::number(crc),
                               QStringLiteral("Clearing RAM in recorder..\tOK"),
                               QStringLiteral("New settings to recorder..\tOK"),
                               QStringLiteral("PC-clock settings to recorder..\tOK"),
                               QStringLiteral("Testing recorder settings:"),
                               QStringLiteral("  Retrieving RID..\t\tOK"),
                               QStringLiteral("  Making a compareson test..\tOK"),
                               QStringLiteral("Initiating sleep mode..\tOK"),
                           }));
    // One command per logged step in order: identity, clearing, settings write, clock write, read
    // back and sleep.
    EXPECT_EQ(recorder_.commands_, (Bytes{0x0A, 0x0D, 0x08, 0x16, 0x06, 0x1C}));
    ASSERT_EQ(recorder_.written_.size(), 2u);
    EXPECT_EQ(recorder_.written_[1], (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));

    // written_[0] is the 0x08 settings write and written_[1] the 0x16 clock write checked above.
    const Bytes &written = recorder_.written_[0];
    ASSERT_EQ(written.size(), 209u);
    // Register n is written as byte n - 1.
    const std::pair<int, int> sleepRegisters[] = {{45, 1},  {47, 0},  {53, 0},   {57, 0},   {58, 0},  {39, 0}, {56, 29},
                                                  {60, 3},  {61, 4},  {62, 170}, {63, 170}, {64, 0},  {16, 0x34},
                                                  {17, 0x12}, {88, crc & 0xFF}, {89, crc >> 8}, {59, 59}};
    // Registers 16 and 17 carry the battery bytes from the services, 88 and 89 the CRC low byte
    // first, and 59 keeps the value SetUp gave it; the rest differ from SetUp's fill of n.
    for (const auto &[n, value] : sleepRegisters)
        EXPECT_EQ(written[static_cast<std::size_t>(n - 1)], value) << "register " << n;

    EXPECT_EQ(Boxes(), (std::vector<Box>{{QStringLiteral("The recorder is now in power saving sleep mode\rPlease "
                                                         "disconnect the recorder\rBefore exiting Pelagon"),
                                          QStringLiteral("Sleep mode activation"), InfoBox}}));
    // On success the port is closed and the view was both shown and closed.
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(view_.shown);
    EXPECT_TRUE(view_.closed);
}

TEST_F(SleepModeTest, AnotherRecorderIsRefusedAndTheLinkClosed)
{
    // The refusal comes after the identity command alone, with an error box and the port closed.
    services_->IdMatches = false;
    EXPECT_FALSE(RunSleepModeSequence(view_));
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("Testing ID..\t\tFault"));
    EXPECT_EQ(Boxes(), (std::vector<Box>{{QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"),
                                          ErrorBox}}));
    // The refusal is also reported on status panel 2.
    EXPECT_TRUE(view_.status.contains(QStringLiteral("2:")));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(recorder_.commands_, Bytes{0x0A});
}

TEST_F(SleepModeTest, WrongEchoOfTheSettingsLeavesTheLinkOpenForAnotherTry)
{
    // The spoiled byte falls inside the settings write, so that step fails with link error code 4
    // and, unlike the other failures, the port stays open for another try.
    recorder_.SpoilEcho(100);
    EXPECT_FALSE(RunSleepModeSequence(view_));
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("New settings to recorder..\tFault"));
    EXPECT_EQ(Link().LinkErrorCode, 4);
    const std::vector<Box> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), (Box{QStringLiteral("The parameters in the recorder can be corrupted\rPlease try the Sleep "
                                                "mode operation again"),
                                 QStringLiteral("Data Echo Error"), ErrorBox}));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(view_.closed);
}

TEST_F(SleepModeTest, RecorderThatStopsAnsweringClosesTheLink)
{
    // 0x0D is logged but unanswered, so clearing RAM fails, the port is closed and only the link
    // error box is shown.
    recorder_.SilenceCommand(0x0D);
    EXPECT_FALSE(RunSleepModeSequence(view_));
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("Clearing RAM in recorder..\tFault"));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(view_.status.contains(QStringLiteral("2:")));
    EXPECT_EQ(Boxes().size(), 1u) << "the link error box";
}

TEST_F(SleepModeTest, FailedComparisonLeavesTheRecorderInCommunicationMode)
{
    // 0x06 then returns the 0x5A fill, so the comparison fails; the test flag is set, the port
    // stays open and 0x1C is never sent.
    recorder_.ForgetWrittenImage();
    EXPECT_FALSE(RunSleepModeSequence(view_));
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("  Making a compareson test..\tFault"));
    EXPECT_TRUE(Link().TestFailedFlag);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{QStringLiteral("The comparison test failed!\rPlease try the sleep mode "
                                                         "operation again"),
                                          QStringLiteral("Comparison Error"), ErrorBox}}));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(recorder_.commands_, (Bytes{0x0A, 0x0D, 0x08, 0x16, 0x06})) << "never told to sleep";
}

// The same sequence against the software recorder's oldest orvi.
class SleepModeSimTest : public SleepModeTest {
protected:
    // After the base SetUp, the simulated orvi is connected and its serial, firmware version and
    // settings image become the current ones, so the ID test and image copies use its values.
    void SetUp() override
    {
        SleepModeTest::SetUp();
        Core().CurrentLogger.Serial = orvi_.Serial();
        Core().CurrentLogger.FirmwareVersion = orvi_.FirmwareVersion();
        Core().RidImage = orvi_.Rid();
        ConnectSim(orvi_);
    }

    sim::TRecorderSim orvi_{VostrelOrviNr, 412};
};

TEST_F(SleepModeSimTest, TheSoftwareRecorderSleepsWithTheNewSettings)
{
    ASSERT_TRUE(RunSleepModeSequence(view_)) << view_.lines.join(u'|').toStdString();
    EXPECT_TRUE(orvi_.Asleep());
    const RegisterImage rid = orvi_.Rid();
    EXPECT_EQ(rid[45], 1);
    EXPECT_EQ(rid[60], 3);
    EXPECT_EQ(rid[62], 170);
    // Registers 88 and 89 read as a word must equal the CRC over the image the simulator stored.
    EXPECT_EQ(rid.Word(88), CalcRegisterImageCRC(rid, VostrelOrviNr));
    EXPECT_EQ(orvi_.Clock(), (sim::TSimClock{2013, 12, 11, 16, 15, 14})) << "the clock bytes the double puts";
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(SleepModeSimTest, ARecorderThatStopsAnsweringAfterTheSettingsClosesTheLink)
{
    // With no answer to 0x16, the clock write fails, the recorder never sleeps and the port is
    // closed.
    orvi_.InjectFault(sim::TSimFault::NoAnswer, 0x16);
    EXPECT_FALSE(RunSleepModeSequence(view_));
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("PC-clock settings to recorder..\tFault"));
    EXPECT_FALSE(orvi_.Asleep());
    EXPECT_FALSE(port->IsOpen());
}

TEST(SleepRegisters, FollowTheRecorderType)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::int32_t Serial;
        std::vector<std::pair<int, int>> Expected;
    };
    // The cases show that sleep registers depend on firmware and serial too: TesselSarvoNr gets 60
    // = 1 at firmware 9 but 0 at 8, and VostrelOrviNr gets 60 = 3 and the 61 to 64 values at
    // serial 549 but zeros at 550.
    const Case cases[] = {
        {TesselSarvoRNr, 1, 1000, {{60, 1}, {59, 0}, {56, 29}}},
        {TesselSarvoNr, 9, 1000, {{60, 1}, {59, 0}}},
        {TesselSarvoNr, 8, 1000, {{60, 0}, {59, 0}}},
        {TesselTiltNr, 1, 1000, {{59, 250}, {60, 1}}},
        {TesselCompassNr, 1, 1000, {{59, 250}, {60, 1}}},
        {TesselHeartNr, 1, 1000, {{56, 0}, {60, 0}}},
        {VostrelTDNr, 1, 1000, {{56, 0}}},
        {VostrelOrviNr, 1, 550, {{60, 0}, {61, 0}}},
        {VostrelOrviNr, 1, 549, {{60, 3}, {61, 4}, {62, 170}, {63, 170}, {64, 0}}},
    };
    // Each case resets the core state, sets the type, firmware and serial, and starts from a
    // zeroed image so that only registers SetSleepRegisters writes are non-zero.
    for (const Case &c : cases) {
        ResetCoreState();
        ChangeRecorderType(c.Type, false);
        Core().CurrentLogger.Model = c.Type;
        Core().CurrentLogger.FirmwareVersion = c.Firmware;
        Core().CurrentLogger.Serial = c.Serial;
        RegisterImage image(RecorderTypes[c.Type].RIDLength);
        for (RegisterImage::Register n = 1; n <= static_cast<RegisterImage::Register>(image.size()); ++n)
            image[n] = 0;
        SetSleepRegisters(image);
        // In every case register 45 is 1 and the type's status register is 0.
        EXPECT_EQ(image[45], 1) << TypeNumber(c.Type);
        EXPECT_EQ(image[RecorderTypes[c.Type].StatusRegister], 0);
        for (const auto &[n, value] : c.Expected)
            EXPECT_EQ(image[n], value) << TypeNumber(c.Type) << " register " << n;
    }
    // The reset stops the last case's type from carrying into other tests.
    ResetCoreState();
}

TEST(SleepRegisters, ClockTrimIsSetUnlessTheRecorderKeepsItsOwn)
{
    // Type numbers whose register 56 stays 0; every other type with an image must get 29.
    const std::set<int> ownTrim = {23, 24, 25, 26, 27, 29, 31};
    for (const TLoggerType type : AllLoggerTypes) {
        if (RecorderTypes[type].RIDLength == 0)
            continue; // the placeholder type has no image
        ResetCoreState();
        ChangeRecorderType(type, false);
        Core().CurrentLogger.Model = type;
        Core().CurrentLogger.FirmwareVersion = 1;
        Core().CurrentLogger.Serial = 1000;
        RegisterImage image(RecorderTypes[type].RIDLength);
        SetSleepRegisters(image);
        const int number = static_cast<int>(TypeNumber(type));
        EXPECT_EQ(image[56], ownTrim.contains(number) ? 0 : 29) << number;
    }
    ResetCoreState();
}

} // namespace
} // namespace pelagon
