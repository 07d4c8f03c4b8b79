/*
 * Runs the satellite controller's operations on one thread. A button sets state_, Run reads it and
 * calls RunCommand on the report, and then returns to idle with SetState(0, state). That return
 * takes effect only if no button changed the state meanwhile. While idle, Run writes the banner,
 * calls Idle and waits on event_. StopCommand and the destructor call report_.Stop, which ends a
 * running operation through EPtQuorvanAbort. Other exceptions are logged as "False" plus their
 * text, and the worker goes idle.
 */
#include "telemetry/controller/argos_worker.h"

#include "core/services/guarded_call.h"
#include "telemetry/controller/argos_controller_log.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/transceiver/pt_quorvan_report.h"

namespace pelagon {

TWorker::TWorker(TPtQuorvanReport &report, TArgosControllerLog &log) : report_(report), log_(log) {}

TWorker::~TWorker()
{
    {
        std::lock_guard guard(lock_);
        // eventSet_ wakes an idle wait, report_.Stop ends a running operation, and then the thread
        // is joined.
        terminated_ = true;
        eventSet_ = true;
    }
    event_.notify_all();
    report_.Stop();
    if (thread_.joinable())
        thread_.join();
}

void TWorker::Start()
{
    thread_ = std::thread([this] { GuardedWorker(QStringLiteral("Argos controller"), [this] { Run(); }); });
}

void TWorker::SetState(std::uint8_t newState, std::uint8_t expected)
{
    {
        std::lock_guard guard(lock_);
        // Zero over zero returns without setting eventSet_, so a repeated Stop does not wake an
        // idle worker.
        if (newState == 0 && state_ == 0)
            return;
        // The finished operation's SetState(0, state) idles only if the state is still its own.
        // Example: while 5 runs, a button sets 7; the check sees 7, keeps it, and 7 runs next.
        if (expected != 0 && expected != state_)
            return;
        state_ = newState;
        eventSet_ = true;
    }
    event_.notify_all();
}

std::uint8_t TWorker::State() const
{
    std::lock_guard guard(lock_);
    return state_;
}

void TWorker::SetReceiveDelay(std::uint16_t seconds)
{
    std::lock_guard guard(lock_);
    receiveDelay_ = seconds;
}

std::uint16_t TWorker::ReceiveDelay() const
{
    std::lock_guard guard(lock_);
    return receiveDelay_;
}

void TWorker::StopCommand()
{
    // The state goes to 0 before the report is stopped, so the aborted operation returns to an
    // idle loop instead of running again.
    SetState(0, 0);
    report_.Stop();
}

bool TWorker::RunCommand(std::uint8_t state)
{
    TPtQuorvanReport &r = report_;
    switch (state) {
    // True returns the worker to idle. The states that return false (12, 13 and 17) stay set, so
    // Run repeats them until Stop or another button.
    case 1: r.TxPackageToArticTxBuffer(); return true;
    case 2: r.ArticTransmitTxBufferAndSleep(); return true;
    case 3: r.RepeatOpenSessionRequestToArgos3(); return true;
    case 4: r.RepeatDownlinkTests(); return true;
    case 5: r.FunctionalTest5(); return true;
    case 6: r.ArticChipPowerOff(); return true;
    case 7: r.ArticChipPowerOn(); return true;
    case 8: r.ProgramArticChip(); return true;
    case 9: r.StartArtic(); return true;
    case 10: r.WorkAround(); return true;
    // The delay is read through the locked getter because SetReceiveDelay runs on another thread.
    case 11: r.ReceiveDataFromSatellite(ReceiveDelay()); return true;
    case 12: r.TransmitDataToArgos2(); return false;
    case 13: r.TransmitDataToArgos3(); return false;
    case 14: r.BurnOn(); return true;
    case 15: r.BurnOff(); return true;
    case 16: r.BurnStatus(); return true;
    case 17: r.AnsemMode(); return false;
    case 18: r.TxPackageToPC(); return true;
    case 19: r.ReadBufferConvertData(); return true;
    case 20: r.ReadBufferTestSurface(); return true;
    case 21: r.ReadBufferCalc2Min(); return true;
    case 22: r.ReadBufferCalcLight(); return true;
    case 23: r.ReadBufferCalcStat(); return true;
    case 24: r.ReadArticProgramVersion(); return true;
    case 25: {
        // The header is read into a local and not used here.
        std::array<std::uint8_t, 6> header{};
        r.ReadArticProgramHeaderFromLogger(header);
        return true;
    }
    case 26: r.Argos2TxMode(); return true;
    case 27: r.Argos3TxMode(); return true;
    case 28: r.SWReset(); return true;
    case 29: r.ArticChipIdleMode(); return true;
    case 30: r.ClearArticInterruptLines(); return true;
    case 31: r.ReadRxBuffer(); return true;
    case 32: r.SetTransparentMode(); return true;
    case 33: r.Argos3RxMode(); return true;
    case 34: r.ReadInterruptLines(); return true;
    case 35: r.Set1MesRx(); return true;
    case 36: r.ReadINTReg(); return true;
    // An unknown state runs nothing and the worker goes idle.
    default: return true; // no button sets it: back to idle
    }
}

void TWorker::Run()
{
    while (true) {
        std::uint8_t state = 0;
        {
            std::lock_guard guard(lock_);
            if (terminated_)
                return;
            state = state_;
            // A Stop that no wait consumed belongs to the operation it was
            // meant for, not to this one. Cleared under the lock, so a Stop
            // given after the state was read still ends this operation.
            if (state != 0)
                report_.ClearStop();
        }
        // The Done banner and Idle come before the wait, so the window learns of idle each time
        // the worker stops.
        if (state == 0) {
            log_.AddDoneBanner();
            if (Idle)
                Idle();
            std::unique_lock guard(lock_);
            // eventSet_ is cleared only while still idle, so a SetState or termination after the
            // read leaves it set. The wait then returns at once and the loop reads again.
            if (state_ == 0 && !terminated_)
                eventSet_ = false;
            event_.wait(guard, [this] { return eventSet_; });
            eventSet_ = false;
            continue;
        }
        if (Starting)
            Starting();
        log_.ResetIndent();
        try {
            // No SetState follows an abort, because Stop has already set the state.
            if (RunCommand(state))
                SetState(0, state);
        } catch (const EPtQuorvanAbort &) {
            // Stop: the state is idle already, or another button's.
        } catch (const EArticFileError &error) {
            // A separate "False" closes the failed command's log entry, and the error's own text
            // goes to the report.
            log_.AddCommandLine(QStringLiteral("False"));
            log_.AddText(error.Text());
            SetState(0, state);
        } catch (const std::exception &error) {
            // An error would rerun the operation for ever: say it and go idle.
            log_.AddCommandLine(QStringLiteral("False"));
            log_.AddText(QString::fromLocal8Bit(error.what()));
            SetState(0, state);
        }
    }
}

} // namespace pelagon
