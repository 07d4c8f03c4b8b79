/*
 * Paces an online window's run on the GUI thread. Start posts command 9 to the worker when the
 * window needs it. After that, a single-shot timer waits before each poll, and the poll's exchange
 * runs on the worker. ReplyArrived hands the reply to the logic, emits the memo lines, and either
 * waits again or finishes. While exchanging_ is set, Stop only sets stopRequested_, and the
 * exchange's completion ends the run. Finish runs once: it closes the logic and emits Finished.
 */
#include "charts/online/online_window_run.h"
#include "core/services/guarded_call.h"

namespace pelagon {

TOnlineWindowRun::TOnlineWindowRun(std::unique_ptr<TOnlineWindowLogic> logic,
                                   std::unique_ptr<IOnlineWindowExchange> exchange, std::function<bool()> usbActive)
    : logic_(std::move(logic)), exchange_(std::move(exchange)), usbActive_(std::move(usbActive)), worker_(*this)
{
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, Guarded(QStringLiteral("Online measurement"), [this] { RunPoll(); }));
}

TOnlineWindowRun::~TOnlineWindowRun()
{
    wait_.stop();
    // A running exchange finishes; its reply is dropped.
    worker_.Stop();
    logic_->Close();
}

void TOnlineWindowRun::Start()
{
    running_ = true;
    stopRequested_ = false;
    if (!logic_->NeedsStartUpCommand()) {
        StartUpDone(true);
        return;
    }
    exchanging_ = true;
    IOnlineWindowExchange *exchange = exchange_.get();
    const bool statusForm = logic_->StartUpWithStatus();
    // A command that threw failed as one that went unanswered does.
    worker_.Post([exchange, statusForm] { return exchange->StartUpCommand(statusForm); },
                 [this](std::optional<bool> ok) { StartUpDone(ok.value_or(false)); });
}

void TOnlineWindowRun::Stop()
{
    if (!running_)
        return;
    stopRequested_ = true;
    if (!exchanging_) {
        wait_.stop();
        // With no exchange in flight the run ends now. The result is true if nothing was
        // exchanged; otherwise it is whether the last reply was whole.
        Finish(logic_->AnyExchange() ? logic_->LastSucceeded() : true);
    }
}

void TOnlineWindowRun::StartUpDone(bool ok)
{
    exchanging_ = false;
    if (!ok) {
        emit MemoLines(logic_->StartUpFailed());
        Finish(false);
        return;
    }
    if (stopRequested_) {
        Finish(true);
        return;
    }
    NextWait();
}

void TOnlineWindowRun::NextWait()
{
    int ms = logic_->WaitMs();
    // An unforced pause drops to zero on USB; pauseScale_ scales whatever remains.
    if (!logic_->WaitForced() && usbActive_ && usbActive_())
        ms = 0;
    wait_.start(static_cast<int>(ms * pauseScale_));
}

void TOnlineWindowRun::RunPoll()
{
    if (stopRequested_)
        return;
    exchanging_ = true;
    IOnlineWindowExchange *exchange = exchange_.get();
    const TOnlineWindowPoll poll = logic_->Poll();
    worker_.Post([exchange, poll] { return exchange->Poll(poll); },
                 [this](std::optional<TOnlineReply> reply) { ReplyArrived(reply); });
}

void TOnlineWindowRun::ReplyArrived(const std::optional<TOnlineReply> &reply)
{
    exchanging_ = false;
    QStringList memo = logic_->UnitChangeLines();
    if (!memo.isEmpty())
        emit LabelsChanged();
    QString error;
    // An exchange that threw is a failed one, and the run's last.
    const bool written = logic_->Accept(reply.value_or(TOnlineReply()), Now(), memo, error);
    emit MemoLines(memo);
    if (!written) {
        emit FileFailed(error);
        Finish(logic_->LastSucceeded());
        return;
    }
    // A reply that is missing altogether (the exchange threw) ends the run just as a stop does.
    if (stopRequested_ || !reply) {
        Finish(logic_->LastSucceeded());
        return;
    }
    NextWait();
}

void TOnlineWindowRun::Finish(bool result)
{
    if (!running_)
        return;
    running_ = false;
    result_ = result;
    logic_->Close();
    emit Finished(result);
}

} // namespace pelagon
