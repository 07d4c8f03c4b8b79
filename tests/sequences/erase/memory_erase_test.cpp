/*
 * Exercises the flash erase that runs before a new measurement sequence, against a scripted
 * recorder that answers each command byte as the test shapes it. UseRecorder picks the recorder
 * type and firmware and sets the serial, sequence number and command timeout. PagesAndSectors,
 * Blocks and WholeChip then shape answers for the page and sector, block and whole-chip commands.
 * Each test calls an erase entry point with a TLineView and checks the returned code (2 on
 * success), the payloads and counts written per command, the lines shown and the state left in
 * Link().FlashErase. Looping tests rebuild the recorder and rewire the port's far end per case, so
 * shaped answers and write counts from an earlier case do not carry over.
 */
#include "sequences/erase/memory_erase.h"

#include "link/device/link_errors.h"
#include "sequences/files/sequence_files.h"
#include "start_fixture.h"

namespace pelagon {
namespace {

using test::TScriptedRecorder;

// Builds the expected payloads of a per-unit erase run, one single-byte write per number from
// first to last inclusive, so Units(2, 4) gives {2}, {3}, {4}.
std::vector<std::vector<std::uint8_t>> Units(int first, int last)
{
    std::vector<std::vector<std::uint8_t>> units;
    for (int n = first; n <= last; ++n)
        units.push_back({static_cast<std::uint8_t>(n)});
    return units;
}

class MemoryErase : public StartTest {
protected:
    // Sets a fixed serial before refreshing the recorder ID from it, and applies the 200 command
    // timeout to the form only after storing it, so the erases here run with the same ID, sequence
    // file base and timeout.
    void UseRecorder(TLoggerType type, std::uint8_t firmware)
    {
        test::UseRecorder(type, firmware);
        Core().CurrentLogger.SetSerial(812);
        Core().CurrentLogger.UpdateRecorderID();
        Sequences().NewSequenceNumber = 4;
        Sequences().SequenceFileBase = MakeSequenceFileBase(4);
        Link().CommandTout = 200;
        ComForm().ApplyCommandTimeout();
    }
    // Acknowledges both the page command 0x0E and the sector command 0x12 in the same WriteAck
    // form; the type-15 runs need this before any failure is scripted on top.
    void PagesAndSectors()
    {
        recorder->Shape(0x0E, TScriptedRecorder::WriteAck(1, 2));
        recorder->Shape(0x12, TScriptedRecorder::WriteAck(1, 2));
    }
    void Blocks(std::uint8_t r50, std::uint8_t r51, std::uint8_t r11 = 0, std::uint8_t r55 = 0)
    {
        // Registers 50 and 51 of the RID image decide between block commands and one whole-chip
        // command (see the case table below); 11 and 55 default to 0 and are set only by the
        // second-chip test, which counts 0x14 as second-chip block commands.
        RegisterImage &rid = Core().RidImage;
        rid[50] = r50, rid[51] = r51, rid[11] = r11, rid[55] = r55;
        recorder->Shape(0x12, TScriptedRecorder::WriteAck(1, 1));
        recorder->Shape(0x14, TScriptedRecorder::WriteAck(1, 1));
    }
    void WholeChip(std::uint8_t command, std::vector<std::pair<std::uint8_t, int>> progress)
    {
        // The whole-chip command is acknowledged and then followed by the scripted replies, each a
        // reply byte paired with a number; here 0x01 is progress, 0x55 ends the erase with
        // success, and 0x33 or 0xCC end it refused.
        TScriptedRecorder::TShape shape = TScriptedRecorder::WriteAck(0, 1);
        shape.After = std::move(progress);
        recorder->Shape(command, shape);
    }
    // Reads the SNMS log text from the log folder, where a failed erase leaves its error line.
    QString Log() const { return ReadText(LogFolder() + u'/' + SnmsLogFileName()); }
};

// Firmware 13 has 15 sectors and firmware 14 has 31; pages are written from 2 to 255, 254 commands
// in all, and each run leaves one line showing only its final count.
TEST_F(MemoryErase, Type15ErasesPagesTwoTo255AndItsSectorsByFirmware)
{
    for (const auto &[firmware, sectors] : {std::pair{13, 15}, std::pair{14, 31}}) {
        UseRecorder(TesselSarvoFNr, static_cast<std::uint8_t>(firmware));
        // A fresh scripted recorder per firmware, wired as the port's far end, so writes from the
        // previous pass are not counted.
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        PagesAndSectors();
        // Cleared so the lines compared belong to this pass alone.
        view = TLineView{};
        EXPECT_EQ(EraseFlashBeforeStart(view), 2) << firmware;
        EXPECT_EQ(recorder->Writes(0x0E), Units(2, 255)) << firmware;
        EXPECT_EQ(recorder->Writes(0x12), Units(1, sectors)) << firmware;
        EXPECT_EQ(view.lines, (QStringList{QStringLiteral("Erasing page:\t255  Finished OK"),
                                           QStringLiteral("Erasing sector:\t") + QString::number(sectors) +
                                               QStringLiteral("  Finished OK")}));
        EXPECT_EQ(Link().FlashErase.Page, 255);
        EXPECT_EQ(Link().FlashErase.Sector, sectors);
    }
}

// Silent makes the first Failures page commands go unanswered; up to five are retried with a
// countdown from 5, and a sixth gives result 1 with a fault line, no sector commands, an error in
// the log and a note in the recorder's .RDT file.
TEST_F(MemoryErase, PageRetriesCountDownAndStartANewLine)
{
    struct Case {
        int Failures;
        std::uint8_t Result;
    };
    for (const Case &c : {Case{1, 2}, Case{5, 2}, Case{6, 1}}) {
        UseRecorder(TesselSarvoFNr, 14);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        PagesAndSectors();
        recorder->Silent(0x0E, c.Failures);
        view = TLineView{};
        EXPECT_EQ(EraseType15Flash(view), c.Result) << c.Failures;
        QStringList retries;
        for (const QString &text : view.shown)
            if (text.contains(QStringLiteral("Retry")))
                retries.append(text);
        QStringList expected;
        // Expected countdown texts: Failures 1 gives only "Retry --> 5", while Failures 5 or 6
        // gives 5 down to 1, since left stops above 5 - min(Failures, 5).
        for (int left = 5; left > 5 - std::min(c.Failures, 5); --left)
            expected.append(QStringLiteral("Erasing page:\t2\tRetry --> ") + QString::number(left));
        EXPECT_EQ(retries, expected) << c.Failures;
        if (c.Result == 2) {
            // Each retry opened a new line that begins as the first one did.
            EXPECT_EQ(view.lines.size(), 2 + c.Failures) << c.Failures;
            // The last retry line sits at index Failures - 1 and shows 6 - Failures: one failure
            // leaves "Retry --> 5" at index 0, five leave "Retry --> 1" at index 4.
            EXPECT_EQ(view.lines[c.Failures - 1],
                      QStringLiteral("Erasing page:\t2\tRetry --> ") + QString::number(6 - c.Failures));
            EXPECT_EQ(recorder->Writes(0x0E), Units(2, 255));
        } else {
            ASSERT_FALSE(view.lines.empty());
            EXPECT_EQ(view.lines.back(), QStringLiteral("Erasing page:\tFault"));
            EXPECT_TRUE(recorder->Writes(0x12).empty());
            EXPECT_TRUE(Log().contains(QStringLiteral("Error   Page Erase failed")));
            EXPECT_TRUE(ReadText(RecorderFileBase() + QStringLiteral(".RDT"))
                            .contains(QStringLiteral("\t   on page 2 / 255")));
        }
    }
}

// Uses the fixture's own recorder; two silent sector commands are retried with a countdown written
// "Retry-> " rather than the page form "Retry --> ", and the page count of 254 shows no page was
// erased again.
TEST_F(MemoryErase, SectorRetryErasesNoPageAgain)
{
    UseRecorder(TesselSarvoFNr, 13);
    PagesAndSectors();
    recorder->Silent(0x12, 2);
    EXPECT_EQ(EraseType15Flash(view), 2);
    EXPECT_EQ(recorder->Count(0x0E), 254);
    EXPECT_EQ(recorder->Writes(0x12), Units(1, 15));
    EXPECT_TRUE(view.shown.contains(QStringLiteral("Erasing sector:\t1\tRetry-> 5")));
    EXPECT_TRUE(view.shown.contains(QStringLiteral("Erasing sector:\t1\tRetry-> 4")));
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines.back(), QStringLiteral("Erasing sector:\t15  Finished OK"));
}

// Six wrong echoes on the sector command outlast the retries; this failure returns 0 rather than
// the 1 of the silent page case, and the user gets a box captioned as a replay error.
TEST_F(MemoryErase, WrongEchoAfterTheLastRetryTellsTheUser)
{
    UseRecorder(TesselSarvoFNr, 14);
    PagesAndSectors();
    recorder->WrongEcho(0x12, 0, 6);
    // Both checks are turned off first, so finding them off afterwards shows the erase put back
    // the values it found.
    Link().DataEchoCheck = false;
    Link().ConfirmCheck = false;
    EXPECT_EQ(EraseType15Flash(view), 0);
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines.back(), QStringLiteral("Erasing sector:\tFault"));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Sector Erase: Replay error"));
    EXPECT_EQ(Boxes().back().Text, QStringLiteral("Erasing Sectors in the recorder failed!\rPlease retry the "
                                                  "\"Recorder\\Start new measurement sequence\" operation"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Error   Sector Erase failed")));
    // The caller's write checks come back.
    EXPECT_FALSE(Link().DataEchoCheck);
    EXPECT_FALSE(Link().ConfirmCheck);
}

TEST_F(MemoryErase, BlockCountsChooseBlocksOrTheWholeChip)
{
    struct Case {
        std::uint8_t R50;
        std::uint8_t R51;
        int BlockCommands;
        int WholeCommands;
    };
    // R50 254 with R51 0 gives 256 block commands ending with payload 255; R50 255, or R50 3 with
    // R51 1, gives one whole-chip command; both zero gives 2 block commands.
    for (const Case &c : {Case{254, 0, 256, 0}, Case{255, 0, 0, 1}, Case{3, 1, 0, 1}, Case{0, 0, 2, 0}}) {
        UseRecorder(VostrelTDNr, 5);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Blocks(c.R50, c.R51);
        // Three 0x01 progress replies before 0x55 show on the line as "1 3 / 180 sec".
        WholeChip(0x21, {{0x01, 1000}, {0x01, 1000}, {0x01, 1000}, {0x55, 500}});
        view = TLineView{};
        EXPECT_EQ(EraseFlashBeforeStart(view), 2) << int(c.R50);
        EXPECT_EQ(recorder->Count(0x12), c.BlockCommands) << int(c.R50);
        EXPECT_EQ(recorder->Count(0x21), c.WholeCommands) << int(c.R50);
        if (c.BlockCommands == 256) {
            EXPECT_EQ(recorder->Writes(0x12).back(), std::vector<std::uint8_t>{255});
        }
        if (c.WholeCommands) {
            EXPECT_EQ(view.lines, QStringList{QStringLiteral("Total Erasing Flash:\t1 3 / 180 sec")});
        }
    }
}

// With R50 9 the block line ends at 10 and the .RDT note reads "on Block 0 / 10"; five silent
// commands still succeed after a countdown from "Retry-> 5", while six give result 1 and a fault
// line.
TEST_F(MemoryErase, BlockRetriesServeTheWholeRun)
{
    UseRecorder(VostrelTDNr, 5);
    Blocks(9, 0);
    PrepareBlockErase();
    recorder->Silent(0x12, 5);
    EXPECT_EQ(EraseBlocks(view, 1, 5, 0), 2);
    EXPECT_TRUE(view.shown.contains(QStringLiteral("Erasing Block:\t0\tRetry-> 5")));
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines.back(), QStringLiteral("Erasing block:\t10  Finished OK"));

    // The same recorder is reused and only the view is cleared, so six silences now push the run
    // past its retries.
    view = TLineView{};
    recorder->Silent(0x12, 6);
    EXPECT_EQ(EraseBlocks(view, 1, 5, 0), 1);
    EXPECT_EQ(view.lines.back(), QStringLiteral("Erasing block:\tFault"));
    EXPECT_TRUE(ReadText(RecorderFileBase() + QStringLiteral(".RDT")).contains(QStringLiteral("\t   on Block 0 / 10")));
}

// A second chip is erased with 0x14 block commands only on VostrelCTD with ExtendedVostrelCTD set,
// 9 of them here; plain VostrelCTD and an extended flag on VostrelTD give none, while the first
// chip's LastBlock is 512 and one whole-chip command covers it.
TEST_F(MemoryErase, SecondChipOnlyOnTheExtendedVariantAfterTheFirst)
{
    struct Case {
        TLoggerType Type;
        bool Extended;
        int SecondChipBlocks;
    };
    for (const Case &c : {Case{VostrelCTDnr, true, 9}, Case{VostrelCTDnr, false, 0}, Case{VostrelTDNr, true, 0}}) {
        UseRecorder(c.Type, 5);
        Core().ExtendedVostrelCTD = c.Extended;
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Blocks(7, 0, 2, 0x80);
        WholeChip(0x21, {{0x55, 1000}});
        view = TLineView{};
        EXPECT_EQ(EraseBlockFlashes(view), 2);
        EXPECT_EQ(Link().FlashErase.LastBlock[0], 512);
        EXPECT_EQ(recorder->Count(0x21), 1) << "512 blocks: the whole chip";
        EXPECT_EQ(recorder->Count(0x14), c.SecondChipBlocks);
    }
}

TEST_F(MemoryErase, WholeChipEndsOnSilenceRefusalOrStop)
{
    struct Case {
        const char *Name;
        std::vector<std::pair<std::uint8_t, int>> Progress;
        bool StopAtSecond;
        std::uint8_t Error;
    };
    // 400 progress replies keep the erase running long enough for the stop to land before any end
    // byte.
    std::vector<std::pair<std::uint8_t, int>> endless(400, {std::uint8_t(0x01), 900});
    for (const Case &c : {Case{"silence", {{0x01, 1000}}, false, LinkDataTimeout},
                          Case{"refused", {{0x01, 1000}, {0x33, 1000}}, false, LinkWrongData},
                          Case{"aborted", {{0xCC, 4000}}, false, LinkWrongData},
                          Case{"stop", endless, true, LinkStopped}}) {
        UseRecorder(PTQuorvanNr, 5);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        WholeChip(0x21, c.Progress);
        view = TLineView{};
        if (c.StopAtSecond)
            view.onLine = [](const QString &text) {
                if (text == QStringLiteral("Total Erasing Flash:\t1 2 / 180 sec"))
                    ComForm().Delay().Stop();
            };
        // Silence, a 0x33 refusal, an 0xCC abort and a user stop all give result 1 and one fault
        // line; only the link error code tells them apart.
        EXPECT_EQ(EraseFlashBeforeStart(view), 1) << c.Name;
        EXPECT_EQ(view.lines, QStringList{QStringLiteral("Total Erasing Flash:\t1\tFault")}) << c.Name;
        EXPECT_EQ(Link().LinkErrorCode, c.Error) << c.Name;
        EXPECT_TRUE(ReadText(RecorderFileBase() + QStringLiteral(".RDT"))
                        .contains(QStringLiteral("\t   The Flash-1 Total Erase operation failed")))
            << c.Name;
        // The stop flag and delay event are cleared so the next case starts with a running delay.
        ComForm().Delay().ClearStopped();
        ComForm().Delay().ResetEvent();
    }
}

// 150 progress replies, each paired with 4000, come before the 0x55, and the erase still succeeds
// with "150" on its line and WholeFlashDone set for the first chip.
TEST_F(MemoryErase, ProgressKeepsALongEraseAlive)
{
    UseRecorder(PTQuorvanNr, 5);
    std::vector<std::pair<std::uint8_t, int>> progress(150, {std::uint8_t(0x01), 4000});
    progress.push_back({0x55, 4000});
    WholeChip(0x21, progress);
    EXPECT_EQ(EraseType32Flash(view), 2);
    EXPECT_EQ(view.lines, QStringList{QStringLiteral("Total Erasing Flash:\t1 150 / 180 sec")});
    EXPECT_TRUE(Link().FlashErase.WholeFlashDone[0]);
}

// TesselHulma at firmware 12 passes with 2, showing nothing and sending no command.
TEST_F(MemoryErase, OtherTypesPassWithoutALine)
{
    UseRecorder(TesselHulmaNr, 12);
    EXPECT_EQ(EraseFlashBeforeStart(view), 2);
    EXPECT_TRUE(view.shown.isEmpty());
    EXPECT_TRUE(recorder->Commands().empty());
}

// Reset sets the page and sector counts for the current recorder (255 pages and 31 sectors at
// firmware 14) and clears positions and done flags, but leaves LastBlock as it was.
TEST_F(MemoryErase, ResetLeavesTheBlockFields)
{
    UseRecorder(TesselSarvoFNr, 14);
    TFlashEraseState &state = Link().FlashErase;
    state.Page = 9, state.PagesDone = true, state.Sector = 3, state.SectorsDone = true;
    state.LastBlock = {7, 8};
    ResetFlashEraseState();
    EXPECT_EQ(state.PageCount, 255);
    EXPECT_EQ(state.Page, 0);
    EXPECT_FALSE(state.PagesDone);
    EXPECT_EQ(state.SectorCount, 31);
    EXPECT_FALSE(state.SectorsDone);
    EXPECT_EQ(state.LastBlock, (std::array<std::uint16_t, 2>{7, 8}));
}

} // namespace
} // namespace pelagon
