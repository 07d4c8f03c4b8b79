// Runs every file of a saved fuzz corpus through its target once. All
// targets live in this one program, each entry point renamed for it (see
// tests/CMakeLists.txt), so the sanitizer build links it once.
#include "support/named_folder_waits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

struct ReplayTarget {
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};
// Generated: one row per fuzz target.
extern const ReplayTarget ReplayTargets[];
extern const size_t ReplayTargetCount;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s target corpus-folder\n", argv[0]);
        return 2;
    }
    const ReplayTarget *target = nullptr;
    for (size_t i = 0; i < ReplayTargetCount; ++i)
        if (std::strcmp(ReplayTargets[i].name, argv[1]) == 0)
            target = &ReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    pelagon::test::NameFolderWaits();
    namespace fs = std::filesystem;
    const fs::path folder(argv[2]);
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "no corpus folder %s\n", argv[2]);
        return 2;
    }
    int count = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->run(bytes.data(), bytes.size());
        ++count;
    }
    std::printf("replayed %d inputs from %s\n", count, argv[2]);
    return 0;
}
