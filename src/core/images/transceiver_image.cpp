/*
 * Keeps the satellite transceiver's program as a byte vector in the core state and copies it into
 * a register image. LoadArticProgramImage reads a file and passes the bytes to
 * SetArticProgramImage, the only function here that writes the stored image. That function accepts
 * exactly ArticProgramLength bytes, so a refused load leaves any earlier image in place.
 * ArticProgramLoaded and CopyArticProgram depend on that length rule.
 */
#include "core/images/transceiver_image.h"

#include "core/state/core_state.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace pelagon {

namespace {

// The length arrives as text so that a caller can report "more than N" when the true size is
// unknown.
QString WrongLength(const QString &sourceName, const QString &length)
{
    return QStringLiteral("The transceiver program image %1 has %2 bytes; it must have exactly %3 bytes.")
        .arg(sourceName, length)
        .arg(ArticProgramLength);
}

} // namespace

bool SetArticProgramImage(std::span<const std::uint8_t> bytes, const QString &sourceName, QString &errorText)
{
    if (bytes.size() != ArticProgramLength) {
        errorText = WrongLength(sourceName, QString::number(bytes.size()));
        return false;
    }
    // Replaces the previous image only after the length check has passed.
    Core().ArticProgramImage.assign(bytes.begin(), bytes.end());
    errorText.clear();
    return true;
}

bool LoadArticProgramImage(const QString &path, QString &errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("Cannot read the transceiver program image %1: %2").arg(path, file.errorString());
        return false;
    }
    // A regular file's size is known before reading; a pipe or device is read
    // only one byte past the right length, so neither can make us read without bound.
    if (!file.isSequential() && file.size() != static_cast<qint64>(ArticProgramLength)) {
        errorText = WrongLength(path, QString::number(file.size()));
        return false;
    }
    // Asks for one byte past the limit. A sequential source that is too long then yields
    // ArticProgramLength + 1 bytes and is caught below. A short one reaches SetArticProgramImage's
    // length check.
    const QByteArray bytes = file.read(static_cast<qint64>(ArticProgramLength) + 1);
    if (file.error() != QFileDevice::NoError) {
        errorText = QStringLiteral("Cannot read the transceiver program image %1: %2").arg(path, file.errorString());
        return false;
    }
    // Only sequential sources can get here with excess bytes, because regular files were
    // size-checked above.
    if (bytes.size() > static_cast<qsizetype>(ArticProgramLength)) {
        errorText = WrongLength(path, QStringLiteral("more than %1").arg(ArticProgramLength));
        return false;
    }
    return SetArticProgramImage(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
        path, errorText);
}

bool ArticProgramLoaded()
{
    return Core().ArticProgramImage.size() == ArticProgramLength;
}

std::int32_t CopyArticProgram(RegisterImage &target)
{
    if (!ArticProgramLoaded())
        throw std::runtime_error("No transceiver program image is loaded");
    // Grows the target only; a larger target keeps its registers beyond the program.
    if (target.size() < ArticProgramLength)
        target.resize(ArticProgramLength);
    const std::vector<std::uint8_t> &program = Core().ArticProgramImage;
    // Registers are addressed from 1, so the program fills 1..ArticProgramLength.
    std::ranges::copy(program, target.Range(1, ArticProgramLength).begin());
    return static_cast<std::int32_t>(ArticProgramLength);
}

} // namespace pelagon
