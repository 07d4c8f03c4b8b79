#pragma once

#include "charts/online/online_frame_logic.h"
#include "charts/online/online_worker.h"
#include "core/services/chart_services.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTimer;

namespace pelagon {

class TDataChart;

// The frame docked at the left of a chart window during a live run: a timer
// paces the polls, the worker runs each exchange and hands its reply back
// here, where the rows, echo and redraw happen. Freed by "Exit" or with its
// chart window; its end saves the tables and runs ended.
class TOnlTarnel2Frame : public QWidget {
    Q_OBJECT

public:
    // The frame's set-up has run (logic->SetUpDone()).
    TOnlTarnel2Frame(std::unique_ptr<TOnlineFrameLogic> logic, std::unique_ptr<IOnlineExchange> exchange,
                     TDataChart &chart, std::function<void()> ended);
    ~TOnlTarnel2Frame() override;

    QPushButton *PauseButton() const { return button1_; }
    QPushButton *ExitButton() const { return clbut_; }
    QTimer *Timer() const { return timer1_; }
    TOnlineFrameLogic &Logic() { return *logic_; }
    // A poll is on its way to the recorder or back.
    bool Polling() const { return worker_.Busy(); }

    // One timer tick: the poll goes to the worker unless one still runs.
    void Tick();

private:
    // Nothing when the exchange threw.
    void ReplyArrived(const std::optional<TOnlineReply> &reply);
    void Pause();
    void TogglePause();

    std::unique_ptr<TOnlineFrameLogic> logic_;
    std::unique_ptr<IOnlineExchange> exchange_;
    TDataChart &chart_;
    std::function<void()> ended_;
    TOnlineWorker worker_;
    QPushButton *button1_ = nullptr;
    QPushButton *clbut_ = nullptr;
    QTimer *timer1_ = nullptr;
};

// Starts the frame for command on the current recorder: the set-up's
// exchange runs on the worker while a local event loop waits, then the
// chart window opens with the frame in it. False (ended already run, the
// reason shown) when it did not start.
bool StartOnlineFrame(TOnlineCommand command, bool showBinary, std::function<void()> ended);
// The same over exchange instead of the link (tests).
bool StartOnlineFrame(TOnlineCommand command, bool showBinary, std::function<void()> ended,
                      std::unique_ptr<IOnlineExchange> exchange);
// The program ends: every running frame ends as by "Exit" (its tables saved,
// its ended run); their chart windows stay until the main window goes.
void EndOnlineFrames();

} // namespace pelagon
