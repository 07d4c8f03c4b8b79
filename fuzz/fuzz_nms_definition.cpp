// Reads arbitrary bytes as a measurement-sequence definition file for a
// recorder of each section layout: every value read lies in its spin box's
// range, and a record that was read writes a file that reads back the same.
#include "core/model/logger_type.h"
#include "platform/ini_file.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/sequence_state.h"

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
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const IniFile ini = IniFile::FromBytes(bytes);
    // A two-interval type, a Tessel line type and the GPS recorder.
    for (const TLoggerType type : {static_cast<TLoggerType>(0), TesselGPSNr, static_cast<TLoggerType>(23)}) {
        TNmsFileRecord record;
        TDateTime start(1.5);
        if (!ReadNmsDefinition(ini, record, start, type)) {
            Check(record == TNmsFileRecord{} && start.value == 1.5, "a refused file changes nothing");
            continue;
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
    }
    return 0;
}
