// Whatever bytes a recorder sends back to a window's live poll, the window
// either writes one whole row with one memo line or counts a fault; it never
// reads past the reply, and every value text keeps its place in the row.
#include "charts/online/online_window_logic.h"
#include "core/state/core_state.h"

#include "scratch_folder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size < 3)
        return 0;
    // Emptied for every input: the earlier files would be backed up under a
    // new number each time, slowing every later input.
    static const fuzz::TScratchFolder dir;
    dir.Clear();
    const auto kind = static_cast<TOnlineWindowKind>(data[0] % 7);
    CoreState &core = Core();
    core.CurrentLogger.Model = TesselCTDNr;
    core.CurrentLogger.FirmwareVersion = data[1];
    core.ViewOnlineAsBin = (data[2] & 1) != 0;
    core.TemperatureUnits.Unit = (data[2] >> 1) & 1;
    core.PressureUnits.Unit = (data[2] >> 2) & 3;
    // Steep coefficients, so that some values run out of any column.
    core.Calibration.Temperature[5] = data[2] >> 4;
    core.Calibration.Pressure[5] = 1e30L;
    TOnlineWindowLogic window(kind, dir.filePath(QStringLiteral("TslS9.RID")), dir.filePath(QStringLiteral("1TslS9.MID")));
    QString error;
    if (!window.Open(TDateTime(46000.0), error))
        return 0;
    const TOnlineReply reply(data + 3, data + size);
    QStringList memo;
    window.Accept(reply, TDateTime(46000.0), memo, error);
    const bool whole = reply.size() >= window.Poll().Count;
    if (memo.size() != 1 || window.SampleCount() != (whole ? 1 : 0) || window.FaultCount() != (whole ? 0 : 1))
        std::abort();
    if (memo[0].contains(QStringLiteral("nan"), Qt::CaseInsensitive) ||
        memo[0].contains(QStringLiteral("inf"), Qt::CaseInsensitive))
        std::abort();
    window.Close();
    return 0;
}
