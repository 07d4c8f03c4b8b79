/*
 * Builds the Retrieve Data Options dialog and moves a TUplDefState in and out of it. Execute
 * copies the state's figures into the labels and spin box, runs the dialog modally and, on OK,
 * reads the typed byte count and the checked radio button back into the state. ShowUplDefForm
 * makes a new dialog for each call, over the given parent or the active window.
 */
#include "shell/retrieval/retrieve_options_form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

TUplDefForm::TUplDefForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Retrieve Data Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    UserRBtn = new QRadioButton(QStringLiteral("User defined number of byte"), this);
    MaxRbtn = new QRadioButton(QStringLiteral("The whole recorder memory: "), this);
    LNDRbtn = new QRadioButton(QStringLiteral("Last saved number of byte: "), this);
    UND = new QSpinBox(this);
    // The spin box range is the same 0 to MaxUserBytes that Load and Store clamp to, so the casts
    // to int keep every value.
    UND->setRange(0, static_cast<int>(TUplDefState::MaxUserBytes));
    Sbyte = new QLabel(this);
    Smeas = new QLabel(this);
    MNM = new QLabel(this);
    MNB = new QLabel(this);
    MNB2 = new QLabel(this);

    auto *grid = new QGridLayout;
    grid->addWidget(UserRBtn, 0, 0);
    grid->addWidget(UND, 0, 1);
    grid->addWidget(MaxRbtn, 1, 0);
    grid->addWidget(MNB, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("bytes,"), this), 1, 2);
    grid->addWidget(MNM, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("measurements"), this), 1, 4);
    grid->addWidget(LNDRbtn, 2, 0);
    grid->addWidget(Sbyte, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("bytes,"), this), 2, 2);
    grid->addWidget(Smeas, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("measurements"), this), 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("Recorder memory [byte]:"), this), 3, 0);
    grid->addWidget(MNB2, 3, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // The three radio buttons share this parent and so exclude each other; the spin box follows
    // the user-defined button as it is ticked or unticked.
    connect(UserRBtn, &QRadioButton::toggled, UND, &QWidget::setEnabled);
}

bool TUplDefForm::Execute(TUplDefState &state)
{
    UND->setValue(static_cast<int>(state.UserBytes));
    Sbyte->setText(state.LastSavedBytesText);
    Smeas->setText(state.LastSavedMeasurementsText);
    MNM->setText(QString::number(state.CapacityMeasurements));
    MNB->setText(QString::number(state.CapacityBytes));
    MNB2->setText(QString::number(state.CapacityBytes));
    UserRBtn->setChecked(state.Amount == TRetrieveAmount::UserDefined);
    // A state that is not user-defined ticks the last-saved button, as Load never starts from the
    // whole memory.
    LNDRbtn->setChecked(state.Amount != TRetrieveAmount::UserDefined);
    UND->setEnabled(state.UserBytesEnabled());
    if (exec() != QDialog::Accepted)
        return false;
    // The spin box value is read even while disabled, so a count typed earlier is carried into
    // state whichever button is ticked.
    state.UserBytes = UND->value();
    state.Amount = UserRBtn->isChecked()  ? TRetrieveAmount::UserDefined
                   : MaxRbtn->isChecked() ? TRetrieveAmount::WholeMemory
                                          : TRetrieveAmount::LastSaved;
    return true;
}

bool ShowUplDefForm(TUplDefState &state, QWidget *parent)
{
    // Without a parent the active window owns the dialog, so it opens over whatever window has
    // focus.
    TUplDefForm form(parent ? parent : QApplication::activeWindow());
    return form.Execute(state);
}

} // namespace pelagon
