// Feeds arbitrary bytes to the register-file and RAM-image loaders of every
// recorder type: a refused file must leave the image as it was.
#include "core/model/logger_type.h"
#include "core/model/recorder_type_change.h"
#include "shell/recorder_settings/register_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TLoggerType type = AllLoggerTypes[data[0] % LoggerTypeCount];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    SizeRecorderImages(type);
    RegisterImage image(64);
    image.fill(0xA5);
    const RegisterImage before = image;
    if (!TakeRegisterImage(bytes, type, image, QStringLiteral("fuzz")) && image != before)
        std::abort();
    TakeRamImage(bytes, type);
    return 0;
}
