/*
 * Moves the retrieve-amount choice between the connection state and the Retrieve Data Options
 * dialog. Load fills a TUplDefState from the connection, the recorder settings and the memory
 * capacity, a runner shows it, and Store writes the accepted choice back before the program
 * settings are saved. Tests swap the runner through SetUplDefRunner.
 */
#include "shell/retrieval/retrieve_options.h"

#include "core/model/memory_capacity.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "link/connect/connect_sequence.h"
#include "shell/retrieval/retrieve_options_form.h"
#include "shell/shell_state.h"

#include <algorithm>
#include <utility>

namespace pelagon {

namespace {

TUplDefRunner &Runner()
{
    // An empty runner, the start state, makes ExecuteUplDefForm show the real dialog.
    static TUplDefRunner runner;
    return runner;
}

} // namespace

void TUplDefState::Load()
{
    const TConnectState &connection = ConnectState();
    UserBytes = std::clamp<std::int64_t>(connection.UserByteCount, 0, MaxUserBytes);
    // The whole memory is never offered as the starting choice.
    Amount = connection.UserByteCountChosen ? TRetrieveAmount::UserDefined : TRetrieveAmount::LastSaved;
    const std::int32_t lastBytes = Shell().RecorderSettings.LastUplNrByte;
    // A last count of 0 shows both figures as 0, even when measurements were taken.
    if (lastBytes != 0) {
        LastSavedBytesText = QString::number(lastBytes);
        LastSavedMeasurementsText = QString::number(Core().BatteryCalcResult.MeasurementsTaken);
    } else {
        LastSavedBytesText = QStringLiteral("0");
        LastSavedMeasurementsText = QStringLiteral("0");
    }
    GetMemoryCapacity(CapacityMeasurements, CapacityBytes);
}

void TUplDefState::Store() const
{
    TConnectState &connection = ConnectState();
    switch (Amount) {
    case TRetrieveAmount::UserDefined:
        connection.UserByteCountChosen = true;
        // Example: 5000000 typed against a capacity of 2097152 stores 2097152.
        connection.UserByteCount = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::clamp<std::int64_t>(UserBytes, 0, MaxUserBytes), CapacityBytes));
        break;
    case TRetrieveAmount::WholeMemory:
        connection.UserByteCountChosen = true;
        connection.UserByteCount = CapacityBytes;
        break;
    case TRetrieveAmount::LastSaved:
        // The stored byte count is left as it was; only the flag that uses it is cleared.
        connection.UserByteCountChosen = false;
        break;
    }
}

TUplDefRunner SetUplDefRunner(TUplDefRunner runner)
{
    TUplDefRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int ExecuteUplDefForm(QWidget *parent)
{
    TUplDefState state;
    state.Load();
    const bool accepted = Runner() ? Runner()(state) : ShowUplDefForm(state, parent);
    if (!accepted)
        return 0;
    state.Store();
    MainWindow().SaveProgramSettings();
    return 1;
}

} // namespace pelagon
