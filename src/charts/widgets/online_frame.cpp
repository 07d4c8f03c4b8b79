/*
 * Runs the frame that polls a recorder during a live run, and the function that starts it.
 * StartOnlineFrame chooses a frame kind from the command and the current logger type. It runs the
 * recorder set-up on a worker while a local event loop waits, sets up the files, then opens a
 * chart window with a new frame docked in it. Each frame polls on a one-second timer: Tick posts
 * the exchange to the worker, and ReplyArrived hands the reply to the logic, pauses after a
 * failure and redraws the chart. A static list of weak pointers lets EndOnlineFrames delete every
 * frame still running.
 */
#include "charts/widgets/online_frame.h"

#include "charts/widgets/data_chart.h"
#include "core/services/chart_services.h"
#include "core/services/guarded_call.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_title.h"
#include "link/connect/connect_sequence.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace pelagon {

namespace {

// Least width; the constructor takes the group box's size hint when that is wider.
constexpr int FrameWidth = 123;
// One poll a second while the timer runs; Pause stops the timer and "Continue" restarts it.
constexpr int PollIntervalMs = 1000;

void ShowError(const QString &text)
{
    ShowLoggedFailure(text, ApplicationTitle(), MB_OK | MB_ICONERROR);
}

// Gives no kind when the logger cannot run the command, and StartOnlineFrame then returns false
// with no message. For example, Command1 gives a frame only on TarnelRxNr, and TransmitAndEcho
// gives TarnelTransmitEcho on TarnelTxNr and TarnelRxTransmitEcho on TarnelRxNr.
std::optional<TOnlineFrameKind> KindFor(TOnlineCommand command, TLoggerType type)
{
    const bool rx = type == TarnelRxNr;
    switch (command) {
    case TOnlineCommand::Measurement:
        return OnlineFrameKindFor(static_cast<int>(TypeNumber(type)), Core().CurrentLogger.IsTVariant());
    case TOnlineCommand::SecondaryMeasurement:
        return type == PTQuorvanNr ? std::optional(TOnlineFrameKind::QuorvanSecondary) : std::nullopt;
    case TOnlineCommand::TransmitAndEcho:
        if (type == TarnelTxNr)
            return TOnlineFrameKind::TarnelTransmitEcho;
        return rx ? std::optional(TOnlineFrameKind::TarnelRxTransmitEcho) : std::nullopt;
    case TOnlineCommand::Command1:
        return rx ? std::optional(TOnlineFrameKind::TarnelCommand1) : std::nullopt;
    case TOnlineCommand::Command2:
        return rx ? std::optional(TOnlineFrameKind::TarnelCommand2) : std::nullopt;
    }
    // Reached for a command the switch does not list.
    return std::nullopt;
}

// Only these kinds write the closing byte in the destructor.
bool IsCommandFrame(TOnlineFrameKind kind)
{
    return kind == TOnlineFrameKind::TarnelCommand1 || kind == TOnlineFrameKind::TarnelCommand2;
}

// The frames that run, so that the program's end can end them.
std::vector<QPointer<TOnlTarnel2Frame>> &RunningFrames()
{
    // QPointer entries go null when a frame is freed by "Exit" or with its chart window, so the
    // list never holds a dangling frame.
    static std::vector<QPointer<TOnlTarnel2Frame>> frames;
    return frames;
}

} // namespace

TOnlTarnel2Frame::TOnlTarnel2Frame(std::unique_ptr<TOnlineFrameLogic> logic, std::unique_ptr<IOnlineExchange> exchange,
                                   TDataChart &chart, std::function<void()> ended)
    : logic_(std::move(logic)), exchange_(std::move(exchange)), chart_(chart), ended_(std::move(ended)), worker_(*this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(QStringLiteral("Online Measurement"), this);
    layout->addWidget(box);
    auto *boxLayout = new QVBoxLayout(box);
    button1_ = new QPushButton(QStringLiteral("Pause"), box);
    button1_->setObjectName(QStringLiteral("Button1"));
    clbut_ = new QPushButton(QStringLiteral("Exit"), box);
    clbut_->setObjectName(QStringLiteral("Clbut"));
    clbut_->setDefault(true);
    boxLayout->addWidget(button1_);
    boxLayout->addWidget(clbut_);
    boxLayout->addStretch(1);
    // Wider where the font needs it, so that the caption shows whole.
    setFixedWidth(std::max(FrameWidth, box->minimumSizeHint().width()));

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(PollIntervalMs);
    connect(timer1_, &QTimer::timeout, this, Guarded(QStringLiteral("Online measurement"), [this] { Tick(); }));
    connect(button1_, &QPushButton::clicked, this, &TOnlTarnel2Frame::TogglePause);
    // "Exit" frees the frame later, and the destructor does all the ending work.
    connect(clbut_, &QPushButton::clicked, this, &QObject::deleteLater);
    timer1_->start();
    // Null entries are dropped before this frame is added, so the list does not grow with frames
    // already gone.
    std::erase_if(RunningFrames(), [](const QPointer<TOnlTarnel2Frame> &frame) { return frame.isNull(); });
    RunningFrames().emplace_back(this);
}

TOnlTarnel2Frame::~TOnlTarnel2Frame()
{
    // The timer stops first, so that no tick posts a new poll while the frame is torn down.
    timer1_->stop();
    // The running exchange finishes; its reply is dropped.
    worker_.Stop();
    if (IsCommandFrame(logic_->Kind()))
        exchange_->WriteByte(0x00);
    QString error;
    // A failed teardown is reported, but ended_ still runs afterwards.
    if (!logic_->TearDown(&error))
        ShowError(error);
    if (ended_)
        ended_();
}

void TOnlTarnel2Frame::Tick()
{
    // The request is read on the GUI thread; the worker's lambda gets a copy of it and the raw
    // exchange pointer, not logic_.
    const TOnlinePollRequest request = logic_->Request();
    IOnlineExchange *exchange = exchange_.get();
    worker_.Post(
        [exchange, request] {
            // Streamed requests read Count values straight from the link; the others send Command
            // and read Count after it.
            return request.Streamed ? exchange->ReadStreamed(request.Count)
                                    : exchange->AckRead(request.Command, request.Count);
        },
        [this](std::optional<TOnlineReply> reply) { ReplyArrived(reply); });
}

void TOnlTarnel2Frame::ReplyArrived(const std::optional<TOnlineReply> &reply)
{
    QString error;
    // An exchange that threw is a failed one; the polls pause after it, as
    // after a file that could not be written, so that its box comes once.
    const bool written = logic_->Accept(reply.value_or(TOnlineReply()), Now(), error);
    // When the exchange threw, Accept gets a default reply. The polls pause in that case too, but
    // the box shows only when Accept fails.
    if (!written || !reply)
        Pause();
    if (!written)
        ShowError(error);
    // The redraw happens whether or not the polls paused.
    if (logic_->RedrawsChart())
        chart_.RefreshFromData();
}

void TOnlTarnel2Frame::Pause()
{
    timer1_->stop();
    button1_->setText(QStringLiteral("Continue"));
}

void TOnlTarnel2Frame::TogglePause()
{
    // Whether the timer is active is the only pause state.
    if (timer1_->isActive()) {
        Pause();
    } else {
        timer1_->start();
        button1_->setText(QStringLiteral("Pause"));
    }
}

bool StartOnlineFrame(TOnlineCommand command, bool showBinary, std::function<void()> ended)
{
    // The link exchange is the default for the running program.
    return StartOnlineFrame(command, showBinary, std::move(ended), std::make_unique<TLinkOnlineExchange>());
}

bool StartOnlineFrame(TOnlineCommand command, bool showBinary, std::function<void()> ended,
                      std::unique_ptr<IOnlineExchange> exchange)
{
    // Every path that does not start the frame runs ended here; otherwise the frame's destructor
    // runs it.
    const auto notStarted = [&ended] {
        if (ended)
            ended();
        return false;
    };
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const std::optional<TOnlineFrameKind> kind = KindFor(command, type);
    if (!kind)
        return notStarted();
    const QString recorderFile = RecorderFolderPath() + u'/' + Core().CurrentLogger.RecorderID + QStringLiteral(".RID");
    auto logic = std::make_unique<TOnlineFrameLogic>(*kind, showBinary, recorderFile, MainWindow().DataFileName());

    // The recorder's part of the set-up runs off the GUI thread; one that
    // threw has been told already and starts nothing.
    QString error;
    // No value means the set-up threw and has been reported. False means it failed and left a
    // message in error. True means the recorder is ready.
    std::optional<bool> recorderReady;
    {
        // The loop keeps the GUI responsive until the reply callback quits it. The braces destroy
        // the worker before the result is read.
        QEventLoop wait;
        TOnlineWorker worker(wait);
        worker.Post([&] { return logic->SetUpRecorder(*exchange, type, error); },
                    [&](std::optional<bool> ready) {
                        recorderReady = ready;
                        wait.quit();
                    });
        wait.exec();
    }
    if (!recorderReady)
        return notStarted();
    if (!*recorderReady || !logic->SetUpFiles(error)) {
        ShowError(error);
        return notStarted();
    }
    // The chart takes the shown table. When it is not a TDataChart, the logic is told the table is
    // gone before the teardown, and the teardown's error is not shown.
    auto *chart = dynamic_cast<TDataChart *>(ChartServices().CreateDataChart(logic->TakeShownTable(), false));
    if (!chart) {
        logic->ShownTableGone();
        logic->TearDown();
        return notStarted();
    }
    // The frame takes ownership of the logic, the exchange and ended.
    auto *frame = new TOnlTarnel2Frame(std::move(logic), std::move(exchange), *chart, std::move(ended));
    chart->DockLeft(frame);
    return true;
}

void EndOnlineFrames()
{
    // The list is emptied first. A frame already gone holds a null pointer, and deleting null does
    // nothing.
    const std::vector<QPointer<TOnlTarnel2Frame>> frames = std::exchange(RunningFrames(), {});
    for (const QPointer<TOnlTarnel2Frame> &frame : frames)
        delete frame.data();
}

} // namespace pelagon
