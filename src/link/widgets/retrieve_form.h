#pragma once

#include "core/services/gui_posting.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace pelagon {

// "Retrieve Data from Recorder": the retrieval worker's log, its counters,
// the progress bar and Cancel. It only shows what the worker posts; Cancel
// stops the link's wait, and the worker closes the window.
class TRDform : public QDialog, public IRDFormReceiver {
    Q_OBJECT

public:
    explicit TRDform(QWidget *parent = nullptr);
    ~TRDform() override;

    void AddLine(std::unique_ptr<RDForm_Text> record) override;
    void ReplaceLine(int line, std::unique_ptr<RDForm_Text> record) override;
    void EnableStatistics(bool on) override;
    void SetModalResult(int result) override;
    void SetLabel(TRDLabel label, std::unique_ptr<RDForm_Text> record) override;
    void SetProgressPosition(int position) override;
    void SetProgressMax(int maximum) override;

    QString LogText() const;
    QString LabelText(TRDLabel label) const;
    QPushButton *CancelButton() const { return RDCancelBtn; }

    // Esc and closing the window stop the link like Cancel.
    void reject() override;

private:
    void RDCancelBtnClick();
    QLabel *ValueLabel(TRDLabel label) const;

    QTextEdit *RDG = nullptr;
    QProgressBar *RDProgress = nullptr;
    QPushButton *RDCancelBtn = nullptr;
    QLabel *L1 = nullptr, *L2 = nullptr, *L3 = nullptr, *L4 = nullptr, *L5 = nullptr, *L6 = nullptr,
           *L7 = nullptr, *L8 = nullptr;
    QLabel *TByteTxt = nullptr, *RByteTxt = nullptr, *TpacksTxt = nullptr, *RPacksTxt = nullptr,
           *ResentPacksTxt = nullptr, *RErrorsTxt = nullptr, *TTimetxt = nullptr, *RTimeTxt = nullptr;
    bool resultSet_ = false;
    // The block each added line begins at, by the line's number.
    std::vector<int> lineBlocks_;
};

// Runs the retrieval in a worker thread while the window shows its steps,
// then shows the out-of-range summary and logs the outcome. Returns the
// bytes received, 0 when the retrieval failed (the disk refused the bytes
// that came, too).
std::int32_t RetrieveDataWithProgress(std::uint8_t userByteCount, std::uint8_t testRetrieval,
                                      QWidget *parent = nullptr);

} // namespace pelagon
