/*
 * Provides the online-measurement windows: one form per window kind, made on first use and kept
 * for the application's life, showing a run's lines in a read-only memo. Execute opens the logic's
 * file, then drives a TOnlineWindowRun inside a local event loop until it emits Finished,
 * appending its lines and refreshing the value labels as they arrive. "Quit", Escape and closing
 * the window all stop a run rather than leave it going. A close during the run is carried out only
 * once Execute's loop ends. EndOnlineWindows makes each form stop its run and wait for the
 * exchange under way, and StartOnlineWindow maps a logger type to a kind and runs that form.
 */
#include "charts/widgets/online_window.h"

#include "charts/online/online_window_logic.h"
#include "charts/online/online_window_run.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_lifetime.h"
#include "core/util/application_title.h"
#include "core/widgets/message_box_qt.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace pelagon {

namespace {

// A week of readings at one a second stays well below this; older lines
// leave the memo (the .ONL keeps every row).
constexpr int MemoLineLimit = 200000;

// These kinds get a "Time" heading after "Meas. Nr."; the others show only the number.
bool HasTimeLabel(TOnlineWindowKind kind)
{
    return kind == TOnlineWindowKind::TD || kind == TOnlineWindowKind::Light || kind == TOnlineWindowKind::CTD ||
           kind == TOnlineWindowKind::VostrelCTD;
}

// The recorder's .RID file in the recorder folder, named by the current logger's RecorderID.
QString RecorderFileName()
{
    return RecorderFolderPath() + u'/' + Core().CurrentLogger.RecorderID + QStringLiteral(".RID");
}

} // namespace

// The form is not deleted on close: Forms() keeps it for later runs.
TOnLMeasForm::TOnLMeasForm(TOnlineWindowKind kind, QWidget *parent) : TMasterForm(parent), kind_(kind)
{
    setObjectName(QStringLiteral("OnLMeasForm"));
    setWindowTitle(QStringLiteral("Online Measurements "));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QVBoxLayout(this);
    labelRow_ = new QHBoxLayout;
    labelRow_->addWidget(new QLabel(QStringLiteral("Meas. Nr."), this));
    if (HasTimeLabel(kind))
        labelRow_->addWidget(new QLabel(QStringLiteral("Time"), this));
    layout->addLayout(labelRow_);

    m_ = new QTextEdit(this);
    m_->setObjectName(QStringLiteral("M"));
    m_->setReadOnly(true);
    m_->setLineWrapMode(QTextEdit::NoWrap);
    m_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Past the limit, the oldest blocks are dropped from the top of the memo.
    m_->document()->setMaximumBlockCount(MemoLineLimit);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_->setFont(fixed);
    layout->addWidget(m_, 1);

    auto *buttons = new QHBoxLayout;
    cancelBtn_ = new QPushButton(QStringLiteral("Quit"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    clbut_ = new QPushButton(QStringLiteral("Close"), this);
    clbut_->setObjectName(QStringLiteral("Clbut"));
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(clbut_);
    layout->addLayout(buttons);
    // Runs before resize so that sizeHint includes the memo's least width; the window is at least
    // 520 wide, or that hint when wider.
    FitMemoWidth();
    resize(std::max(520, sizeHint().width()), 420);

    // "Quit" only stops a run; with no run it does nothing.
    connect(cancelBtn_, &QPushButton::clicked, this, [this] {
        if (run_)
            run_->Stop();
    });
    // "Close" hides the window and keeps its readings. Execute keeps it disabled while a run goes.
    connect(clbut_, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Rejected);
        hide();
    });
    UpdateLabels();
}

QStringList TOnLMeasForm::ValueLabels() const
{
    QStringList texts;
    for (const QLabel *label : valueLabels_)
        texts << label->text();
    return texts;
}

// Labels are only ever added; labels beyond the current texts are hidden, not removed. For
// example, four texts and then two leave labels 3 and 4 hidden, ready for a later run.
void TOnLMeasForm::UpdateLabels()
{
    const QStringList texts = OnlineWindowLabels(kind_);
    while (valueLabels_.size() < texts.size()) {
        auto *label = new QLabel(this);
        labelRow_->addWidget(label);
        valueLabels_ << label;
    }
    for (qsizetype i = 0; i < valueLabels_.size(); ++i) {
        valueLabels_[i]->setVisible(i < texts.size());
        if (i < texts.size())
            valueLabels_[i]->setText(texts[i]);
    }
}

// Measures the widest line in a scratch document with the memo's font, margin and tab stops. The
// least width is that line plus the frame on both sides and the vertical scroll bar.
void TOnLMeasForm::FitMemoWidth()
{
    QTextDocument line;
    line.setDefaultFont(m_->font());
    line.setDocumentMargin(m_->document()->documentMargin());
    QTextOption option = line.defaultTextOption();
    option.setTabStopDistance(m_->tabStopDistance());
    option.setWrapMode(QTextOption::NoWrap);
    line.setDefaultTextOption(option);
    line.setPlainText(WidestOnlineMemoLine(kind_));
    const int text = static_cast<int>(std::ceil(line.size().width()));
    m_->setMinimumWidth(text + 2 * m_->frameWidth() + m_->verticalScrollBar()->sizeHint().width());
}

// A block break goes before each line except the first in an empty memo, so no blank line leads.
// The scroll to the bottom keeps the newest line in view.
void TOnLMeasForm::AppendLines(const QStringList &lines)
{
    QTextDocument *document = m_->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    for (const QString &line : lines) {
        if (!document->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
    }
    m_->verticalScrollBar()->setValue(m_->verticalScrollBar()->maximum());
}

void TOnLMeasForm::closeEvent(QCloseEvent *event)
{
    // Closing by the frame ends the run as "Quit" does; the window goes
    // once the run is over (Execute closes it then), so that one close does.
    if (run_ && run_->Running()) {
        // Execute reads this flag after its loop and closes the window then.
        closedDuringRun_ = true;
        run_->Stop();
        event->ignore();
        return;
    }
    TMasterForm::closeEvent(event);
}

void TOnLMeasForm::reject()
{
    // A dialog's Escape only hides it: the run would go on unseen, holding
    // the link, and the command that opened the window would never end.
    if (run_ && run_->Running()) {
        run_->Stop();
        return;
    }
    TMasterForm::reject();
}

// When a run is going, this stops it, waits for the exchange under way and hides the form.
void TOnLMeasForm::EndForExit()
{
    if (run_ && run_->Running()) {
        endedByExit_ = true;
        // An exchange under way is let finish: the run ends with its reply.
        QEventLoop wait;
        // Connected before Stop, so a Finished emitted during Stop is not missed.
        connect(run_, &TOnlineWindowRun::Finished, &wait, &QEventLoop::quit);
        run_->Stop();
        // Entered only if Stop left the run going; a run already finished would never quit the
        // loop.
        if (run_->Running())
            wait.exec();
    }
    setResult(QDialog::Rejected);
    hide();
}

// The link exchange is the default for the running program.
TOnlineWindowResult TOnLMeasForm::Execute() { return Execute(std::make_unique<TLinkOnlineWindowExchange>()); }

TOnlineWindowResult TOnLMeasForm::Execute(std::unique_ptr<IOnlineWindowExchange> exchange)
{
    TOnlineWindowResult result;
    // Both flags belong to one run and are cleared before each run.
    endedByExit_ = false;
    closedDuringRun_ = false;
    auto logic = std::make_unique<TOnlineWindowLogic>(kind_, RecorderFileName(), CurrentMeasurementFileName());
    result.OnlineFile = logic->OnlineFileName();

    // Stays disabled until the run ends or the file fails to open.
    clbut_->setEnabled(false);
    UpdateLabels();
    // The time format may have changed since the last run.
    FitMemoWidth();
    if (width() < sizeHint().width())
        resize(sizeHint().width(), height());
    // Above the main window, and under the boxes and windows opened while
    // it runs; it opens centred on the main window, as every dialog does.
    KeepAboveMainWindow(*this);
    show();
    raise();
    m_->clear();

    QString error;
    if (!logic->Open(Now(), error)) {
        logic->Close();
        clbut_->setEnabled(true);
        ShowLoggedFailure(error, ApplicationTitle(), MB_OK | MB_ICONERROR);
        // Started stays true here, and FileFailed tells the caller the file could not be opened.
        result.Started = true;
        result.FileFailed = true;
        return result;
    }
    result.Started = true;

    // The run lives on this stack frame, and run_ points at it only until the loop ends. run_ is
    // cleared before the run is destroyed, so the close, Escape and exit handlers never reach a
    // dead run.
    TOnlineWindowRun run(std::move(logic), std::move(exchange), [] { return ComForm().IsUsbActive(); });
    run_ = &run;
    QEventLoop loop;
    connect(&run, &TOnlineWindowRun::MemoLines, this, &TOnLMeasForm::AppendLines);
    connect(&run, &TOnlineWindowRun::LabelsChanged, this, &TOnLMeasForm::UpdateLabels);
    connect(&run, &TOnlineWindowRun::FileFailed, this,
            [](const QString &message) { ShowLoggedFailure(message, ApplicationTitle(), MB_OK | MB_ICONERROR); });
    connect(&run, &TOnlineWindowRun::Finished, &loop, &QEventLoop::quit);
    run.Start();
    // The Running check keeps the loop from waiting for a Finished that Start has already emitted.
    if (run.Running())
        loop.exec();
    run_ = nullptr;
    UpdateLabels();
    clbut_->setEnabled(true);
    // Taken from the run however it ended, including by "Quit" or by a close.
    result.Succeeded = run.Result();
    if (endedByExit_) {
        result.EndedByExit = true;
        return result;
    }
    // The user closed the window while it ran: that close is honoured now.
    if (closedDuringRun_) {
        // run_ is null now, so closeEvent passes this close on to the base form.
        close();
        return result;
    }
    // The run is over: the window stays open with its readings, above the
    // main window, where the chart of its file opens next.
    return result;
}

TOnLMeas3DForm::TOnLMeas3DForm(QWidget *parent) : TOnLMeasForm(TOnlineWindowKind::ThreeD, parent)
{
    setObjectName(QStringLiteral("OnLMeas3DForm"));
    setWindowTitle(QStringLiteral("OnLMeas3DForm"));
}

TOnlCMeasForm::TOnlCMeasForm(QWidget *parent) : TOnLMeasForm(TOnlineWindowKind::TD, parent)
{
    setObjectName(QStringLiteral("OnlCMeasForm"));
}

TOnlWMeasForm::TOnlWMeasForm(QWidget *parent) : TOnLMeasForm(TOnlineWindowKind::Light, parent)
{
    setObjectName(QStringLiteral("OnlWMeasForm"));
}

TVostrelCTDonlineForm::TVostrelCTDonlineForm(QWidget *parent) : TOnLMeasForm(TOnlineWindowKind::VostrelCTD, parent)
{
    setObjectName(QStringLiteral("VostrelCTDonlineForm"));
}

TOnlCTDForm::TOnlCTDForm(QWidget *parent) : TOnLMeasForm(TOnlineWindowKind::CTD, parent)
{
    setObjectName(QStringLiteral("OnlCTDForm"));
}

namespace {

// QPointer entries read as null once their form is destroyed.
std::map<TOnlineWindowKind, QPointer<TOnLMeasForm>> &Forms()
{
    static std::map<TOnlineWindowKind, QPointer<TOnLMeasForm>> forms;
    return forms;
}

} // namespace

TOnLMeasForm &OnlineWindowForm(TOnlineWindowKind kind)
{
    // Made on first use and kept for the application's life, like the other
    // program-wide forms.
    return ApplicationInstance(Forms()[kind], [kind]() -> TOnLMeasForm * {
        switch (kind) {
        case TOnlineWindowKind::ThreeD: return new TOnLMeas3DForm;
        case TOnlineWindowKind::TD: return new TOnlCMeasForm;
        case TOnlineWindowKind::Light: return new TOnlWMeasForm;
        case TOnlineWindowKind::VostrelCTD: return new TVostrelCTDonlineForm;
        case TOnlineWindowKind::CTD: return new TOnlCTDForm;
        // The Temperature and Load kinds use the base form.
        default: return new TOnLMeasForm(kind);
        }
    });
}

void EndOnlineWindows()
{
    // Forms end one at a time in key order, each waiting for its own exchange.
    for (auto &[kind, form] : Forms())
        if (form)
            form->EndForExit();
}

TOnlineWindowResult OnlineTemperatureMeasurement() { return OnlineWindowForm(TOnlineWindowKind::Temperature).Execute(); }
TOnlineWindowResult OnlineLoadMeasurement() { return OnlineWindowForm(TOnlineWindowKind::Load).Execute(); }
TOnlineWindowResult Online3DMeasurement() { return OnlineWindowForm(TOnlineWindowKind::ThreeD).Execute(); }
TOnlineWindowResult OnlineTDMeasurement() { return OnlineWindowForm(TOnlineWindowKind::TD).Execute(); }
TOnlineWindowResult OnlineTLMeasurement() { return OnlineWindowForm(TOnlineWindowKind::Light).Execute(); }
TOnlineWindowResult OnlineVostrelCTDMeasurement() { return OnlineWindowForm(TOnlineWindowKind::VostrelCTD).Execute(); }
TOnlineWindowResult OnlineCTDMeasurement() { return OnlineWindowForm(TOnlineWindowKind::CTD).Execute(); }

TOnlineWindowResult StartOnlineWindow(TLoggerType type)
{
    const std::optional<TOnlineWindowKind> kind = OnlineWindowKindFor(type, Core().Edition);
    // A logger type with no window for this edition gives a default result and opens nothing.
    if (!kind)
        return {};
    switch (*kind) {
    case TOnlineWindowKind::Temperature: return OnlineTemperatureMeasurement();
    case TOnlineWindowKind::Load: return OnlineLoadMeasurement();
    case TOnlineWindowKind::ThreeD: return Online3DMeasurement();
    case TOnlineWindowKind::TD: return OnlineTDMeasurement();
    case TOnlineWindowKind::Light: return OnlineTLMeasurement();
    case TOnlineWindowKind::VostrelCTD: return OnlineVostrelCTDMeasurement();
    case TOnlineWindowKind::CTD: return OnlineCTDMeasurement();
    }
    // Reached for a kind the switch does not list.
    return {};
}

} // namespace pelagon
