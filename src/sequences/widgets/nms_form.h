#pragma once

#include "core/services/gui_posting.h"

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTextEdit;

namespace pelagon {

// "Start New Measurement Sequence": the start's step log. Close stays
// disabled while the start runs and is enabled after a failure, so the log
// can be read; a start that succeeded closes the window itself.
class TNMSForm : public QDialog, public INMSFormReceiver {
    Q_OBJECT

public:
    explicit TNMSForm(QWidget *parent = nullptr);
    ~TNMSForm() override;

    void AddLine(std::unique_ptr<RNMSForm_Text> record) override;
    void ReplaceLastLine(std::unique_ptr<RNMSForm_Text> record) override;
    void EnableClose(bool flag) override;
    void CloseWithOk() override;

    QString LogText() const;
    void ClearLog();
    QPushButton *StopButton() const { return StopBtn; }

    // Esc works only as Close does.
    void reject() override;

private:
    void StopBtnClick();

    QTextEdit *NMSW = nullptr;
    QPushButton *StopBtn = nullptr;
};

// Starts the worker behind the window and shows it until the start ends:
// 1 when the recorder was started, else 0.
std::uint8_t StartNewMeasurementSequence(QWidget *parent = nullptr);

} // namespace pelagon
