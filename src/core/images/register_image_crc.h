#pragma once

#include "core/images/checksums.h"
#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <cstdint>
#include <vector>

namespace pelagon {

// Inclusive register numbers.
struct TRegisterRange {
    RegisterImage::Register First;
    RegisterImage::Register Last;

    bool operator==(const TRegisterRange &) const = default;
};

// The registers the image CRC of type covers, in the order it takes them.
// Some types' ranges depend on the current recorder (type, firmware and the
// image switches of the core state).
std::vector<TRegisterRange> RegisterImageCRCRanges(TLoggerType type);

// CRC-16/XMODEM over the protected registers of type. Throws
// std::out_of_range naming the registers when the image is too short for
// them; nothing outside the image is read.
std::uint16_t CalcRegisterImageCRC(const RegisterImage &image, TLoggerType type);

// value at position (low byte) and position + 1 (high byte).
void PutWordLE(RegisterImage &image, std::uint16_t value, RegisterImage::Register position);
// PutWordLE into the core state's ReadBackImage.
void PutWordInRecorderImage(std::uint16_t value, RegisterImage::Register position);

// Computes the image CRC of type and stores it at the type's CRCPosition;
// returns it.
std::uint16_t StoreRegisterImageCRC(RegisterImage &image, TLoggerType type);

// When registers 16-17 hold the word 1000 and the sequence number (registers
// 43-44) is below 2, registers 16 and 17 become 255 and the CRC of the
// current type is stored anew. Any other image stays as it is, and so does
// this one when anything fails (the exception is passed on).
void PatchRegisters16And17(RegisterImage &image);

} // namespace pelagon
