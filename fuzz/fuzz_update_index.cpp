// Reads arbitrary bytes as both update index files: every offered file has a
// name of the accepted form, and the application offer is the archive alone,
// with a size to check it by.
#include "shell/update/update_index.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "update_index fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = SplitIndexLines(bytes);
    const TApplicationOffer offer = ApplicationList(lines, QStringLiteral("4.07"), QStringLiteral("Pelagon"));
    Check(offer.Files.size() <= 1, "one archive at most");
    for (const TFile &file : offer.Files) {
        Check(file.Name.startsWith(QStringLiteral("Pelagon.")) && file.Name.endsWith(QStringLiteral(".zip")), "archive name");
        Check(!file.Name.contains(QLatin1Char('/')) && file.Size > 0, "archive fields");
    }
    Check(offer.Refusal.isEmpty() || (offer.Files.empty() && offer.ChangeLog.isEmpty()), "a refusal offers nothing");
    const std::vector<TLocalFile> local = {{QStringLiteral("Manual.pdf"), 45000.0, 1}};
    for (const TFile &file : HelpFileList(lines, local)) {
        Check(IsValidHelpFileName(file.Name), "help name");
        Check(!file.Name.contains(QLatin1Char('/')) && file.Size >= 0 && file.Date >= 0.0, "help fields");
    }
    return 0;
}
