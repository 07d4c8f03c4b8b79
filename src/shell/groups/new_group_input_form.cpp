/*
 * A Qt dialog that shows a TNewGroupInputState and writes the typed answers back into it. Load
 * copies a state in and fills the widgets. Each name edit and each OK click store the widgets into
 * the private copy, whose OkEnabled and OkPressed decide whether OK is on and whether the dialog
 * closes. ExecuteNewGroupInputForm runs it modally and copies the answers out only on acceptance.
 */
#include "shell/groups/new_group_input_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelagon {

TNewGroupInputForm::TNewGroupInputForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewGroupInputForm"));
    // The title and the label text set here are replaced by Load.
    setWindowTitle(QStringLiteral("New Group"));
    setMinimumSize(260, 190);
    auto *layout = new QVBoxLayout(this);
    NameLbl = new QLabel(QStringLiteral("Name"), this);
    NameLbl->setObjectName(QStringLiteral("NameLbl"));
    layout->addWidget(NameLbl);
    GroupNameTxt = new QLineEdit(this);
    GroupNameTxt->setObjectName(QStringLiteral("GroupNameTxt"));
    layout->addWidget(GroupNameTxt);
    layout->addWidget(new QLabel(QStringLiteral("Description"), this));
    GroupDescriptionTxt = new QPlainTextEdit(this);
    GroupDescriptionTxt->setObjectName(QStringLiteral("GroupDescriptionTxt"));
    layout->addWidget(GroupDescriptionTxt);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    // OK starts disabled because the name line starts empty.
    OkBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // Every change of the name text refreshes whether OK is enabled.
    connect(GroupNameTxt, &QLineEdit::textChanged, this, [this] { GroupNameTxtChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewGroupInputForm::Load(const TNewGroupInputState &state)
{
    // The whole state is copied, so Forbidden, Caption and NameIsFileName reach OkPressed through
    // state_.
    state_ = state;
    setWindowTitle(state.Caption);
    NameLbl->setText(state.Label);
    GroupNameTxt->setText(state.Name);
    GroupDescriptionTxt->setPlainText(state.DescriptionText);
    // Called directly because setText emits no textChanged when the text does not change, for
    // example with an empty preset.
    GroupNameTxtChange();
}

void TNewGroupInputForm::StoreInto(TNewGroupInputState &state) const
{
    state.Name = GroupNameTxt->text();
    state.DescriptionText = GroupDescriptionTxt->toPlainText();
}

void TNewGroupInputForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class show, so typing lands in the name line.
    GroupNameTxt->setFocus();
}

void TNewGroupInputForm::GroupNameTxtChange()
{
    StoreInto(state_);
    OkBtn->setEnabled(state_.OkEnabled());
}

void TNewGroupInputForm::OkBtnClick()
{
    StoreInto(state_);
    // A refused name or a declined overwrite leaves the dialog open with the typed text.
    if (state_.OkEnabled() && state_.OkPressed())
        accept();
}

bool ExecuteNewGroupInputForm(TNewGroupInputState &state)
{
    // The parent is whatever window is active, possibly none. The form lives on the stack and is
    // destroyed when the function returns.
    TNewGroupInputForm form(QApplication::activeWindow());
    form.Load(state);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The answers are copied out only on acceptance; Cancel leaves the caller's state as it was
    // passed.
    form.StoreInto(state);
    return true;
}

} // namespace pelagon
