#pragma once

#include "charts/online/online_window_logic.h"
#include "charts/online/online_worker.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pelagon {

// One run of an online measurement window, without widgets: a timer paces
// the polls, the worker runs each exchange off the GUI thread and hands the
// reply back here, where the conversion, memo lines and files happen.
// Stop ends a wait at once; an exchange that runs is never cut: the run ends
// when its reply has been taken in.
class TOnlineWindowRun : public QObject {
    Q_OBJECT

public:
    // usbActive: whether the link runs over USB, where an unforced pause is
    // skipped.
    TOnlineWindowRun(std::unique_ptr<TOnlineWindowLogic> logic, std::unique_ptr<IOnlineWindowExchange> exchange,
                     std::function<bool()> usbActive);
    ~TOnlineWindowRun() override;

    TOnlineWindowLogic &Logic() { return *logic_; }
    // The first memo lines come from the start-up command or the first poll.
    void Start();
    void Stop();
    bool Running() const { return running_; }
    // True when the last completed exchange succeeded (also when the run
    // was stopped before any poll); false when the start-up command failed.
    bool Result() const { return result_; }
    // Scales every pause (tests): 1 is real time.
    void SetPauseScale(double scale) { pauseScale_ = scale; }

signals:
    void MemoLines(const QStringList &lines);
    // The value labels may have changed (units).
    void LabelsChanged();
    // A file could not be written; the run has stopped.
    void FileFailed(const QString &message);
    void Finished(bool result);

private:
    void StartUpDone(bool ok);
    void NextWait();
    void RunPoll();
    // Nothing when the exchange threw.
    void ReplyArrived(const std::optional<TOnlineReply> &reply);
    void Finish(bool result);

    std::unique_ptr<TOnlineWindowLogic> logic_;
    std::unique_ptr<IOnlineWindowExchange> exchange_;
    std::function<bool()> usbActive_;
    TOnlineWorker worker_;
    QTimer wait_;
    bool running_ = false;
    bool exchanging_ = false;
    bool stopRequested_ = false;
    bool result_ = false;
    double pauseScale_ = 1;
};

} // namespace pelagon
