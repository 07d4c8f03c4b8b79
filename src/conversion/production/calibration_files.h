#pragma once

#include "core/calibration/calibration_sets.h"
#include "core/util/kelvara_utils.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelagon {

// The files of a conductivity calibration run in a calibration bath. Each
// reader takes the file's bytes and the name to quote; bad input throws
// EKelvaraError naming the file and the line.

// One recorder of a calibration run. Only the name matters here; the other
// fields belong to the program that writes the file.
struct TCalibrationItem {
    QString Code;
    QString Name;
    std::array<std::int16_t, 3> Integers{};
    std::array<long double, 4> Reals{};
    std::int32_t Serial = 0; // the last four characters of the name, 0 when not a number
};
// The calibration-run file: 12 header lines, then one fixed-width item a line;
// lines without a code are not items. Names that could not be a plain file
// name are refused.
std::vector<TCalibrationItem> ParseCalibrationRun(const QByteArray &bytes, const QString &fileName);

// Salinity-conversion file (.SCD): per point of one item, its reference value
// and the raw counts measured there.
struct TSalinityPoint {
    long double Reference = 0;
    std::vector<std::int32_t> Counts;
};
struct TSalinityConversions {
    int Items = 0;
    int Points = 0;
    std::vector<std::vector<TSalinityPoint>> Values; // [item - 1][point - 1]
};
TSalinityConversions ParseSalinityConversions(const QByteArray &bytes, const QString &fileName);

// Bath file (.SCS): the last block's bath temperature and the temperature at
// which the reference readings were taken.
struct TBathValues {
    long double BathTemperature = 0;
    long double Unused = 0;
    long double ReadingTemperature = 0;
};
TBathValues ParseBathValues(const QByteArray &bytes, const QString &fileName);

// Constants files (.SCK, .S11): the twelve conductivity coefficients as
// 80-bit values. Reading refuses a file of another size or with a value that
// is not a finite number.
inline constexpr int ConstantsFileSize = 120;
QByteArray EncodeConstants(const TCoefficientSet &coefficients);
TCoefficientSet DecodeConstants(const QByteArray &bytes, const QString &fileName);

// Table files (.SCA, .SCO, .SCI): the columns side by side, tab-separated,
// 5 decimals, a shorter column padded with "NA".
QByteArray TableFileText(const std::vector<std::vector<long double>> &columns);

// Reads a whole file; throws EKelvaraError naming it when it cannot.
QByteArray ReadWholeFile(const QString &fileName);

} // namespace pelagon
