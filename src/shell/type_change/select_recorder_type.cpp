/*
 * Offers the logger types the current logger allows and carries out a type change.
 * SelectNewRecorderType passes them to the caller's pick function, applies the choice through
 * change, and then switches on the link's full checks for the new recorder.
 */
#include "shell/type_change/select_recorder_type.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "sequences/sequence_definition.h"

#include <algorithm>

namespace pelagon {

QString RecorderTypeChoiceName(TLoggerType type)
{
    QString name = TCurrentLogger::ModelName(type, true);
    // Load finds the preselection by this same name, so the suffix must be added for the current
    // type too.
    if (type == TesselCTDNr)
        name += QStringLiteral(" & Tessel CT");
    return name;
}

void TNewRecState::Load(const std::vector<TLoggerType> &types, TLoggerType current)
{
    Types = types;
    Names.clear();
    for (TLoggerType type : types)
        Names.append(RecorderTypeChoiceName(type));
    // The match is by display name, not by type value; when two types share a name, the first one
    // is selected.
    const qsizetype at = Names.indexOf(RecorderTypeChoiceName(current));
    Selected = at < 0 ? 0 : int(at);
}

std::uint8_t SelectNewRecorderType(int mode, const TPickRecorderType &pick,
                                   const std::function<void(TLoggerType)> &change)
{
    CoreState &core = Core();
    // The wizard step is passed over (1) without a dialog.
    if (mode == WizardStepMode && (core.RecorderOnLine || SequenceSettings().NmsMultiMode))
        return 1;
    const TLoggerType current = core.CurrentLogger.GetLoggerType();
    TLoggerType chosen = current;
    const RArrayOfLoggerType &allowed = core.CurrentLogger.AllowedTypes();
    if (!pick(std::vector<TLoggerType>(allowed.begin(), allowed.end()), chosen))
        return 0;
    // In the wizard, keeping the current type skips change and the checks. From the File menu,
    // change and the checks run even for the current type.
    if (mode == WizardStepMode && chosen == current)
        return 1;
    change(chosen);
    // A recorder of a new type is checked in full at its first exchanges.
    Link().DataEchoCheck = true;
    Link().ConfirmCheck = true;
    Link().RidCrcTest = true;
    Link().RidComparisonTest = true;
    return 1;
}

} // namespace pelagon
