#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"

#include <array>
#include <functional>

namespace pelagon {

// The rules every sequence dialog shares, without widgets: the start-time
// limits, the interval-mode question and the choice of the dialog for a
// recorder.

// The whole minute 3 to 4 minutes ahead of now: Trunc(now x 1440 + 4) / 1440.
TDateTime EarliestStart(TDateTime now);
// Before any sequence dialog has stored a start (StartDefined), the start
// of the working settings is only the moment the program began, long past
// when a start uses it: it becomes EarliestStart(now), a start the start
// accepts. A defined start is left as the user chose it.
void ProposeStartIfUndefined(TDateTime now = Now());
// Moves an earlier start to that limit and shows "Start time correction";
// true when it moved the start.
bool CorrectStartTime(TDateTime &start, TDateTime now = Now());
// Recorders of the newer firmware without a start date in their settings
// accept a start less than 45 days ahead; false after "Invalid Start Date".
bool ValidateStartDelay(TDateTime start, TDateTime now = Now());

// "Interval Definition": 0 cancelled, 1 single, 2 multiple. Types 24, 27 and
// 32 have only single intervals and answer 1 unasked.
using TIntervalModeView = std::function<int()>;
int AskIntervalMode(TLoggerType type, const TIntervalModeView &view);
// DefineNmsAndReport takes 0 single, 1 multiple: the answer minus 1.
inline int DefineModeFromAnswer(int answer)
{
    return answer - 1;
}

// The sequence dialogs.
enum class TNmsFormClass {
    None,
    DefMGPS,
    DefGPS,
    DefDNMSTdPs,
    DefNMSTDPS,
    DefDNMSL,
    DefNMSL,
    DefDMN,
    DefNMS,
    DefNMS2,
    DefNMSQuorvan,
    DefNMSTarnel,
};

// Each case's dialog in multi-interval and in single-interval mode.
struct TNmsFormCase {
    TNmsFormClass Multi;
    TNmsFormClass Single;
};
extern const std::array<TNmsFormCase, 7> NmsFormCases;

// What the choice depends on besides the type and the mode.
struct TNmsFormFacts {
    bool NotConnected = false;     // chosen by hand, no recorder connected since
    bool HasSecondary = false;     // HasSecondaryInterval
    bool IsTVariant = false;
    bool RecorderOnLine = false;
};
// The case number 0..6 of NmsFormCases.
int NmsFormCaseOf(TLoggerType type, bool multi, const TNmsFormFacts &facts);
TNmsFormClass ChooseNmsFormClass(TLoggerType type, bool multi, const TNmsFormFacts &facts);
// For the current recorder and MultiIntervalMode.
TNmsFormClass ChooseNmsFormClass();

// A dialog's DefineSequence: useDefaults applies the current source without
// showing the dialog; true when the user (or the defaults) defined a sequence.
using TNmsDialogRunner = std::function<bool(bool useDefaults, TDateTime start)>;
// The running program installs a runner per dialog class it has built.
void SetNmsDialogRunner(TNmsFormClass formClass, TNmsDialogRunner runner);

// The chosen class's dialog with the start now; false when there is none.
bool DefineMeasurementSequence();
// formClass's DefineSequence; false (logged) when no runner is installed.
bool RunNmsDialog(TNmsFormClass formClass, bool useDefaults, TDateTime start);
// Mode 0 single, 1 multiple; -1 asks (the battery-life dialog), using
// askMode. On success the program settings are saved and the .NMS report is
// written and shown; on failure the interval mode is restored.
bool DefineNmsAndReport(int mode, bool fromMenu, const TIntervalModeView &askMode = {});

} // namespace pelagon
