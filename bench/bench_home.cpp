// The benchmarks run program code that writes logs and settings; they write
// them into a folder of their own that goes away at the end, never into the
// user's real program folders.
#include "platform/app_paths.h"

#include <QTemporaryDir>
#include <QtGlobal>

namespace {

struct BenchHome {
    BenchHome()
    {
        if (!qEnvironmentVariableIsSet(pelagon::HomeVariable) && dir.isValid())
            qputenv(pelagon::HomeVariable, dir.path().toLocal8Bit());
    }
    QTemporaryDir dir;
};

const BenchHome benchHome;

} // namespace
