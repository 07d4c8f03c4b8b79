/*
 * Loads a recorder's register image and RAM image from files into program state.
 * LoadRegisterImageFile reads the file and accepts it only at the type's current or older register
 * length. It then copies the bytes into the caller's image and sets the core flag for the older
 * layout. LoadMrdFile copies a file's RAM part into the link's receive buffer and takes the
 * power-down flag and, for PTQuorvanNr, the transceiver bytes. Read and length failures are logged
 * through EventLog and handed back as text.
 */
#include "shell/recorder_settings/register_files.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/services/event_log.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace pelagon {

namespace {

// No register file comes near this; a larger one is refused unread.
constexpr qint64 LargestRegisterFile = 1 << 20;

bool ReadWholeFile(const QString &fileName, QByteArray &bytes, QString *reason)
{
    QFile file(fileName);
    if (!file.exists()) {
        if (reason)
            *reason = fileName + QStringLiteral(" does not exist");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = fileName + QStringLiteral(" cannot be read: ") + file.errorString();
        return false;
    }
    // At most one byte past the limit is read. An oversized register file then shows up as a wrong
    // length without being read whole.
    bytes = file.read(LargestRegisterFile + 1);
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = fileName + QStringLiteral(" cannot be read: ") + file.errorString();
        return false;
    }
    return true;
}

// Logs and hands out the reason only on failure, then returns ok so callers can return its result
// directly.
bool Report(bool ok, const QString &reason, QString *out)
{
    if (!ok) {
        EventLog::Add(reason);
        if (out)
            *out = reason;
    }
    return ok;
}

} // namespace

// Current is the type's RIDLength. Older is a second accepted length for five types, and 0 for the
// rest means no older layout.
TRegisterFileLengths RegisterFileLengths(TLoggerType type)
{
    TRegisterFileLengths lengths{RecorderTypes[type].RIDLength, 0};
    switch (type) {
    case VostrelQVnr:
        lengths.Older = 397;
        break;
    case TesselCTDNr:
    case TesselLogicCTDNr:
        lengths.Older = 475;
        break;
    case TesselMagneticNr:
        lengths.Older = 575;
        break;
    case TesselHeartNr:
    case TesselSarvoHRTnr:
        lengths.Older = 200;
        break;
    default:
        break;
    }
    return lengths;
}

// Points at the core flag that tells later code which layout the loaded image has; returns null
// for types with a single layout.
bool *OlderLayoutSwitch(TLoggerType type)
{
    CoreState &core = Core();
    switch (type) {
    case VostrelQVnr:
        return &core.OldImageQV;
    case TesselCTDNr:
    case TesselLogicCTDNr:
        return &core.OldImageCTD;
    case TesselMagneticNr:
        return &core.OldImageMagnetic;
    case TesselHeartNr:
    case TesselSarvoHRTnr:
        return &core.OldImageHeart;
    default:
        return nullptr;
    }
}

TRegisterFileFit FitRegisterFile(TLoggerType type, qint64 byteCount)
{
    const TRegisterFileLengths lengths = RegisterFileLengths(type);
    if (byteCount == lengths.Current)
        return TRegisterFileFit::Current;
    // The check for Older != 0 keeps an empty file from matching as an older image of a type that
    // has none.
    if (lengths.Older != 0 && byteCount == lengths.Older)
        return TRegisterFileFit::Older;
    return TRegisterFileFit::Wrong;
}

bool TakeRegisterImage(const QByteArray &bytes, TLoggerType type, RegisterImage &image, const QString &fileName,
                       QString *reason)
{
    const TRegisterFileFit fit = FitRegisterFile(type, bytes.size());
    if (fit == TRegisterFileFit::Wrong) {
        const TRegisterFileLengths lengths = RegisterFileLengths(type);
        QString expected = QString::number(lengths.Current);
        if (lengths.Older != 0)
            expected += QStringLiteral(" or ") + QString::number(lengths.Older);
        if (reason)
            *reason = fileName + QStringLiteral(": expected ") + expected + QStringLiteral(" bytes, found ") +
                      QString::number(bytes.size());
        return false;
    }
    // Registers past the file keep what they held, as they would when the
    // recorder sent the shorter image.
    if (image.size() < std::size_t(bytes.size()))
        image.resize(std::size_t(bytes.size()));
    if (!bytes.isEmpty())
        std::memcpy(image.data(), bytes.constData(), std::size_t(bytes.size()));
    // The flag becomes true for an older-length file and false for a current-length one, so a
    // reload always corrects it.
    if (bool *older = OlderLayoutSwitch(type))
        *older = fit == TRegisterFileFit::Older;
    return true;
}

bool LoadRegisterImageFile(const QString &fileName, TLoggerType type, RegisterImage &image, QString *reason)
{
    QByteArray bytes;
    QString why;
    // The register image is taken only after a successful read, and why holds the reason from
    // whichever step failed.
    const bool ok = ReadWholeFile(fileName, bytes, &why) && TakeRegisterImage(bytes, type, image, fileName, &why);
    return Report(ok, why, reason);
}

// The flag's position counts from 1, so 57 means bytes[56].
std::size_t PowerDownRamByte(TLoggerType type)
{
    return VostrelCtdLayoutTypes[type] ? 381 : 57;
}

bool TakeRamImage(const QByteArray &bytes, TLoggerType type)
{
    LinkState &link = Link();
    const std::size_t ramLength = RecorderTypes[type].RAMLength;
    // A file shorter than the type's RAM image is ignored and still counts as success.
    if (std::size_t(bytes.size()) < ramLength)
        return true;
    // A longer file gives its RAM image only; the buffer is never outgrown.
    const std::size_t room = std::max(link.ReceiveBuffer.size(), ramLength);
    if (link.ReceiveBuffer.size() < room)
        link.ReceiveBuffer.resize(room);
    // With a 512-byte buffer, a RAMLength of 256 and a 600-byte file, room is 512 and 512 bytes
    // are copied.
    const std::size_t count = std::min(room, std::size_t(bytes.size()));
    // A type without a RAM image may leave the buffer unallocated (a null
    // data()), which memcpy must not see even for no bytes.
    if (count > 0)
        std::memcpy(link.ReceiveBuffer.data(), bytes.constData(), count);

    const std::size_t flagByte = PowerDownRamByte(type);
    // flagByte <= count keeps the index inside the copied bytes. The flag is only ever set here,
    // never cleared.
    if (flagByte <= count && std::uint8_t(bytes[qsizetype(flagByte - 1)]) != 0)
        link.PowerDownInRam = true;
    // The transceiver bytes start at offset 99 and are taken only when at least 123 bytes were
    // copied.
    if (type == PTQuorvanNr && count >= 123)
        std::memcpy(link.TransceiverBuffer.data(), bytes.constData() + 99, link.TransceiverBuffer.size());
    return true;
}

bool LoadMrdFile(const QString &fileName, TLoggerType type, QString *reason)
{
    QByteArray bytes;
    QString why;
    // Only a failed read clears the two extra measurement slots; a successful load leaves them as
    // they were.
    if (!ReadWholeFile(fileName, bytes, &why)) {
        LinkState &link = Link();
        link.ExtraMeasurements[0] = {};
        link.ExtraMeasurements[1] = {};
        return Report(false, why, reason);
    }
    // TakeRamImage always returns true, so a readable file always loads successfully.
    return TakeRamImage(bytes, type);
}

} // namespace pelagon
