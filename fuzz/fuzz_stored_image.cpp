// Reads arbitrary bytes as a stored register image (.RID, .MID) into images
// of every size a recorder type reads, and of a size the first byte picks.
// The read takes exactly the bytes that fit, leaves the registers past them
// as they were, and what is written back reads back the same.
#include "core/model/logger_type.h"
#include "core/model/model_table.h"
#include "core/util/kelvara_utils.h"
#include "platform/register_image.h"

#include "scratch_folder.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "stored_image fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The image lengths the recorder types read: their RID and RAM images.
const std::set<std::size_t> &TypeLengths()
{
    static const std::set<std::size_t> lengths = [] {
        std::set<std::size_t> all{0};
        for (const TLoggerType type : AllLoggerTypes) {
            all.insert(RecorderTypes[type].RIDLength);
            all.insert(RecorderTypes[type].RAMLength);
        }
        return all;
    }();
    return lengths;
}

void ReadInto(const QString &fileName, const QString &copyName, const uint8_t *data, size_t size, std::size_t length)
{
    RegisterImage image(length);
    image.fill(0x5A);
    int count = -1;
    Check(TKVFile::ReadBytes(fileName, image, count), "an existing file reads");
    const std::size_t taken = std::min(size, length);
    Check(count >= 0 && std::size_t(count) == taken, "count of bytes read");
    Check(image.size() == length, "image keeps its size");
    Check(taken == 0 || std::memcmp(image.data(), data, taken) == 0, "bytes read as stored");
    for (std::size_t i = taken; i < length; ++i)
        Check(image.data()[i] == 0x5A, "registers past the file keep their value");

    Check(TKVFile::WriteBytes(copyName, image, count), "the image read is written");
    RegisterImage back(length);
    int backCount = -1;
    Check(TKVFile::ReadBytes(copyName, back, backCount), "the written file reads");
    Check(backCount == count, "written count reads back");
    Check(taken == 0 || std::memcmp(back.data(), image.data(), taken) == 0, "written bytes read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::TScratchFolder dir;
    static const QString fileName = dir.filePath(QStringLiteral("fuzz.RID"));
    static const QString copyName = dir.filePath(QStringLiteral("copy.MID"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    for (const std::size_t length : TypeLengths())
        ReadInto(fileName, copyName, data, size, length);
    if (size > 0)
        ReadInto(fileName, copyName, data, size, std::size_t(data[0]) * 3);
    return 0;
}
