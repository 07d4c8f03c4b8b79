/*
 * Builds the reconversion dialogs for temperature, inner temperature, pressure, conductivity,
 * light and heart rate, plus a linear-adjustment group box that three of them share. Each
 * constructor creates and lays out its controls and registers a check that names the control to
 * point at when an entry is refused. LoadSettings first calls state_.Load() and then fills the
 * controls. StoreSettings reads the controls back into state_, calls state_.Store(), and finally
 * hands the spike component its own StoreSettings. Controls whose enabled or visible state depends
 * on a radio button or checkbox are synced by explicit calls after loading, because setChecked
 * does not emit clicked.
 */
#include "conversion/widgets/channel_definition_forms.h"

#include "conversion/spikes/spike_table.h"
#include "conversion/state/conversion_state.h"
#include "conversion/widgets/form_layout.h"
#include "conversion/widgets/form_lifetime.h"
#include "core/widgets/radio_group.h"
#include "conversion/widgets/single_spike_correction_component.h"
#include "core/widgets/linear_estimation_frame.h"
#include "core/widgets/offset_frame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// Looks the channel's spike-correction record up by the name that its state type defines; the
// result goes straight into the spike component's SetSpikeRecord.
TSpikeRecord *SpikeEntry(const char *name)
{
    return TSingleSpikeCorrection::Find(QString::fromUtf8(name));
}

// The pressure dialog's number edits correct what does not read as a number.
void KeepNumber(QLineEdit *edit)
{
    // textEdited fires only for typing, not for setText, so the correction below cannot re-trigger
    // this handler. Passing edit as the context object ties the connection's lifetime to the
    // widget.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString corrected = NumberEditText(text);
        // Rewrites only when the text actually changed, because setText also moves the cursor and
        // would disrupt normal typing.
        if (corrected != text)
            edit->setText(corrected);
    });
}

} // namespace

TLinearAdjustmentGroup::TLinearAdjustmentGroup(const QString &title, const QString &valueCaption, int maximum,
                                               QWidget *parent)
    : QGroupBox(title, parent)
{
    // These two radios are children of the group box itself, while the slope radios are children
    // of Inner. Qt's auto-exclusivity therefore gives two independent choices: on or off, and
    // which slope.
    NoAdjustment = new QRadioButton(QStringLiteral("No linear adjustment"), this);
    Adjustment = new QRadioButton(valueCaption, this);
    Inner = new QGroupBox(this);
    NegativeSlope = new QRadioButton(QStringLiteral("Negative slope correction"), Inner);
    PositiveSlope = new QRadioButton(QStringLiteral("Positive slope correction"), Inner);
    Value = new QSpinBox(Inner);
    // The ceiling is the caller's maximum, such as the pressure, conductivity or light form's
    // MaxLinearValue constant.
    Value->setRange(0, maximum);
    Days = new QSpinBox(Inner);
    Days->setRange(TLinearAdjustmentState::MinDays, TLinearAdjustmentState::MaxDays);
    // The conductivity form casts this layout to QGridLayout and appends its start-point row as
    // row 3. Changing the layout type or the row use here would break that form.
    auto *inner = new QGridLayout(Inner);
    inner->addWidget(NegativeSlope, 0, 0);
    inner->addWidget(PositiveSlope, 1, 0);
    inner->addWidget(Value, 0, 1);
    inner->addWidget(new QLabel(QStringLiteral("Time span (days)"), Inner), 2, 0);
    inner->addWidget(Days, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NoAdjustment);
    layout->addWidget(Adjustment);
    layout->addWidget(Inner);
    // The handlers use clicked, not toggled, so a programmatic setChecked does not reach OnClick.
    // Show therefore calls OnClick itself.
    connect(NoAdjustment, &QRadioButton::clicked, this, [this] { OnClick(); });
    connect(Adjustment, &QRadioButton::clicked, this, [this] { OnClick(); });
}

void TLinearAdjustmentGroup::Show(const TLinearAdjustmentState &state)
{
    // Both buttons of each pair are set from one flag, so exactly one of them ends up checked. For
    // example, On=false checks "No linear adjustment".
    Adjustment->setChecked(state.On);
    NoAdjustment->setChecked(!state.On);
    PositiveSlope->setChecked(state.PositiveSlope);
    NegativeSlope->setChecked(!state.PositiveSlope);
    Value->setValue(state.Value);
    Days->setValue(state.Days);
    // Syncs Inner's visibility with the radio just set, because setChecked emitted no clicked
    // signal.
    OnClick();
}

void TLinearAdjustmentGroup::Read(TLinearAdjustmentState &state) const
{
    // Only the "on" and "positive" buttons are read; their partners are implied. Value and Days
    // are read even when the adjustment is off, so they survive a round trip with it switched off.
    state.On = Adjustment->isChecked();
    state.PositiveSlope = PositiveSlope->isChecked();
    state.Value = Value->value();
    state.Days = Days->value();
}

void TLinearAdjustmentGroup::OnClick()
{
    const bool on = Adjustment->isChecked();
    // Inner is both hidden and disabled, which covers every child. That includes the start-point
    // spin the conductivity form adds to it.
    Inner->setVisible(on);
    Inner->setEnabled(on);
}

// ---- Temperature ----

TDRTForm::TDRTForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Temperature Reconvert Definition "));
    Offset = new TOffSetFrame(QStringLiteral("Temperature offset adjustment"), this);
    Offset->SetValueCaption(QStringLiteral("Offset adjustment value [m°C]"));
    Estimation = new TLinearEstimationFrame(this);
    NoInnerCorrection =
        new QCheckBox(QStringLiteral("Disable inner temperature correction in temperature calculation"), this);
    ShiftGroup = new QGroupBox(QStringLiteral("Dive: Temperature response shift"), this);
    ShiftEnabled = new QCheckBox(QStringLiteral("Enabled"), ShiftGroup);
    // Start and end points both begin at 1, not 0, up to the state's MaxPoint. The shift itself is
    // limited to 1–60 seconds.
    ShiftStart = MakeSpin(1, TDRTFormState::MaxPoint, ShiftGroup);
    ShiftEnd = MakeSpin(1, TDRTFormState::MaxPoint, ShiftGroup);
    ShiftSeconds = MakeSpin(1, 60, ShiftGroup);
    auto *shift = new QGridLayout(ShiftGroup);
    shift->addWidget(ShiftEnabled, 0, 0, 1, 2);
    shift->addWidget(new QLabel(QStringLiteral("Start Point"), ShiftGroup), 1, 0);
    shift->addWidget(ShiftStart, 1, 1);
    shift->addWidget(new QLabel(QStringLiteral("End Point"), ShiftGroup), 2, 0);
    shift->addWidget(ShiftEnd, 2, 1);
    shift->addWidget(new QLabel(QStringLiteral("Shift in seconds"), ShiftGroup), 3, 0);
    shift->addWidget(ShiftSeconds, 3, 1);
    Spike = new TSingleSpikeCorrectionComponent2(this);

    auto *left = new QVBoxLayout;
    left->addWidget(Offset);
    left->addWidget(Spike);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Estimation);
    right->addWidget(ShiftGroup);
    right->addWidget(NoInnerCorrection);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    // The temperature form has no fields of its own to validate, so only the spike component can
    // refuse OK.
    SetOkCheck([this]() -> QWidget * { return Spike->RefusedEdit(); });
    connect(ShiftEnabled, &QCheckBox::clicked, this, [this] { ShiftClick(); });
}

// findChildren searches recursively, so the labels are toggled along with the spins. The checkbox
// is skipped so it stays usable: unchecked leaves it enabled and disables the three spins and
// three labels.
void TDRTForm::ShiftClick()
{
    const bool on = ShiftEnabled->isChecked();
    for (QWidget *widget : ShiftGroup->findChildren<QWidget *>())
        if (widget != ShiftEnabled)
            widget->setEnabled(on);
}

void TDRTForm::LoadSettings()
{
    // Load must come first, because every line below reads from state_.
    state_.Load();
    // The offset frame is filled from the conversion's recon record, not from state_.Offset, which
    // is the value StoreSettings writes.
    Offset->SetSettings(Conversion().Recon.TemperatureOffset, false);
    // The estimation frame speaks in pairs, and the state converts with ToPair here and FromPair
    // in StoreSettings.
    Estimation->SetSettings(state_.Estimation.ToPair());
    NoInnerCorrection->setVisible(state_.NoInnerCorrectionShown);
    NoInnerCorrection->setChecked(state_.NoInnerCorrection);
    ShiftEnabled->setChecked(state_.ShiftEnabled);
    ShiftStart->setValue(state_.ShiftStartPoint);
    ShiftEnd->setValue(state_.ShiftEndPoint);
    ShiftSeconds->setValue(state_.ShiftSeconds);
    // Applies the enabled state for the checkbox value just loaded, since setChecked does not fire
    // the clicked handler.
    ShiftClick();
    Spike->SetSpikeRecord(SpikeEntry(TDRTFormState::SpikeEntryName));
}

void TDRTForm::StoreSettings()
{
    const TOffsetRecord offset = Offset->GetSettings();
    state_.Offset.SetSettings(offset, false);
    state_.Offset.AtRetrieve = offset.AtRetrieve;
    state_.Estimation = TLinearEstimationSetting::FromPair(Estimation->GetSettings());
    state_.NoInnerCorrection = NoInnerCorrection->isChecked();
    state_.ShiftEnabled = ShiftEnabled->isChecked();
    state_.ShiftStartPoint = ShiftStart->value();
    state_.ShiftEndPoint = ShiftEnd->value();
    state_.ShiftSeconds = ShiftSeconds->value();
    // state_ is stored before the spike component stores its own settings; the spike data travels
    // through the spike record, not through state_.
    state_.Store();
    Spike->StoreSettings();
}

// ---- Inner temperature ----

TDRTiForm::TDRTiForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Temp. Inner Reconvert Definition "));
    Offset = new TOffSetFrame(QStringLiteral("Temperature offset adjustment"), this);
    Offset->SetValueCaption(QStringLiteral("Offset adjustment value [m°C]"));
    Estimation = new TLinearEstimationFrame(this);
    NoInnerCorrection =
        new QCheckBox(QStringLiteral("Disable inner temperature correction in temperature calculation"), this);
    Spike = new TSingleSpikeCorrectionComponent2(this);
    auto *left = new QVBoxLayout;
    left->addWidget(Offset);
    left->addWidget(Spike);
    auto *right = new QVBoxLayout;
    right->addWidget(Estimation);
    right->addWidget(NoInnerCorrection);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    SetOkCheck([this]() -> QWidget * { return Spike->RefusedEdit(); });
}

void TDRTiForm::LoadSettings()
{
    state_.Load();
    // Like the temperature form, the offset comes from the conversion's recon record; only the
    // offset and spike parts are loaded here.
    Offset->SetSettings(Conversion().Recon.InnerTemperatureOffset, false);
    Spike->SetSpikeRecord(SpikeEntry(TDRTiFormState::SpikeEntryName));
}

void TDRTiForm::StoreSettings()
{
    state_.Offset.SetSettings(Offset->GetSettings(), false);
    state_.Store();
    Spike->StoreSettings();
}

// ---- Pressure ----

TDRPForm::TDRPForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Pressure Reconvert Definition "));
    GravityGroup = new QGroupBox(QStringLiteral("Depth calculation (g) :"), this);
    StandardGravity = new QRadioButton(QStringLiteral("Use standard acceleration of gravity : 9.81"), GravityGroup);
    UserGravity = new QRadioButton(QStringLiteral("User defined g:  ( 9.78 - 9.832 )"), GravityGroup);
    GravityEdit = new QLineEdit(GravityGroup);
    // Of the pressure form's three text fields, only gravity and freeze temperature get live
    // number correction. The fixed-reference text is checked only when OK is pressed, through
    // Refused.
    KeepNumber(GravityEdit);
    auto *gravity = new QGridLayout(GravityGroup);
    gravity->addWidget(StandardGravity, 0, 0, 1, 2);
    gravity->addWidget(UserGravity, 1, 0);
    gravity->addWidget(GravityEdit, 1, 1);

    DensityGroup = new QGroupBox(QStringLiteral("Depth calculation (Density):"), this);
    UseSWD = new QCheckBox(QStringLiteral("Recorder measures in seawater"), DensityGroup);
    DensityAtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), DensityGroup);
    auto *density = new QVBoxLayout(DensityGroup);
    density->addWidget(UseSWD);
    density->addWidget(DensityAtRetrieve);

    FixedReference = new QCheckBox(QStringLiteral("Perform fixed temperature correction"), this);
    FixedReferenceLabel = new QLabel(QStringLiteral("Fixed reference temperature (°C)"), this);
    FixedReferenceEdit = new QLineEdit(this);

    // The shared linear group is capped at the pressure state's MaxLinearValue.
    Linear = new TLinearAdjustmentGroup(QStringLiteral("Pressure linear adjustment"),
                                        QStringLiteral("Linear adjustment value (mbar)"), TDRPFormState::MaxLinearValue,
                                        this);

    EstimationGroup = new QGroupBox(QStringLiteral("Linear estimation outside calibration range"), this);
    EstimationOn = new QCheckBox(QStringLiteral("Use linear estimation outside calibration "), EstimationGroup);
    EstimationAtRetrieve =
        new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), EstimationGroup);
    auto *estimation = new QVBoxLayout(EstimationGroup);
    estimation->addWidget(new QLabel(QStringLiteral("Note: This overrides OOR  correction definition"), EstimationGroup));
    estimation->addWidget(EstimationOn);
    estimation->addWidget(EstimationAtRetrieve);

    FreezeGroup = new QGroupBox(QStringLiteral("Freeze temperature correction in pressure step"), this);
    UseFreeze = new QCheckBox(QStringLiteral("Use fixed temperatur correction in pressure step"), FreezeGroup);
    // Both freeze points range over 0 to MaxFreezePoint; nothing here forces From to be at or
    // below To.
    FreezeFrom = MakeSpin(0, TDRPFormState::MaxFreezePoint, FreezeGroup);
    FreezeTo = MakeSpin(0, TDRPFormState::MaxFreezePoint, FreezeGroup);
    FreezeTemp = new QLineEdit(FreezeGroup);
    KeepNumber(FreezeTemp);
    auto *freeze = new QGridLayout(FreezeGroup);
    freeze->addWidget(UseFreeze, 0, 0, 1, 6);
    freeze->addWidget(new QLabel(QStringLiteral("From"), FreezeGroup), 1, 0);
    freeze->addWidget(FreezeFrom, 1, 1);
    freeze->addWidget(new QLabel(QStringLiteral("To"), FreezeGroup), 1, 2);
    freeze->addWidget(FreezeTo, 1, 3);
    freeze->addWidget(new QLabel(QStringLiteral("Temp.(°C)"), FreezeGroup), 1, 4);
    freeze->addWidget(FreezeTemp, 1, 5);

    NoTemperatureCorrection =
        new QCheckBox(QStringLiteral("Disable temperature correction in pressure calculation"), this);
    NoInnerTemperatureCorrection =
        new QCheckBox(QStringLiteral("Disable inner temperature correction in pressure calculation"), this);
    Offset = new TOffSetFrame(QStringLiteral("Pressure offset adjustment"), this);
    Offset->SetValueCaption(QStringLiteral("Offset adjustment value [mBAR]"));
    Spike = new TSingleSpikeCorrectionComponent2(this);

    auto *fixed = new QHBoxLayout;
    fixed->addWidget(FixedReferenceLabel);
    fixed->addWidget(FixedReferenceEdit);
    auto *left = new QVBoxLayout;
    left->addWidget(GravityGroup);
    left->addWidget(DensityGroup);
    left->addWidget(FixedReference);
    left->addLayout(fixed);
    left->addWidget(Linear);
    left->addWidget(EstimationGroup);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Offset);
    right->addWidget(FreezeGroup);
    right->addWidget(NoTemperatureCorrection);
    right->addWidget(NoInnerTemperatureCorrection);
    right->addWidget(Spike);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    // Unlike the other forms, pressure checks its own fields before the spike component; see
    // RefusedField.
    SetOkCheck([this] { return RefusedField(); });
}

void TDRPForm::ShowState()
{
    NoTemperatureCorrection->setChecked(state_.NoTemperatureCorrection);
    NoInnerTemperatureCorrection->setChecked(state_.NoInnerTemperatureCorrection);
    // Which optional parts appear is decided by the loaded state. For example, DepthGroupsShown
    // false hides both the gravity and the density groups.
    NoInnerTemperatureCorrection->setVisible(state_.InnerCorrectionShown);
    GravityGroup->setVisible(state_.DepthGroupsShown);
    DensityGroup->setVisible(state_.DepthGroupsShown);
    UserGravity->setChecked(state_.UserGravityOn);
    StandardGravity->setChecked(!state_.UserGravityOn);
    GravityEdit->setText(state_.GravityText);
    UseSWD->setChecked(state_.UseSWD);
    DensityAtRetrieve->setChecked(state_.DensityAtRetrieve);
    FixedReference->setVisible(state_.FixedReferenceShown);
    FixedReferenceLabel->setVisible(state_.FixedReferenceShown);
    FixedReferenceEdit->setVisible(state_.FixedReferenceShown);
    FixedReference->setChecked(state_.FixedReferenceOn);
    // In the pressure-only variant the fixed-reference box stays visible, if shown, but cannot be
    // changed.
    FixedReference->setEnabled(!state_.PressureOnlyVariant);
    FixedReferenceEdit->setText(state_.FixedReferenceText);
    // Show also hides or reveals the slope and days part to match the loaded on/off flag.
    Linear->Show(state_.Linear);
    EstimationOn->setChecked(state_.EstimationOn);
    EstimationAtRetrieve->setChecked(state_.EstimationAtRetrieve);
    UseFreeze->setChecked(state_.UseFreeze);
    FreezeFrom->setValue(state_.FreezeFrom);
    FreezeTo->setValue(state_.FreezeTo);
    FreezeTemp->setText(state_.FreezeTempText);
}

// Copies every control except the offset frame into state_; StoreSettings handles the offset
// separately. Both RefusedField and StoreSettings call this.
void TDRPForm::ReadControls()
{
    state_.NoTemperatureCorrection = NoTemperatureCorrection->isChecked();
    state_.NoInnerTemperatureCorrection = NoInnerTemperatureCorrection->isChecked();
    state_.UserGravityOn = UserGravity->isChecked();
    state_.GravityText = GravityEdit->text();
    state_.UseSWD = UseSWD->isChecked();
    state_.DensityAtRetrieve = DensityAtRetrieve->isChecked();
    state_.FixedReferenceOn = FixedReference->isChecked();
    state_.FixedReferenceText = FixedReferenceEdit->text();
    Linear->Read(state_.Linear);
    state_.EstimationOn = EstimationOn->isChecked();
    state_.EstimationAtRetrieve = EstimationAtRetrieve->isChecked();
    state_.UseFreeze = UseFreeze->isChecked();
    state_.FreezeFrom = FreezeFrom->value();
    state_.FreezeTo = FreezeTo->value();
    state_.FreezeTempText = FreezeTemp->text();
}

QWidget *TDRPForm::RefusedField()
{
    // Reads the controls first, so Refused judges the current texts rather than those loaded. This
    // updates state_, but nothing reaches Store until StoreSettings.
    ReadControls();
    // The state decides which field to refuse, and the matching edit is returned for focus. For
    // example, unreadable gravity text returns GravityEdit and the spike component is never asked.
    switch (state_.Refused()) {
    case TDRPFormState::TField::Gravity: return GravityEdit;
    case TDRPFormState::TField::FixedReference: return FixedReferenceEdit;
    case TDRPFormState::TField::FreezeTemperature: return FreezeTemp;
    case TDRPFormState::TField::None: break;
    }
    // Reached only when the state names no field, so the spike component's check runs last.
    return Spike->RefusedEdit();
}

void TDRPForm::LoadSettings()
{
    state_.Load();
    // ShowState runs after Load so the visibility flags and texts come from fresh state.
    ShowState();
    Offset->SetSettings(Conversion().Recon.PressureOffset, false);
    Spike->SetSpikeRecord(SpikeEntry(TDRPFormState::SpikeEntryName));
}

void TDRPForm::StoreSettings()
{
    // Reading the controls before the offset keeps state_ complete before the single Store call.
    ReadControls();
    const TOffsetRecord offset = Offset->GetSettings();
    state_.Offset.SetSettings(offset, false);
    state_.Offset.AtRetrieve = offset.AtRetrieve;
    state_.Store();
    Spike->StoreSettings();
}

// ---- Conductivity ----

TDRSForm::TDRSForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Conductivity / Salinity Reconvert Definition "));
    NoCircuitCorrection =
        new QCheckBox(QStringLiteral("Disable circuit temperature correction in conductivity calculation"), this);
    UserPressure = new QCheckBox(QStringLiteral("User defined pressure correction in Salinity calculation"), this);
    UserPressureValue = MakeSpin(0, TDRSFormState::MaxDepth, this);
    Linear = new TLinearAdjustmentGroup(QStringLiteral("Conductivity linear adjustment"),
                                        QStringLiteral("Linear adjustment value (µS/cm)"),
                                        TDRSFormState::MaxLinearValue, this);
    // Created inside Linear's inner box, so it hides and disables with the linear adjustment. Row
    // 3 comes after the days row that the group placed at row 2.
    LinearStart = MakeSpin(0, TDRSFormState::MaxStartPoint, Linear->Inner);
    static_cast<QGridLayout *>(Linear->Inner->layout())
        ->addWidget(new QLabel(QStringLiteral("Start in point nr. "), Linear->Inner), 3, 0);
    static_cast<QGridLayout *>(Linear->Inner->layout())->addWidget(LinearStart, 3, 1);
    ZeroWhenDvOor = new QCheckBox(QStringLiteral("Set Conductivity to zero when DV is OOR (low end) "), this);
    Offset = new TOffSetFrame(QStringLiteral("Conductivity offset adjustment"), this);
    Offset->SetValueCaption(QStringLiteral("Offset adjustment value [µS/cm]"));

    auto *load = new QGroupBox(QStringLiteral("Conductivity load correction"), this);
    // Both radios share the load group box as parent, so they are mutually exclusive.
    NoLoadCorrection = new QRadioButton(QStringLiteral("No load correction"), load);
    LoadCorrection = new QRadioButton(QStringLiteral("Load correction measured value (mS/cm)"), load);
    LoadMeasured = new QLineEdit(load);
    LoadReal = new QLineEdit(load);
    auto *loadLayout = new QGridLayout(load);
    loadLayout->addWidget(NoLoadCorrection, 0, 0, 1, 2);
    loadLayout->addWidget(LoadCorrection, 1, 0);
    loadLayout->addWidget(LoadMeasured, 1, 1);
    loadLayout->addWidget(new QLabel(QStringLiteral("Real value (mS/cm)"), load), 2, 0);
    loadLayout->addWidget(LoadReal, 2, 1);
    Spike = new TSingleSpikeCorrectionComponent2(this);

    auto *depth = new QHBoxLayout;
    depth->addWidget(new QLabel(QStringLiteral("Salinity depth correction (m)"), this));
    depth->addWidget(UserPressureValue);
    auto *left = new QVBoxLayout;
    left->addWidget(NoCircuitCorrection);
    left->addWidget(UserPressure);
    left->addLayout(depth);
    left->addWidget(Linear);
    left->addWidget(ZeroWhenDvOor);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Offset);
    right->addWidget(load);
    right->addWidget(Spike);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    SetOkCheck([this]() -> QWidget * { return Spike->RefusedEdit(); });
    // clicked, not toggled, again, so LoadSettings calls LoadCorrectionClick itself after setting
    // the radios.
    connect(NoLoadCorrection, &QRadioButton::clicked, this, [this] { LoadCorrectionClick(); });
    connect(LoadCorrection, &QRadioButton::clicked, this, [this] { LoadCorrectionClick(); });
}

void TDRSForm::LoadCorrectionClick()
{
    const bool on = LoadCorrection->isChecked();
    LoadMeasured->setEnabled(on);
    LoadReal->setEnabled(on);
}

void TDRSForm::LoadSettings()
{
    state_.Load();
    NoCircuitCorrection->setChecked(state_.NoCircuitTemperatureCorrection);
    UserPressure->setVisible(state_.UserPressureShown);
    UserPressure->setChecked(state_.UserPressureOn);
    UserPressureValue->setValue(state_.UserPressure);
    Linear->Show(state_.Linear);
    // Set after Linear->Show, which has already fixed whether the inner box holding this spin is
    // visible.
    LinearStart->setValue(state_.LinearStartPoint);
    ZeroWhenDvOor->setChecked(state_.ZeroWhenDvOor);
    // Unlike the other forms, conductivity fills its offset frame from state_.Offset, with the
    // flag true. The retrieval checkbox is then set directly from the state's AtRetrieve.
    Offset->SetSettings(state_.Offset.GetSettings(), true);
    Offset->RetrieveCheck()->setChecked(state_.Offset.AtRetrieve);
    LoadCorrection->setChecked(state_.LoadCorrectionOn);
    NoLoadCorrection->setChecked(!state_.LoadCorrectionOn);
    LoadMeasured->setText(state_.LoadMeasuredText);
    LoadReal->setText(state_.LoadRealText);
    // With LoadCorrectionOn false, both load edits end up disabled even though they still show
    // their loaded texts.
    LoadCorrectionClick();
    Spike->SetSpikeRecord(SpikeEntry(TDRSFormState::SpikeEntryName));
}

void TDRSForm::StoreSettings()
{
    state_.NoCircuitTemperatureCorrection = NoCircuitCorrection->isChecked();
    state_.UserPressureOn = UserPressure->isChecked();
    state_.UserPressure = UserPressureValue->value();
    Linear->Read(state_.Linear);
    state_.LinearStartPoint = LinearStart->value();
    state_.ZeroWhenDvOor = ZeroWhenDvOor->isChecked();
    const TOffsetRecord offset = Offset->GetSettings();
    // Writes the offset back with the same true flag used when loading.
    state_.Offset.SetSettings(offset, true);
    state_.Offset.AtRetrieve = offset.AtRetrieve;
    state_.Store();
    Spike->StoreSettings();
}

// ---- Light ----

TDRLForm::TDRLForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Light Reconvertion Definition "));
    Offset = new TOffSetFrame(QStringLiteral("Light offset adjustment"), this);
    Offset->SetValueCaption(QStringLiteral("Offset adjustment value [mLUX]"));
    NoTemperatureCorrection =
        new QCheckBox(QStringLiteral("Disable temperature correction in light calculation"), this);
    Linear = new TLinearAdjustmentGroup(QStringLiteral("Light linear adjustment"),
                                        QStringLiteral("Linear adjustment value (mLux)"), TDRLFormState::MaxLinearValue,
                                        this);
    auto *estimation = new QGroupBox(QStringLiteral("Linear estimation outside calibration range"), this);
    EstimationOn = new QCheckBox(QStringLiteral("Use linear estimation outside calibration "), estimation);
    EstimationAtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), estimation);
    auto *estimationLayout = new QVBoxLayout(estimation);
    estimationLayout->addWidget(EstimationOn);
    estimationLayout->addWidget(EstimationAtRetrieve);
    Spike = new TSingleSpikeCorrectionComponent2(this);

    auto *left = new QVBoxLayout;
    left->addWidget(Offset);
    left->addWidget(Spike);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(NoTemperatureCorrection);
    right->addWidget(Linear);
    right->addWidget(estimation);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    SetOkCheck([this]() -> QWidget * { return Spike->RefusedEdit(); });
}

void TDRLForm::LoadSettings()
{
    state_.Load();
    // The offset frame is filled from the conversion's recon record again, not from state_.Offset.
    Offset->SetSettings(Conversion().Recon.LightOffset, false);
    NoTemperatureCorrection->setChecked(state_.NoTemperatureCorrection);
    // Show both sets the controls and syncs the inner box's visibility.
    Linear->Show(state_.Linear);
    EstimationOn->setChecked(state_.EstimationOn);
    EstimationAtRetrieve->setChecked(state_.EstimationAtRetrieve);
    Spike->SetSpikeRecord(SpikeEntry(TDRLFormState::SpikeEntryName));
}

void TDRLForm::StoreSettings()
{
    const TOffsetRecord offset = Offset->GetSettings();
    state_.Offset.SetSettings(offset, false);
    state_.Offset.AtRetrieve = offset.AtRetrieve;
    state_.NoTemperatureCorrection = NoTemperatureCorrection->isChecked();
    Linear->Read(state_.Linear);
    state_.EstimationOn = EstimationOn->isChecked();
    state_.EstimationAtRetrieve = EstimationAtRetrieve->isChecked();
    state_.Store();
    Spike->StoreSettings();
}

// ---- Heart rate ----

TDRHForm::TDRHForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Heart Rate Reconvert Definition "));
    auto *filter = new QGroupBox(QStringLiteral("Filter HR with QI and limits"), this);
    UseCorrection = new QCheckBox(QStringLiteral("Use HR correction"), filter);
    LimitsWithQi = new TRadioGroup(QStringLiteral("Limits with QI filter"),
                                   {QStringLiteral("Disabled"), QStringLiteral("AND"), QStringLiteral("OR")}, filter);
    FilterOptions =
        new TRadioGroup(QStringLiteral("HR filter options"),
                        {QStringLiteral("QI=3"), QStringLiteral("QI=3 and 2"), QStringLiteral("Limits only")}, filter);
    FilterOutput = new TRadioGroup(QStringLiteral("HR filter output"),
                                   {QStringLiteral("As last good HR value"), QStringLiteral("Remove")}, filter);
    HighLimit = MakeSpin(0, TDRHFormState::MaxLimit, filter);
    // These starting values of 600 and 200 are replaced as soon as LoadSettings copies the stored
    // limits in.
    HighLimit->setValue(600);
    LowLimit = MakeSpin(0, TDRHFormState::MaxLimit, filter);
    LowLimit->setValue(200);
    auto *limits = new QGridLayout;
    limits->addWidget(new QLabel(QStringLiteral("High limit"), filter), 0, 0);
    limits->addWidget(HighLimit, 0, 1);
    limits->addWidget(new QLabel(QStringLiteral("Low limit"), filter), 1, 0);
    limits->addWidget(LowLimit, 1, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(LimitsWithQi);
    groups->addWidget(FilterOptions);
    groups->addWidget(FilterOutput);
    auto *filterLayout = new QVBoxLayout(filter);
    filterLayout->addWidget(UseCorrection);
    filterLayout->addLayout(groups);
    filterLayout->addLayout(limits);
    Spike = new TSingleSpikeCorrectionComponent2(this);
    // A single column, unlike the two-column LayOutColumns layout the other forms use.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(Spike);
    layout->addWidget(MakeOkCancel());
    SetOkCheck([this]() -> QWidget * { return Spike->RefusedEdit(); });
}

void TDRHForm::LoadSettings()
{
    state_.Load();
    UseCorrection->setChecked(state_.Filter.UseCorrection);
    // The stored numbers are item positions in the lists above: for LimitsWithQi, 0 is Disabled, 1
    // AND and 2 OR.
    LimitsWithQi->SetItemIndex(state_.Filter.LimitsWithQi);
    FilterOptions->SetItemIndex(state_.Filter.Options);
    FilterOutput->SetItemIndex(state_.Filter.Output);
    HighLimit->setValue(state_.Filter.HighLimit);
    LowLimit->setValue(state_.Filter.LowLimit);
    Spike->SetSpikeRecord(SpikeEntry(TDRHFormState::SpikeEntryName));
}

void TDRHForm::StoreSettings()
{
    state_.Filter.UseCorrection = UseCorrection->isChecked();
    // Any negative item index is stored as 0, the first entry, before the narrowing cast to 16
    // bits. For example, selecting OR stores 2.
    state_.Filter.LimitsWithQi = std::uint16_t(std::max(0, LimitsWithQi->ItemIndex()));
    state_.Filter.Options = std::uint16_t(std::max(0, FilterOptions->ItemIndex()));
    state_.Filter.Output = std::uint16_t(std::max(0, FilterOutput->ItemIndex()));
    // The spins' 0 to MaxLimit range keeps the value non-negative before the cast to
    // std::uint16_t.
    state_.Filter.HighLimit = std::uint16_t(HighLimit->value());
    state_.Filter.LowLimit = std::uint16_t(LowLimit->value());
    state_.Store();
    Spike->StoreSettings();
}

// Each Execute function runs RunSettingsForm with its form type and passes that result back
// unchanged.
bool ExecuteDRTForm()
{
    return RunSettingsForm<TDRTForm>();
}

bool ExecuteDRTiForm()
{
    return RunSettingsForm<TDRTiForm>();
}

bool ExecuteDRPForm()
{
    return RunSettingsForm<TDRPForm>();
}

bool ExecuteDRSForm()
{
    return RunSettingsForm<TDRSForm>();
}

bool ExecuteDRLForm()
{
    return RunSettingsForm<TDRLForm>();
}

bool ExecuteDRHForm()
{
    return RunSettingsForm<TDRHForm>();
}

} // namespace pelagon
