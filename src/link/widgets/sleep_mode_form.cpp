/*
 * Shows the sleep sequence's step log while a worker thread runs the sequence. The worker drives
 * RunSleepModeSequence through a TQueuedStepLog, which queues each log call to the form's GUI
 * thread. The view counts lines itself, so AddLine can return an index at once. Status text goes
 * to the main window through TF10GuiUpdate instead. The worker queues done(Accepted) when the
 * sequence ends; the boolean result, not the dialog result, tells whether it succeeded.
 */
#include "link/widgets/sleep_mode_form.h"

#include "core/services/guarded_call.h"
#include "link/sleep/sleep_mode.h"
#include "core/services/gui_posting.h"

#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <thread>

namespace pelagon {

template <class F>
void TQueuedStepLog::Queue(F f)
{
    // Runs in the form's thread, since the form is the context. The lambda keeps its own QPointer
    // copy and skips the call if the form was destroyed before it ran.
    QMetaObject::invokeMethod(
        form_.data(),
        [form = form_, f = std::move(f)] {
            if (form)
                f(*form);
        },
        Qt::QueuedConnection);
}

void TQueuedStepLog::ClearLog()
{
    lines_ = 0;
    Queue([](TStepLogForm &form) { form.ClearLog(); });
}

int TQueuedStepLog::AddLine(const QString &text)
{
    Queue([text](TStepLogForm &form) { form.AddLine(text); });
    // Indexes are counted here because the queued append has not run yet. They match block numbers
    // while each text is one line and the log is cleared only through this view, which resets the
    // count.
    return lines_++;
}

void TQueuedStepLog::ReplaceLine(int index, const QString &text)
{
    Queue([index, text](TStepLogForm &form) { form.ReplaceLine(index, text); });
}

void TQueuedStepLog::SetStatusText(const QString &text, std::int32_t panel)
{
    TF10GuiUpdate::SetStatusText(text, panel);
}

TStepLogForm::TStepLogForm(QWidget *parent, const QString &caption, const QColor &background, QSize size)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    log_ = new QTextEdit(this);
    log_->setReadOnly(true);
    log_->setTabStopDistance(log_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    QPalette palette = log_->palette();
    palette.setColor(QPalette::Base, background);
    log_->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    resize(size);
}

void TStepLogForm::ClearLog()
{
    log_->clear();
}

void TStepLogForm::AddLine(const QString &text)
{
    log_->append(text);
}

void TStepLogForm::ReplaceLine(int index, const QString &text)
{
    // An index with no block yet becomes an appended line.
    QTextBlock block = log_->document()->findBlockByNumber(index);
    if (!block.isValid()) {
        log_->append(text);
        return;
    }
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

QString TStepLogForm::LogText() const
{
    return log_->toPlainText();
}

TSMForm::TSMForm(QWidget *parent) : TStepLogForm(parent, QStringLiteral("Sleep Mode"), QColor(255, 255, 225), QSize(243, 303))
{
    setObjectName(QStringLiteral("SMForm"));
}

bool RunSleepModeSequence(QWidget *parent)
{
    TSMForm form(parent);
    bool result = false;
    // form and result are captured by reference; the join after exec keeps both alive until the
    // worker ends, and result is read only after join.
    std::thread worker([&form, &result] {
        GuardedCall(QStringLiteral("Sleep mode"), [&] {
            TQueuedStepLog view(&form);
            result = RunSleepModeSequence(view);
        });
        // The window closes whatever ended the sequence.
        QMetaObject::invokeMethod(&form, [&form] { form.done(QDialog::Accepted); }, Qt::QueuedConnection);
    });
    form.exec();
    worker.join();
    return result;
}

} // namespace pelagon
