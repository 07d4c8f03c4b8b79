/*
 * Drives the flash erase thread body against a simulated recorder that sits behind the fixture's
 * in-memory port. A successful run erases pages 2 to 255 and then every sector, and the body
 * returns 1; a failed run returns 0. A LogView stands in for the erase window: it records the
 * lines and status panels shown and can run a hook when a given line first appears, which lets a
 * test inject faults partway through. Tests then read the simulator's erased pages and sectors and
 * the command bytes it received, along with the link's erase state, the boxes and the recorded
 * sequence calls.
 */
#include "link/flash/flash_erase.h"

#include "core/model/type_families.h"
#include "link_fixture.h"
#include "recorder-sim/recorder_sim.h"

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

// Keeps lines as the window would show them: AddLine appends a line, and ReplaceLastLine
// overwrites the last one, so progress updates stay on a single line, which is why a full run
// leaves just two lines.
class LogView : public IFlashEraseView {
public:
    void AddLine(const QString &text) override
    {
        lines.append(text);
        Shown(text);
    }
    void ReplaceLastLine(const QString &text) override
    {
        // With no line yet, a replacement becomes the first line, so a fault shown before any
        // progress still appears.
        if (lines.isEmpty())
            lines.append(text);
        else
            lines.back() = text;
        Shown(text);
    }
    void SetStatusText(const QString &text, std::int32_t panel) override
    {
        // Each status entry is stored as "panel:text", for example "2:PowOn" for panel 2.
        status.append(QString::number(panel) + u':' + text);
    }

    QStringList lines;
    QStringList status;
    // Runs once when the given line is first shown: the recorder can change
    // while it is erased.
    QString trigger;
    std::function<void()> onTrigger;

private:
    void Shown(const QString &text)
    {
        // The match is on the exact text, tab included, so the trigger must equal a progress line;
        // the hook is cleared after one run, so later repeats of that line do nothing.
        if (onTrigger && text == trigger) {
            onTrigger();
            onTrigger = {};
        }
    }
};

// Both ends are included: Range(2, 255) holds the 254 values 2 through 255.
Bytes Range(int first, int last)
{
    Bytes bytes;
    for (int n = first; n <= last; ++n)
        bytes.push_back(static_cast<std::uint8_t>(n));
    return bytes;
}

class FlashEraseTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        sequences_ = &InstallRecordingSequenceServices();
        UseType(TesselSarvoFNr);
        // The current logger takes the simulator's version and serial, so the erase works from the
        // same recorder the simulator answers as.
        Core().CurrentLogger.FirmwareVersion = recorder_.FirmwareVersion();
        Core().CurrentLogger.Serial = recorder_.Serial();
        OpenPort(4800);
        ConnectSim(recorder_);
    }

    // Firmware 14 is the version that gives 31 sectors.
    TRecorderSim recorder_{TesselSarvoFNr, 812, 14};
    TRecordingSequenceServices *sequences_ = nullptr;
    LogView view_;
};

TEST_F(FlashEraseTest, EveryPageThenEverySectorOfTheSoftwareRecorderIsErased)
{
    recorder_.FillMemory(3, 5000);
    ASSERT_EQ(FlashEraseThreadBody(view_), 1);

    EXPECT_EQ(recorder_.ErasedPages(), Range(2, 255));
    EXPECT_EQ(recorder_.ErasedSectors(), Range(1, 31)) << "31 sectors from firmware 14";
    EXPECT_EQ(recorder_.MemoryUsed(), 0u);
    EXPECT_EQ(view_.lines, (QStringList{QStringLiteral("Erasing page:\t255  Finished OK"),
                                        QStringLiteral("Erasing sector:\t31  Finished OK")}));
    const TFlashEraseState &state = Link().FlashErase;
    EXPECT_TRUE(state.PagesDone);
    EXPECT_TRUE(state.SectorsDone);
    EXPECT_EQ(state.Page, 255);
    EXPECT_EQ(state.Sector, 31);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(FlashEraseTest, OlderFirmwareHasFifteenSectors)
{
    // The sector count switches on the firmware: version 13 gives 15 sectors and version 14 gives
    // 31.
    EXPECT_EQ(FlashSectorCount(13), 15);
    EXPECT_EQ(FlashSectorCount(14), 31);
}

TEST_F(FlashEraseTest, PageThatFailsFourTimesIsErasedAndTheCountStartsAgain)
{
    // Page 2 fails four times in a row; page 3 once more, which would be the
    // fifth failure if the count had not started again.
    recorder_.InjectFault(TSimFault::NoAnswer, 0x0E, 0, 4);
    view_.trigger = QStringLiteral("Erasing page:\t3");
    // One more unanswered command is armed when page 3's progress line first shows, so page 3
    // fails right after page 2's four failures.
    view_.onTrigger = [this] { recorder_.InjectFault(TSimFault::NoAnswer, 0x0E, 0, 1); };
    // A short command timeout keeps each missed answer brief, and ApplyCommandTimeout makes the
    // link use it.
    Link().CommandTout = 50;
    ComForm().ApplyCommandTimeout();

    ASSERT_EQ(FlashEraseThreadBody(view_), 1) << view_.lines.join(u'|').toStdString();
    EXPECT_EQ(recorder_.ErasedPages(), Range(2, 255));
    EXPECT_EQ(recorder_.ErasedSectors(), Range(1, 31));
    const Bytes commands = recorder_.Commands();
    // Each of the 254 pages takes one successful command, plus 4 unanswered ones on page 2 and 1
    // on page 3: 254 + 4 + 1 = 259.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x0E), 254 + 4 + 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FlashEraseTest, WrongEchoFiveTimesShowsTheRetryMessageAndKeepsTheLink)
{
    // The echo of the page number (the recorder's second byte) comes wrong.
    recorder_.InjectFault(TSimFault::WrongEcho, 0x0E, 1, 5);
    // Five wrong echoes on the first page end the erase before any page is erased, yet the port
    // stays open.
    EXPECT_EQ(FlashEraseThreadBody(view_), 0);

    EXPECT_EQ(view_.lines, QStringList{QStringLiteral("Erasing page:\tFault")});
    EXPECT_EQ(Link().LinkErrorCode, 4);
    EXPECT_TRUE(sequences_->Calls().contains(QStringLiteral("WriteSnmsErrorReport(19)")));
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << "the link error, then the retry message";
    EXPECT_EQ(boxes[1], (Box{QStringLiteral("Erasing Pages in the recorder failed !\rPlease retry the "
                                            "\"Recorder\\Start new measurement sequence\" operation"),
                             QStringLiteral("Page Erase: Replay error"), ErrorBox}));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(view_.status.isEmpty());
    EXPECT_TRUE(recorder_.ErasedPages().empty());
    EXPECT_FALSE(Link().FlashErase.PagesDone);
}

TEST_F(FlashEraseTest, WrongEchoOfASectorShowsTheSectorMessage)
{
    // The same fault on the 0x12 command strikes in the sector phase, after the page phase is
    // done, and brings report 20 and a caption of its own.
    recorder_.InjectFault(TSimFault::WrongEcho, 0x12, 1, 5);
    EXPECT_EQ(FlashEraseThreadBody(view_), 0);
    ASSERT_FALSE(view_.lines.empty());
    EXPECT_EQ(view_.lines.back(), QStringLiteral("Erasing sector:\tFault"));
    EXPECT_TRUE(sequences_->Calls().contains(QStringLiteral("WriteSnmsErrorReport(20)")));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Sector Erase: Replay error"));
    EXPECT_TRUE(Link().FlashErase.PagesDone);
    EXPECT_FALSE(Link().FlashErase.SectorsDone);
}

TEST_F(FlashEraseTest, RecorderThatStopsAnsweringEndsTheEraseAndTheConnection)
{
    view_.trigger = QStringLiteral("Erasing page:\t100");
    // From page 100 on, the far end never replies, so page 100 times out and only pages 2 to 99
    // are erased.
    view_.onTrigger = [this] { Answer([](std::uint8_t) { return TFakeRecorderPort::TReply{}; }); };
    Link().CommandTout = 50;
    ComForm().ApplyCommandTimeout();

    EXPECT_EQ(FlashEraseThreadBody(view_), 0);

    EXPECT_EQ(view_.lines, QStringList{QStringLiteral("Erasing page:\tFault")});
    EXPECT_EQ(Link().FlashErase.Page, 100);
    EXPECT_EQ(recorder_.ErasedPages(), Range(2, 99));
    EXPECT_TRUE(sequences_->Calls().contains(QStringLiteral("WriteSnmsErrorReport(19)")));
    // A box-connected recorder keeps its power; the link error is shown once.
    EXPECT_EQ(view_.status, QStringList{QStringLiteral("2:PowOn")});
    ASSERT_EQ(Boxes().size(), 1u);
    // The single box is the link error, not the replay message that wrong echoes bring.
    EXPECT_NE(Boxes()[0].Caption, QStringLiteral("Page Erase: Replay error"));
}

} // namespace
} // namespace pelagon
