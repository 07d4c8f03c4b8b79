/*
 * Drives every sequence dialog through a fixed order of overridable steps. Execute loads the state
 * from the settings. It then either applies the source's definition and validates it silently, or
 * shows the modal form. On OK it stores the mode and the corrected start and may save a template;
 * on any failure it calls CancelEdit. ApplyDefinitionFile saves the previous state before loading,
 * so the Previous button undoes a load.
 */
#include "sequences/dialogs/nms_base_form.h"

#include "core/model/memory_capacity.h"
#include "core/results/nms_template.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "sequences/dialogs/nms_framework.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/sequence_state.h"
#include "sequences/templates/template_dialogs.h"

#include <cmath>

namespace pelagon {

namespace {

// Keeps the date (the floor of the day value) plus hour and minute, dropping seconds and
// milliseconds: 10:37:45.5 becomes 10:37:00.
TDateTime WholeMinute(TDateTime t)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(t, hour, minute, second, msec);
    return TDateTime(std::floor(t.value) + EncodeTime(hour, minute, 0, 0).value);
}

} // namespace

QString TNmsBaseForm::DefaultCaptionOf(std::uint8_t source)
{
    // Any source outside 1..3, including 0, gets "Use Default".
    switch (source) {
    case 1: return QStringLiteral("Use Recorder");
    case 2: return QStringLiteral("Use Sequence");
    case 3: return QStringLiteral("Use On-Line");
    default: return QStringLiteral("Use Default");
    }
}

QString TNmsBaseForm::SourceFileName(std::uint8_t source)
{
    return source >= 1 && source <= 3 ? NmsDefinitionBaseName(source) : QString::fromUtf16(NmsBuiltInDefaultName);
}

bool TNmsBaseForm::Execute(bool useDefaults, TDateTime start)
{
    LoadFromGlobals();
    bool ok = false;
    if (useDefaults) {
        // Applying the defaults overwrites FrameStart, so the given start is set after it.
        DefaultBtnClick();
        FrameStart = WholeMinute(start);
        // Values from a file pass the same checks as typed ones: a run that
        // needed corrections shows the dialog with them.
        checkingDefaults_ = true;
        ok = ValidateInput();
        checkingDefaults_ = false;
        if (!ok) {
            // Saved after the defaults were applied, so Previous returns to the corrected
            // defaults.
            SavePrevious();
            ok = ShowModal();
        }
    } else {
        SavePrevious();
        ok = ShowModal();
    }
    if (!ok) {
        CancelEdit();
        return false;
    }
    TDateTime stored;
    // StoreToGlobals sets stored to the corrected start, which the template is then saved with.
    StoreToGlobals(stored);
    // A template name that is not made skips the save, but the run still counts as accepted.
    if (SaveAsTemplate && MakeNmsTemplateName()) {
        SaveNmsDefinitionFile(NmsTemplateKind, stored);
        SaveTemplateList(true);
    }
    return true;
}

bool TNmsBaseForm::TemplateBtnClick()
{
    if (!SelectTemplate(TemplateListView()))
        return false;
    ApplyDefinitionFile(true);
    return true;
}

void TNmsBaseForm::DefaultBtnClick()
{
    // The template name is set from the source before ApplyDefinitionFile runs the load.
    NmsTemplateName() = SourceFileName(SettingsSource);
    ApplyDefinitionFile(false);
}

void TNmsBaseForm::LoadFromGlobals()
{
    TSequenceSettings &s = Sequences().Nms.Settings;
    const TDateTime ahead(Clock().value + 4.0 / MinsPerDay);
    // A remembered start earlier than now plus four minutes is moved there, split into date and
    // time. For example, now 12:00:30 and a last start of 11:00 give 12:04:30, which FrameStart
    // shows as 12:04.
    if (s.NmsLastStartDate.value + s.NmsLastStartTime.value < ahead.value) {
        s.NmsLastStartDate = TDateTime(std::floor(ahead.value));
        s.NmsLastStartTime = TDateTime(ahead.value - std::floor(ahead.value));
    }
    SaveAsTemplate = false;
    SettingsSource = GetNmsSettingsSource();
    DefaultCaption = DefaultCaptionOf(SettingsSource);
    FrameStart = WholeMinute(TDateTime(s.NmsLastStartDate.value + s.NmsLastStartTime.value));
    ModeIndex = s.NmsMultiMode ? 1 : 0;
}

void TNmsBaseForm::StoreToGlobals(TDateTime &start)
{
    TSequenceSettings &s = Sequences().Nms.Settings;
    s.NmsMultiMode = ModeIndex == 1;
    // The start can be moved to the earliest allowed value, with a box; StartDefined then stops
    // ProposeStartIfUndefined from replacing it.
    start = FrameStart;
    CorrectStartTime(start, Clock());
    s.NmsStartDate = TDateTime(std::floor(start.value));
    s.NmsStartTime = TDateTime(start.value - std::floor(start.value));
    Sequences().Nms.StartDefined = true;
}

void WarnDefinitionFileKind(bool multiIntervalDialog, bool fromTemplate, const QString &otherModeText)
{
    const TNmsFileRecord &file = Sequences().Nms.File;
    if (file.NmsFileModelIndex != static_cast<int>(Core().CurrentLogger.Model))
        ShowKelvaraMessage(QStringLiteral("Template was defined for ") + file.NmsFileModelName, QString(),
                           MB_OK | MB_ICONWARNING);
    // The model warning and the mode warning are independent; the second is skipped when the
    // file's mode matches the dialog's.
    if ((file.NmsFileMultiInterval != 0) == multiIntervalDialog)
        return;
    const QString templateText = multiIntervalDialog ? QStringLiteral("Template was defined for a Single Interval")
                                                     : QStringLiteral("Template was defined for Multible Intervals");
    ShowKelvaraMessage(fromTemplate ? templateText : otherModeText, QString(), MB_OK | MB_ICONINFORMATION);
}

void TNmsBaseForm::ApplyDefinitionFile(bool)
{
    // Saving first lets Previous undo the load; FrameStart changes only when the load succeeds.
    SavePrevious();
    TDateTime start = FrameStart;
    if (LoadNmsDefinitionFile(start))
        FrameStart = start;
}

bool TNmsBaseForm::ValidateInput()
{
    return ValidateStartDelay(FrameStart, Clock());
}

bool AskStartDateTime(TDateTime &start, const std::function<bool(TDateTime &start)> &view)
{
    TDateTime picked = start;
    // A missing or cancelled view leaves start unchanged.
    if (!view || !view(picked))
        return false;
    start = WholeMinute(picked);
    return true;
}

} // namespace pelagon
