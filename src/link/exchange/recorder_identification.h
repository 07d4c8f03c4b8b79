#pragma once

#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>

namespace pelagon {

// Highest firmware version this program knows, per type; newer ones get a
// hint to update the program.
inline constexpr TypeTable<std::uint8_t> MaxKnownFirmwareVersion = PerType<std::uint8_t>(
    {23, 3, 20, 0, 19, 14, 15, 17, 0, 2, 6, 5, 6, 8, 4, 14, 10, 6, 6, 5, 3, 1, 7, 15, 7, 6, 15, 2, 7, 5, 2, 3, 1, 2, 2, 1});

inline constexpr std::string_view UnknownTypeName = "Unknown type";

// The recorder's identity reply (the EP-ID) to the ID command.
struct TEpId {
    std::uint8_t TypeCode = 0;
    std::uint8_t FirmwareVersion = 0;
    std::uint16_t Serial = 0;

    bool operator==(const TEpId &) const = default;
};

// Type code, firmware version, serial number low and high byte.
TEpId DecodeEpId(std::span<const std::uint8_t, 4> reply);
// Takes the serial number (and so the recorder ID) and the firmware version
// into the current recorder, writes the version text and derives the
// old-firmware flags.
void ApplyEpId(const TEpId &id);
// The type-code test: the code is one of the type's two codes, and a Vostrel
// orvi must run firmware 8 or newer.
bool EpIdTypeCodeMatches(TLoggerType type, std::uint8_t code, std::uint8_t firmwareVersion);

// The model name of the first type with this code; "Unknown type" when none.
QString GetTypeNameFromEpIdCode(std::uint8_t code);

// Feature flags of the recorder (in the core state). Each routine clears the
// flags it owns, then sets those whose condition holds; they run at every
// identification and whenever a stored image is loaded.
void SetVostrelOrviGenerationFlags();
// The -T / -P / CT variant from the sub-type register (register 1).
void SetVariantFromSubType(const RegisterImage &image);
// Larger memory chips, from the EEPROM type register (register 11).
void SetMemoryVariantFlags(const RegisterImage &image);
// Old image layouts and the first sarvo series; returns the last flag.
bool SetOldFirmwareFlags();
// The temperature-corrected magnetic and acceleration outputs.
void SetBmdBadFlagsFromVersion();

// Information boxes for a firmware version this program may not fully know;
// the connection goes on.
void CheckFirmwareVersionKnown();
// Error box for a recorder of another type, then ends the connection.
void ReportRecorderTypeError(std::uint8_t code);

} // namespace pelagon
