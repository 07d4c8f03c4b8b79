/*
 * Runs the total erase of the flash recorder on a worker thread: pages from 2, then sectors from
 * 1, each through the shared page-and-sector phase. Every unit gets five tries, with a 100 ms
 * pause before each retry. Progress and status go through an IFlashEraseView, which the posting
 * view forwards to TF9GuiUpdate. Link().FlashErase is reset at the start and then holds the
 * current unit and the done flags as the phases run. A link fault other than a wrong echo ends the
 * connection here.
 */
#include "link/flash/flash_erase.h"

#include "core/model/type_families.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_messages.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "link/flash/page_sector_erase.h"

#include <exception>

namespace pelagon {
namespace {

constexpr std::int32_t LinkPanel = 2;
constexpr std::uint8_t PageEraseCommand = 0x0E;
constexpr std::uint8_t SectorEraseCommand = 0x12;
constexpr std::uint8_t FirstPage = 2;
constexpr int TriesInARow = 5;
constexpr int RetryPauseMs = 100;
constexpr std::uint8_t LargeFlashVersion = 14;
constexpr int PageFailureCode = 19;
constexpr int SectorFailureCode = 20;

// The total erase tries a unit five times in a row, a short pause between.
const TEraseRetryRule InARow{TriesInARow - 1, -1, 0,
                             [](const TEraseLines &, const TPageSectorPhase &, std::uint16_t, int) {
                                 // Retries is 4 and FirstUnitRetries -1 falls back to it, so every
                                 // unit, the first included, gets one try plus four retries; this
                                 // pause runs before each retry.
                                 ComForm().Delay().Wait(RetryPauseMs);
                             }};

// FirstLine is the caption followed by the first unit, e.g. "Erasing page:\t2"; the phase then
// replaces that line as the units advance.
TPageSectorPhase Phase(std::uint8_t command, const char *caption, std::uint16_t first, int failureCode,
                       const char *failureText, const char *failureCaption)
{
    const QString text = QString::fromLatin1(caption);
    return TPageSectorPhase{command, text, text + QString::number(first), failureCode,
                            QString::fromLatin1(failureText), QString::fromLatin1(failureCaption)};
}

// Cable recorders get their port closed and the link panel cleared; the others are disconnected
// with power kept, and the panel says so. In both cases the comm error box follows, with an empty
// context.
void EndAfterLinkFault(IFlashEraseView &view)
{
    if (CableTypes[Core().CurrentLogger.GetLoggerType()]) {
        CloseRecorderPort();
        view.SetStatusText(QString(), LinkPanel);
    } else {
        DisconnectKeepPower();
        view.SetStatusText(PoweredPanelText(), LinkPanel);
    }
    ComForm().ShowCommError(QString());
}

} // namespace

void TPostingFlashEraseView::AddLine(const QString &text)
{
    TF9GuiUpdate::AddLine(text);
}

void TPostingFlashEraseView::ReplaceLastLine(const QString &text)
{
    TF9GuiUpdate::ReplaceLastLine(text);
}

void TPostingFlashEraseView::SetStatusText(const QString &text, std::int32_t panel)
{
    TF9GuiUpdate::SetStatusText(text, panel);
}

std::uint8_t FlashSectorCount(std::uint8_t firmwareVersion)
{
    // Firmware 14 and newer has 31 sectors; e.g. version 13 gives 15.
    return firmwareVersion >= LargeFlashVersion ? 31 : 15;
}

int FlashEraseThreadBody(IFlashEraseView &view)
{
    try {
        // Clears the delay's event and stop flag, so a Stop left over from an earlier operation
        // cannot cut the retry pauses short.
        ComForm().Delay().ResetEvent();
        ComForm().Delay().ClearStopped();
        TFlashEraseState &state = Link().FlashErase;
        state = TFlashEraseState{};
        // Only TesselSarvoFNr takes its sector count from the firmware; other types keep the count
        // of the fresh TFlashEraseState.
        if (Core().CurrentLogger.GetLoggerType() == TesselSarvoFNr)
            state.SectorCount = FlashSectorCount(Core().CurrentLogger.FirmwareVersion);

        const TEraseLines lines{[&view](const QString &text) { view.AddLine(text); },
                                [&view](const QString &text) { view.ReplaceLastLine(text); }};
        state.Page = FirstPage;
        TEraseOutcome outcome = ErasePageSectorPhase(
            lines,
            Phase(PageEraseCommand, "Erasing page:\t", FirstPage, PageFailureCode,
                  "Erasing Pages in the recorder failed !\rPlease retry the \"Recorder\\Start new "
                  "measurement sequence\" operation",
                  "Page Erase: Replay error"),
            InARow, state.PageCount, state.Page, state.PagesDone);
        // Sectors are erased only after every page succeeded.
        if (outcome == TEraseOutcome::Done) {
            state.Sector = 1;
            outcome = ErasePageSectorPhase(
                lines,
                Phase(SectorEraseCommand, "Erasing sector:\t", 1, SectorFailureCode,
                      "Erasing Sectors in the recorder failed !\rPlease retry the \"Recorder\\Start new "
                      "measurement sequence\" operation",
                      "Sector Erase: Replay error"),
                InARow, state.SectorCount, state.Sector, state.SectorsDone);
        }
        if (outcome == TEraseOutcome::Done)
            return 1;
        // An echo fault needs nothing more here, because the phase has already shown its boxes.
        if (outcome == TEraseOutcome::LinkFault)
            EndAfterLinkFault(view);
        return 0;
    } catch (const std::exception &error) {
        // An EKelvaraError carries its own message; any other exception gives its what() text,
        // read in the local 8-bit encoding.
        const QString text = dynamic_cast<const EKelvaraError *>(&error)
                                 ? static_cast<const EKelvaraError &>(error).Message()
                                 : QString::fromLocal8Bit(error.what());
        ShowLoggedFailure(text, QStringLiteral("Unhandled error occured"), MB_OK | MB_ICONERROR);
        return 0;
    }
}

} // namespace pelagon
