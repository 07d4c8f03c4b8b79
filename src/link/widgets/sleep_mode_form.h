#pragma once

#include <QDialog>

class QTextEdit;

namespace pelagon {

// "Sleep Mode": the log of the sleep sequence of the oldest recorders. It has
// no buttons; it closes when the sequence ends.
class TSMForm : public QDialog {
    Q_OBJECT

public:
    explicit TSMForm(QWidget *parent = nullptr);

    // Called on the GUI thread.
    void ClearLog();
    void AddLine(const QString &text);
    void ReplaceLine(int index, const QString &text);
    QString LogText() const;

    // The sequence is never broken off half-way: Esc and the window's close do nothing.
    void reject() override {}

private:
    QTextEdit *SMW = nullptr;
};

// Runs the sleep sequence in a worker while the window shows its steps; the
// window is modal, so nothing else reaches the recorder meanwhile. True when
// the recorder sleeps.
bool RunSleepModeSequence(QWidget *parent);

} // namespace pelagon
