/*
 * Writes the .PRD, .PTR and .CTR check files from the constant sets in Core().Calibration. The two
 * temperature tables share WriteTemperatureTable, which writes one row per whole degree: the
 * degree, then each set's correction term, all rounded to integers and separated by tabs. The .PRD
 * text is built as one string and appended in a single call. WriteCorrectionTables picks the files
 * from the logger type and registers each under the data file's name with a new extension.
 */
#include "conversion/files/correction_tables.h"

#include "conversion/result_files/conversion_files.h"
#include "core/calibration/calibration_sets.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

namespace pelagon {
namespace {

// -5 with 51 rows covers -5..45 °C, one row per degree.
constexpr int FirstTableDegree = -5;
constexpr int TableRows = 51;

void AppendInteger(std::string &line, long long value)
{
    // 24 characters hold any long long, which is at most 19 digits and a sign.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    line.append(text, end);
}

// Rounded half to even; a constant that is not a number at all writes 0
// rather than whatever the conversion of a NaN happens to give.
long long RoundedCount(long double value)
{
    // llrintl follows the current rounding mode, which is half to even by default.
    return std::isfinite(value) ? std::llrintl(value) : 0;
}

// The correction term of a compensation set at temperature t: what its
// polynomial adds above c0.
long double CorrectionTerm(const TCoefficientSet &set, long double t)
{
    // Subtracting c0 leaves only the temperature-dependent part: a set 1000 + 2t gives 10 at 5 °C.
    return CalcPolynomial(set, 5, t) - set[0];
}

void WriteTemperatureTable(FileWriter &file, std::initializer_list<const TCoefficientSet *> sets)
{
    std::string line;
    for (int k = 0; k < TableRows; ++k) {
        const long double t = static_cast<long double>(k + FirstTableDegree);
        line.clear();
        AppendInteger(line, RoundedCount(t));
        for (const TCoefficientSet *set : sets) {
            line += '\t';
            AppendInteger(line, RoundedCount(CorrectionTerm(*set, t)));
        }
        file.appendLine(line);
    }
}

} // namespace

std::uint16_t PressureRangeReferenceCount()
{
    return static_cast<std::uint16_t>(RoundedCount(Core().Calibration.PressureReference[0]));
}

void WritePressureRangeFile(FileWriter &file, std::uint16_t r)
{
    // Each record is three byte lines: r's low byte, the pressure count's low byte, then the
    // count's high four bits in the top nibble ORed with r's high byte; r 773 and count 2748 give
    // 5, 188 and 163.
    const unsigned lo = r & 255u;
    const unsigned hi = r >> 8;
    std::string lines;
    lines.reserve(4095 * 12);
    for (unsigned i = 1; i <= 4095; ++i) {
        for (const unsigned value : {lo, i & 255u, (((i >> 8) & 15u) << 4) | hi}) {
            AppendInteger(lines, value);
            lines += file.lineEnd();
        }
    }
    file.append(lines);
}

void WritePressureTempCorrectionTable(FileWriter &file)
{
    WriteTemperatureTable(file, {&Core().Calibration.PressureReference});
}

void WriteConductivityTempCorrectionTable(FileWriter &file)
{
    const TCalibrationSets &sets = Core().Calibration;
    WriteTemperatureTable(file, {&sets.ConductivityCompensation1, &sets.ConductivityCompensation2});
}

void WriteCorrectionTables(TConversionFiles &files, const QString &dataFileName)
{
    // Each call adds a whole-file result named after the data file, with the given extension.
    const auto table = [&](const char *extension) -> FileWriter & {
        return files.AddWholeFile(ChangeFileExt(dataFileName, QString::fromLatin1(extension)));
    };
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    // A type that is in both families gets all three files.
    if (PressureTypes[type]) {
        WritePressureRangeFile(table(".PRD"), PressureRangeReferenceCount());
        WritePressureTempCorrectionTable(table(".PTR"));
    }
    if (TesselCtdTypes[type])
        WriteConductivityTempCorrectionTable(table(".CTR"));
}

} // namespace pelagon
