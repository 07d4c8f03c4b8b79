#pragma once

#include "charts/online/online_window_values.h"
#include "core/services/chart_services.h"
#include "core/widgets/master_form.h"

#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class QTextEdit;
class QHBoxLayout;

namespace pelagon {

class IOnlineWindowExchange;
class TOnlineWindowRun;

// The online measurement window: not modal, above the main window, the
// readings as memo lines in M. "Quit" (CancelBtn) ends the run, "Close" (Clbut) hides the
// window once the run is over. One instance per class, kept for the
// program's life and reused by every run.
class TOnLMeasForm : public TMasterForm {
    Q_OBJECT

public:
    explicit TOnLMeasForm(TOnlineWindowKind kind, QWidget *parent = nullptr);

    TOnlineWindowKind Kind() const { return kind_; }
    QTextEdit *M() const { return m_; }
    QPushButton *CancelBtn() const { return cancelBtn_; }
    QPushButton *Clbut() const { return clbut_; }
    QStringList ValueLabels() const;

    // Labels for the current units; the memo is kept.
    void UpdateLabels();
    void AppendLines(const QStringList &lines);
    // Runs the window for the current recorder until "Quit" (or until the
    // start-up command fails); the window stays open afterwards, unless it
    // was closed by its frame during the run.
    TOnlineWindowResult Execute();
    // The same over exchange instead of the link (tests).
    TOnlineWindowResult Execute(std::unique_ptr<IOnlineWindowExchange> exchange);
    // The run in progress, for tests; null when none.
    TOnlineWindowRun *Run() const { return run_; }
    // The program ends: the run stops as by "Quit" and the window goes;
    // returns once the run is over. Execute then shows and tells nothing more.
    void EndForExit();
    // Esc: while the run goes (Close greyed) it ends the run as "Quit" does;
    // after it, it closes the window as "Close" does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Wide enough that the memo shows the widest reading line whole.
    void FitMemoWidth();

    TOnlineWindowKind kind_;
    QTextEdit *m_ = nullptr;
    QPushButton *cancelBtn_ = nullptr;
    QPushButton *clbut_ = nullptr;
    QHBoxLayout *labelRow_ = nullptr;
    QList<QLabel *> valueLabels_;
    TOnlineWindowRun *run_ = nullptr;
    bool endedByExit_ = false;
    // Closed by its frame while the run went: it goes when the run is over.
    bool closedDuringRun_ = false;
};

class TOnLMeas3DForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TOnLMeas3DForm(QWidget *parent = nullptr);
};

class TOnlCMeasForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TOnlCMeasForm(QWidget *parent = nullptr);
};

class TOnlWMeasForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TOnlWMeasForm(QWidget *parent = nullptr);
};

class TVostrelCTDonlineForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TVostrelCTDonlineForm(QWidget *parent = nullptr);
};

class TOnlCTDForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TOnlCTDForm(QWidget *parent = nullptr);
};

// The entry routines: each runs its window for the current recorder and
// tells whether the last exchange succeeded and which .ONL it wrote.
TOnlineWindowResult OnlineTemperatureMeasurement();
TOnlineWindowResult OnlineLoadMeasurement();
TOnlineWindowResult Online3DMeasurement();
TOnlineWindowResult OnlineTDMeasurement();
TOnlineWindowResult OnlineTLMeasurement();
TOnlineWindowResult OnlineVostrelCTDMeasurement();
TOnlineWindowResult OnlineCTDMeasurement();

// The window of the online command for a recorder type, run to its end;
// Started false when the type has an online frame instead.
TOnlineWindowResult StartOnlineWindow(TLoggerType type);

// The form of a window kind: made on first use, kept for the application's
// life (KeepForApplication).
TOnLMeasForm &OnlineWindowForm(TOnlineWindowKind kind);
// The program ends: every window's run stops and every window goes.
void EndOnlineWindows();

} // namespace pelagon
