#pragma once

#include "link/sleep/sleep_mode.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSize>

class QTextEdit;

namespace pelagon {

// The step log of a recorder operation run by a worker: one line a step, each
// overwritten with its outcome. It has no buttons; the operation closes it.
class TStepLogForm : public QDialog {
    Q_OBJECT

public:
    TStepLogForm(QWidget *parent, const QString &caption, const QColor &background, QSize size);

    // Called on the GUI thread.
    void ClearLog();
    void AddLine(const QString &text);
    void ReplaceLine(int index, const QString &text);
    QString LogText() const;

    // The operation is never broken off half-way: Esc and the window's close do nothing.
    void reject() override {}

private:
    QTextEdit *log_ = nullptr;
};

// The operation's view from its worker: every call is queued to the form,
// which may be gone by then.
class TQueuedStepLog final : public ISleepModeView {
public:
    explicit TQueuedStepLog(TStepLogForm *form) : form_(form) {}

    void Show() override {}
    void ClearLog() override;
    int AddLine(const QString &text) override;
    void ReplaceLine(int index, const QString &text) override;
    // The form closes when the worker has finished.
    void Close() override {}
    void SetStatusText(const QString &text, std::int32_t panel) override;

private:
    template <class F>
    void Queue(F f);

    QPointer<TStepLogForm> form_;
    int lines_ = 0;
};

// "Sleep Mode": the log of the sleep sequence of the oldest recorders.
class TSMForm : public TStepLogForm {
    Q_OBJECT

public:
    explicit TSMForm(QWidget *parent = nullptr);
};

// Runs the sleep sequence in a worker while the window shows its steps; the
// window is modal, so nothing else reaches the recorder meanwhile. True when
// the recorder sleeps.
bool RunSleepModeSequence(QWidget *parent);

} // namespace pelagon
