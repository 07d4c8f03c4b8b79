#pragma once

#include "platform/format_settings.h"

#include <QString>

namespace pelagon {

// One axis as the axis settings dialog shows and changes it.
struct TAxisSettings {
    bool DateTime = false; // the time axis: ends are dates
    QString Title;
    bool Automatic = true;
    bool AutoMaximum = true;
    bool AutoMinimum = true;
    double Minimum = 0;
    double Maximum = 0;
    bool Grid = false;
};

// The dialog's state without widgets: the check boxes with their rules, the
// two end labels and the checks of OK.
class TAxisSettingsState {
public:
    explicit TAxisSettingsState(const TFormatSettings &settings = DefaultFormatSettings());

    void Load(const TAxisSettings &axis);

    // The check-box rules.
    void SetAutomatic(bool on);
    void SetAutoMaximum(bool on);
    void SetAutoMinimum(bool on);

    // The answer of "Change Min" / "Change Max" goes into its label; the
    // message, empty when the pair is fine, only informs.
    QString ChangeMinimum(const QString &text);
    QString ChangeMaximum(const QString &text);

    // The axis after OK. False with message set when a fixed end does not
    // read back: nothing is to be applied then.
    bool Store(TAxisSettings &axis, QString &message) const;
    // The first fixed end that does not read back, with its message; the
    // dialog stays open on its button.
    enum class TEnd { None, Minimum, Maximum };
    TEnd RefusedEnd(QString &message) const;

    QString Title;
    bool Automatic = true;
    bool AutoMaximum = true;
    bool AutoMinimum = true;
    bool AutoBoxesEnabled = false;
    bool ChangeMaximumEnabled = false;
    bool ChangeMinimumEnabled = false;
    QString MaxLabel;
    QString MinLabel;
    bool Grid = false;
    bool DateTime = false;

private:
    QString FormatEnd(double value) const;
    // The label's value, or the message naming its text.
    bool ParseEnd(const QString &text, double &value, QString &message) const;
    QString CheckPair(bool minimumChanged) const;

    TFormatSettings settings_;
};

} // namespace pelagon
