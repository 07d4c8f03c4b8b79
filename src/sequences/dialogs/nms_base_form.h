#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pelagon {

// The state every sequence dialog shares, and the order its steps run in. A
// dialog class overrides the steps; its Qt form shows the state and answers
// ShowModal. Each dialog keeps one instance for the whole run; LoadFromGlobals
// refills it every time.
// The warnings of a definition file applied to a dialog: made for another
// recorder type, or for the other interval mode than the dialog's (the
// recorder file's text as the dialog spells it).
void WarnDefinitionFileKind(bool multiIntervalDialog, bool fromTemplate, const QString &otherModeText);

class TNmsBaseForm {
public:
    virtual ~TNmsBaseForm() = default;

    // Runs the dialog: with useDefaults the current source's definition is
    // applied without asking, unless its values need correcting, in which
    // case the dialog shows the corrected values. True on OK.
    bool Execute(bool useDefaults, TDateTime start);

    // The buttons.
    bool TemplateBtnClick();
    void DefaultBtnClick();
    void PreviousBtnClick() { RestorePrevious(); }
    // False keeps the dialog open.
    bool OKBtnClick() { return ValidateInput(); }

    // The shared controls.
    TDateTime FrameStart;      // the date-time frame, whole minutes
    bool SaveAsTemplate = false;
    int ModeIndex = 0;         // "Set Mode": 1 keeps the definition for several recorders
    std::uint8_t SettingsSource = 0;
    QString DefaultCaption;

    // "Use Default", "Use Recorder", "Use Sequence", "Use On-Line".
    static QString DefaultCaptionOf(std::uint8_t source);
    // The built-in default, "MS-RID", "MS-MID", "MS-ONL".
    static QString SourceFileName(std::uint8_t source);

protected:
    virtual void SavePrevious() { previousStart_ = FrameStart; }
    virtual void RestorePrevious() { FrameStart = previousStart_; }
    virtual void LoadFromGlobals();
    virtual void StoreToGlobals(TDateTime &start);
    virtual void ApplyDefinitionFile(bool fromTemplate);
    virtual bool ValidateInput();
    virtual void CancelEdit() {}
    // The form, modal; true when closed with OK (its OK runs OKBtnClick).
    virtual bool ShowModal() = 0;

    // Set while Execute checks the values a run with useDefaults applied
    // without showing the dialog.
    bool CheckingDefaults() const { return checkingDefaults_; }

    // The clock the dialog reads; tests fix it.
    virtual TDateTime Clock() const { return Now(); }

private:
    TDateTime previousStart_;
    bool checkingDefaults_ = false;
};

// "Recorder Start Date & Time": the view edits start (date, hour, minute) and
// answers true on OK; the seconds are dropped.
bool AskStartDateTime(TDateTime &start, const std::function<bool(TDateTime &start)> &view);

} // namespace pelagon
