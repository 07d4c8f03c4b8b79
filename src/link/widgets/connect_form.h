#pragma once

#include "core/services/gui_posting.h"

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTextEdit;

namespace pelagon {

// "Connecting and Retrieving ID": the connect worker's log and its Cancel
// button. It only shows what the worker posts; Cancel stops the link's wait.
class TF10Form : public QDialog, public IF10FormReceiver {
    Q_OBJECT

public:
    explicit TF10Form(QWidget *parent = nullptr);
    ~TF10Form() override;

    void AddLine(std::unique_ptr<F10Form_Text> record) override;
    void EnableCancel(bool flag) override;
    void ReplaceLastLine(std::unique_ptr<F10Form_Text> record) override;
    void SetModalResult(int result) override;

    QString LogText() const;
    QPushButton *CancelButton() const { return STbtn; }

    // Esc and closing the window do what Cancel does, nothing while it is
    // greyed; the result comes from the worker.
    void reject() override;

private:
    void STbtnClick();

    QTextEdit *F10W = nullptr;
    QPushButton *STbtn = nullptr;
    bool resultSet_ = false;
};

// Wakes and identifies the recorder in a worker thread while the window
// shows its steps; 1 when the recorder is connected.
std::uint8_t RunConnectAndRetrieveId(std::uint8_t quiet, QWidget *parent = nullptr);

} // namespace pelagon
