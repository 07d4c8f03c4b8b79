/*
 * Erases a flash recorder's memory over the link before a new sequence is written. The recorder
 * type selects one of three paths: a page-then-sector run, block-by-block runs on one or two
 * chips, or a whole-chip erase followed by progress bytes. Each routine shows its progress as
 * lines in the view, replacing the last line as units advance, and records how far it came in
 * Link().FlashErase. Every erase turns the echo check on through TWriteChecks while it runs, and
 * the caller's flags come back on return. A failure after the retries writes an error report; only
 * a wrong echo also shows a message box.
 */
#include "sequences/erase/memory_erase.h"

#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "link/flash/page_sector_erase.h"
#include "sequences/files/sequence_files.h"

#include <span>

namespace pelagon {

namespace {

constexpr std::uint8_t PageEraseCommand = 0x0E;
constexpr std::uint8_t SectorEraseCommand = 0x12;
// Indexed by chip minus one, like the failure codes below: chip 2 sends 0x14 and reports 23 when
// its blocks fail.
constexpr std::uint8_t BlockEraseCommand[2] = {0x12, 0x14};
constexpr std::uint8_t WholeEraseCommand[2] = {0x21, 0x22};
constexpr int BlockFailureCode[2] = {21, 23};
constexpr int WholeFailureCode[2] = {22, 24};
// Retries is both the block erase's retry budget and the first-unit count for the page and sector
// phases; the pauses are in milliseconds.
constexpr int Retries = 5;
constexpr int PauseBeforeEachMs = 100;
constexpr int RetryPauseMs = 1000;
// Longest gap allowed between progress bytes in a whole-chip erase, timed from the acknowledgement
// or from the last 0x01.
constexpr std::int64_t ProgressSilenceMs = 5000;
constexpr std::uint8_t ProgressByte = 0x01;
constexpr std::uint8_t FinishedByte = 0x55;
constexpr std::uint8_t RefusedByte = 0x33;
constexpr std::uint8_t AbortByte = 0xCC;
// With a second flash, chip 1 gets this count, which is above 255 and so always sends it to the
// whole-chip erase.
constexpr std::uint16_t SecondFlashBlocks = 512;
// From this firmware on, type 15 has 31 sectors instead of 15.
constexpr std::uint8_t LargeFlashVersion = 14;

const QString RetryHint = QStringLiteral("\rPlease retry the \"Recorder\\Start new measurement sequence\" operation");

// The erases check every echo; only the page and sector erase check the
// confirmation byte as well. The caller's checks come back on return.
class TWriteChecks {
public:
    // Both flags are saved before they are overwritten and are put back in the destructor.
    explicit TWriteChecks(bool confirm)
        : echo_(Link().DataEchoCheck), confirm_(Link().ConfirmCheck)
    {
        Link().DataEchoCheck = true;
        Link().ConfirmCheck = confirm;
    }
    ~TWriteChecks()
    {
        Link().DataEchoCheck = echo_;
        Link().ConfirmCheck = confirm_;
    }
    // Copying is deleted so the saved flags are restored exactly once.
    TWriteChecks(const TWriteChecks &) = delete;
    TWriteChecks &operator=(const TWriteChecks &) = delete;

private:
    bool echo_;
    bool confirm_;
};

// Every pause goes through the communication form's delay object.
void Wait(int ms)
{
    ComForm().Delay().Wait(ms);
}

void Box(const QString &text, const QString &caption)
{
    ShowLoggedFailure(text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// After the last retry: 0 when the recorder echoed wrongly (told), else 1.
std::uint8_t Failed(int code, const QString &text, const QString &caption)
{
    // Only a wrong echo shows the communication error and the box and answers 0. Any other link
    // fault is left for the caller to show and answers 1. The report is written in both cases.
    const bool wrongEcho = Link().LinkErrorCode == LinkWrongData;
    if (wrongEcho) {
        ComForm().ShowCommError(QString());
        Box(text, caption);
    }
    WriteSnmsErrorReport(code);
    return wrongEcho ? 0 : 1;
}

// A failed unit shows its retry with the count left, waits, and opens a new
// line as a fresh run of the erase would.
TEraseRetryRule RetryRule(const QString &retryText)
{
    return TEraseRetryRule{Retries, -1, PauseBeforeEachMs,
                           [retryText](const TEraseLines &lines, const TPageSectorPhase &phase, std::uint16_t unit,
                                       int left) {
                               // The retry text and the count left go on the unit's line, for
                               // example "Erasing sector:\t7\tRetry-> 3"; after the one-second
                               // pause a fresh first line is added.
                               lines.ReplaceLastLine(phase.Caption + QString::number(unit) + u'\t' + retryText +
                                                     QString::number(left));
                               Wait(RetryPauseMs);
                               lines.AddLine(phase.FirstLine);
                           }};
}

} // namespace

std::uint8_t EraseFlashBeforeStart(ISnmsView &view)
{
    // Types not listed need no erase and answer 2, so the start goes on as if the memory were
    // erased.
    switch (Core().CurrentLogger.GetLoggerType()) {
    case TesselSarvoFNr: return EraseType15Flash(view);
    case VostrelCTDnr:
    case VostrelTDNr: return EraseBlockFlashes(view);
    case PTQuorvanNr: return EraseType32Flash(view);
    default: return 2;
    }
}

void ResetFlashEraseState()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    TFlashEraseState &state = Link().FlashErase;
    // 255 is passed as the page phase's last unit. Counters start at 0 and both done flags are
    // cleared, so both phases run.
    state.PageCount = 255;
    state.Page = 0;
    state.PagesDone = false;
    state.SectorCount =
        logger.GetLoggerType() == TesselSarvoFNr && logger.FirmwareVersion >= LargeFlashVersion ? 31 : 15;
    state.Sector = 0;
    state.SectorsDone = false;
}

std::uint8_t EraseType15Flash(ISnmsView &view)
{
    ResetFlashEraseState();
    // Pages start at 2 and sectors at 1, and each phase gets the full retry count for its first
    // unit.
    return ErasePagesAndSectors(view, Retries, Retries, 2, 1);
}

std::uint8_t ErasePagesAndSectors(ISnmsView &view, std::uint8_t pageRetries, std::uint8_t sectorRetries,
                                  std::uint8_t firstPage, std::uint8_t firstSector)
{
    const TWriteChecks checks(true);
    TFlashEraseState &state = Link().FlashErase;
    const TEraseLines lines{[&view](const QString &text) { view.AddLine(text); },
                            [&view](const QString &text) { view.ReplaceLastLine(text); }};
    const struct {
        std::uint8_t Command;
        const char *Caption;
        const char *FirstLine;
        int Code;
        const char *Text;
        const char *BoxCaption;
        const char *Retry;
        std::uint8_t RetriesAtFirst;
        std::uint8_t First;
        std::uint16_t Last;
        std::uint16_t *Current;
        bool *Done;
    } phases[] = {
        {PageEraseCommand, "Erasing page:\t", "Erasing page:\t2", 19, "Erasing Pages in the recorder failed!",
         "Page Erase: Replay error", "Retry --> ", pageRetries, firstPage, state.PageCount, &state.Page,
         &state.PagesDone},
        {SectorEraseCommand, "Erasing sector:\t", "Erasing sector:\t1", 20, "Erasing Sectors in the recorder failed!",
         "Sector Erase: Replay error", "Retry-> ", sectorRetries, firstSector, state.SectorCount, &state.Sector,
         &state.SectorsDone},
    };
    // A phase already marked done is skipped, and each phase that runs starts again from its first
    // unit.
    for (const auto &p : phases) {
        if (*p.Done)
            continue;
        TPageSectorPhase phase{p.Command, QString::fromLatin1(p.Caption), QString::fromLatin1(p.FirstLine), p.Code,
                               QString::fromLatin1(p.Text) + RetryHint, QString::fromLatin1(p.BoxCaption)};
        TEraseRetryRule rule = RetryRule(QString::fromLatin1(p.Retry));
        rule.FirstUnitRetries = p.RetriesAtFirst;
        *p.Current = p.First;
        // An echo fault means the user was already told (0), and a link fault is left to the
        // caller (1). Any other outcome moves on to the next phase, and after both phases the
        // answer is 2.
        const TEraseOutcome outcome = ErasePageSectorPhase(lines, phase, rule, p.Last, *p.Current, *p.Done);
        if (outcome == TEraseOutcome::EchoFault)
            return 0;
        if (outcome == TEraseOutcome::LinkFault)
            return 1;
    }
    return 2;
}

void PrepareBlockErase()
{
    const CoreState &core = Core();
    TFlashEraseState &state = Link().FlashErase;
    // Both chips' counters and flags are cleared first, so without a second flash chip 2 keeps
    // LastBlock 0.
    state.CurrentBlock = {0, 0};
    state.LastBlock = {0, 0};
    state.BlocksDone = {false, false};
    state.WholeFlashDone = {false, false};
    const RegisterImage &rid = core.RidImage;
    auto reg = [&rid](RegisterImage::Register n) -> int { return rid.size() >= std::size_t(n) ? rid[n] : 0; };
    const int a = reg(50);
    const int b = reg(51);
    // For example, a = 10 and b = 0 gives 11 blocks; any b above 0 adds 256, so a = 10 and b = 1
    // gives 267, which takes the whole-chip erase.
    const auto blocks = static_cast<std::uint16_t>(b > 0 ? a + 256 + 1 : a + 1);
    // Two chips are used only when both image conditions hold; chip 1 then gets the fixed 512 and
    // chip 2 the computed count.
    state.SecondFlash = reg(11) == 2 && (reg(55) & 0x80) != 0;
    if (state.SecondFlash) {
        state.LastBlock[0] = SecondFlashBlocks;
        state.LastBlock[1] = blocks;
    } else {
        state.LastBlock[0] = blocks;
    }
}

std::uint8_t EraseBlockFlashes(ISnmsView &view)
{
    PrepareBlockErase();
    const TFlashEraseState &state = Link().FlashErase;
    // Each chip with more than 255 blocks takes the whole-chip erase instead. Chip 2 is erased
    // only after chip 1 succeeded, and only on the extended CTD with a second flash.
    std::uint8_t result = state.LastBlock[0] > 255 ? EraseWholeFlash(view, 1) : EraseBlocks(view, 1, Retries, 0);
    const CoreState &core = Core();
    if (result == 2 && core.CurrentLogger.GetLoggerType() == VostrelCTDnr && core.ExtendedVostrelCTD &&
        state.SecondFlash)
        result = state.LastBlock[1] > 255 ? EraseWholeFlash(view, 2) : EraseBlocks(view, 2, Retries, 0);
    return result;
}

std::uint8_t EraseBlocks(ISnmsView &view, int chip, int retries, std::uint16_t firstBlock)
{
    const TWriteChecks checks(false);
    const std::size_t k = static_cast<std::size_t>(chip - 1);
    TFlashEraseState &state = Link().FlashErase;
    const QString caption = QStringLiteral("Erasing block:\t");
    state.BlocksDone[k] = false;
    state.CurrentBlock[k] = firstBlock;
    // The line starts at block 1 whatever firstBlock is; the loop rewrites it with the real number
    // after each pause.
    view.AddLine(caption + QStringLiteral("1"));
    while (true) {
        Wait(PauseBeforeEachMs);
        view.ReplaceLastLine(caption + QString::number(state.CurrentBlock[k]));
        // Blocks here never exceed 255, since larger counts take the whole-chip erase, so the low
        // byte holds the whole number.
        Link().ReceiveBuffer[1] = static_cast<std::uint8_t>(state.CurrentBlock[k] & 0xFF);
        // Each acknowledged block moves on to the next; the run covers firstBlock through
        // LastBlock inclusive and ends after LastBlock itself.
        if (SendCommandWriteAcknowledged(BlockEraseCommand[k], 1, 1)) {
            // The retries serve the whole run of the chip.
            if (state.CurrentBlock[k] < state.LastBlock[k]) {
                ++state.CurrentBlock[k];
                continue;
            }
            state.BlocksDone[k] = true;
            view.ReplaceLastLine(caption + QString::number(state.CurrentBlock[k]) + QStringLiteral("  Finished OK"));
            return 2;
        }
        // A failure retries the same block. The budget is shared by all blocks, so once it is used
        // up the next failure ends the run.
        if (retries > 0) {
            view.ReplaceLastLine(QStringLiteral("Erasing Block:\t") + QString::number(state.CurrentBlock[k]) +
                                 QStringLiteral("\tRetry-> ") + QString::number(retries));
            Wait(RetryPauseMs);
            --retries;
            view.AddLine(caption + QStringLiteral("1"));
            continue;
        }
        view.ReplaceLastLine(caption + QStringLiteral("Fault"));
        return Failed(BlockFailureCode[k], QStringLiteral("Erasing Blocks in the recorder failed!") + RetryHint,
                      QStringLiteral("Block Erase: Replay error"));
    }
}

std::uint8_t EraseWholeFlash(ISnmsView &view, int chip)
{
    const TWriteChecks checks(false);
    const std::size_t k = static_cast<std::size_t>(chip - 1);
    TFlashEraseState &state = Link().FlashErase;
    const QString caption = QStringLiteral("Total Erasing Flash:\t") + QString::number(chip);
    state.WholeFlashDone[k] = false;
    view.AddLine(caption + QStringLiteral(" 0 / 180 sec"));
    Wait(PauseBeforeEachMs);
    Link().ReceiveBuffer[1] = static_cast<std::uint8_t>(chip);
    // A refused command fails at once, with no retry.
    if (!SendCommandWriteAcknowledged(WholeEraseCommand[k], 0, 1)) {
        view.ReplaceLastLine(caption + QStringLiteral("\tFault"));
        return Failed(WholeFailureCode[k], QStringLiteral("Total Erasing Flash Chip ") + QString::number(chip) + RetryHint,
                      QStringLiteral("Total Erase: Replay error"));
    }

    TDelay &delay = ComForm().Delay();
    const TLinkClock &clock = delay.Clock();
    // The silence clock starts at the acknowledgement, so the recorder has 5 s to send its first
    // progress byte.
    std::int64_t lastProgress = clock.NowMs();
    int progress = 0;
    while (!state.WholeFlashDone[k]) {
        // Progress bytes may keep coming: Stop must still end the wait.
        if (delay.Stopped()) {
            Link().LinkErrorCode = LinkStopped;
            break;
        }
        if (clock.NowMs() - lastProgress > ProgressSilenceMs) {
            Link().LinkErrorCode = LinkDataTimeout;
            break;
        }
        std::uint8_t byte = 0;
        // When no byte is read the loop just goes round again, so the stop and silence checks
        // decide when to give up.
        if (ComForm().ReadBytes(std::span(&byte, 1)) == 0)
            continue;
        // Each 0x01 adds one to the shown count and restarts the silence clock. Bytes other than
        // the four known ones are ignored and do not restart it.
        if (byte == ProgressByte) {
            ++progress;
            view.ReplaceLastLine(caption + u' ' + QString::number(progress) + QStringLiteral(" / 180 sec"));
            lastProgress = clock.NowMs();
        } else if (byte == FinishedByte) {
            state.WholeFlashDone[k] = true;
        } else if (byte == RefusedByte || byte == AbortByte) {
            Link().LinkErrorCode = LinkWrongData;
            break;
        }
    }
    if (state.WholeFlashDone[k])
        return 2;
    // A broken-off erase is reported like a refused command, but the caller
    // shows the link fault.
    view.ReplaceLastLine(caption + QStringLiteral("\tFault"));
    // Every broken-off wait writes the chip's failure code and answers 1 without a box, even when
    // the byte was a refusal.
    WriteSnmsErrorReport(WholeFailureCode[k]);
    return 1;
}

std::uint8_t EraseType32Flash(ISnmsView &view)
{
    // Type 32 erases one chip whole, with no block count read.
    return EraseWholeFlash(view, 1);
}

} // namespace pelagon
