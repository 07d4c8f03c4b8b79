/*
 * Builds the "Set Battery Life" dialog as a view over one lasting TBatteryLifeState, which
 * outlives each form instance. The constructor builds the controls from the state, and the edits
 * write straight back into it. Prepare sets the core's FullBatterySwitch and computes the sleep
 * figures from the recorder date in RidImage and the current time; done clears the switch only
 * when the dialog actually closes. ExecuteBatteryLifeForm seeds the percentage once, makes a new
 * form, runs it centred and on OK returns the state's fraction.
 */
#include "shell/settings_dialogs/battery_life_form.h"

#include "core/state/core_state.h"
#include "platform/date_time.h"
#include "sequences/sequence_state.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// The text shown in a figure label until that figure has been calculated.
const QString NotCalculated = QStringLiteral("xxx");

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

} // namespace

TBatteryLifeState &BatteryLifeState()
{
    static TBatteryLifeState state;
    return state;
}

TBatteryLifeForm::TBatteryLifeForm(TBatteryLifeState &state, QWidget *parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("BatteryLifeForm"));
    setWindowTitle(QStringLiteral("Set Battery Life"));
    auto *layout = new QVBoxLayout(this);
    UserDefRb = new QRadioButton(QStringLiteral("Direct definition:   Battery life left ( % )"), this);
    UserTotBattLeft = new QSpinBox(this);
    UserTotBattLeft->setObjectName(QStringLiteral("UserTotBattLeft"));
    UserTotBattLeft->setRange(0, 100);
    UserTotBattLeft->setValue(state.UserPercent);
    layout->addWidget(UserDefRb);
    layout->addWidget(UserTotBattLeft);
    CalcFromNMSRb = new QRadioButton(QStringLiteral("Calculate from NMS, measurement weeks, and sleep time:"), this);
    layout->addWidget(CalcFromNMSRb);
    // The week count is limited to 0..200 and starts from the last value used.
    Weeks = LabelledSpin(layout, this, "Weeks", QStringLiteral("Weeks measuring:  "), 0, 200, state.Weeks);
    UseNmsBtn = new QPushButton(QStringLiteral("Calculate NMS"), this);
    // Turning off auto-default keeps a focused "Calculate NMS" button from being pressed by Enter.
    UseNmsBtn->setAutoDefault(false);
    layout->addWidget(UseNmsBtn);

    auto *grid = new QGridLayout;
    int row = 0;
    // Each call adds a caption and value row to the grid, moves to the next row, and returns the
    // value label, which starts at "xxx".
    const auto figure = [this, grid, &row](const QString &caption) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto *value = new QLabel(NotCalculated, this);
        grid->addWidget(value, row++, 1);
        return value;
    };
    RecorderDefBattLeftlb = figure(QStringLiteral("Recorder definition: Battery life left ( %)"));
    CalcTotSleepWeeksLb = figure(QStringLiteral("Total sleep-time (weeks) "));
    CalcSleepUsedLb = figure(QStringLiteral(" battery used ( %)"));
    NmsPerWeekLb = figure(QStringLiteral("Estimated measurement battery usage pr. week (%)"));
    WeeksUseageLb = figure(QStringLiteral("Calculated total battery used ( % )"));
    CalcbattleftLb = figure(QStringLiteral("Calculated battery life left  ( % )"));
    layout->addLayout(grid);
    AddOkCancel(this, layout);

    (state.Direct ? UserDefRb : CalcFromNMSRb)->setChecked(true);
    // Only UserDefRb is connected; checking CalcFromNMSRb also toggles UserDefRb, so both
    // directions arrive here.
    connect(UserDefRb, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(Weeks, &QSpinBox::valueChanged, this, [this](int weeks) {
        state_.Weeks = weeks;
        // A change of weeks recalculates only once a weekly usage has been shown, that is, after
        // the first Recalculate.
        if (state_.Calc.PerWeekShown)
            Recalculate();
    });
    connect(UserTotBattLeft, &QSpinBox::valueChanged, this, [this](int percent) { state_.UserPercent = percent; });
    connect(UseNmsBtn, &QPushButton::clicked, this, [this] {
        // When no sequence is defined, all figures stay as they were.
        if (!DefineBatteryNms())
            return;
        // The sleep figures are refreshed first, because Recalculate uses them.
        state_.Calc.Sleep(CurrentType(), RecorderBatteryDate(Core().RidImage), Now());
        Recalculate();
    });
    // This call is needed because the initial setChecked ran before the toggled connection
    // existed.
    UpdateEnabled();
    ShowFigures();
}

void TBatteryLifeForm::UpdateEnabled()
{
    const bool direct = UserDefRb->isChecked();
    state_.Direct = direct;
    UserTotBattLeft->setEnabled(direct);
    Weeks->setEnabled(!direct);
    UseNmsBtn->setEnabled(!direct);
}

void TBatteryLifeForm::Prepare()
{
    // The switch stays on while the form is open and is cleared in done.
    Core().FullBatterySwitch = true;
    state_.Calc.Sleep(CurrentType(), RecorderBatteryDate(Core().RidImage), Now());
    // The measuring figures are redone only when they were shown before, a week count is set and
    // the current sequence has a weekly usage. Otherwise the last values stay.
    if (state_.Calc.LeftShown && state_.Weeks != 0 && Sequences().WeeklyBatteryUsage != 0)
        Recalculate();
    ShowFigures();
}

void TBatteryLifeForm::Recalculate()
{
    state_.Calc.Recalculate(CurrentType(), state_.Weeks, Sequences().WeeklyBatteryUsage);
    ShowFigures();
}

void TBatteryLifeForm::ShowFigures()
{
    const TBatteryLifeCalc &c = state_.Calc;
    RecorderDefBattLeftlb->setText(QString::number(Core().BatteryCalcResult.BatteryNowPercent));
    CalcTotSleepWeeksLb->setText(QString::number(std::int64_t(RoundHalfEven(c.SleepWeeks))));
    CalcSleepUsedLb->setText(QString::number(c.SleepUsedPercent));
    // PerWeek is a fraction of the capacity, shown as a percentage with two decimals in a width of
    // 5: 0.0123 shows as " 1.23".
    NmsPerWeekLb->setText(c.PerWeekShown ? QStringLiteral("%1").arg(100 * c.PerWeek, 5, 'f', 2) : NotCalculated);
    WeeksUseageLb->setText(c.LeftShown ? QString::number(c.UsedPercent) : NotCalculated);
    CalcbattleftLb->setText(c.LeftShown ? QString::number(c.LeftPercent) : NotCalculated);
}

void TBatteryLifeForm::done(int result)
{
    // Returning without calling QDialog::done keeps the dialog open, and FullBatterySwitch stays
    // set.
    if (result == QDialog::Accepted && !state_.CanClose())
        return;
    Core().FullBatterySwitch = false;
    QDialog::done(result);
}

bool ExecuteBatteryLifeForm(std::uint16_t &fraction)
{
    TBatteryLifeState &state = BatteryLifeState();
    if (!state.Created) {
        // The recorder's own estimate can exceed 100, so it is capped to fit the spin box range.
        // Later runs keep whatever the user last chose.
        state.UserPercent = std::min<int>(Core().BatteryCalcResult.BatteryNowPercent, 100);
        state.Created = true;
    }
    TBatteryLifeForm form(state, DialogParent());
    form.Prepare();
    // On Cancel, fraction is left untouched.
    if (!RunCentred(form))
        return false;
    fraction = state.Fraction();
    return true;
}

} // namespace pelagon
