#pragma once

#include "core/model/logger_type.h"
#include "core/util/application_title.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// This build is edition 3; its program name, allowed types and table changes
// are fixed here once, at start-up.
inline constexpr std::uint8_t BuildEdition = 3;

// Program name, one blank and the version text: "Pelagon 4.00".
QString ApplicationTitleText(std::uint8_t edition, const QString &versionText);

// The recorder types of the build's edition, in the order the type selection
// offers them.
RArrayOfLoggerType EditionAllowedTypes();

// True on a little-endian machine: the first byte of the 16-bit value 42 is
// the whole value.
bool CheckByteOrder();
inline constexpr char BigEndianRefusalText[] = "Unsupported machine architecture, Big-Endian";

// Steps 2, 5 and 6 of start-up: the pressure unit index of editions 1 to 3,
// the program-wide edition, and the edition's changes of the per-type tables.
void ApplyEdition(std::uint8_t edition);

} // namespace pelagon
