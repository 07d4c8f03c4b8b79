// Reads arbitrary bytes as a chart template. Whatever they hold, the reader
// either refuses them with a reason or gives a look that writes and reads
// back to itself.
#include "charts/templates/chart_template.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<pelagon::TChartLook> look = pelagon::ReadChartTemplate(bytes, error);
    if (look.has_value() == error.isEmpty()) {
        QString again;
        const std::optional<pelagon::TChartLook> reread =
            look ? pelagon::ReadChartTemplate(pelagon::WriteChartTemplate(*look), again) : std::nullopt;
        if (!look || (reread && *reread == *look))
            return 0;
    }
    std::fprintf(stderr, "chart_template fuzz check failed\n");
    std::abort();
}
