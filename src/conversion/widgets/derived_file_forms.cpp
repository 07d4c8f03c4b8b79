/*
 * Builds the time-synchronous-data and rate-of-change settings dialogs and runs both through
 * RunSettingsForm. LoadSettings copies the stored settings into the controls before the dialog
 * shows, and StoreSettings copies the controls back only on OK. TTSDForm uses a fresh local state
 * in each call. TROCForm keeps state_ between calls, so its milli handler can let the state adjust
 * the decimals and then redisplay them.
 */
#include "conversion/widgets/derived_file_forms.h"

#include "conversion/widgets/form_lifetime.h"
#include "core/widgets/radio_group.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

TTSDForm::TTSDForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Time Synchronous Data Settings"));
    // Item index 0 is one hour through 3, one minute; the index itself is what the state stores.
    SampleInterval = new TRadioGroup(QStringLiteral("Sample Interval"),
                                     {QStringLiteral("   1 Hour"), QStringLiteral("10 Minutes"),
                                      QStringLiteral("  5 Minutes"), QStringLiteral("  1 Minute")},
                                     this);
    IncludeEmptyCells = new QCheckBox(QStringLiteral("Include empty cells"), this);
    Make = new QCheckBox(QStringLiteral("Make TSD file when converting DAD -> DAT"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SampleInterval);
    layout->addWidget(IncludeEmptyCells);
    layout->addWidget(Make);
    layout->addWidget(MakeOkCancel());
}

void TTSDForm::LoadSettings()
{
    TTSDFormState state;
    state.Load();
    SampleInterval->SetItemIndex(state.SampleInterval);
    IncludeEmptyCells->setChecked(state.IncludeEmptyCells);
    Make->setChecked(state.Make);
}

void TTSDForm::StoreSettings()
{
    TTSDFormState state;
    // A negative index, meaning no item is chosen, is stored as 0, the one-hour interval, so the
    // narrowing cast never sees a negative value.
    const int interval = SampleInterval->ItemIndex();
    state.SampleInterval = static_cast<std::uint8_t>(interval < 0 ? 0 : interval);
    state.IncludeEmptyCells = IncludeEmptyCells->isChecked();
    state.Make = Make->isChecked();
    state.Store();
}

TROCForm::TROCForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Rate Of Change Data Settings"));
    Make = new QCheckBox(QStringLiteral("Make ROC file when converting DAD->DAT"), this);
    TimeUnit = new TRadioGroup(QStringLiteral("Time Unit Selection"),
                               {QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("sec"),
                                QStringLiteral("no unit (constant = 1)")},
                               this);
    Milli = new QCheckBox(QStringLiteral("Units are expressed with a prefix milli (E-3) "), this);
    // The 0-4 range matches the caption beside the spin.
    Decimals = MakeSpin(0, 4, this);
    auto *decimalsRow = new QHBoxLayout;
    decimalsRow->addWidget(Decimals);
    decimalsRow->addWidget(new QLabel(QStringLiteral("Number of decimals (0-4)"), this));
    decimalsRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Make);
    layout->addWidget(TimeUnit);
    layout->addWidget(Milli);
    layout->addLayout(decimalsRow);
    layout->addWidget(MakeOkCancel());
    connect(Milli, &QCheckBox::clicked, this, [this] { MilliClick(); });
}

void TROCForm::Show()
{
    Make->setChecked(state_.Make);
    TimeUnit->SetItemIndex(state_.TimeUnit);
    Milli->setChecked(state_.Milli);
    Decimals->setValue(state_.Decimals);
    // Whether decimals can be edited is decided by the state, not by the Milli checkbox directly.
    Decimals->setEnabled(state_.DecimalsEnabled());
}

void TROCForm::LoadSettings()
{
    state_.Load();
    Show();
}

void TROCForm::MilliClick()
{
    // The shown decimals go into the state first so SetMilli can adjust them; the possibly changed
    // value and its enablement are then written back. For example, the state may change Decimals
    // when milli turns on.
    state_.Decimals = Decimals->value();
    state_.SetMilli(Milli->isChecked());
    Decimals->setValue(state_.Decimals);
    Decimals->setEnabled(state_.DecimalsEnabled());
}

void TROCForm::StoreSettings()
{
    state_.Make = Make->isChecked();
    const int unit = TimeUnit->ItemIndex();
    // A negative index falls back to 1, minute, unlike the TSD interval, which falls back to its
    // first item.
    state_.TimeUnit = static_cast<std::uint16_t>(unit < 0 ? 1 : unit);
    state_.Milli = Milli->isChecked();
    state_.Decimals = Decimals->value();
    state_.Store();
}

bool ExecuteTSDForm()
{
    return RunSettingsForm<TTSDForm>();
}

bool ExecuteROCForm()
{
    return RunSettingsForm<TROCForm>();
}

} // namespace pelagon
