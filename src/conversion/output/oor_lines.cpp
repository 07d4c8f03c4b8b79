/*
 * Writes the detail lines of the .OOR file for one out-of-range finding. Each channel writer picks
 * its labels and the decimals of its unit setting, then hands everything to WriteOORLines. For the
 * two temperatures, the tested value is first converted to Fahrenheit when the setting asks for
 * it. WriteOORLines builds each line in one string, starting from AppendHead's common columns and
 * using the value text of the row writers, and appends it through the FileWriter. The correction
 * methods in Conversion().OutOfRange decide whether a line ends with the replacement value or
 * leaves its last column empty.
 */
#include "conversion/output/oor_lines.h"

#include "conversion/formulas/util_conv.h"
#include "conversion/output/record_rows.h"
#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

namespace pelagon {

namespace {

// Any finding other than OorAbove reads as "min  ", and callers pass only results that are not
// OorInside. The trailing spaces keep both words the same width.
std::string_view ReasonText(std::uint8_t result)
{
    return result == OorAbove ? "max  " : "min  ";
}

// Builds the columns shared by the DV and UV lines: a leading tab, the number, the date and time
// joined by a space, the label, and a closing tab so that the caller's raw or tested value starts
// its own column. For measurement 12 of the temperature it gives "\t12\t<date> <time>\tTemp\t".
void AppendHead(std::string &line, const TOorLinePlace &place, std::string_view label)
{
    line.push_back('\t');
    line += std::to_string(place.MeasNr);
    line.push_back('\t');
    line += place.DateText;
    line.push_back(' ');
    line += place.TimeText;
    line.push_back('\t');
    line.append(label);
    line.push_back('\t');
}

// Formats the current value as a string with the data file's decimal point, so that the channel
// writers can pass it on as currentText.
std::string ValueText(int decimals, long double value)
{
    std::string text;
    AppendValueText(text, CurrentRowFormat(), decimals, value);
    return text;
}

} // namespace

void WriteOORLines(FileWriter &oor, const TOorLinePlace &place, std::string_view dvLabel, std::string_view uvLabel,
                   std::uint8_t dv, std::uint8_t uv, const QString &dvReplacement, std::int64_t rawCount,
                   int decimals, long double tested, std::string_view currentText)
{
    const TOutOfRangeSettings &settings = Conversion().OutOfRange;
    std::string line;
    // A DV line carries the raw count. The replacement text is added only when a DV correction
    // method is set, so with method 0, as a retrieval's conversion forces, the last column stays
    // empty.
    if (dv != OorInside) {
        AppendHead(line, place, dvLabel);
        line += std::to_string(rawCount);
        line += "\tDV-";
        line.append(ReasonText(dv));
        line.push_back('\t');
        if (settings.DvCorrectionMethod != 0)
            line += dvReplacement.toStdString();
        oor.appendLine(line);
    }
    if (uv != OorInside) {
        // Cleared so that the UV line does not begin with the DV line's text.
        line.clear();
        AppendHead(line, place, uvLabel);
        AppendValueText(line, CurrentRowFormat(), decimals, tested);
        line += "\tUV-";
        line.append(ReasonText(uv));
        line.push_back('\t');
        if (settings.UvCorrectionMethod != 0)
            line.append(currentText);
        oor.appendLine(line);
    }
}

void WriteOORLinesT(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current)
{
    const TUnitSetting &unit = Core().TemperatureUnits;
    // The unit setting 1 shows the tested value in Fahrenheit; any other setting shows it as
    // stored.
    const long double tested = unit.Unit == 1 ? CelsiusToFahrenheit(record.UV.Tested) : record.UV.Tested;
    WriteOORLines(oor, place, "Temp", "Temp", dv, uv, record.DV.Text, raw, unit.Decimals, tested,
                  ValueText(unit.Decimals, current));
}

void WriteOORLinesTi(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv,
                     const TOOR &record, std::uint16_t raw, long double current)
{
    const TUnitSetting &unit = Core().InnerTemperatureUnits;
    const long double tested = unit.Unit == 1 ? CelsiusToFahrenheit(record.UV.Tested) : record.UV.Tested;
    WriteOORLines(oor, place, "Ti", "Ti", dv, uv, record.DV.Text, raw, unit.Decimals, tested,
                  ValueText(unit.Decimals, current));
}

void WriteOORLinesP(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::int32_t raw, long double current)
{
    const int decimals = Core().PressureUnits.Decimals;
    WriteOORLines(oor, place, "Press", "Press", dv, uv, record.DV.Text, raw, decimals, record.UV.Tested,
                  ValueText(decimals, current));
}

void WriteOORLinesC(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current)
{
    const int decimals = Core().SalinityUnits.Decimals;
    WriteOORLines(oor, place, "Conduc", "Conduc", dv, uv, record.DV.Text, raw, decimals, record.UV.Tested,
                  ValueText(decimals, current));
}

void WriteOORLinesS(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current)
{
    const int decimals = Core().SalinityUnits.Decimals;
    // The DV line is labelled with the raw count's channel, conductivity, while the UV line
    // carries the salinity label.
    WriteOORLines(oor, place, "Conduc", "Salinty", dv, uv, record.DV.Text, raw, decimals, record.UV.Tested,
                  ValueText(decimals, current));
}

void WriteOORLinesLight(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv,
                        const TOOR &record, std::uint16_t raw, long double current)
{
    const int decimals = Core().LightUnits.Decimals;
    WriteOORLines(oor, place, "Light", "Light", dv, uv, record.DV.Text, raw, decimals, record.UV.Tested,
                  ValueText(decimals, current));
}

void WriteOORLinesAngle(FileWriter &oor, const TOorLinePlace &place, std::string_view label, std::uint8_t dv,
                        std::uint8_t uv, const TOOR &record, std::uint16_t raw, int angleDecimals,
                        std::string_view currentText)
{
    WriteOORLines(oor, place, label, label, dv, uv, record.DV.Text, raw, angleDecimals, record.UV.Tested,
                  currentText);
}

} // namespace pelagon
