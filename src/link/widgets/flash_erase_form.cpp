/*
 * Runs the whole-flash erase in a worker thread behind a modal log window. The window receives
 * AddLine, ReplaceLastLine and SetResult posts as an IF9FormReceiver; FlashEraseThreadBody writes
 * through a posting view, and the worker posts its result after the body ends. A result of 0
 * enables Close and leaves the window open; any other result closes it with that value, which
 * EraseTotalFlashWithProgress compares with ErasedResult.
 */
#include "link/widgets/flash_erase_form.h"

#include "core/services/guarded_call.h"
#include "link/flash/flash_erase.h"

#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <thread>

namespace pelagon {

namespace {
// The user's Close result; it is neither 0 nor 1, so it never reads as a successful erase.
constexpr int CloseResult = 3;
constexpr int ErasedResult = 1;
} // namespace

TETMSFForm::TETMSFForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ETMSFForm"));
    setWindowTitle(QStringLiteral("Erase Total Flash in Sarvo-F "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    SMW = new QTextEdit(this);
    SMW->setObjectName(QStringLiteral("SMW"));
    SMW->setReadOnly(true);
    SMW->setTabStopDistance(SMW->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(false);
    // Close starts disabled and only SetResult(0) enables it, so the user cannot end the window
    // during the erase.
    connect(Button1, &QPushButton::clicked, this, [this] { done(CloseResult); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SMW);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    resize(320, 300);
    TGuiReceivers::Attach(this, static_cast<IF9FormReceiver *>(this));
}

TETMSFForm::~TETMSFForm()
{
    TGuiReceivers::Detach(static_cast<IF9FormReceiver *>(this));
}

void TETMSFForm::AddLine(std::unique_ptr<TF9Form_Text> record)
{
    SMW->append(record->Text);
}

void TETMSFForm::ReplaceLastLine(std::unique_ptr<TF9Form_Text> record)
{
    if (SMW->document()->isEmpty()) {
        SMW->append(record->Text);
        return;
    }
    QTextCursor cursor(SMW->document()->lastBlock());
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(record->Text);
}

void TETMSFForm::SetResult(int result)
{
    // A worker result of 0 leaves the log open with Close enabled. A result of 1 closes the window
    // at once, and EraseTotalFlashWithProgress returns true.
    if (result == 0)
        Button1->setEnabled(true);
    else
        done(result);
}

QString TETMSFForm::LogText() const
{
    return SMW->toPlainText();
}

void TETMSFForm::reject()
{
    if (Button1->isEnabled())
        done(CloseResult);
}

bool EraseTotalFlashWithProgress(QWidget *parent)
{
    TETMSFForm form(parent);
    std::thread worker([] {
        // Stays 0 if the guarded body never assigns it, which still lets the user close the
        // window.
        int result = 0;
        GuardedCall(QStringLiteral("Flash erase"), [&result] {
            TPostingFlashEraseView view;
            result = FlashEraseThreadBody(view);
        });
        // The window closes on the result, whatever ended the body.
        TF9GuiUpdate::SetResult(result);
    });
    const int result = form.exec();
    worker.join();
    return result == ErasedResult;
}

} // namespace pelagon
