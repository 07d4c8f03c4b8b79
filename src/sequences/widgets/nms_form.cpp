/*
 * Shows a modal step log for the start of a new measurement sequence while a worker thread runs
 * the start procedure. The window is registered with TGuiReceivers as the start's receiver, and
 * those calls add or replace log lines, enable Close, or close it with OK.
 * StartNewMeasurementSequence runs exec on the GUI thread, joins the worker once the window has
 * closed, and then resets the delay that ComForm() shares, so the next wait starts unstopped.
 * Close stops that delay before rejecting, and Esc acts only while Close is enabled.
 */
#include "sequences/widgets/nms_form.h"

#include "core/services/guarded_call.h"
#include "link/device/link_object.h"
#include "sequences/start/snms_procedure.h"

#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace pelagon {

TNMSForm::TNMSForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NMSForm"));
    setWindowTitle(QStringLiteral("Start New Measurement Sequence"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    NMSW = new QTextEdit(this);
    NMSW->setObjectName(QStringLiteral("NMSW"));
    NMSW->setReadOnly(true);
    NMSW->setTabStopDistance(NMSW->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    QPalette palette = NMSW->palette();
    palette.setColor(QPalette::Base, QColor(0, 255, 0));
    NMSW->setPalette(palette);
    StopBtn = new QPushButton(QStringLiteral("Close"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setDefault(true);
    StopBtn->setEnabled(false);
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NMSW);
    layout->addWidget(StopBtn, 0, Qt::AlignHCenter);
    resize(429, 400);
    // Registers the window as the receiver of the start's log calls. The destructor detaches it in
    // its body, before the child widgets are deleted.
    TGuiReceivers::Attach(this, static_cast<INMSFormReceiver *>(this));
}

TNMSForm::~TNMSForm()
{
    TGuiReceivers::Detach(static_cast<INMSFormReceiver *>(this));
}

void TNMSForm::AddLine(std::unique_ptr<RNMSForm_Text> record)
{
    NMSW->append(record->Text);
}

void TNMSForm::ReplaceLastLine(std::unique_ptr<RNMSForm_Text> record)
{
    // An empty log has no last line to overwrite, so the text becomes the first line instead.
    if (NMSW->document()->isEmpty()) {
        NMSW->append(record->Text);
        return;
    }
    // Selects the whole last block and types over it, so a progress line is updated in place
    // rather than appended.
    QTextCursor cursor(NMSW->document()->lastBlock());
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(record->Text);
}

void TNMSForm::EnableClose(bool flag)
{
    StopBtn->setEnabled(flag);
}

void TNMSForm::CloseWithOk()
{
    done(QDialog::Accepted);
}

QString TNMSForm::LogText() const
{
    return NMSW->toPlainText();
}

void TNMSForm::ClearLog()
{
    NMSW->clear();
}

void TNMSForm::StopBtnClick()
{
    // Whatever exchange still runs ends at once.
    ComForm().Delay().Stop();
    done(QDialog::Rejected);
}

void TNMSForm::reject()
{
    // While Close is disabled, Esc does nothing, so the window stays open for the whole start.
    if (StopBtn->isEnabled())
        StopBtnClick();
}

std::uint8_t StartNewMeasurementSequence(QWidget *parent)
{
    TNMSForm form(parent);
    form.ClearLog();
    std::atomic<std::uint8_t> result{0};
    // The start runs off the GUI thread so that exec can keep showing the log. result is atomic
    // because the worker writes it and this thread reads it after join.
    std::thread worker([&result] {
        TPostingSnmsView view;
        // When GuardedCall returns false, result stays 0.
        if (!GuardedCall(QStringLiteral("Start New Measurement Sequence"), [&] { result = SnmsThreadProc(view); }))
            // Close is offered again, as after any failed start.
            view.EnableClose(true);
    });
    // Blocks until Close or CloseWithOk ends the dialog.
    form.exec();
    // The join comes before result is read and before form goes out of scope, which the worker's
    // view may still be calling into.
    worker.join();
    // A Close after the worker ended stopped nothing: later operations wait again.
    ComForm().Delay().ClearStopped();
    ComForm().Delay().ResetEvent();
    return result.load();
}

} // namespace pelagon
