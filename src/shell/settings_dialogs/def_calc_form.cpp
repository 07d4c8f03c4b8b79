/*
 * Builds the battery-calculation parameters dialog from a TDefCalcState in three stacked panels:
 * memory size; the GPS and logic parameters with the CT box; and an option panel that is always
 * hidden. The state's flags show or hide each part. The form works on its own copy of the state
 * and rebuilds the memory radio group when an option box changes it. ExecuteDefCalcForm runs Load,
 * the dialog, StoreInto and Store in that order.
 */
#include "shell/settings_dialogs/def_calc_form.h"

#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

TDefCalcForm::TDefCalcForm(const TDefCalcState &state, QWidget *parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("DefCalcForm"));
    setWindowTitle(QStringLiteral("Set NMS Batt. Calc.  parameters "));
    auto *layout = new QVBoxLayout(this);

    TopPanel = new QWidget(this);
    memoryLayout_ = new QVBoxLayout(TopPanel);
    memoryLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TopPanel);
    // No radio group exists yet at this point, so the first build takes its selection from the
    // state.
    RebuildItems();
    TopPanel->setVisible(state.MemoryShown);

    MiddlePanel = new QWidget(this);
    auto *middle = new QVBoxLayout(MiddlePanel);
    QLabel *gpsLabel = nullptr;
    QLabel *logicLabel = nullptr;
    NGPS = LabelledSpin(middle, MiddlePanel, "NGPS", QStringLiteral("Number of  GPS Measurements"), 0, 9999,
                        state.NGPS, &gpsLabel);
    NGPS->setSingleStep(10);
    NLogic = LabelledSpin(middle, MiddlePanel, "NLogic", QStringLiteral("Time on deck/land (0-100%)"), 0, 100,
                          state.NLogic, &logicLabel);
    gpsLabel->setVisible(state.GpsRow);
    NGPS->setVisible(state.GpsRow);
    logicLabel->setVisible(state.LogicRow);
    NLogic->setVisible(state.LogicRow);
    CT = new QCheckBox(QStringLiteral("CT Type"), MiddlePanel);
    CT->setObjectName(QStringLiteral("CT"));
    CT->setChecked(state.CT);
    CT->setVisible(state.CTShown);
    middle->addWidget(CT);
    MiddlePanel->setVisible(state.MiddleShown);
    layout->addWidget(MiddlePanel);

    // Kept for the variants this edition does not offer.
    OptionPanel = new QWidget(this);
    auto *options = new QVBoxLayout(OptionPanel);
    TempOnlyChk = new QCheckBox(QStringLiteral("Temp. only"), OptionPanel);
    TempOnlyChk->setChecked(state.TempOnly);
    TempOnlyChk->setVisible(state.TempOnlyShown);
    BurstChk = new QCheckBox(state.BurstCaption, OptionPanel);
    BurstChk->setChecked(state.BurstChecked);
    BurstChk->setEnabled(state.BurstEnabled);
    options->addWidget(TempOnlyChk);
    options->addWidget(BurstChk);
    OptionPanel->setVisible(false);
    layout->addWidget(OptionPanel);
    connect(TempOnlyChk, &QCheckBox::clicked, this, [this](bool checked) {
        state_.TempOnly = checked;
        RebuildItems();
    });
    connect(BurstChk, &QCheckBox::clicked, this, [this](bool checked) {
        state_.BurstChecked = checked;
        RebuildItems();
    });
    AddOkCancel(this, layout);
}

void TDefCalcForm::RebuildItems()
{
    // Reading the current choice before deleting the group keeps the user's selection across a
    // rebuild, for example when Temp. only swaps the capacities in every caption.
    const int selected = RG ? RG->ItemIndex() : state_.Selected;
    if (RG) {
        memoryLayout_->removeWidget(RG);
        delete RG;
    }
    RG = new TRadioGroup(QStringLiteral("RG"), QStringLiteral("Memory size"), state_.Items(), TopPanel);
    RG->SetItemIndex(selected);
    memoryLayout_->addWidget(RG);
}

void TDefCalcForm::StoreInto(TDefCalcState &state) const
{
    // Starts from the form's copy so the flags set by Load pass through unchanged, then overwrites
    // the fields the user can edit.
    state = state_;
    state.Selected = RG->ItemIndex();
    state.NGPS = NGPS->value();
    state.NLogic = NLogic->value();
    state.CT = CT->isChecked();
    state.BurstChecked = BurstChk->isChecked();
    state.TempOnly = TempOnlyChk->isChecked();
}

bool ExecuteDefCalcForm(int mode)
{
    TDefCalcState state;
    state.Load(mode);
    TDefCalcForm form(state, DialogParent());
    // On Cancel nothing is stored, not even the CT box.
    if (!RunCentred(form))
        return false;
    form.StoreInto(state);
    // Store reaches the core state only after StoreInto has merged in the widget values.
    state.Store();
    return true;
}

} // namespace pelagon
