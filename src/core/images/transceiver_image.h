#pragma once

#include "platform/register_image.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelagon {

// The program of the pop-up recorder's satellite transceiver chip: 405 blocks
// of 256 bytes. It comes from the chip maker, so the program does not carry
// it; the user names the file.
inline constexpr std::size_t ArticProgramLength = 103680;

// Takes bytes as the transceiver program into the core state. Anything but
// exactly ArticProgramLength bytes is refused with a message naming
// sourceName and both lengths; the image held before stays.
bool SetArticProgramImage(std::span<const std::uint8_t> bytes, const QString &sourceName, QString &errorText);
// Reads the transceiver program from the file at path, as SetArticProgramImage.
bool LoadArticProgramImage(const QString &path, QString &errorText);
bool ArticProgramLoaded();

// Copies the transceiver program to registers 1..ArticProgramLength of
// target, first growing target to that size when it is smaller; returns
// ArticProgramLength. Throws std::runtime_error, leaving target as it was,
// when no program is loaded.
std::int32_t CopyArticProgram(RegisterImage &target);

} // namespace pelagon
