// Loads arbitrary bytes as the program's registry file. Every value read lies
// in its range; saving the values and loading them again gives the same
// values, and a second save writes the same file.
#include "core/model/logger_type.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "platform/app_paths.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"

#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "registry_values fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Compares field by field the values the round trip must keep; a field not named here is never
// checked.
bool SameValues(const TRegistryValues &a, const TRegistryValues &b)
{
    return a.Directory == b.Directory && a.RecorderNr == b.RecorderNr && a.RecorderType == b.RecorderType &&
           a.Mode == b.Mode && a.Keyword == b.Keyword && a.WizardStartup == b.WizardStartup &&
           a.UpdateCheck == b.UpdateCheck && a.UpdateDays == b.UpdateDays && a.UpdateLast == b.UpdateLast &&
           a.SupportName == b.SupportName && a.SupportEmail == b.SupportEmail;
}

// Gives an empty array when the file cannot be opened, so a missing file only matches an empty
// save.
QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The registry file goes below a temporary folder, never into the user's
    // own configuration.
    static const fuzz::TScratchFolder dir;
    // Runs once per process: the home variable points at the scratch folder before the config
    // folder is made, so the registry file name below lands inside it.
    static const bool home = qputenv(HomeVariable, dir.path().toLocal8Bit()) && EnsureFolder(ConfigFolder());
    // Every message is answered with IDOK, so no dialog waits for a user; the comma expression
    // lets the call run once as a static initializer.
    static const bool quiet = (SetMessageSink([](const QString &, const QString &, int) { return IDOK; }), true);
    (void)home;
    (void)quiet;

    const QString name = RegistryFileName();
    {
        // Scoped so the file is closed and its bytes written before the loader opens it.
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // Both resets come before each load, so nothing from an earlier input or load carries into the
    // read.
    ResetShellState();
    ResetRegistry();
    QString error;
    Check(LoadRegistryValues(&error), "a readable file is read");
    // A copy, so the reset before the reload cannot alter what the reloaded values are compared
    // with.
    const TRegistryValues read = Shell().RegistryValues;
    Check(read.UpdateCheck >= 0 && read.UpdateCheck <= 2, "update check");
    Check(read.UpdateDays >= 1 && read.UpdateDays <= 90, "update days");
    Check(read.UpdateLast >= 0, "last update check");
    // Checked only when the registry names a type at all.
    if (const auto type = RegistryRecorderType())
        Check(static_cast<std::size_t>(*type) < LoggerTypeCount, "recorder type");

    Check(SaveRegistryValues(&error), "values read are saved");
    const QByteArray saved = FileBytes(name);
    ResetShellState();
    ResetRegistry();
    Check(LoadRegistryValues(&error), "the saved file is read");
    Check(SameValues(Shell().RegistryValues, read), "saved values read back differently");
    Check(SaveRegistryValues(&error), "values read back are saved");
    // Same values must save to the same bytes.
    Check(FileBytes(name) == saved, "a second save writes another file");
    return 0;
}
