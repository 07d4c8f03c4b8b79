/*
 * Builds the reconvert-definition dialogs for the 3D, pitch-and-roll, tilt and compass recorders,
 * and the magnetic-field/position dialog. Each form owns a state_ object: LoadSettings calls
 * state_.Load() and copies the state into the widgets, and StoreSettings copies the widgets back
 * and calls state_.Store(). TAngleOffsetBox holds one offset value with an add/subtract sign.
 * TAxisRangeBox holds up to three min/max axis rows, with buttons that refill them from the state.
 * The Execute functions run each form through RunSettingsForm and return its result.
 */
#include "conversion/widgets/angle_definition_forms.h"

#include "conversion/spikes/spike_table.h"
#include "conversion/widgets/form_layout.h"
#include "conversion/widgets/form_lifetime.h"
#include "conversion/widgets/single_spike_correction_component.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// The spin is parented, so Qt's parent-child ownership deletes it; its initial 0 is clamped into
// the new range, giving 1 for the range spins.
QSpinBox *Spin(int minimum, int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

QDate ToDate(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    // The QDate is built from the three decoded numbers and is invalid if they name no calendar
    // date.
    DecodeDate(date, year, month, day);
    return QDate(year, month, day);
}

TDateTime FromDate(const QDate &date)
{
    // An invalid QDate is stored as TDateTime 0.0 rather than failing.
    return date.isValid() ? EncodeDate(date.year(), date.month(), date.day()) : TDateTime(0.0);
}

void SetShown(std::initializer_list<QWidget *> widgets, bool shown)
{
    for (QWidget *widget : widgets) {
        // Visibility and enabled state move together, so a shown widget is always enabled and a
        // hidden one is always disabled.
        widget->setVisible(shown);
        widget->setEnabled(shown);
    }
}

// The range box's three buttons fill it with the limits its state picks.
template <class State>
void ConnectRangeButtons(QWidget *form, TAxisRangeBox *range, State &state)
{
    // fillOn wires one button to one State member function. The captured state is the form's own
    // state_, and using form as the connection context ends the connection with the form.
    const auto fillOn = [form, range, &state](QPushButton *button, void (State::*pick)()) {
        QObject::connect(button, &QPushButton::clicked, form, [range, &state, pick] {
            (state.*pick)();
            // The picked limits land in state.Range.Limits and are copied to the spins;
            // StoreSettings later reads the spins back over them, so edits made after the click
            // win.
            range->Show(state.Range.Limits);
        });
    };
    // The buttons map, in order, to LastDefinedValues, CalibrationValues and LastStatisticValues,
    // so every State used here must provide all three.
    fillOn(range->LastDefined, &State::LastDefinedValues);
    fillOn(range->Calibration, &State::CalibrationValues);
    fillOn(range->Statistics, &State::LastStatisticValues);
}

template <class State>
void ShowRange(TAxisRangeBox *range, const State &state)
{
    // Both radios are set explicitly, so the pair is consistent whatever was checked before.
    range->NoRange->setChecked(state.NoRange);
    range->NewRange->setChecked(!state.NoRange);
    range->AtRetrieve->setChecked(state.RangeAtRetrieve);
    range->Show(state.Range.Limits);
    // setChecked emits no clicked signal, so OnClick is called by hand to show or hide the range
    // rows for the loaded choice.
    range->OnClick();
}

template <class State>
void ReadRange(const TAxisRangeBox &range, State &state)
{
    // NewRange is not read, because it is always the opposite of NoRange.
    state.NoRange = range.NoRange->isChecked();
    state.RangeAtRetrieve = range.AtRetrieve->isChecked();
    // The spins are read even when hidden, so an unused axis keeps whatever value it showed.
    range.Read(state.Range.Limits);
}

} // namespace

// Value accepts only 0..maximum, and the direction lives in the two radio buttons; sharing this
// box as parent makes the two radios exclude each other.
TAngleOffsetBox::TAngleOffsetBox(const QString &title, const QString &valueCaption, int maximum, QWidget *parent)
    : QGroupBox(title, parent), Value(Spin(0, maximum, this)), Add(new QRadioButton(QStringLiteral("Add"), this)),
      Subtract(new QRadioButton(QStringLiteral("Subtract"), this))
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(valueCaption, this), 0, 0);
    layout->addWidget(Value, 0, 1);
    layout->addWidget(Add, 1, 0);
    layout->addWidget(Subtract, 1, 1);
}

void TAngleOffsetBox::Show(const TAngleOffsetState &state)
{
    Value->setValue(state.Value);
    Subtract->setChecked(state.Subtract);
    // Both radios are set, so exactly one is checked whatever the box showed before.
    Add->setChecked(!state.Subtract);
}

void TAngleOffsetBox::Read(TAngleOffsetState &state) const
{
    state.Value = Value->value();
    // Only Subtract is stored; Add is simply the unchecked case.
    state.Subtract = Subtract->isChecked();
}

TAxisRangeBox::TAxisRangeBox(const QString &title, const QStringList &axes, int maximum, QWidget *parent)
    : QGroupBox(title, parent)
{
    NoRange = new QRadioButton(QStringLiteral("No New Range"), this);
    // The new-range radio reuses the box's own title, trimmed.
    NewRange = new QRadioButton(title.trimmed(), this);
    AtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    Values = new QWidget(this);
    auto *grid = new QGridLayout(Values);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Min"), Values), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max"), Values), 0, 2);
    // All three axis rows are always built, so Labels always has 3 entries and Spins has 6; rows
    // past the axes list get an empty label and are hidden.
    for (int axis = 0; axis < 3; ++axis) {
        Labels[std::size_t(axis)] = new QLabel(axis < axes.size() ? axes.at(axis) : QString(), Values);
        grid->addWidget(Labels[std::size_t(axis)], axis + 1, 0);
        for (int end = 0; end < 2; ++end) {
            QSpinBox *spin = Spin(1, maximum, Values);
            // The spin index is 2*axis+end, with end 0 for Min and 1 for Max. For example, axis 1
            // has its Min in Spins[2] and its Max in Spins[3], both in grid row 2.
            Spins[std::size_t(2 * axis + end)] = spin;
            grid->addWidget(spin, axis + 1, end + 1);
        }
        SetAxisShown(axis, axis < axes.size());
    }
    // The buttons sit inside Values, so they hide along with the range rows when No New Range is
    // chosen; ConnectRangeButtons wires them, not this constructor.
    LastDefined = new QPushButton(QStringLiteral("Last defined values"), Values);
    Calibration = new QPushButton(QStringLiteral("Calibration values from recorder "), Values);
    Statistics = new QPushButton(QStringLiteral("Use Last Conversion Statistic values"), Values);
    grid->addWidget(LastDefined, 4, 0, 1, 3);
    grid->addWidget(Calibration, 5, 0, 1, 3);
    grid->addWidget(Statistics, 6, 0, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NoRange);
    layout->addWidget(NewRange);
    layout->addWidget(AtRetrieve);
    layout->addWidget(Values);
    // Only user clicks reach OnClick this way, so code that calls setChecked must follow it with
    // OnClick itself.
    connect(NoRange, &QRadioButton::clicked, this, [this] { OnClick(); });
    connect(NewRange, &QRadioButton::clicked, this, [this] { OnClick(); });
}

void TAxisRangeBox::Show(const TAxisLimits &limits)
{
    // limits[i] pairs with Spins[i], and QSpinBox clamps any value outside a spin's range.
    for (std::size_t i = 0; i < Spins.size(); ++i)
        Spins[i]->setValue(limits[i]);
}

void TAxisRangeBox::Read(TAxisLimits &limits) const
{
    for (std::size_t i = 0; i < Spins.size(); ++i)
        limits[i] = std::int16_t(Spins[i]->value());
}

void TAxisRangeBox::SetAxisShown(int axis, bool shown)
{
    const auto a = std::size_t(axis);
    Labels[a]->setVisible(shown);
    // Only visibility changes here: hidden spins stay enabled and are still written by Show and
    // read by Read.
    Spins[2 * a]->setVisible(shown);
    Spins[2 * a + 1]->setVisible(shown);
}

void TAxisRangeBox::OnClick()
{
    // AtRetrieve and the value rows are shown only while a new range is chosen.
    const bool on = NewRange->isChecked();
    SetShown({AtRetrieve, Values}, on);
}

// ---- 3D ----

TD3DRForm::TD3DRForm(QWidget *parent) : TMasterForm(parent)
{
    // Three offset boxes for X, Y and Z share one AtRetrieve box, and checking NoOffset hides all
    // four.
    setWindowTitle(QStringLiteral("3D Reconvert Definition"));
    NoTemperatureCorrection =
        new QCheckBox(QStringLiteral("Disable temperature correction in angle calculation"), this);
    NoOffset = new QCheckBox(QStringLiteral("No angle offset adjustment"), this);
    const QStringList titles{QStringLiteral("X-angle "), QStringLiteral("Y-angle "), QStringLiteral("Z-angle ")};
    auto *offsets = new QHBoxLayout;
    for (std::size_t i = 0; i < Offsets.size(); ++i) {
        Offsets[i] = new TAngleOffsetBox(titles.at(qsizetype(i)), QStringLiteral("Offset adjustment (m°)"),
                                         TD3DRFormState::MaxOffset, this);
        offsets->addWidget(Offsets[i]);
    }
    AtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NoTemperatureCorrection);
    layout->addWidget(NoOffset);
    layout->addLayout(offsets);
    layout->addWidget(AtRetrieve);
    layout->addWidget(MakeOkCancel());
    connect(NoOffset, &QCheckBox::clicked, this, [this] { OffsetClick(); });
}

void TD3DRForm::OffsetClick()
{
    const bool on = !NoOffset->isChecked();
    SetShown({Offsets[0], Offsets[1], Offsets[2], AtRetrieve}, on);
}

void TD3DRForm::LoadSettings()
{
    // The state is loaded first, so every widget below shows freshly read values.
    state_.Load();
    // The temperature-correction box may be hidden, but its checked state is still loaded here and
    // stored later.
    NoTemperatureCorrection->setVisible(state_.NoTemperatureCorrectionShown);
    NoTemperatureCorrection->setChecked(state_.NoTemperatureCorrection);
    NoOffset->setChecked(state_.NoOffset);
    for (std::size_t i = 0; i < Offsets.size(); ++i)
        Offsets[i]->Show(state_.Offsets[i]);
    AtRetrieve->setChecked(state_.AtRetrieve);
    // This runs after the checkboxes are set, because setChecked emits no clicked signal and
    // visibility would otherwise not match the loaded NoOffset.
    OffsetClick();
}

void TD3DRForm::StoreSettings()
{
    // Hidden widgets are read too, so offsets behind a checked NoOffset are still stored.
    state_.NoTemperatureCorrection = NoTemperatureCorrection->isChecked();
    state_.NoOffset = NoOffset->isChecked();
    for (std::size_t i = 0; i < Offsets.size(); ++i)
        Offsets[i]->Read(state_.Offsets[i]);
    state_.AtRetrieve = AtRetrieve->isChecked();
    // Store runs only after every field has been copied, so it writes one complete state.
    state_.Store();
}

// ---- 2D ----

TD2DRForm::TD2DRForm(QWidget *parent) : TMasterForm(parent)
{
    // This form has two offset boxes and a two-axis range box, whose third row is hidden.
    // LoadSettings replaces both this window title and the first box's title from state_.
    setWindowTitle(QStringLiteral("Pitch & Roll Reconvert Definition"));
    NoOffset = new QCheckBox(QStringLiteral("No angle offset adjustment"), this);
    Offsets[0] = new TAngleOffsetBox(QStringLiteral("Pitch"), QStringLiteral("Offset adjustment (m°)"),
                                     TD2DRFormState::MaxOffset, this);
    Offsets[1] = new TAngleOffsetBox(QStringLiteral("Roll"), QStringLiteral("Offset adjustment (m°)"),
                                     TD2DRFormState::MaxOffset, this);
    OffsetAtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    Range = new TAxisRangeBox(QStringLiteral("New P&R Range Values "), {QStringLiteral("X"), QStringLiteral("Y")},
                              TD2DRFormState::MaxRange, this);
    auto *offsets = new QHBoxLayout;
    offsets->addWidget(Offsets[0]);
    offsets->addWidget(Offsets[1]);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NoOffset);
    layout->addLayout(offsets);
    layout->addWidget(OffsetAtRetrieve);
    layout->addWidget(Range);
    layout->addWidget(MakeOkCancel());
    connect(NoOffset, &QCheckBox::clicked, this, [this] { OffsetClick(); });
    ConnectRangeButtons(this, Range, state_);
}

void TD2DRForm::OffsetClick()
{
    const bool on = !NoOffset->isChecked();
    SetShown({Offsets[0], OffsetAtRetrieve}, on);
    // The second offset box also needs state_.SecondGroupShown, so it stays hidden when the state
    // turns it off, even with offsets on.
    SetShown({Offsets[1]}, on && state_.SecondGroupShown);
}

void TD2DRForm::LoadSettings()
{
    state_.Load();
    setWindowTitle(state_.Caption);
    Offsets[0]->setTitle(state_.FirstGroupCaption);
    NoOffset->setChecked(state_.NoOffset);
    Offsets[0]->Show(state_.Offsets[0]);
    Offsets[1]->Show(state_.Offsets[1]);
    OffsetAtRetrieve->setChecked(state_.OffsetAtRetrieve);
    OffsetClick();
    // ShowRange calls OnClick itself, so the range rows follow the loaded NoRange without another
    // call.
    ShowRange(Range, state_);
}

void TD2DRForm::StoreSettings()
{
    state_.NoOffset = NoOffset->isChecked();
    Offsets[0]->Read(state_.Offsets[0]);
    Offsets[1]->Read(state_.Offsets[1]);
    state_.OffsetAtRetrieve = OffsetAtRetrieve->isChecked();
    // This copies NoRange, AtRetrieve and all six spins into state_.
    ReadRange(*Range, state_);
    state_.Store();
}

// ---- Tilt ----

TTiltForm::TTiltForm(QWidget *parent) : TMasterForm(parent)
{
    // Boundary accepts 0..45. The left column holds the offset boxes, NoOffset and
    // OffsetAtRetrieve in an untitled group; the right column holds the three-axis range, the 90°
    // sum box and the spike component.
    setWindowTitle(QStringLiteral("Tilt Reconvert Definition"));
    Boundary = Spin(0, 45, this);
    NoOffset = new QCheckBox(QStringLiteral("No angle offset adjustment"), this);
    const QStringList titles{QStringLiteral("Pitch-angle "), QStringLiteral("Roll-angle "), QStringLiteral("Z-angle ")};
    auto *offsetGroup = new QGroupBox(this);
    auto *offsetLayout = new QGridLayout(offsetGroup);
    offsetLayout->addWidget(NoOffset, 0, 0, 1, 3);
    for (std::size_t i = 0; i < Offsets.size(); ++i) {
        Offsets[i] = new TAngleOffsetBox(titles.at(qsizetype(i)), QStringLiteral("Offset adjustment (m°)"),
                                         TTiltFormState::MaxOffset, offsetGroup);
        // The offset boxes take grid columns 0-2 of row 1, under NoOffset, which spans all three
        // columns.
        offsetLayout->addWidget(Offsets[i], 1, int(i));
    }
    OffsetAtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), offsetGroup);
    offsetLayout->addWidget(OffsetAtRetrieve, 2, 0, 1, 3);
    Range = new TAxisRangeBox(QStringLiteral("New Tilt Range Values "),
                              {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, TTiltFormState::MaxRange,
                              this);
    Use90Sum = new QCheckBox(QStringLiteral("Use 90° sum correction"), this);
    Spike = new TSingleSpikeCorrectionComponent2(this);
    auto *boundary = new QHBoxLayout;
    boundary->addWidget(new QLabel(QStringLiteral("Boundary Round Off"), this));
    boundary->addWidget(Boundary);
    boundary->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Range);
    right->addWidget(Use90Sum);
    right->addWidget(Spike);
    right->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(boundary);
    left->addWidget(offsetGroup);
    left->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    connect(NoOffset, &QCheckBox::clicked, this, [this] { OffsetClick(); });
    ConnectRangeButtons(this, Range, state_);
}

void TTiltForm::OffsetClick()
{
    SetShown({Offsets[0], Offsets[1], Offsets[2], OffsetAtRetrieve}, !NoOffset->isChecked());
}

void TTiltForm::LoadSettings()
{
    state_.Load();
    Boundary->setValue(state_.BoundaryRoundOff);
    NoOffset->setChecked(state_.NoOffset);
    for (std::size_t i = 0; i < Offsets.size(); ++i)
        Offsets[i]->Show(state_.Offsets[i]);
    OffsetAtRetrieve->setChecked(state_.OffsetAtRetrieve);
    OffsetClick();
    ShowRange(Range, state_);
    Use90Sum->setChecked(state_.Use90SumCorrection);
    // The spike component is bound to the record found under the tilt state's entry name; its
    // settings are kept apart from state_.
    Spike->SetSpikeRecord(TSingleSpikeCorrection::Find(QString::fromUtf8(TTiltFormState::SpikeEntryName)));
}

void TTiltForm::StoreSettings()
{
    state_.BoundaryRoundOff = Boundary->value();
    state_.NoOffset = NoOffset->isChecked();
    for (std::size_t i = 0; i < Offsets.size(); ++i)
        Offsets[i]->Read(state_.Offsets[i]);
    state_.OffsetAtRetrieve = OffsetAtRetrieve->isChecked();
    ReadRange(*Range, state_);
    state_.Use90SumCorrection = Use90Sum->isChecked();
    state_.Store();
    // Spike settings are written after state_.Store(), through the component itself rather than
    // through state_.
    Spike->StoreSettings();
}

// ---- Compass ----

TDCompassForm::TDCompassForm(QWidget *parent) : TMasterForm(parent)
{
    // The range rows start as X, Y and W with a maximum of 32767. LoadSettings relabels the first
    // two rows, may hide W and replaces every maximum with state_.MaxRange.
    setWindowTitle(QStringLiteral("Compass Reconvert Definition"));
    Boundary = Spin(0, 45, this);
    UseTilt = new QCheckBox(QStringLiteral("Use Tilt to correct Compass values "), this);
    LastHeadingTilt = new QCheckBox(QStringLiteral("Use last heading value if Pitch or Roll > 45° "), this);
    LastHeadingAcceleration = new QCheckBox(QStringLiteral("Use last heading value  1.2g < Acc < 0.8g  "), this);
    NoOffset = new QCheckBox(QStringLiteral("No angle offset adjustment"), this);
    Heading = new TAngleOffsetBox(QStringLiteral("Compass heading angle"), QStringLiteral("Offset adjustment (°)"),
                                  TDCompassFormState::MaxOffset, this);
    OffsetAtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    Range = new TAxisRangeBox(QStringLiteral("New Compass Range Values "),
                              {QStringLiteral("X: (1-4095)"), QStringLiteral("Y: (1-4095)"), QStringLiteral("W: (1-32767)")},
                              32767, this);
    PositionGroup = new QGroupBox(QStringLiteral("Correct for recorder position "), this);
    PositionCorrection = new QCheckBox(QStringLiteral("Use Pitch & Roll  to correct Compass "), PositionGroup);
    // Pitch and Roll accept whole degrees from -90 to 90.
    Pitch = Spin(-90, 90, PositionGroup);
    Roll = Spin(-90, 90, PositionGroup);
    auto *position = new QGridLayout(PositionGroup);
    position->addWidget(PositionCorrection, 0, 0, 1, 2);
    position->addWidget(new QLabel(QStringLiteral("Pitch"), PositionGroup), 1, 0);
    position->addWidget(Pitch, 1, 1);
    position->addWidget(new QLabel(QStringLiteral("Roll"), PositionGroup), 2, 0);
    position->addWidget(Roll, 2, 1);
    Spike = new TSingleSpikeCorrectionComponent2(this);

    auto *boundary = new QHBoxLayout;
    boundary->addWidget(new QLabel(QStringLiteral("Boundary Round Off"), this));
    boundary->addWidget(Boundary);
    boundary->addWidget(new QLabel(QStringLiteral("(0 - 45°)"), this));
    boundary->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(boundary);
    left->addWidget(UseTilt);
    left->addWidget(LastHeadingTilt);
    left->addWidget(LastHeadingAcceleration);
    left->addWidget(NoOffset);
    left->addWidget(Heading);
    left->addWidget(OffsetAtRetrieve);
    left->addWidget(PositionGroup);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Range);
    right->addWidget(Spike);
    right->addStretch();
    LayOutColumns(this, left, right, MakeOkCancel());
    connect(NoOffset, &QCheckBox::clicked, this, [this] { OffsetClick(); });
    ConnectRangeButtons(this, Range, state_);
}

void TDCompassForm::OffsetClick()
{
    SetShown({Heading, OffsetAtRetrieve}, !NoOffset->isChecked());
}

void TDCompassForm::LoadSettings()
{
    state_.Load();
    Boundary->setValue(state_.BoundaryRoundOff);
    for (QCheckBox *box : {UseTilt, LastHeadingTilt, LastHeadingAcceleration})
        box->setVisible(state_.TiltFamily);
    UseTilt->setChecked(state_.UseTiltForCompass);
    LastHeadingTilt->setChecked(state_.LastHeadingOnSteepTilt);
    LastHeadingAcceleration->setChecked(state_.LastHeadingOnAcceleration);
    NoOffset->setChecked(state_.NoOffset);
    Heading->Show(state_.Heading);
    OffsetAtRetrieve->setChecked(state_.OffsetAtRetrieve);
    OffsetClick();
    // The first two row labels come from the state texts, while the third keeps its constructor
    // label.
    Range->Labels[0]->setText(state_.ULabel);
    Range->Labels[1]->setText(state_.VLabel);
    Range->SetAxisShown(2, state_.WShown);
    // The maxima are set before ShowRange writes the limits, because QSpinBox clamps each setValue
    // to the range current at that moment; 6 is the size of Spins.
    for (std::size_t i = 0; i < 6; ++i)
        Range->Spins[i]->setMaximum(state_.MaxRange);
    ShowRange(Range, state_);
    if (!state_.WShown)
        Range->SetAxisShown(2, false);
    // The position group is shown as the state says, and its checkbox and angles are stored even
    // while it is hidden.
    PositionGroup->setVisible(state_.PositionShown);
    PositionCorrection->setChecked(state_.PositionCorrectionOn);
    Pitch->setValue(state_.PositionPitch);
    Roll->setValue(state_.PositionRoll);
    Spike->SetSpikeRecord(TSingleSpikeCorrection::Find(QString::fromUtf8(TDCompassFormState::SpikeEntryName)));
}

void TDCompassForm::StoreSettings()
{
    state_.BoundaryRoundOff = Boundary->value();
    state_.UseTiltForCompass = UseTilt->isChecked();
    state_.LastHeadingOnSteepTilt = LastHeadingTilt->isChecked();
    state_.LastHeadingOnAcceleration = LastHeadingAcceleration->isChecked();
    state_.NoOffset = NoOffset->isChecked();
    Heading->Read(state_.Heading);
    state_.OffsetAtRetrieve = OffsetAtRetrieve->isChecked();
    ReadRange(*Range, state_);
    state_.PositionCorrectionOn = PositionCorrection->isChecked();
    state_.PositionPitch = Pitch->value();
    state_.PositionRoll = Roll->value();
    state_.Store();
    Spike->StoreSettings();
}

// ---- Position ----

QGroupBox *TPosForm::MakeEnd(const QString &title, TEnd &end)
{
    // Fills the given TEnd with this group's widget pointers, which LoadSettings and StoreSettings
    // reach through Deployment and Retrieval.
    auto *group = new QGroupBox(title, this);
    end.Date = new QDateEdit(group);
    end.Date->setCalendarPopup(true);
    end.Date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    end.Hour = Spin(0, 23, group);
    end.Minute = Spin(0, 59, group);
    auto *layout = new QGridLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Date:"), group), 0, 0);
    layout->addWidget(end.Date, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Hour"), group), 1, 0);
    layout->addWidget(end.Hour, 1, 1);
    layout->addWidget(end.Minute, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Deg"), group), 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Min"), group), 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Sec"), group), 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("Latitude"), group), 3, 0);
    layout->addWidget(new QLabel(QStringLiteral("Longitude"), group), 4, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        // Index 0 holds whole degrees (latitude -90..90, longitude -180..180), and indexes 1 and 2
        // hold minutes and seconds from 0 to 59, under the Deg/Min/Sec labels in grid columns 1-3.
        end.Latitude[i] = Spin(i == 0 ? -90 : 0, i == 0 ? 90 : 59, group);
        end.Longitude[i] = Spin(i == 0 ? -180 : 0, i == 0 ? 180 : 59, group);
        layout->addWidget(end.Latitude[i], 3, int(i) + 1);
        layout->addWidget(end.Longitude[i], 4, int(i) + 1);
    }
    // The field value accepts 0 to 999999 nT.
    end.Field = Spin(0, 999999, group);
    layout->addWidget(new QLabel(QStringLiteral("Magnetic field vector (nT)"), group), 5, 0, 1, 2);
    layout->addWidget(end.Field, 5, 2, 1, 2);
    return group;
}

TPosForm::TPosForm(QWidget *parent) : TMasterForm(parent)
{
    // UsePosition is created without text, and LoadSettings sets it from state_.PositionCaption.
    setWindowTitle(QStringLiteral("Magnetic field definition"));
    LocationGroup = new QGroupBox(this);
    auto *ends = new QHBoxLayout(LocationGroup);
    ends->addWidget(MakeEnd(QStringLiteral("Deployment"), Deployment));
    ends->addWidget(MakeEnd(QStringLiteral("Retrieval"), Retrieval));
    UsePosition = new QCheckBox(LocationGroup);
    MagneticGroup = new QGroupBox(this);
    TemperatureCorrection = new QCheckBox(
        QStringLiteral("Use Temperature to correct Magnetic values, on all three axis U,V and W"), MagneticGroup);
    UserReference = new QCheckBox(QStringLiteral("Use the New Magnetic Field Vector Reference (nT) "), MagneticGroup);
    Reference = Spin(0, 999999, MagneticGroup);
    // This default is only a starting value, and LoadSettings overwrites it with
    // state_.UserReference.
    Reference->setValue(TPosFormState::DefaultReference);
    RecorderReference = new QLabel(QStringLiteral("Recorder value:"), MagneticGroup);
    auto *magnetic = new QGridLayout(MagneticGroup);
    magnetic->addWidget(TemperatureCorrection, 0, 0, 1, 3);
    magnetic->addWidget(UserReference, 1, 0);
    magnetic->addWidget(Reference, 1, 1);
    magnetic->addWidget(new QLabel(QStringLiteral("Default value: 52379"), MagneticGroup), 1, 2);
    magnetic->addWidget(RecorderReference, 2, 0, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LocationGroup);
    layout->addWidget(UsePosition);
    layout->addWidget(MagneticGroup);
    layout->addWidget(MakeOkCancel());
}

void TPosForm::LoadSettings()
{
    state_.Load();
    const TDeploymentSites &p = state_.Sites;
    LocationGroup->setVisible(state_.LocationShown);
    UsePosition->setVisible(state_.LocationShown);
    // The magnetic group appears if either of its parts applies, and inside it each part follows
    // its own flag below.
    MagneticGroup->setVisible(state_.MagneticShown || state_.TemperatureCorrectionShown);
    UsePosition->setText(state_.PositionCaption);
    const auto show = [](TEnd &end, TDateTime date, int hour, int minute, const std::array<int, 3> &latitude,
                         const std::array<int, 3> &longitude, std::int32_t field) {
        end.Date->setDate(ToDate(date));
        end.Hour->setValue(hour);
        end.Minute->setValue(minute);
        for (std::size_t i = 0; i < 3; ++i) {
            end.Latitude[i]->setValue(latitude[i]);
            end.Longitude[i]->setValue(longitude[i]);
        }
        end.Field->setValue(field);
    };
    // The same show lambda fills both ends, so deployment and retrieval are loaded identically.
    show(Deployment, p.DeploymentDate, p.DeploymentHour, p.DeploymentMinute, p.DeploymentLatitude,
         p.DeploymentLongitude, p.DeploymentField);
    show(Retrieval, p.RetrievalDate, p.RetrievalHour, p.RetrievalMinute, p.RetrievalLatitude, p.RetrievalLongitude,
         p.RetrievalField);
    UsePosition->setChecked(state_.UsePosition);
    TemperatureCorrection->setVisible(state_.TemperatureCorrectionShown);
    TemperatureCorrection->setChecked(state_.TemperatureCorrection);
    for (QWidget *widget : {static_cast<QWidget *>(UserReference), static_cast<QWidget *>(Reference),
                            static_cast<QWidget *>(RecorderReference)})
        widget->setVisible(state_.MagneticShown);
    UserReference->setChecked(state_.UserReferenceOn);
    Reference->setValue(state_.UserReference);
    RecorderReference->setText(state_.RecorderReferenceText);
    // The form is resized after the visibility changes, so hidden groups leave no empty space.
    adjustSize();
}

void TPosForm::StoreSettings()
{
    TDeploymentSites &p = state_.Sites;
    const auto read = [](const TEnd &end, TDateTime &date, int &hour, int &minute, std::array<int, 3> &latitude,
                         std::array<int, 3> &longitude, std::int32_t &field) {
        // FromDate stores an invalid editor date as TDateTime 0.0.
        date = FromDate(end.Date->date());
        hour = end.Hour->value();
        minute = end.Minute->value();
        for (std::size_t i = 0; i < 3; ++i) {
            latitude[i] = end.Latitude[i]->value();
            longitude[i] = end.Longitude[i]->value();
        }
        field = end.Field->value();
    };
    read(Deployment, p.DeploymentDate, p.DeploymentHour, p.DeploymentMinute, p.DeploymentLatitude,
         p.DeploymentLongitude, p.DeploymentField);
    read(Retrieval, p.RetrievalDate, p.RetrievalHour, p.RetrievalMinute, p.RetrievalLatitude, p.RetrievalLongitude,
         p.RetrievalField);
    // Hidden widgets are still read, so settings the state hides keep the values that were loaded
    // into them.
    state_.UsePosition = UsePosition->isChecked();
    state_.TemperatureCorrection = TemperatureCorrection->isChecked();
    state_.UserReferenceOn = UserReference->isChecked();
    state_.UserReference = Reference->value();
    state_.Store();
}

bool ExecuteD3DRForm()
{
    // Each Execute function returns what RunSettingsForm returns for its form type.
    return RunSettingsForm<TD3DRForm>();
}

bool ExecuteD2DRForm()
{
    return RunSettingsForm<TD2DRForm>();
}

bool ExecuteTiltForm()
{
    return RunSettingsForm<TTiltForm>();
}

bool ExecuteDCompassForm()
{
    return RunSettingsForm<TDCompassForm>();
}

bool ExecutePosForm()
{
    // When the position state does not apply, the form is never shown and the result is false.
    if (!TPosFormState::Applies())
        return false;
    return RunSettingsForm<TPosForm>();
}

} // namespace pelagon
