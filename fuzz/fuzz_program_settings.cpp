// Reads arbitrary bytes as a recorder type's program settings file (the type
// chosen by the first byte). Whatever the file holds, what the settings then
// write is taken back as it stands: read again, no value of it is rejected.
#include "conversion/state/conversion_state.h"
#include "core/model/logger_type.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "platform/ini_file.h"
#include "sequences/sequence_definition.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"
#include "telemetry/program/artic_files.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "program_settings fuzz check failed: %s\n", what);
        std::abort();
    }
}

void FreshSettings()
{
    ResetCoreState();
    ResetLinkState();
    ResetShellState();
    ResetSequenceSettings();
    ResetConversionState();
    ResetTelemetryState();
}

// The settings read from ini, written back into a copy of it.
QByteArray ReadAndWrite(const IniFile &ini, TLoggerType type, QStringList &rejected)
{
    FreshSettings();
    ReadProgramSettings(ini, type, &rejected);
    IniFile written = ini;
    WriteProgramSettings(written, type);
    return written.ToBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TLoggerType type = AllLoggerTypes[data[0] % LoggerTypeCount];
    const IniFile ini = IniFile::FromBytes(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));

    QStringList rejected;
    const QByteArray first = ReadAndWrite(ini, type, rejected);
    QStringList again;
    ReadAndWrite(IniFile::FromBytes(first), type, again);
    if (!again.isEmpty())
        std::fprintf(stderr, "rejected on the second read: %s\n", qPrintable(again.join(QStringLiteral(" | "))));
    Check(again.isEmpty(), "written settings are rejected when read back");
    return 0;
}
