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

enum class TOutcome { Done, EchoFault, LinkFault };

// One kind of erase: its command, its line and its failure report.
struct TEraseKind {
    std::uint8_t Command;
    const char *Caption; // "Erasing page:\t"
    int FailureCode;
    const char *FailureText;
    const char *FailureCaption;
};

constexpr TEraseKind Pages{PageEraseCommand, "Erasing page:\t", PageFailureCode,
                           "Erasing Pages in the recorder failed !\rPlease retry the \"Recorder\\Start new "
                           "measurement sequence\" operation",
                           "Page Erase: Replay error"};
constexpr TEraseKind Sectors{SectorEraseCommand, "Erasing sector:\t", SectorFailureCode,
                             "Erasing Sectors in the recorder failed !\rPlease retry the \"Recorder\\Start new "
                             "measurement sequence\" operation",
                             "Sector Erase: Replay error"};

// Erases first..last (each kept in current as it goes), each one up to five
// times in a row.
TOutcome EraseEach(IFlashEraseView &view, const TEraseKind &kind, std::uint8_t first, std::uint8_t last,
                   std::uint8_t &current, bool &done)
{
    const QString caption = QString::fromLatin1(kind.Caption);
    view.AddLine(caption + QString::number(first));
    int failures = 0;
    current = first;
    while (true) {
        view.ReplaceLastLine(caption + QString::number(current));
        Link().ReceiveBuffer[1] = current;
        if (SendCommandWriteAcknowledged(kind.Command, 1, 2)) {
            failures = 0;
            if (current < last) {
                ++current;
                continue;
            }
            done = true;
            view.ReplaceLastLine(caption + QString::number(current) + QStringLiteral("  Finished OK"));
            return TOutcome::Done;
        }
        if (++failures < TriesInARow) {
            ComForm().Delay().Wait(RetryPauseMs);
            continue;
        }
        view.ReplaceLastLine(caption + QStringLiteral("Fault"));
        SequenceServices().WriteSnmsErrorReport(kind.FailureCode);
        if (Link().LinkErrorCode != 4)
            return TOutcome::LinkFault;
        ComForm().ShowCommError(QString());
        ShowLinkMessage(QString::fromLatin1(kind.FailureText), QString::fromLatin1(kind.FailureCaption),
                        TLinkMessageIcon::Error);
        return TOutcome::EchoFault;
    }
}

void EndAfterLinkFault(IFlashEraseView &view)
{
    if (CableTypes[Core().CurrentLogger.GetLoggerType()]) {
        CloseRecorderPort();
        view.SetStatusText(QString(), LinkPanel);
    } else {
        DisconnectKeepPower();
        view.SetStatusText(QStringLiteral("PowOn"), LinkPanel);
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
    return firmwareVersion >= LargeFlashVersion ? 31 : 15;
}

int FlashEraseThreadBody(IFlashEraseView &view)
{
    try {
        ComForm().Delay().ResetEvent();
        ComForm().Delay().ClearStopped();
        TFlashEraseState &state = Link().FlashErase;
        state = TFlashEraseState{};
        if (Core().CurrentLogger.GetLoggerType() == TesselSarvoFNr)
            state.SectorCount = FlashSectorCount(Core().CurrentLogger.FirmwareVersion);

        TOutcome outcome = EraseEach(view, Pages, FirstPage, state.PageCount, state.Page, state.PagesDone);
        if (outcome == TOutcome::Done)
            outcome = EraseEach(view, Sectors, 1, state.SectorCount, state.Sector, state.SectorsDone);
        if (outcome == TOutcome::Done)
            return 1;
        if (outcome == TOutcome::LinkFault)
            EndAfterLinkFault(view);
        return 0;
    } catch (const std::exception &error) {
        const QString text = dynamic_cast<const EKelvaraError *>(&error)
                                 ? static_cast<const EKelvaraError &>(error).Message()
                                 : QString::fromLocal8Bit(error.what());
        ThreadSafeMessageBox(QStringLiteral("Unhandled error occured"), text, MB_OK | MB_ICONERROR, true);
        return 0;
    }
}

} // namespace pelagon
