// Converts arbitrary bytes as the .DAD download of a recorder chosen by the
// first byte (firmware by the second), through every record kind, into
// result files in a temporary folder. Whatever the bytes, the conversion
// returns true or false and lets nothing escape.
#include "conversion/pass/conversion_driver.h"
#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "platform/app_paths.h"
#include "platform/extended_codec.h"

#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Put(pelagon::RegisterImage &image, pelagon::RegisterImage::Register at, long double slope)
{
    const auto bytes = pelagon::EncodeExtended(slope);
    for (std::size_t k = 0; k < pelagon::ExtendedSize; ++k)
        image[at + static_cast<pelagon::RegisterImage::Register>(pelagon::ExtendedSize + k)] = bytes[k];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size < 2)
        return 0;
    // The event log and settings go below a folder of their own, never into
    // the user's own program folders; the download and its results go into
    // another, emptied for every input.
    static const fuzz::TScratchFolder home;
    static const fuzz::TScratchFolder dir;
    static const bool once = [] {
        qputenv(HomeVariable, home.path().toLocal8Bit());
        SetMessageSink([](const QString &, const QString &, int) { return IDOK; });
        return true;
    }();
    (void)once;
    dir.Clear();
    ResetCoreState();
    ResetConversionState();
    ResetLinkState();
    CoreState &core = Core();
    const auto type = static_cast<TLoggerType>(data[0] % LoggerTypeCount);
    if (type == TesselGPSNr)
        return 0;
    core.CurrentLogger.Model = type;
    core.CurrentLogger.FirmwareVersion = data[1];
    RegisterImage mid(2400);
    mid[18] = 1;
    mid[19] = 2;
    mid[20] = 24;
    mid[69] = 1; // a minute on the oldest layout
    mid[67] = 1;
    mid.SetWord(71, 60000);
    for (RegisterImage::Register r = 115; r <= 128; ++r)
        mid[r] = 1;
    const TRec &row = RecorderTypes[type];
    Put(mid, row.CalibOffset1, 0.01L);
    Put(mid, row.CalibOffset2, 0.01L);
    // The firmware byte's upper bits also choose a wrapped ring memory (its
    // recycle count and position) and the freeze variant's image.
    if (type == TesselSarvoRNr) {
        mid[32] = static_cast<std::uint8_t>(data[1] >> 6);
        Link().RingPosition = 3 * (data[1] & 0x3F);
    }
    if (type == VostrelOrviNr && (data[1] & 0x40)) {
        mid[1] = 16;
        Put(mid, 150, 2.0L);
    }
    core.MidImage = mid;
    if (type == VostrelOrviNr)
        core.RidImage = mid;

    const QString dad = dir.filePath(QStringLiteral("F.DAD"));
    QFile file(dad);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data) + 2, static_cast<qint64>(size - 2));
    file.close();

    TConvertDataRequest request;
    request.FileName = dir.filePath(QStringLiteral("F.DAT"));
    TConversionOORs oors;
    ConvertData(request, oors);
    return 0;
}
