#pragma once

#include <QDialog>

#include <cstdint>

class QTextEdit;

namespace pelagon {

struct TDefSeqNrForm;

// The step log of a recorder operation: "Sleep Mode" (TESMForm) and "Restore
// Recorder Backup Data " (TRbdf). No buttons; the operation closes it.
class TStepLogForm : public QDialog {
    Q_OBJECT

public:
    TStepLogForm(QWidget *parent, const QString &caption, const QColor &background, QSize size);

    void ClearLog();
    void AddLine(const QString &text);
    void ReplaceLine(int index, const QString &text);
    QString LogText() const;

    // The operation is never broken off half-way.
    void reject() override {}

private:
    QTextEdit *log_ = nullptr;
};

// ActivateSleepMode on a worker behind its log form. True when the recorder sleeps.
bool RunActivateSleepMode(QWidget *parent, bool clockTest, bool clearSequenceNumber, std::uint8_t stateValue,
                          std::uint16_t batteryFraction, bool writeBatteryFraction);

// RestoreRecorderBackup on a worker behind its log form; the sequence-number
// dialog is shown on the GUI thread while the worker waits for it.
bool RunRestoreRecorderBackup(QWidget *parent);

// "Set Sequence Number and battery life", modal; true on OK.
bool RunDefSeqNrForm(QWidget *parent, TDefSeqNrForm &form);

} // namespace pelagon
