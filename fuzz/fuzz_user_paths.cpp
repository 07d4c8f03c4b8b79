// Reads arbitrary bytes as the user path file: the two lists stay in step,
// never empty, with the current path selected.
#include "platform/ini_file.h"
#include "shell/settings_dialogs/data_path_dialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "user_paths fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The count is the file's: a huge one must not take the fuzzer's time.
    if (size > 4096)
        return 0;
    const IniFile ini = IniFile::FromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (ini.ReadInteger(QStringLiteral("Count"), QStringLiteral("Number"), 1) > 10000)
        return 0;
    const QString current = QStringLiteral("/data/current");
    const TUserPaths list = UserPathsFromIni(ini, current, QStringLiteral("Current"));
    Check(list.Paths.size() == list.Descriptions.size(), "lists in step");
    Check(!list.Paths.isEmpty(), "never empty");
    Check(list.Selected >= 0 && list.Selected < list.Paths.size(), "selection inside");
    Check(list.Paths.at(list.Selected) == current, "current path selected");
    return 0;
}
