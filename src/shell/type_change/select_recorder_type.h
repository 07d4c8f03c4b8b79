#pragma once

#include "core/model/logger_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

// The name a type is offered under in the type list.
QString RecorderTypeChoiceName(TLoggerType type);

// The "Select Recorder Type" dialog's state: the types offered, their names
// and the entry chosen.
struct TNewRecState {
    std::vector<TLoggerType> Types;
    QStringList Names;
    int Selected = 0;

    // The current type preselected; entry 0 when the list does not hold it.
    void Load(const std::vector<TLoggerType> &types, TLoggerType current);
    bool Validate() const { return Selected >= 0 && Selected < int(Types.size()); }
    TLoggerType Store() const { return Types.at(std::size_t(Selected)); }
};

// Shows the type list with type preselected; true on OK with type the choice.
using TPickRecorderType = std::function<bool(const std::vector<TLoggerType> &types, TLoggerType &type)>;

// Mode of the selection: the File menu's command, or a wizard's step.
inline constexpr int FileMenuMode = 0;
inline constexpr int WizardStepMode = -1;

// The "New Recorder Type" command and the wizards' "Recorder Type" step: 1
// done or skipped, 0 cancelled. A wizard's step passes without a dialog while
// a recorder is on-line or several recorders are started in a row, and leaves
// the current type alone. change runs the type change (it does nothing for
// the current type).
std::uint8_t SelectNewRecorderType(int mode, const TPickRecorderType &pick,
                                   const std::function<void(TLoggerType)> &change);

} // namespace pelagon
