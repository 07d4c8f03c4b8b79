// Any bytes as a calibration-constants file give finite constants or an
// error naming the file; never a crash.
#include "sequences/constants/nct_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const bool comma : {false, true}) {
        try {
            const pelagon::TNctConstants constants = pelagon::ParseNctFile(bytes, QStringLiteral("X1234.NCT"), comma);
            for (const long double c : constants.Coefficients)
                if (!std::isfinite(c))
                    std::abort();
        } catch (const pelagon::ENctFile &error) {
            if (!error.Message().startsWith(QStringLiteral("X1234.NCT")))
                std::abort();
        }
    }
    return 0;
}
