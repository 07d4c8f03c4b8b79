#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

// Register names, indexed by register number; entry 0 is unused. An unnamed
// register has the empty text. Names carry their trailing blanks (most
// literal names are padded to nine characters in the information image, ten
// in the RAM), which the listings write as they are.
using TRegisterNames = std::vector<QString>;

// What picks a recorder's register layout: its type, its firmware version
// byte and the identification flags that rename registers.
struct TRegisterMapVariant {
    TLoggerType Type = VostrelOrviNr;
    std::uint8_t FirmwareVersion = 0;
    bool OrviGen22 = false;
    bool BmdOutputEnabled = false;
    bool BadOutputEnabled = false;
};

// The current recorder's variant: type and firmware byte of CurrentLogger and
// the flags of the core state.
TRegisterMapVariant CurrentRegisterMapVariant();

// The information image's names, sized RIDLength + 1 of the variant's type.
TRegisterNames InformationRegisterNames(const TRegisterMapVariant &variant);
// The RAM image's names, sized RAMLength + 1 of the variant's type.
TRegisterNames RamRegisterNames(const TRegisterMapVariant &variant);

// One register's name; the empty text for an unnamed register or one outside
// the image (n < 1 or past the type's length). Each call builds the whole
// map, so callers naming many registers should keep a table instead.
QString InformationRegisterName(const TRegisterMapVariant &variant, int n);
QString RamRegisterName(const TRegisterMapVariant &variant, int n);

// What the register listings share program-wide.
struct RegisterListingState {
    // Filled for the time of one listing, empty otherwise.
    TRegisterNames RegisterNames;
    // Registers in which the last .MED and .MDD compared differ.
    std::uint16_t MedMddMismatchCount = 0;
};

RegisterListingState &RegisterListings();
// Back to the state of a fresh start (tests).
void ResetRegisterListingState();

// Fill RegisterNames for the current recorder: the information image's map
// and the RAM map.
void BuildRegisterNames();
void BuildRamRegisterNames();

} // namespace pelagon
