/*
 * Builds one limits dialog class, TDefTOORForm, that serves several channel families by holding a
 * polymorphic TDefTOORFormState. Every row is created up front, and ShowState shows, hides and
 * relabels rows by casting the state to each derived type. ReadControls writes back only the rows
 * the state's type owns. Default, Previous and OK read the controls first, ask the state to act,
 * then redisplay. OorForm keeps a separate dialog for each state type, which RunOorForm loads and,
 * on OK, stores. The file also defines the OOR correction dialog, a simple pair of radio groups.
 */
#include "conversion/widgets/oor_limit_forms.h"

#include "conversion/widgets/form_lifetime.h"
#include "core/util/application_lifetime.h"
#include "core/widgets/radio_group.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

QSpinBox *Spin(int minimum, int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

// Caption, range and DV spins follow shown, while the UV spins need both shown and uvShown; null
// entries are skipped, which covers Salinity's removed DV spins.
void SetRowShown(const TLimitRowControls &row, bool shown, bool uvShown)
{
    for (QWidget *widget : {static_cast<QWidget *>(row.Caption), static_cast<QWidget *>(row.Range),
                            static_cast<QWidget *>(row.DvMin), static_cast<QWidget *>(row.DvMax)})
        if (widget)
            widget->setVisible(shown);
    for (QWidget *widget : {static_cast<QWidget *>(row.UvMin), static_cast<QWidget *>(row.UvMax)})
        if (widget)
            widget->setVisible(shown && uvShown);
}

// Each OOR form is made on first use and kept until the application ends.
template <class State>
TDefTOORForm &OorForm()
{
    // One static pointer per State instantiation, so each family of limits gets its own dialog
    // built around its own state type.
    static QPointer<TDefTOORForm> form;
    return ApplicationInstance(form, [] { return new TDefTOORForm(std::make_unique<State>()); });
}

template <class State>
bool RunOorForm()
{
    // Cancel stores nothing; only an accepted dialog writes the limits back through StoreLimits.
    TDefTOORForm &form = OorForm<State>();
    form.LoadLimits();
    if (form.ShowModal() != QDialog::Accepted)
        return false;
    form.StoreLimits();
    return true;
}

} // namespace

void TLimitRowControls::Show(const TLimitRow &row) const
{
    // Writes both DV spins unconditionally, so it must not be used on a row whose DV spins are
    // null; ShowState sets Salinity's unit spins directly for that reason.
    DvMin->setValue(row.DV.Min);
    DvMax->setValue(row.DV.Max);
    if (UvMin)
        UvMin->setValue(row.UV.Min);
    if (UvMax)
        UvMax->setValue(row.UV.Max);
}

void TLimitRowControls::Read(TLimitRow &row) const
{
    // Only DvMin and UvMin are tested, relying on each min/max pair being both present or both
    // null.
    if (DvMin) {
        row.DV.Min = DvMin->value();
        row.DV.Max = DvMax->value();
    }
    if (UvMin) {
        row.UV.Min = UvMin->value();
        row.UV.Max = UvMax->value();
    }
}

TLimitRowControls TDefTOORForm::AddRow(QGridLayout *grid, int row, const QString &caption, const QString &range,
                                       int uvMin, int uvMax, int uvMaxLow, int uvMaxHigh)
{
    // Each row fills grid columns 0-5: caption, range text, DV min and max bounded by the state's
    // constants, then UV min and max with the per-row ranges passed in.
    TLimitRowControls controls;
    controls.Caption = new QLabel(caption, this);
    controls.Range = new QLabel(range, this);
    controls.DvMin = Spin(TDefTOORFormState::MinDvLow, TDefTOORFormState::MinDvHigh, this);
    controls.DvMax = Spin(TDefTOORFormState::MaxDvLow, TDefTOORFormState::MaxDvHigh, this);
    controls.UvMin = Spin(uvMin, uvMax, this);
    controls.UvMax = Spin(uvMaxLow, uvMaxHigh, this);
    grid->addWidget(controls.Caption, row, 0);
    grid->addWidget(controls.Range, row, 1);
    grid->addWidget(controls.DvMin, row, 2);
    grid->addWidget(controls.DvMax, row, 3);
    grid->addWidget(controls.UvMin, row, 4);
    grid->addWidget(controls.UvMax, row, 5);
    return controls;
}

TDefTOORForm::TDefTOORForm(std::unique_ptr<TDefTOORFormState> state, QWidget *parent)
    : TMasterForm(parent), state_(std::move(state))
{
    setWindowTitle(state_->Caption);
    auto *grid = new QGridLayout;
    // Rows 0 and 1 hold the column headings, so data rows start at row 2.
    grid->addWidget(new QLabel(QStringLiteral("Decimal values (0-4095)"), this), 0, 2, 1, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Unit values"), this), 0, 4, 1, 2, Qt::AlignCenter);
    for (int column : {2, 4}) {
        grid->addWidget(new QLabel(QStringLiteral("Min"), this), 1, column, Qt::AlignCenter);
        grid->addWidget(new QLabel(QStringLiteral("Max"), this), 1, column + 1, Qt::AlignCenter);
    }
    const QString temperatureRange = QStringLiteral("(-10  -  120 °C)");
    // Temperature unit limits: min -50 to 100, max 5 to 300; inner temperature uses the same
    // ranges.
    Temperature = AddRow(grid, 2, QStringLiteral("Temperature"), temperatureRange, -50, 100, 5, 300);
    InnerTemperature = AddRow(grid, 3, QStringLiteral("Temp. inner"), temperatureRange, -50, 100, 5, 300);
    Pressure = AddRow(grid, 4, QStringLiteral("Pressure"), QStringLiteral("( 0 - 3000 m)"), 0, 3000, 1, 3000);
    Conductivity = AddRow(grid, 5, QStringLiteral("Conductivity"), QString(), 0, 100, 1, 100);
    Salinity = AddRow(grid, 6, QStringLiteral("Salinity"), QString(), 0, 100, 1, 100);
    // Salinity has unit limits only.
    Salinity.DvMin->hide();
    Salinity.DvMax->hide();
    // Nulling the pointers makes Read and SetRowShown skip them, so the hidden spins never
    // reappear and never feed the state.
    Salinity.DvMin = Salinity.DvMax = nullptr;
    const QStringList axes{QStringLiteral("X-angle"), QStringLiteral("Y-angle"), QStringLiteral("Z-angle")};
    // The angle rows follow salinity, starting at grid row 7, one row per element of Angles.
    for (std::size_t axis = 0; axis < Angles.size(); ++axis)
        Angles[axis] = AddRow(grid, 7 + int(axis), axes.at(qsizetype(axis)), QStringLiteral("(  0  -  180 °)"), 0,
                              150, 10, 180);
    Note = new QLabel(this);
    Override = new QCheckBox(QStringLiteral("Override Default, RID and  RBD OOR Decimal Values"), this);
    DefaultButton = new QPushButton(QStringLiteral("Default"), this);
    PreviousButton = new QPushButton(QStringLiteral("Previous"), this);
    auto *buttons = MakeOkCancel(false);
    buttons->addButton(DefaultButton, QDialogButtonBox::ResetRole);
    buttons->addButton(PreviousButton, QDialogButtonBox::ResetRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Note);
    layout->addWidget(Override);
    layout->addWidget(buttons);

    // OK goes to OkClick rather than straight to accept, so the dialog closes only when the state
    // accepts the limits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    // The current edits are read first so the state can act on them, for example when remembering
    // values for Previous, before defaults are applied and shown.
    connect(DefaultButton, &QPushButton::clicked, this, [this] {
        ReadControls();
        state_->SetDefaults();
        ShowState();
    });
    connect(PreviousButton, &QPushButton::clicked, this, [this] {
        ReadControls();
        state_->RestorePrevious();
        ShowState();
    });
}

void TDefTOORForm::LoadLimits()
{
    state_->LoadLimits();
    ShowState();
}

void TDefTOORForm::StoreLimits()
{
    ReadControls();
    state_->StoreLimits();
}

void TDefTOORForm::OkClick()
{
    ReadControls();
    // The form is redisplayed even on refusal, showing whatever the state holds after Accept;
    // focus then goes to the min spin of the refused pair, when one is found.
    const bool valid = state_->Accept();
    ShowState();
    if (valid)
        accept();
    else if (QSpinBox *spin = MinimumSpinOf(state_->RefusedPair()))
        FocusRefusedField(spin);
}

QSpinBox *TDefTOORForm::MinimumSpinOf(const TLimitPair *pair) const
{
    // Matches the pair by address against each row's DV and UV members and returns that row's Min
    // spin; a null pair or one with no spin yields nullptr. For example,
    // &state_->InnerTemperature.UV gives InnerTemperature.UvMin. Salinity's DV gives null because
    // its DvMin is null, so the search goes on.
    const auto of = [pair](const TLimitRowControls &controls, const TLimitRow &row) -> QSpinBox * {
        return pair == &row.DV ? controls.DvMin : pair == &row.UV ? controls.UvMin : nullptr;
    };
    QSpinBox *spin = of(Temperature, state_->Temperature);
    if (!spin)
        spin = of(InnerTemperature, state_->InnerTemperature);
    if (auto *td = dynamic_cast<TDefTDOORFormState *>(state_.get()); td && !spin)
        spin = of(Pressure, td->Pressure);
    if (auto *ctd = dynamic_cast<TDefCTDOORFormState *>(state_.get()); ctd && !spin) {
        spin = of(Conductivity, ctd->Conductivity);
        if (!spin)
            spin = of(Salinity, ctd->Salinity);
    }
    if (auto *three = dynamic_cast<TDef3DOORFormState *>(state_.get()))
        for (std::size_t axis = 0; axis < Angles.size() && !spin; ++axis)
            spin = of(Angles[axis], three->Angles[axis]);
    if (auto *two = dynamic_cast<TDef2DOORFormState *>(state_.get()))
        for (std::size_t axis = 0; axis < two->Angles.size() && !spin; ++axis)
            spin = of(Angles[axis], two->Angles[axis]);
    return spin;
}

void TDefTOORForm::ShowState()
{
    setWindowTitle(state_->Caption);
    Override->setChecked(state_->OverrideDefaults);
    Temperature.Show(state_->Temperature);
    // Temperature is the one row always shown, unit spins included; every other row depends on
    // flags or the state's type.
    SetRowShown(Temperature, true, true);
    InnerTemperature.Show(state_->InnerTemperature);
    SetRowShown(InnerTemperature, state_->InnerTemperature.Shown, true);
    auto *td = dynamic_cast<TDefTDOORFormState *>(state_.get());
    // Pressure shows only for TD states that flag it Shown; its caption and range text come from
    // the state.
    SetRowShown(Pressure, td && td->Pressure.Shown, true);
    if (td) {
        Pressure.Caption->setText(td->PressureCaption);
        Pressure.Range->setText(td->PressureRangeCaption);
        Pressure.Show(td->Pressure);
    }
    auto *ctd = dynamic_cast<TDefCTDOORFormState *>(state_.get());
    SetRowShown(Conductivity, ctd != nullptr, true);
    SetRowShown(Salinity, ctd != nullptr, true);
    if (ctd) {
        Conductivity.Show(ctd->Conductivity);
        // Show would dereference Salinity's null DV spins, so only its unit spins are set here.
        Salinity.UvMin->setValue(ctd->Salinity.UV.Min);
        Salinity.UvMax->setValue(ctd->Salinity.UV.Max);
    }
    auto *three = dynamic_cast<TDef3DOORFormState *>(state_.get());
    auto *two = dynamic_cast<TDef2DOORFormState *>(state_.get());
    // A 3D state shows all angle rows with unit limits. A 2D state shows its first rows with
    // per-axis unit visibility, its own captions, and range text only for PitchRoll. Any remaining
    // rows are hidden.
    for (std::size_t axis = 0; axis < Angles.size(); ++axis) {
        if (three) {
            SetRowShown(Angles[axis], true, true);
            Angles[axis].Show(three->Angles[axis]);
        } else if (two && axis < two->Angles.size()) {
            SetRowShown(Angles[axis], true, two->Angles[axis].UVShown);
            Angles[axis].Caption->setText(two->AngleCaptions[axis]);
            Angles[axis].Range->setText(two->PitchRoll ? QStringLiteral("(  0  -  180 °)") : QString());
            Angles[axis].Show(two->Angles[axis]);
        } else {
            SetRowShown(Angles[axis], false, false);
        }
    }
    Note->setText(two ? two->Note : QString());
    // An empty note is hidden so it takes no space.
    Note->setVisible(!Note->text().isEmpty());
    // Resizes the dialog to fit, since the rows shown change with the state's type.
    adjustSize();
}

void TDefTOORForm::ReadControls()
{
    state_->OverrideDefaults = Override->isChecked();
    Temperature.Read(state_->Temperature);
    // Inner temperature is read even when its row is hidden, so the state keeps the value that was
    // last shown there.
    InnerTemperature.Read(state_->InnerTemperature);
    if (auto *td = dynamic_cast<TDefTDOORFormState *>(state_.get()))
        Pressure.Read(td->Pressure);
    if (auto *ctd = dynamic_cast<TDefCTDOORFormState *>(state_.get())) {
        Conductivity.Read(ctd->Conductivity);
        Salinity.Read(ctd->Salinity);
    }
    if (auto *three = dynamic_cast<TDef3DOORFormState *>(state_.get()))
        for (std::size_t axis = 0; axis < Angles.size(); ++axis)
            Angles[axis].Read(three->Angles[axis]);
    if (auto *two = dynamic_cast<TDef2DOORFormState *>(state_.get()))
        for (std::size_t axis = 0; axis < two->Angles.size(); ++axis)
            Angles[axis].Read(two->Angles[axis]);
}

TDEfOorCorrForm::TDEfOorCorrForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("OOR Correction"));
    DvCorrection = new TRadioGroup(
        QStringLiteral("DV-Correction"),
        {QStringLiteral("No Correction"), QStringLiteral("Last Value"), QStringLiteral("Max/Min DV-limits")}, this);
    UvCorrection = new TRadioGroup(
        QStringLiteral("UV-Correction"),
        {QStringLiteral("No Correction"), QStringLiteral("Last Value"), QStringLiteral("Max/Min UV-limits")}, this);
    auto *groups = new QHBoxLayout;
    groups->addWidget(DvCorrection);
    groups->addWidget(UvCorrection);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(MakeOkCancel());
}

void TDEfOorCorrForm::LoadSettings()
{
    state_.Load();
    DvCorrection->SetItemIndex(state_.DvCorrection);
    UvCorrection->SetItemIndex(state_.UvCorrection);
}

void TDEfOorCorrForm::StoreSettings()
{
    // A negative index, meaning no choice, is stored as 0, no correction.
    state_.DvCorrection = std::max(0, DvCorrection->ItemIndex());
    state_.UvCorrection = std::max(0, UvCorrection->ItemIndex());
    state_.Store();
}

// Each runner passes a distinct state type and so gets its own dialog instance.
bool ExecuteDefTOORForm()
{
    return RunOorForm<TDefTOORFormState>();
}

bool ExecuteDefTDOORForm()
{
    return RunOorForm<TDefTDOORFormState>();
}

bool ExecuteDefCTDOORForm()
{
    return RunOorForm<TDefCTDOORFormState>();
}

bool ExecuteDef3DOORForm()
{
    return RunOorForm<TDef3DOORFormState>();
}

bool ExecuteDef2DOORForm()
{
    return RunOorForm<TDef2DOORFormState>();
}

bool ExecuteDEfOorCorrForm()
{
    return RunSettingsForm<TDEfOorCorrForm>();
}

} // namespace pelagon
