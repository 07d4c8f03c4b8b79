#pragma once

#include "core/model/logger_type.h"
#include "core/util/kelvara_utils.h"
#include "platform/register_image.h"

#include <QString>

namespace pelagon {

// The sequence definition written into the settings image a start sends to
// the recorder. Every register not named here keeps the recorder's value,
// which the caller copies in first (with the run-status registers cleared).

// A settings image that cannot be built as asked: the text says why. The
// image is left as it was.
class ENewSettingsImage : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// The entry: builds NewSettingsImage.
void BuildNewSettingsImage();
// The same on another image (the duration report builds a copy). Checks that
// the image holds every register the type's block needs before it writes any
// (EImageTooShort); refuses a logic level it cannot code, and an orbit file
// of the wrong length (ENewSettingsImage).
void BuildNewSettingsImage(RegisterImage &image);

// The steps of the entry.
void BuildTwoIntervalBlock(RegisterImage &image);
// Readies an image for a new run: the status register cleared and the start
// register at the type's start value (where the type has them), and
// registers 57, 58 and 39 cleared.
void ResetRunRegisters(RegisterImage &image, TLoggerType type);
void BuildIntervalBlocks(RegisterImage &image);
void PutGpsBlockSingle(RegisterImage &image);
void PutGpsBlockMulti(RegisterImage &image);
void BuildQuorvanBlock(RegisterImage &image);
void BuildTarnelTxBlock(RegisterImage &image);

// The GPS recorder's option block into registers 25..29 of NewSettingsImage.
void PutGpsPositionIntoImage();

// The register pair the logic-level recorders store their level in:
// value x 100 div resolution + offset. Refused (ENewSettingsImage) for a
// resolution of 0 or a level beyond 16 bits.
std::uint16_t LogicLevelRegisterValue(std::int32_t value, std::uint32_t resolution, std::int32_t offset);

// The 82 bytes of Argos orbit data the Quorvan image carries, from the file
// the sequence state names (ENewSettingsImage when missing or of another size).
inline constexpr std::size_t ArgosOrbitalLength = 82;
QByteArray LoadArgosOrbital();
QString ArgosOrbitalPath();

} // namespace pelagon
