#pragma once

#include "core/util/kelvara_utils.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// A calibration-constants file (.NCT): six coefficients and two integers, one
// a line. An integer whose line is missing (the file ends before it) is 0; a
// missing coefficient line, or a line that is not a finite number (the
// integers: not 0..65535), is refused, naming the file and line.
struct TNctConstants {
    std::array<long double, 6> Coefficients{};
    std::uint16_t A = 0;
    std::uint16_t B = 0;
};

class ENctFile : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// Larger files are refused before they are read.
inline constexpr qint64 MaxNctFileBytes = 64 * 1024;

// The file's bytes as the named file. decimalComma: the program writes
// numbers with a comma, which is then the decimal separator; a point is read
// as one either way.
TNctConstants ParseNctFile(const QByteArray &bytes, const QString &fileName, bool decimalComma = false);
// Reads and parses the file (ENctFile when it cannot be read or is too large).
TNctConstants ReadNctFile(const QString &path, bool decimalComma = false);

} // namespace pelagon
