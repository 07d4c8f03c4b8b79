#include "sequences/dialogs/nms_framework.h"

#include "core/images/interval_flags.h"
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
    return TDateTime(std::trunc(now.value * MinsPerDay + 4) / MinsPerDay);
}

bool CorrectStartTime(TDateTime &start, TDateTime now)
{
    const TDateTime limit = EarliestStart(now);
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
    const bool limited = logger.FirmwareVersion >= NewFirmwareVersion[logger.Model]
                         && logger.FirmwareVersion < StartDateVersion[logger.Model];
    if (!limited || start.value - now.value < 45)
        return true;
    ShowKelvaraMessage(QStringLiteral("The maximum start delay for this recorder is 45 days"),
                       QStringLiteral("Invalid Start Date"), MB_OK | MB_ICONERROR);
    return false;
}

int AskIntervalMode(TLoggerType type, const TIntervalModeView &view)
{
    const int t = static_cast<int>(type);
    if (t == 24 || t == 27 || t == 32)
        return 1;
    return view ? view() : 0;
}

int NmsFormCaseOf(TLoggerType type, bool multi, const TNmsFormFacts &facts)
{
    const int t = static_cast<int>(type);
    const bool secondaryType = SecondaryIntervalTypes[type];
    if ((t == 0 || t == 1 || t == 8 || t == 28 || t == 30 || t == 35) && multi)
        return 4;
    if (t == 7)
        return 0;
    if (secondaryType && (facts.HasSecondary || facts.NotConnected) && (!HasTVariant[type] || !facts.IsTVariant))
        return 1;
    if (secondaryType && (t == 22 || t == 23 || t == 26 || t == 29))
        return 1;
    if (t == 24 || t == 27)
        return 1;
    if ((t == 9 || t == 10 || t == 14) && (facts.RecorderOnLine || !facts.NotConnected))
        return 2;
    if (t == 32)
        return 5;
    if (t == 33)
        return 6;
    return 3;
}

TNmsFormClass ChooseNmsFormClass(TLoggerType type, bool multi, const TNmsFormFacts &facts)
{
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
    static std::map<TNmsFormClass, TNmsDialogRunner> runners;
    return runners;
}

} // namespace

void SetNmsDialogRunner(TNmsFormClass formClass, TNmsDialogRunner runner)
{
    if (runner)
        Runners()[formClass] = std::move(runner);
    else
        Runners().erase(formClass);
}

bool RunNmsDialog(TNmsFormClass formClass, bool useDefaults, TDateTime start)
{
    const auto found = Runners().find(formClass);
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
    return found->second(false, Now());
}

bool DefineNmsAndReport(int mode, bool fromMenu, const TIntervalModeView &askMode)
{
    (void)fromMenu;
    TSequenceSettings &settings = Sequences().Nms.Settings;
    const bool previousMode = settings.MultiIntervalMode;
    if (mode >= 0) {
        settings.MultiIntervalMode = mode == 1;
    } else {
        if (settings.NmsMultiMode)
            return true;
        const int answer = AskIntervalMode(Core().CurrentLogger.Model, askMode);
        if (answer == 0)
            return false;
        settings.MultiIntervalMode = answer == 2;
    }
    if (!DefineMeasurementSequence()) {
        settings.MultiIntervalMode = previousMode;
        return false;
    }
    MainWindow().SaveProgramSettings();
    const QString report = WriteNmsBatteryReport();
    if (!report.isEmpty())
        MainWindow().ShowTextFile(report, false);
    return true;
}

} // namespace pelagon
