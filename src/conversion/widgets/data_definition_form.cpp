/*
 * Builds and runs the data reconversion dialog, whose controls mirror a TDRFormState member.
 * ShowState copies the state into the controls and ReadControls copies the controls back into it.
 * Every action that asks the state to work (MID def., Previous, the OK check and storing) calls
 * ReadControls first, so the state sees the user's current edits rather than the values loaded at
 * opening. ExecuteDRForm loads the settings and shows the dialog modally. It then stores them
 * stamped with the current time on OK, or asks the state to cancel otherwise; the two click
 * handlers only enable, disable, show or hide controls.
 */
#include "conversion/widgets/data_definition_form.h"

#include "conversion/widgets/form_lifetime.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace pelagon {

namespace {

// Stacks the given widgets vertically in a titled group box; widgets made without a parent become
// children of the box when the layout adds them, and radios that share that box are mutually
// exclusive.
QGroupBox *Group(const QString &title, QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(group);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return group;
}

// Splits a TDateTime into year, month and day and builds a QDate from them, so any time of day is
// dropped.
QDate ToDate(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QDate(year, month, day);
}

// Rebuilds a TDateTime from the date fields alone, so the result carries no time of day.
TDateTime FromDate(const QDate &date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

} // namespace

TDRForm::TDRForm(QWidget *parent) : TMasterForm(parent)
{
    setWindowTitle(QStringLiteral("Data Reconvert Definition "));
    StartDate = new QDateEdit(this);
    StartDate->setCalendarPopup(true);
    StartDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Hour 0-23 and minute 0-59 keep the start time fields inside valid clock values before they
    // reach state_.
    StartHour = MakeSpin(0, 23, this);
    StartMinute = MakeSpin(0, 59, this);
    MidDefButton = new QPushButton(QStringLiteral("MID def."), this);
    PreviousButton = new QPushButton(QStringLiteral("Previous"), this);
    auto *start = new QGroupBox(QStringLiteral("Set reconversion  measurement sequence start-time "), this);
    auto *startLayout = new QGridLayout(start);
    startLayout->addWidget(new QLabel(QStringLiteral("Start date:"), start), 0, 0);
    startLayout->addWidget(StartDate, 0, 1, 1, 3);
    startLayout->addWidget(MidDefButton, 0, 4);
    startLayout->addWidget(new QLabel(QStringLiteral("Start time:  Hour"), start), 1, 0);
    startLayout->addWidget(StartHour, 1, 1);
    startLayout->addWidget(new QLabel(QStringLiteral("Min"), start), 1, 2);
    startLayout->addWidget(StartMinute, 1, 3);
    startLayout->addWidget(PreviousButton, 1, 4);

    // Created without a parent; Group reparents both into one box, which makes them an exclusive
    // pair.
    IntervalsFromMid = new QRadioButton(QStringLiteral("Interval definition in MID file"));
    IntervalsFromSequence = new QRadioButton(QStringLiteral("Current new measurement sequence definition"));
    auto *intervals = Group(QStringLiteral("In reconversion use measurement intervals from"), this,
                            {IntervalsFromMid, IntervalsFromSequence});

    AllData = new QRadioButton(QStringLiteral("All the data in the DAD file"));
    UserData = new QRadioButton(QStringLiteral("User defined number of data"));
    // Both bounds reach TDRFormState::MaxNumber and are enabled only while UserData is checked, as
    // RangeClick enforces.
    FromNr = MakeSpin(0, TDRFormState::MaxNumber);
    ToNr = MakeSpin(0, TDRFormState::MaxNumber);
    DiscardEmptyCells = new QCheckBox(QStringLiteral("Discard empty cells"));
    auto *range = new QGroupBox(QStringLiteral("Convert number of data according to:"), this);
    auto *rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(AllData, 0, 0, 1, 2);
    rangeLayout->addWidget(UserData, 1, 0, 1, 2);
    rangeLayout->addWidget(new QLabel(QStringLiteral("From measurement number:"), range), 2, 0);
    rangeLayout->addWidget(FromNr, 2, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("To measurement number:"), range), 3, 0);
    rangeLayout->addWidget(ToNr, 3, 1);
    rangeLayout->addWidget(DiscardEmptyCells, 4, 0, 1, 2);
    // Laid out but hidden and disabled, and neither ShowState nor ReadControls touches it, so it
    // has no effect on state_.
    DiscardEmptyCells->setEnabled(false);
    DiscardEmptyCells->setVisible(false);

    ConstantsMid = new QRadioButton(QStringLiteral("MID file"));
    ConstantsRid = new QRadioButton(QStringLiteral("RID file"));
    ConstantsRbd = new QRadioButton(QStringLiteral("RBD file"));
    auto *constants =
        Group(QStringLiteral("In reconversion use constants from"), this, {ConstantsMid, ConstantsRid, ConstantsRbd});

    OorFullScale = new QRadioButton(QStringLiteral("Full scale (No boundaries)"));
    OorUser = new QRadioButton(QStringLiteral("User definition"));
    OorRbd = new QRadioButton(QStringLiteral("RBD values"));
    OorRid = new QRadioButton(QStringLiteral("RID values"));
    auto *oor = Group(QStringLiteral("Out Of Range Decimal Values Settings "), this,
                      {OorFullScale, OorUser, OorRbd, OorRid});

    Comment = new QLineEdit(this);
    Comment->setPlaceholderText(QStringLiteral("Comment is placed in CIT file"));
    Comment->setToolTip(QStringLiteral("Comment is placed in CIT file"));

    NoTimeLinear = new QRadioButton(QStringLiteral("No Linear Time Adjustment"));
    TimeLinear = new QRadioButton(QStringLiteral("Linear adjustment time (min)"));
    // The spin ranges come from state constants, yet the OK check still asks the state whether it
    // refuses Minutes or Days.
    Minutes = MakeSpin(0, TDRFormState::MaxMinutes);
    Days = MakeSpin(0, TDRFormState::MaxDays);
    SubtractMinutes = new QRadioButton(QStringLiteral("Subtract the value"));
    AddMinutes = new QRadioButton(QStringLiteral("Add the value"));
    // An untitled box holding the sign radios, so TimeLinearClick can hide or show the pair as one
    // widget.
    SignGroup = Group(QString(), this, {SubtractMinutes, AddMinutes});
    LastTime = new QLabel(QStringLiteral("Last calc. meas. time (days): "), this);
    auto *linear = new QGroupBox(QStringLiteral("Time linear adjustment"), this);
    auto *linearLayout = new QGridLayout(linear);
    linearLayout->addWidget(NoTimeLinear, 0, 0, 1, 2);
    linearLayout->addWidget(TimeLinear, 1, 0);
    linearLayout->addWidget(Minutes, 1, 1);
    DaysLabel = new QLabel(QStringLiteral("Time span (days)"), linear);
    linearLayout->addWidget(DaysLabel, 2, 0);
    linearLayout->addWidget(Days, 2, 1);
    linearLayout->addWidget(SignGroup, 3, 0, 1, 2);
    linearLayout->addWidget(LastTime, 4, 0, 1, 2);

    NormalCorrection = new QRadioButton(QStringLiteral("Normal correction"));
    LimitCorrection = new QRadioButton(QStringLiteral("Limit correction"));
    NoCorrection = new QRadioButton(QStringLiteral("No correction"));
    TemperatureCorrectionGroup = Group(QStringLiteral("Temp. correction outside temp. calibration range"), this,
                                       {NormalCorrection, LimitCorrection, NoCorrection});

    RemoveFutureTimestamps = new QCheckBox(QStringLiteral("Disable timestamps beyond connection time "), this);

    auto *left = new QVBoxLayout;
    left->addWidget(start);
    left->addWidget(intervals);
    left->addWidget(range);
    left->addWidget(constants);
    auto *right = new QVBoxLayout;
    right->addWidget(oor);
    right->addWidget(linear);
    right->addWidget(TemperatureCorrectionGroup);
    right->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *comment = new QHBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("Comment:"), this));
    comment->addWidget(Comment);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(comment);
    layout->addWidget(RemoveFutureTimestamps);
    layout->addWidget(MakeOkCancel());
    // Reads the controls first so Refused judges the current edits. It returns the spin box the
    // state refuses (Minutes or Days), or nullptr when the state reports TField::None.
    SetOkCheck([this]() -> QWidget * {
        ReadControls();
        switch (state_.Refused()) {
        case TDRFormState::TField::Minutes: return Minutes;
        case TDRFormState::TField::Days: return Days;
        case TDRFormState::TField::None: break;
        }
        return nullptr;
    });

    connect(AllData, &QRadioButton::clicked, this, [this] { RangeClick(); });
    connect(UserData, &QRadioButton::clicked, this, [this] { RangeClick(); });
    connect(TimeLinear, &QRadioButton::clicked, this, [this] { TimeLinearClick(); });
    connect(NoTimeLinear, &QRadioButton::clicked, this, [this] { TimeLinearClick(); });
    // MID def. and Previous push the current edits into state_, let the state recompute the start,
    // then redisplay only the start date and time, so other unconfirmed edits on the form stay as
    // typed.
    connect(MidDefButton, &QPushButton::clicked, this, [this] {
        ReadControls();
        state_.MidDefinition();
        ShowStart();
    });
    connect(PreviousButton, &QPushButton::clicked, this, [this] {
        ReadControls();
        state_.Previous();
        ShowStart();
    });
}

// The state is loaded before it is shown, so the controls always reflect freshly loaded settings
// each time the dialog opens.
void TDRForm::LoadSettings()
{
    state_.Load();
    ShowState();
}

// ReadControls must run first; otherwise the state would store what was last loaded or computed
// rather than what the user set.
void TDRForm::StoreSettings()
{
    ReadControls();
    state_.Store(Now());
}

// The controls are left as they are; only the state is told to undo.
void TDRForm::CancelSettings()
{
    state_.Cancel();
}

// Touches only the three start controls, which lets the MID def. and Previous handlers refresh
// them without overwriting the rest of the form.
void TDRForm::ShowStart()
{
    StartDate->setDate(ToDate(state_.StartDate));
    StartHour->setValue(state_.StartHour);
    StartMinute->setValue(state_.StartMinute);
}

void TDRForm::ShowState()
{
    ShowStart();
    IntervalsFromMid->setChecked(state_.IntervalsFromMid);
    IntervalsFromSequence->setChecked(!state_.IntervalsFromMid);
    AllData->setChecked(state_.AllData);
    UserData->setChecked(!state_.AllData);
    ToNr->setValue(state_.ToNr);
    FromNr->setValue(state_.FromNr);
    // setChecked emits no clicked signal, so the enabled state of FromNr and ToNr is applied here
    // by hand to match the loaded AllData.
    RangeClick();
    // Calibration source codes: 0 is MID, 1 is RID, 2 is RBD; ReadControls maps the radios back to
    // the same codes.
    ConstantsMid->setChecked(state_.CalibrationSource == 0);
    ConstantsRid->setChecked(state_.CalibrationSource == 1);
    ConstantsRbd->setChecked(state_.CalibrationSource == 2);
    // The RID and RBD OOR choices are hidden and disabled when the state says they do not apply,
    // although ReadControls still reads their checked state.
    OorRid->setVisible(state_.RidValuesShown);
    OorRid->setEnabled(state_.RidValuesShown);
    OorRbd->setVisible(state_.RbdValuesShown);
    OorRbd->setEnabled(state_.RbdValuesShown);
    // OorMethod codes differ from the on-screen order: 0 full scale, 1 RBD, 2 RID, 3 user, while
    // the radios appear as full scale, user, RBD, RID.
    OorFullScale->setChecked(state_.OorMethod == 0);
    OorRbd->setChecked(state_.OorMethod == 1);
    OorRid->setChecked(state_.OorMethod == 2);
    OorUser->setChecked(state_.OorMethod == 3);
    Comment->setText(state_.Comment);
    LastTime->setText(state_.LastTimeText);
    TimeLinear->setChecked(state_.TimeLinearOn);
    NoTimeLinear->setChecked(!state_.TimeLinearOn);
    Minutes->setValue(state_.Minutes);
    Days->setValue(state_.Days);
    SubtractMinutes->setChecked(state_.SubtractMinutes);
    AddMinutes->setChecked(!state_.SubtractMinutes);
    // As with RangeClick, the linear time controls are shown or hidden here because setting the
    // radio programmatically triggers no click handler.
    TimeLinearClick();
    NormalCorrection->setChecked(state_.TemperatureCorrection == 0);
    LimitCorrection->setChecked(state_.TemperatureCorrection == 1);
    NoCorrection->setChecked(state_.TemperatureCorrection == 2);
    // The group may be hidden, but ReadControls still reads its radios, so a hidden group keeps
    // the value that was loaded.
    TemperatureCorrectionGroup->setVisible(state_.TemperatureCorrectionShown);
    RemoveFutureTimestamps->setChecked(state_.RemoveFutureTimestamps);
}

void TDRForm::ReadControls()
{
    state_.StartDate = FromDate(StartDate->date());
    state_.StartHour = StartHour->value();
    state_.StartMinute = StartMinute->value();
    state_.IntervalsFromMid = IntervalsFromMid->isChecked();
    state_.AllData = AllData->isChecked();
    state_.FromNr = FromNr->value();
    state_.ToNr = ToNr->value();
    // RID gives 1 and RBD gives 2; anything else, MID included, falls back to 0. For example,
    // ConstantsRbd checked yields 2.
    state_.CalibrationSource = ConstantsRid->isChecked() ? 1 : ConstantsRbd->isChecked() ? 2 : 0;
    // User is tested first, then RBD and RID; with none of them checked the code is 0, full scale,
    // matching the codes ShowState uses.
    state_.OorMethod = OorUser->isChecked() ? 3 : OorRbd->isChecked() ? 1 : OorRid->isChecked() ? 2 : 0;
    state_.Comment = Comment->text();
    state_.TimeLinearOn = TimeLinear->isChecked();
    state_.Minutes = Minutes->value();
    state_.Days = Days->value();
    state_.SubtractMinutes = SubtractMinutes->isChecked();
    // Limit gives 1 and None gives 2; otherwise the value is 0, normal correction.
    state_.TemperatureCorrection = LimitCorrection->isChecked() ? 1 : NoCorrection->isChecked() ? 2 : 0;
    state_.RemoveFutureTimestamps = RemoveFutureTimestamps->isChecked();
}

void TDRForm::RangeClick()
{
    const bool user = UserData->isChecked();
    FromNr->setEnabled(user);
    ToNr->setEnabled(user);
}

void TDRForm::TimeLinearClick()
{
    // One flag drives all five dependent widgets, visibility and enablement together; the
    // TimeLinear and NoTimeLinear radios themselves always stay visible.
    const bool on = TimeLinear->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(Minutes), static_cast<QWidget *>(Days), static_cast<QWidget *>(DaysLabel),
                            static_cast<QWidget *>(SignGroup), static_cast<QWidget *>(LastTime)}) {
        widget->setVisible(on);
        widget->setEnabled(on);
    }
}

// Unlike RunSettingsForm, a rejected dialog here also calls CancelSettings, so changes the state
// made while the dialog was open, such as through MID def. or Previous, are undone.
bool ExecuteDRForm()
{
    TDRForm &form = FormInstance<TDRForm>();
    form.LoadSettings();
    if (form.ShowModal() != QDialog::Accepted) {
        form.CancelSettings();
        return false;
    }
    form.StoreSettings();
    return true;
}

} // namespace pelagon
