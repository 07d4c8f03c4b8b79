/*
 * Erases a run of pages or sectors one unit at a time, sending the unit number with the phase's
 * command and retrying by the caller's rule. A unit that runs out of retries becomes a fault
 * outcome, with its progress line, report and boxes.
 */
#include "link/flash/page_sector_erase.h"

#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"

namespace pelagon {

namespace {

constexpr std::uint8_t WrongDataError = 4;

TEraseOutcome PhaseFailed(const TEraseLines &lines, const TPageSectorPhase &phase)
{
    lines.ReplaceLastLine(phase.Caption + QStringLiteral("Fault"));
    // Only error code 4 counts as a wrong echo: it gets the link's error box and the phase's box
    // here. Any other code comes back as LinkFault for the caller to handle.
    const bool wrongEcho = Link().LinkErrorCode == WrongDataError;
    if (wrongEcho)
        ComForm().ShowCommError(QString());
    SequenceServices().WriteSnmsErrorReport(phase.FailureCode);
    if (!wrongEcho)
        return TEraseOutcome::LinkFault;
    ShowLoggedFailure(phase.FailureText, phase.FailureCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return TEraseOutcome::EchoFault;
}

} // namespace

TEraseOutcome ErasePageSectorPhase(const TEraseLines &lines, const TPageSectorPhase &phase,
                                   const TEraseRetryRule &rule, std::uint16_t last, std::uint16_t &current,
                                   bool &done)
{
    lines.AddLine(phase.FirstLine);
    int left = rule.FirstUnitRetries >= 0 ? rule.FirstUnitRetries : rule.Retries;
    while (true) {
        if (rule.PauseBeforeEachMs > 0)
            ComForm().Delay().Wait(rule.PauseBeforeEachMs);
        lines.ReplaceLastLine(phase.Caption + QString::number(current));
        // Only the low byte of current goes out as the data byte.
        Link().ReceiveBuffer[1] = static_cast<std::uint8_t>(current);
        if (SendCommandWriteAcknowledged(phase.Command, 1, 2)) {
            left = rule.Retries;
            // When current is already at or past last, the unit just sent counts as the last, so
            // at least one unit is always sent.
            if (current < last) {
                ++current;
                continue;
            }
            done = true;
            lines.ReplaceLastLine(phase.Caption + QString::number(current) + QStringLiteral("  Finished OK"));
            return TEraseOutcome::Done;
        }
        // With Retries 4, failures at left 4, 3, 2 and 1 are retried, and the fifth failure, at
        // left 0, ends the phase: five tries in all.
        if (left <= 0)
            return PhaseFailed(lines, phase);
        if (rule.BeforeRetry)
            rule.BeforeRetry(lines, phase, current, left);
        --left;
    }
}

} // namespace pelagon
