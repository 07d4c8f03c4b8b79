// Reads arbitrary bytes as a measurement-sequence definition file for a
// recorder of the section layout the first byte picks: every value read lies
// in its spin box's range, and a record that was read writes a file that
// reads back the same.
#include "core/model/logger_type.h"
#include "platform/ini_file.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/sequence_state.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "nms_definition fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks one of a two-interval type, a Tessel line type and
    // the GPS recorder: one file's round trip takes long enough under the
    // sanitizers that three of them for every input would slow the run.
    constexpr std::array<TLoggerType, 3> types{static_cast<TLoggerType>(0), TesselGPSNr, static_cast<TLoggerType>(23)};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const IniFile ini = IniFile::FromBytes(bytes);
    const TLoggerType type = types[data[0] % types.size()];
    TNmsFileRecord record;
    TDateTime start(1.5);
    if (!ReadNmsDefinition(ini, record, start, type)) {
        Check(record == TNmsFileRecord{} && start.value == 1.5, "a refused file changes nothing");
        return 0;
    }
    for (const TIntervalRow &row : record.NmsFileRows)
        Check(row.Dh <= 99 && row.Dm <= 59 && row.Ds <= 99 && row.Dg <= 255, "row in range");
    for (const std::uint8_t entry : record.NmsFileSequence)
        Check(entry <= 7, "sequence entry in range");
    Check(record.NmsFileMultiInterval == 0 || record.NmsFileMultiInterval == 1, "interval mode");
    Check(std::isfinite(start.value), "start");

    IniFile written;
    WriteNmsDefinition(written, record, start, type);
    TNmsFileRecord back;
    TDateTime backStart;
    Check(ReadNmsDefinition(IniFile::FromBytes(written.ToBytes()), back, backStart, type), "written file reads");
    back.NmsFileModelIndex = record.NmsFileModelIndex;
    Check(back == record, "record reads back the same");
    return 0;
}
