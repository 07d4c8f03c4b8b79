// Any text read where the system's list of locks should be names either no
// holder of a file's flock, or a process number one of its lines gives.
#include "platform/folder_lock.h"

#include <QByteArray>

#include <sys/sysmacros.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Whether a line of text has number as one of its fields, as the reader
// tells fields apart.
bool NamesProcess(const QByteArray &text, const QByteArray &number)
{
    for (const QByteArray &line : text.split('\n'))
        for (const QByteArrayView field : pelagon::ProcLocksFields(line))
            if (field == number)
                return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The files of the saved inputs, and one on a device numbered past two
    // hex digits.
    const struct {
        quint64 Device;
        quint64 Inode;
    } files[] = {{makedev(0xfd, 0x01), 1234567}, {makedev(0xfe, 0x00), 10953446}, {makedev(0x103, 0x2a), 88}};
    for (const auto &file : files) {
        const qint64 holder = pelagon::FlockHolderIn(text, file.Device, file.Inode);
        if (holder < 0 || holder > INT32_MAX)
            std::abort();
        if (holder > 0 && !NamesProcess(text, QByteArray::number(holder)))
            std::abort();
    }
    return 0;
}
