/*
 * Adds the single interval (hours, minutes, seconds) to each step of the base sequence dialog:
 * save and restore, load, check, store and definition file. Every override runs the base step
 * first and then handles Interval.
 */
#include "sequences/dialogs/single_interval_form.h"

#include "core/services/message_box.h"
#include "core/services/start_time_boxes.h"
#include "core/state/core_state.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"

namespace pelagon {

void TDefNMSForm::SavePrevious()
{
    TNmsBaseForm::SavePrevious();
    // RestorePrevious puts this copy back.
    previousInterval_ = Interval;
}

void TDefNMSForm::RestorePrevious()
{
    TNmsBaseForm::RestorePrevious();
    Interval = previousInterval_;
}

void TDefNMSForm::LoadFromGlobals()
{
    TNmsBaseForm::LoadFromGlobals();
    const auto &single = Sequences().Nms.Settings.SingleInterval;
    Interval = {single[0], single[1], single[2]};
}

bool TDefNMSForm::ValidateInput()
{
    if (!TNmsBaseForm::ValidateInput())
        return false;
    // For example, 1:30:15 comes back as case 1 with 1:30:00. When a case applies, the corrected
    // interval goes to both the spins and the stored settings before the box is shown. Returning
    // false refuses the input this time, with the corrected values already in place.
    const TIntervalCorrection correction = CorrectSingleInterval(Interval, SecondsShown);
    if (correction.Case == 0)
        return true;
    Interval = correction.Interval;
    auto &single = Sequences().Nms.Settings.SingleInterval;
    for (int i = 0; i < 3; ++i)
        single[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(Interval[static_cast<std::size_t>(i)]);
    const auto lines = IntervalCorrectionLines(correction.Case);
    ShowStartTimeIntervalMessage(QStringLiteral("Interval correction"), lines[0], lines[1], Interval[0], Interval[1],
                                 Interval[2], FrameStart);
    return false;
}

void TDefNMSForm::StoreToGlobals(TDateTime &start)
{
    TNmsBaseForm::StoreToGlobals(start);
    TSequenceSettings &s = Sequences().Nms.Settings;
    for (std::size_t i = 0; i < 3; ++i)
        s.SingleInterval[i] = static_cast<std::uint16_t>(Interval[i]);
    MakeSingleIntervalText();
    // Primary 0 and counter 0 mean there is no secondary measurement. The order matters: the
    // interval is written to the settings and its text is made before the definition and the start
    // are stored.
    StoreSingleIntervalDefinition(0, 0, SingleIntervalCount, TIntervalRow{});
    StoreSequenceStart();
}

void TDefNMSForm::ApplyDefinitionFile(bool fromTemplate)
{
    TNmsBaseForm::ApplyDefinitionFile(fromTemplate);
    WarnDefinitionFileKind(false, fromTemplate, QStringLiteral("Measurement Settings are defined in Multi Interval mode"));
    const TNmsFileRecord &file = Sequences().Nms.File;
    // The interval comes from the first three values of the definition file record.
    Interval = {file.NmsFileInterval[0], file.NmsFileInterval[1], file.NmsFileInterval[2]};
}

} // namespace pelagon
