/*
 * Asks a yes/no question with a "Remember" check box, either in a modal dialog or through a
 * replaceable sink function. AskUserRemember uses the sink when one is set, otherwise a stack
 * dialog. Execute returns distinct results for Yes, No and any other close.
 */
#include "shell/ask_remember.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pelagon {

namespace {

// Empty until SetAskRememberSink installs a function; while it is empty the dialog is used.
TAskRememberSink &Sink()
{
    static TAskRememberSink sink;
    return sink;
}

} // namespace

TAskUserRememberSetting::TAskUserRememberSetting(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    TextLbl = new QLabel(this);
    TextLbl->setWordWrap(false);
    RememberChk = new QCheckBox(QStringLiteral("Remember this setting "), this);
    auto *yes = new QPushButton(QStringLiteral("Yes"), this);
    auto *no = new QPushButton(QStringLiteral("No"), this);
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Its own result, so that the window's close button (Rejected) is told apart.
    connect(no, &QPushButton::clicked, this, [this] { done(QDialog::Accepted + 1); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TextLbl);
    layout->addWidget(RememberChk);
    layout->addLayout(buttons);
    // The dialog takes its size from the text and cannot be resized. adjustSize in Execute
    // recomputes that size for each new question.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TAskUserRememberSetting::Execute(const QString &text, bool &remember)
{
    TextLbl->setText(text);
    // Unticked on every call, so a reused dialog never carries over the previous answer.
    RememberChk->setChecked(false);
    adjustSize();
    const int result = exec();
    // For example, the close button gives Rejected (0), so answered is false and remember stays
    // false even if the box was ticked.
    const bool answered = result == QDialog::Accepted || result == QDialog::Accepted + 1;
    remember = answered && RememberChk->isChecked();
    return result == QDialog::Accepted;
}

TAskRememberSink SetAskRememberSink(TAskRememberSink sink)
{
    // The old sink is moved out before the new one goes in, so the caller can reinstall it later.
    TAskRememberSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

bool AskUserRemember(const QString &text, bool &remember, QWidget *parent)
{
    if (const TAskRememberSink &sink = Sink())
        return sink(text, remember);
    // Without a parent the active window is used, which may be null.
    TAskUserRememberSetting dialog(parent ? parent : QApplication::activeWindow());
    return dialog.Execute(text, remember);
}

} // namespace pelagon
