// Whatever bytes a recorder sends back to a live poll, each online frame
// either adds whole rows and echo lines or skips the reply; it never reads
// past the reply nor stores a value that is not finite.
#include "charts/online/online_frame_logic.h"
#include "core/state/core_state.h"

#include "scratch_folder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Nothing here talks to a recorder: set-up succeeds without one.
class NoRecorder final : public pelagon::IOnlineExchange {
public:
    bool SetUpCommand() override { return true; }
    pelagon::TOnlineReply AckRead(std::uint8_t, std::size_t) override { return {0}; }
    pelagon::TOnlineReply ReadStreamed(std::size_t) override { return {}; }
    void WriteByte(std::uint8_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size < 1)
        return 0;
    // Emptied for every input: the earlier files would be backed up under a
    // new number each time, slowing every later input.
    static const fuzz::TScratchFolder dir;
    dir.Clear();
    const auto kind = static_cast<TOnlineFrameKind>(data[0] % 11);
    Core().CurrentLogger.Model = TesselHulmaNr;
    TOnlineFrameLogic frame(kind, false, dir.filePath(QStringLiteral("9.RID")), dir.filePath(QStringLiteral("19.DAT")));
    NoRecorder recorder;
    QString error;
    if (!frame.SetUp(recorder, TesselHulmaNr, error))
        return 0;
    const TOnlineReply reply(data + 1, data + size);
    const std::size_t wanted = frame.Request().Count;
    const int before = frame.UnitTable().RowCount() + frame.BinaryTable().RowCount();
    frame.Accept(reply, TDateTime(46000.0), error);
    const int after = frame.UnitTable().RowCount() + frame.BinaryTable().RowCount();
    if (reply.size() < wanted && after != before)
        std::abort();
    for (TData *table : {&frame.UnitTable(), &frame.BinaryTable()})
        for (int c = 0; c < table->ColumnCount(); ++c)
            for (double v : table->GetColumnValues(c).first(static_cast<std::size_t>(table->RowCount())))
                if (!std::isfinite(v))
                    std::abort();
    return 0;
}
