#pragma once

#include "shell/ticket/compose_ticket.h"

#include <QDialog>
#include <QObject>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

namespace pelagon {

// "Submit Ticket": a view over TComposeTicketState.
class TComposeTicketForm : public QDialog {
public:
    explicit TComposeTicketForm(QWidget *parent = nullptr);
    // Shows the state; on OK with valid fields copies the controls back.
    bool Execute(TComposeTicketState &state);

    QLineEdit *NameTxt = nullptr;
    QLineEdit *EmailTxt = nullptr;
    QComboBox *CategoryCbo = nullptr;
    QRadioButton *RecorderDataRdo[3] = {};
    QLineEdit *MessageSubjectTxt = nullptr;
    QPlainTextEdit *MessageDescriptionTxt = nullptr;
    QListWidget *ImagesFileLst = nullptr;
    QListWidget *OtherFilesLst = nullptr;
    QCheckBox *IncludeChk[4] = {};

protected:
    void accept() override;

private:
    void Read(TComposeTicketState &state) const;
    void AddFiles(QListWidget *list, QStringList &files, bool images);
    TComposeTicketState state_;
};

// "Submitting Ticket": status and progress of the ticket thread.
class TStatusDebugForm : public QDialog {
public:
    explicit TStatusDebugForm(QWidget *parent = nullptr);
    // Kinds 0 to 5 of the ticket thread.
    void HandleThreadMessage(int kind, std::int64_t value);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

private:
    std::int64_t maximum_ = 1;
    std::int64_t position_ = 0;
    void ShowProgress();
};

// F1 and Help > "Submit Ticket".
void SubmitTicket(QWidget *parent);
// The PrintScreen key: a JPEG of the screen under a name the user gives.
void SaveScreenshot(QWidget *parent);
QByteArray ScreenshotJpeg();

// Catches the release of F1 and PrintScreen anywhere in the program and runs
// the handler once per key press (queued, so the key event ends first).
class TTicketKeyFilter : public QObject {
public:
    TTicketKeyFilter(QObject *parent, std::function<void()> onF1, std::function<void()> onPrintScreen);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> onF1_;
    std::function<void()> onPrintScreen_;
    quint64 lastTimestamp_ = 0;
    int lastKey_ = 0;
};

} // namespace pelagon
