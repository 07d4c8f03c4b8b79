/*
 * Runs the connect worker behind a modal log window. RunConnectAndRetrieveId starts a thread that
 * calls ConnectThreadBody with a posting view, then blocks in exec until the worker posts
 * SetModalResult through TF10GuiUpdate. The window receives AddLine, ReplaceLastLine, EnableCancel
 * and SetModalResult as an IF10FormReceiver attached in the constructor. Cancel, Esc and close
 * only stop the link's Delay() so the worker's wait ends; the worker alone picks the result that
 * closes the window.
 */
#include "link/widgets/connect_form.h"

#include "core/services/guarded_call.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"

#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <thread>

namespace pelagon {

TF10Form::TF10Form(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F10Form"));
    setWindowTitle(QStringLiteral("Connecting and Retrieving ID"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    F10W = new QTextEdit(this);
    F10W->setObjectName(QStringLiteral("F10W"));
    F10W->setReadOnly(true);
    F10W->setTabStopDistance(F10W->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    QPalette palette = F10W->palette();
    palette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
    F10W->setPalette(palette);
    STbtn = new QPushButton(QStringLiteral("Cancel"), this);
    STbtn->setObjectName(QStringLiteral("STbtn"));
    STbtn->setDefault(true);
    connect(STbtn, &QPushButton::clicked, this, &TF10Form::STbtnClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(F10W);
    layout->addWidget(STbtn, 0, Qt::AlignHCenter);
    resize(420, 360);
    // Paired with Detach in the destructor, so the registration never outlives the form.
    TGuiReceivers::Attach(this, static_cast<IF10FormReceiver *>(this));
}

TF10Form::~TF10Form()
{
    TGuiReceivers::Detach(static_cast<IF10FormReceiver *>(this));
}

void TF10Form::AddLine(std::unique_ptr<F10Form_Text> record)
{
    F10W->append(record->Text);
}

void TF10Form::EnableCancel(bool flag)
{
    STbtn->setEnabled(flag);
}

void TF10Form::ReplaceLastLine(std::unique_ptr<F10Form_Text> record)
{
    if (F10W->document()->isEmpty()) {
        F10W->append(record->Text);
        return;
    }
    // Types over just the text of the last block, keeping the block, so a step's line is updated
    // in place; an empty log has nothing to replace, so the text is appended.
    QTextCursor cursor(F10W->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(record->Text);
}

void TF10Form::SetModalResult(int result)
{
    // Set before done so a later reject (Esc or close) no longer starts a Cancel.
    resultSet_ = true;
    done(result);
}

QString TF10Form::LogText() const
{
    return F10W->toPlainText();
}

void TF10Form::reject()
{
    // Esc and the window's close do what Cancel does, and nothing while Cancel
    // is greyed; the worker ends the window.
    if (!resultSet_ && STbtn->isEnabled())
        STbtnClick();
}

void TF10Form::STbtnClick()
{
    ComForm().Delay().Stop();
}

std::uint8_t RunConnectAndRetrieveId(std::uint8_t quiet, QWidget *parent)
{
    TF10Form form(parent);
    int result = ModalResultFault;
    // result is written by the worker and read only after join; it stays ModalResultFault if the
    // guarded body never assigns it.
    std::thread worker([quiet, &result] {
        GuardedCall(QStringLiteral("Connect"), [&] {
            TPostingConnectView view;
            result = ConnectThreadBody(quiet != 0, view);
        });
        // The window closes on the result, whatever ended the body.
        TF10GuiUpdate::SetModalResult(result);
    });
    // exec returns when the worker's posted SetModalResult calls done; join then waits for the
    // thread before result is read.
    form.exec();
    worker.join();
    return result == ModalResultOk ? 1 : 0;
}

} // namespace pelagon
