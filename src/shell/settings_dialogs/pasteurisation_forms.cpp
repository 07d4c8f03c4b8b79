/*
 * Builds and runs the pasteurisation limit dialog and the pasteurisation calculator. The limit
 * dialog's spin value becomes TSetCovState::PUST and is stored only on OK. The calculator reads
 * its three spin boxes as text, solves with Calculate for the quantity chosen in its radio group
 * and writes all three values back. ChooseResult marks the solved field.
 */
#include "shell/settings_dialogs/pasteurisation_forms.h"

#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

TSetCovForm::TSetCovForm(const TSetCovState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetCovForm"));
    setWindowTitle(QStringLiteral("Pasteurisation Definition"));
    auto *layout = new QVBoxLayout(this);
    PUST = LabelledSpin(layout, this, "PUST", QStringLiteral("Pasteurisation Temperature Start Limit (°C)"), 0, 99,
                        state.PUST);
    QDialogButtonBox *buttons = AddOkCancel(this, layout);
    // Cancel is the default button, so pressing Enter in this dialog cancels rather than stores.
    buttons->button(QDialogButtonBox::Ok)->setDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
}

TCalcForm::TCalcForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalcForm"));
    setWindowTitle(QStringLiteral("Pasteurization Calculator"));
    auto *layout = new QVBoxLayout(this);
    Crg = new TRadioGroup(QStringLiteral("Crg"), QStringLiteral("Select Result Parameter"),
                          {QStringLiteral("Time duration (minutes)"), QStringLiteral("Temperature setpoint (°C)"),
                           QStringLiteral("Pasteurisation Units (PU)")},
                          this);
    layout->addWidget(Crg);
    // The range 1..99999 matches the range Calculate clamps into, so setValue never has to cut a
    // result.
    Time = LabelledSpin(layout, this, "Time", QStringLiteral("Time"), 1, 99999, 50);
    Temp = LabelledSpin(layout, this, "Temp", QStringLiteral("Temp"), 1, 99999, 60);
    PU = LabelledSpin(layout, this, "PU", QStringLiteral("PU"), 1, 99999, 17);
    auto *buttons = new QDialogButtonBox(this);
    CalcBtn = buttons->addButton(QStringLiteral("Calc"), QDialogButtonBox::ActionRole);
    CalcBtn->setAutoDefault(false);
    QPushButton *exit = buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::AcceptRole);
    exit->setDefault(true);
    layout->addWidget(buttons);
    connect(CalcBtn, &QPushButton::clicked, this, &TCalcForm::Calc);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // Radio ids are the item positions 0..2, which are the TCalcResult values, so the id casts
    // straight to the enum.
    connect(Crg->Buttons(), &QButtonGroup::idClicked, this,
            [this](int id) { ChooseResult(static_cast<TCalcResult>(id)); });
    // Starts by solving for units, with the radio and the field marking in step.
    Crg->SetItemIndex(2);
    ChooseResult(TCalcResult::Units);
}

QSpinBox *TCalcForm::Field(TCalcResult result) const
{
    switch (result) {
    case TCalcResult::Time:
        return Time;
    case TCalcResult::Temperature:
        return Temp;
    case TCalcResult::Units:
        return PU;
    }
    // Reached only for a value outside the enum.
    return PU;
}

void TCalcForm::ChooseResult(TCalcResult result)
{
    for (QSpinBox *field : {Time, Temp, PU}) {
        const bool chosen = field == Field(result);
        // The solved field is read-only; every other field gets the application's text colour
        // back, so switching the result clears the old red.
        field->setReadOnly(chosen);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, chosen ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
        field->setPalette(palette);
    }
}

void TCalcForm::Calc()
{
    // With no radio checked, the calculator solves for units, as it does at start.
    const int index = Crg->ItemIndex() < 0 ? 2 : Crg->ItemIndex();
    const auto read = [](const QSpinBox *field) { return ReadCalcField(field->text()); };
    const TCalcValues values = Calculate({read(Time), read(Temp), read(PU)}, static_cast<TCalcResult>(index));
    Time->setValue(values.Time);
    Temp->setValue(values.Temp);
    PU->setValue(values.PU);
}

bool ExecutePasteurisationDefinition()
{
    TSetCovState state;
    state.Load();
    TSetCovForm form(state, DialogParent());
    // Cancel leaves the stored limit as it was.
    if (!RunCentred(form))
        return false;
    state.PUST = form.PUST->value();
    state.Store();
    return true;
}

void ShowPasteurisationCalculator()
{
    TCalcForm form(DialogParent());
    RunCentred(form);
}

} // namespace pelagon
