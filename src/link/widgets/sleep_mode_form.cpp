#include "link/widgets/sleep_mode_form.h"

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
namespace {

// The sequence's view from its worker: every call is queued to the window.
class TQueuedSleepView final : public ISleepModeView {
public:
    explicit TQueuedSleepView(TSMForm *form) : form_(form) {}

    void Show() override {}
    void ClearLog() override
    {
        lines_ = 0;
        Queue([](TSMForm &form) { form.ClearLog(); });
    }
    int AddLine(const QString &text) override
    {
        Queue([text](TSMForm &form) { form.AddLine(text); });
        return lines_++;
    }
    void ReplaceLine(int index, const QString &text) override
    {
        Queue([index, text](TSMForm &form) { form.ReplaceLine(index, text); });
    }
    // The window closes when the worker has finished.
    void Close() override {}
    void SetStatusText(const QString &text, std::int32_t panel) override { TF10GuiUpdate::SetStatusText(text, panel); }

private:
    template <class F>
    void Queue(F f)
    {
        QMetaObject::invokeMethod(
            form_.data(),
            [form = form_, f = std::move(f)] {
                if (form)
                    f(*form);
            },
            Qt::QueuedConnection);
    }

    QPointer<TSMForm> form_;
    int lines_ = 0;
};

} // namespace

TSMForm::TSMForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SMForm"));
    setWindowTitle(QStringLiteral("Sleep Mode"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    SMW = new QTextEdit(this);
    SMW->setObjectName(QStringLiteral("SMW"));
    SMW->setReadOnly(true);
    SMW->setTabStopDistance(SMW->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    QPalette palette = SMW->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 225));
    SMW->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SMW);
    resize(243, 303);
}

void TSMForm::ClearLog()
{
    SMW->clear();
}

void TSMForm::AddLine(const QString &text)
{
    SMW->append(text);
}

void TSMForm::ReplaceLine(int index, const QString &text)
{
    QTextBlock block = SMW->document()->findBlockByNumber(index);
    if (!block.isValid()) {
        SMW->append(text);
        return;
    }
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

QString TSMForm::LogText() const
{
    return SMW->toPlainText();
}

bool RunSleepModeSequence(QWidget *parent)
{
    TSMForm form(parent);
    bool result = false;
    std::thread worker([&form, &result] {
        TQueuedSleepView view(&form);
        result = RunSleepModeSequence(view);
        QMetaObject::invokeMethod(&form, [&form] { form.done(QDialog::Accepted); }, Qt::QueuedConnection);
    });
    form.exec();
    worker.join();
    return result;
}

} // namespace pelagon
