/*
 * Chooses and runs the sequence dialog for the current recorder, and holds the start-time rules. A
 * per-type table and facts about the connection give a case. NmsFormCases maps that case to a
 * dialog class for single or multiple mode, and a runner registered for that class opens the
 * dialog. The start rules are: at least the earliest start a few minutes ahead, and under 45 days
 * ahead for some firmware. DefineNmsAndReport ties together the mode question, the dialog, the
 * program settings save and the battery report.
 */
#include "sequences/dialogs/nms_framework.h"

#include "core/images/interval_flags.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/services/start_time_boxes.h"
#include "core/state/core_state.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences/sequence_state.h"

#include <cmath>
#include <map>
#include <utility>

namespace pelagon {

using enum TNmsFormClass;

// The index is a TNmsCase value. A None member means there is no dialog for that mode, and running
// it returns false.
const std::array<TNmsFormCase, 7> NmsFormCases = {{
    {DefMGPS, DefGPS},
    {DefDNMSTdPs, DefNMSTDPS},
    {DefDNMSL, DefNMSL},
    {DefDMN, DefNMS},
    {DefNMS2, None},
    {None, DefNMSQuorvan},
    {None, DefNMSTarnel},
}};

TDateTime EarliestStart(TDateTime now)
{
    // Adds four minutes and truncates to a whole minute, giving a start 3 to 4 minutes ahead:
    // 12:00:30 gives 12:04:00.
    return TDateTime(std::trunc(now.value * MinsPerDay + 4) / MinsPerDay);
}

void ProposeStartIfUndefined(TDateTime now)
{
    TNmsDefinition &nms = Sequences().Nms;
    // A start already set by a stored dialog is never overwritten.
    if (nms.StartDefined)
        return;
    const TDateTime start = EarliestStart(now);
    TSequenceSettings &s = nms.Settings;
    s.NmsStartDate = TDateTime(std::floor(start.value));
    s.NmsStartTime = TDateTime(start.value - std::floor(start.value));
}

bool CorrectStartTime(TDateTime &start, TDateTime now)
{
    const TDateTime limit = EarliestStart(now);
    // Returns false when start already reaches the limit. Otherwise start is raised to the limit
    // and the box shows the single interval with the new start.
    if (start >= limit)
        return false;
    start = limit;
    const auto &interval = Sequences().Nms.Settings.SingleInterval;
    ShowStartTimeIntervalMessage(QStringLiteral("Start time correction"),
                                 QStringLiteral("The Start time must be set to at least 3 minutes future value"),
                                 QStringLiteral("The start time was changed to current time + 3 minutes"), interval[0],
                                 interval[1], interval[2], start);
    return true;
}

bool ValidateStartDelay(TDateTime start, TDateTime now)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // The limit applies only to firmware from NewFirmwareVersion up to, but not including,
    // StartDateVersion for the model.
    const bool limited = logger.FirmwareVersion >= NewFirmwareVersion[logger.Model]
                         && logger.FirmwareVersion < StartDateVersion[logger.Model];
    // The difference is in days; a start exactly 45 days ahead is refused.
    if (!limited || start.value - now.value < 45)
        return true;
    ShowKelvaraMessage(QStringLiteral("The maximum start delay for this recorder is 45 days"),
                       QStringLiteral("Invalid Start Date"), MB_OK | MB_ICONERROR);
    return false;
}

namespace {

// Places in NmsFormCases.
enum TNmsCase : std::int8_t {
    // Not an index: NmsFormCaseOf returns a real case before falling back to this value.
    NoCase = -1,
    GpsCase = 0,
    TwoSensorCase = 1,
    LogicCase = 2,
    PlainCase = 3,
    ClassicMultiCase = 4,
    QuorvanCase = 5,
    TarnelCase = 6,
};

// What a type decides in the choice of its sequence dialog: the case of its
// multi-interval mode when it has one of its own, the case it always takes,
// and whether it has one interval only (no mode question).
struct TNmsFormRow {
    TLoggerType Type;
    TNmsCase MultiCase;
    TNmsCase FixedCase;
    bool SingleIntervalOnly;
};

// Type, MultiCase, FixedCase, SingleIntervalOnly
constexpr TypeTable<TNmsFormRow> NmsFormRows = PerType<TNmsFormRow>({
    {VostrelOrviNr,    ClassicMultiCase, NoCase,        false},
    {VostrelQVnr,      ClassicMultiCase, NoCase,        false},
    {TesselSarvoNr,    NoCase,           NoCase,        false},
    {TesselSarvoRNr,   NoCase,           NoCase,        false},
    {TesselHulmaNr,    NoCase,           NoCase,        false},
    {TesselZervaNr,    NoCase,           NoCase,        false},
    {TesselCTDNr,      NoCase,           NoCase,        false},
    {TesselGPSNr,      NoCase,           GpsCase,       false},
    {Vostrel3DNr,      ClassicMultiCase, NoCase,        false},
    {TesselLogicNr,    NoCase,           NoCase,        false},
    {TesselLogicCTDNr, NoCase,           NoCase,        false},
    {TesselPRNr,       NoCase,           NoCase,        false},
    {TesselCompassNr,  NoCase,           NoCase,        false},
    {TesselSonicNr,    NoCase,           NoCase,        false},
    {TesselLogicPRNr,  NoCase,           NoCase,        false},
    {TesselSarvoFNr,   NoCase,           NoCase,        false},
    {TesselIrvaNr,     NoCase,           NoCase,        false},
    {TesselTiltNr,     NoCase,           NoCase,        false},
    {TesselCompTiltNr, NoCase,           NoCase,        false},
    {TesselMagneticNr, NoCase,           NoCase,        false},
    {TesselGeoMagNr,   NoCase,           NoCase,        false},
    {TesselKovraNr,    NoCase,           NoCase,        false},
    {TesselBirdNr,     NoCase,           TwoSensorCase, false},
    {TesselHeartNr,    NoCase,           TwoSensorCase, false},
    {TesselHulmaRFNr,  NoCase,           TwoSensorCase, true},
    {VostrelCTDnr,     NoCase,           NoCase,        false},
    {TesselHeartRFnr,  NoCase,           TwoSensorCase, false},
    {TesselIrvaRFnr,   NoCase,           TwoSensorCase, true},
    {ltHalvane,        ClassicMultiCase, NoCase,        false},
    {TesselSarvoHRTnr, NoCase,           TwoSensorCase, false},
    {VostrelJXnr,      ClassicMultiCase, NoCase,        false},
    {VostrelTDNr,      NoCase,           NoCase,        false},
    {PTQuorvanNr,      NoCase,           QuorvanCase,   true},
    {TarnelTxNr,       NoCase,           TarnelCase,    false},
    {TarnelRxNr,       NoCase,           NoCase,        false},
    {VostrelLCnr,      ClassicMultiCase, NoCase,        false},
});
static_assert(InTypeOrder(NmsFormRows));

} // namespace

// Answers 0 to cancel, 1 for single and 2 for multiple. Single-interval-only types give 1 without
// asking, and a missing view gives 0.
int AskIntervalMode(TLoggerType type, const TIntervalModeView &view)
{
    if (NmsFormRows[type].SingleIntervalOnly)
        return 1;
    return view ? view() : 0;
}

// The order decides: the type's own multi case, then its fixed case, then two sensors, logic and
// plain. VostrelOrviNr gives ClassicMultiCase in multi mode and falls through to the facts
// otherwise; TesselBirdNr is always TwoSensorCase. The result is never NoCase.
int NmsFormCaseOf(TLoggerType type, bool multi, const TNmsFormFacts &facts)
{
    const TNmsFormRow &row = NmsFormRows[type];
    if (multi && row.MultiCase != NoCase)
        return row.MultiCase;
    if (row.FixedCase != NoCase)
        return row.FixedCase;
    // A recorder with a secondary interval has two sensors, unless it is the
    // one-sensor T variant.
    if (SecondaryIntervalTypes[type] && (facts.HasSecondary || facts.NotConnected) &&
        (!HasTVariant[type] || !facts.IsTVariant))
        return TwoSensorCase;
    // A logic recorder takes its own dialog when it is on line or connected.
    if (LogicTypes[type] && (facts.RecorderOnLine || !facts.NotConnected))
        return LogicCase;
    return PlainCase;
}

TNmsFormClass ChooseNmsFormClass(TLoggerType type, bool multi, const TNmsFormFacts &facts)
{
    // The cast is always in range because NmsFormCaseOf returns 0..6.
    const TNmsFormCase &c = NmsFormCases[static_cast<std::size_t>(NmsFormCaseOf(type, multi, facts))];
    return multi ? c.Multi : c.Single;
}

TNmsFormClass ChooseNmsFormClass()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    TNmsFormFacts facts;
    facts.NotConnected = logger.NotConnected;
    facts.HasSecondary = HasSecondaryInterval();
    facts.IsTVariant = logger.IsTVariant();
    facts.RecorderOnLine = core.RecorderOnLine;
    return ChooseNmsFormClass(logger.Model, Sequences().Nms.Settings.MultiIntervalMode, facts);
}

namespace {

std::map<TNmsFormClass, TNmsDialogRunner> &Runners()
{
    // Created on first use and shared by all the runner functions.
    static std::map<TNmsFormClass, TNmsDialogRunner> runners;
    return runners;
}

} // namespace

void SetNmsDialogRunner(TNmsFormClass formClass, TNmsDialogRunner runner)
{
    // Passing an empty runner removes the registration.
    if (runner)
        Runners()[formClass] = std::move(runner);
    else
        Runners().erase(formClass);
}

bool RunNmsDialog(TNmsFormClass formClass, bool useDefaults, TDateTime start)
{
    const auto found = Runners().find(formClass);
    // None returns false quietly, while an unregistered class is logged before returning false.
    if (formClass == None)
        return false;
    if (found == Runners().end()) {
        LogNotAvailable("DefineSequence");
        return false;
    }
    return found->second(useDefaults, start);
}

bool DefineMeasurementSequence()
{
    const TNmsFormClass formClass = ChooseNmsFormClass();
    const auto found = Runners().find(formClass);
    if (formClass == None)
        return false;
    if (found == Runners().end()) {
        LogNotAvailable("DefineMeasurementSequence");
        return false;
    }
    // Always runs without defaults and starts from the current time.
    return found->second(false, Now());
}

bool DefineNmsAndReport(int mode, bool fromMenu, const TIntervalModeView &askMode)
{
    (void)fromMenu;
    TSequenceSettings &settings = Sequences().Nms.Settings;
    const bool previousMode = settings.MultiIntervalMode;
    if (mode >= 0) {
        // Any mode of 0 or more is applied without asking: 1 means multiple and anything else
        // single.
        settings.MultiIntervalMode = mode == 1;
    } else {
        // While one definition is shared by several recorders, no dialog runs and the call counts
        // as done.
        if (settings.NmsMultiMode)
            return true;
        const int answer = AskIntervalMode(Core().CurrentLogger.Model, askMode);
        if (answer == 0)
            return false;
        settings.MultiIntervalMode = answer == 2;
    }
    if (!DefineMeasurementSequence()) {
        // A failed or cancelled dialog restores the mode that was in place before.
        settings.MultiIntervalMode = previousMode;
        return false;
    }
    MainWindow().SaveProgramSettings();
    const QString report = WriteNmsBatteryReport();
    // The report is shown only when the writer returned a name.
    if (!report.isEmpty())
        MainWindow().ShowTextFile(report, false);
    return true;
}

} // namespace pelagon
