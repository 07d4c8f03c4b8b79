/*
 * Keeps the axis settings dialog's state without widgets. Load fills the check boxes and end
 * labels from an axis, and the Set methods apply the check-box rules that enable or disable the
 * end boxes and change buttons. The Change methods take new end texts and report a pair out of
 * order, and Store writes the result back only when every fixed end parses. DateTime decides
 * whether an end is shown and read as a date-time with one pattern or as a number, so Load sets it
 * before formatting the labels.
 */
#include "charts/axis_settings/axis_settings_state.h"

#include "platform/date_time.h"
#include "platform/date_time_parse.h"
#include "platform/format_float.h"
#include "platform/number_field.h"

#include <cmath>

namespace pelagon {

namespace {

// One pattern both formats and parses an end, so a label written by FormatEnd is read in the form
// it was written in.
const QString EndPattern = QStringLiteral("ddddd tt");

} // namespace

TAxisSettingsState::TAxisSettingsState(const TFormatSettings &settings) : settings_(settings)
{
}

void TAxisSettingsState::Load(const TAxisSettings &axis)
{
    // Set first, because FormatEnd below chooses date-time or number formatting from it.
    DateTime = axis.DateTime;
    Title = axis.Title;
    Automatic = axis.Automatic;
    AutoMaximum = axis.AutoMaximum;
    AutoMinimum = axis.AutoMinimum;
    MaxLabel = FormatEnd(axis.Maximum);
    MinLabel = FormatEnd(axis.Minimum);
    Grid = axis.Grid;
    // With Automatic on, both end boxes are greyed out; a change button works only for an end that
    // is fixed while Automatic is off.
    AutoBoxesEnabled = !Automatic;
    ChangeMaximumEnabled = !Automatic && !AutoMaximum;
    ChangeMinimumEnabled = !Automatic && !AutoMinimum;
}

void TAxisSettingsState::SetAutomatic(bool on)
{
    Automatic = on;
    AutoMaximum = on;
    AutoMinimum = on;
    AutoBoxesEnabled = !on;
    ChangeMaximumEnabled = !on;
    ChangeMinimumEnabled = !on;
}

void TAxisSettingsState::SetAutoMaximum(bool on)
{
    AutoMaximum = on;
    ChangeMaximumEnabled = !on;
    // Ticking the second end box turns the whole axis automatic, which also disables the end boxes
    // and both change buttons.
    if (AutoMaximum && AutoMinimum)
        SetAutomatic(true);
}

void TAxisSettingsState::SetAutoMinimum(bool on)
{
    AutoMinimum = on;
    ChangeMinimumEnabled = !on;
    if (AutoMaximum && AutoMinimum)
        SetAutomatic(true);
}

QString TAxisSettingsState::FormatEnd(double value) const
{
    return DateTime ? FormatDateTime(EndPattern, TDateTime(value), settings_) : FloatToStr(value, settings_);
}

bool TAxisSettingsState::ParseEnd(const QString &text, double &value, QString &message) const
{
    if (DateTime) {
        TDateTime time;
        if (TryParseDateTime(text, EndPattern, time, settings_)) {
            value = time.value;
            return true;
        }
        message = u'"' + text + QStringLiteral("\" is not a valid date/time value!");
        return false;
    }
    if (ReadNumberField(text, value, settings_.DecimalSeparator))
        return true;
    message = u'"' + text + QStringLiteral("\" is not a valid floating point value!");
    return false;
}

QString TAxisSettingsState::CheckPair(bool minimumChanged) const
{
    double minimum = 0, maximum = 0;
    QString message;
    // The minimum is tried first, so when both labels fail, the message names the minimum's text.
    if (!ParseEnd(MinLabel, minimum, message) || !ParseEnd(MaxLabel, maximum, message))
        return message;
    // Equal ends pass; only a minimum above the maximum is refused, worded after the end that was
    // just changed.
    if (minimum > maximum)
        return minimumChanged ? QStringLiteral("Minimum value must be less than or equal to maximum value!")
                              : QStringLiteral("Maximum value must be greater than or equal to minimum value!");
    return {};
}

QString TAxisSettingsState::ChangeMinimum(const QString &text)
{
    // The text is kept even when the pair is refused, so RefusedEnd and Store later read this
    // text.
    MinLabel = text;
    return CheckPair(true);
}

QString TAxisSettingsState::ChangeMaximum(const QString &text)
{
    MaxLabel = text;
    return CheckPair(false);
}

TAxisSettingsState::TEnd TAxisSettingsState::RefusedEnd(QString &message) const
{
    // With Automatic on, neither label is read, so bad text in a label does not matter.
    if (Automatic)
        return TEnd::None;
    double value = 0;
    if (!AutoMinimum && !ParseEnd(MinLabel, value, message))
        return TEnd::Minimum;
    if (!AutoMaximum && !ParseEnd(MaxLabel, value, message))
        return TEnd::Maximum;
    return TEnd::None;
}

bool TAxisSettingsState::Store(TAxisSettings &axis, QString &message) const
{
    // Works on a copy so that axis stays as it was when an end is refused.
    TAxisSettings result = axis;
    result.Title = Title;
    result.Automatic = Automatic;
    result.Grid = Grid;
    if (!Automatic) {
        result.AutoMaximum = AutoMaximum;
        result.AutoMinimum = AutoMinimum;
        // Every end is checked before anything changes.
        if (RefusedEnd(message) != TEnd::None)
            return false;
        // RefusedEnd has just parsed these same labels successfully, so these parses succeed too.
        if (!AutoMinimum)
            ParseEnd(MinLabel, result.Minimum, message);
        if (!AutoMaximum)
            ParseEnd(MaxLabel, result.Maximum, message);
    } else {
        // An automatic axis has both ends automatic, whatever the state's own end flags say.
        result.AutoMaximum = true;
        result.AutoMinimum = true;
    }
    axis = result;
    return true;
}

} // namespace pelagon
