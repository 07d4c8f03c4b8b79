/*
 * Builds a recorder's calibration report as two parallel outputs: readable .RCI text with labelled
 * constants and ranges, and a .CAT list holding just the numbers. BuildCalibrationReport writes
 * the head, then picks sections from the recorder type, firmware and variant flags in Core(). Each
 * section writes its .RCI lines through a TBuilder and appends its values to the .CAT, so the
 * order of the section calls fixes the .CAT order. Ranges and midpoints come from the shared
 * RidDecoding() state, which several sections refresh by calling decode or compute functions
 * before they read it. The Ti Paine and load cell writers share the head and the writer of the
 * file pair.
 */
#include "link/reports/calibration_report.h"

#include "core/calibration/magnetic_regulation.h"
#include "core/calibration/pressure_units.h"
#include "core/calibration/reference_values.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/util/text_format.h"
#include "link/decoding/calibration_check.h"
#include "link/exchange/recorder_identification.h"
#include "platform/format_float.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pelagon {

namespace {

// Passed as the second argument of CalcPolynomial in the pressure and light sections, where the
// temperature set is evaluated at element 0 of the regulation set to produce the last .CAT value
// of that section.
constexpr int ReferenceDegree = 5;
// All six head labels share this width, so their values start in the same column.
constexpr int HeadLabelWidth = 27;

// Every constant in both outputs is formatted here, so a value reads the same in the .RCI and the
// .CAT.
QString Value(long double v)
{
    return FloatToStr(v);
}

// std::nearbyint follows the current rounding mode; under the default round-to-nearest, ties go to
// even, so 2.5 becomes 2 and 3.5 becomes 4.
std::int64_t RoundInt(long double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Used for the day, month and year parts of the two dd:mm:yy dates in the head.
QString Padded2(const QString &text)
{
    return PadLeftZeros(2, text);
}

// Holds references into one TCalibrationReport, so it must not outlive that report. Tab, Raw,
// Empty and Dashes write to the .RCI, while Cat and CatText append to the .CAT list. The two
// outputs are filled separately, so a section can print values in one order and catalogue them in
// another.
class TBuilder {
public:
    explicit TBuilder(TCalibrationReport &out) : rci_(out.Rci), cat_(out.Cat) {}

    void Tab(const QString &text) { rci_.TabLine(text); }
    void Raw(const QString &text) { rci_.Line(text); }
    void Empty() { rci_.EmptyLine(); }
    void Dashes(int n) { rci_.DashLine(n); }
    void Cat(long double v) { cat_.append(Value(v)); }
    void CatText(const QString &text) { cat_.append(text); }

    // label + value for each given element of the set, into the .RCI only.
    void Constants(const std::vector<QString> &labels, const TCoefficientSet &set, std::size_t first = 0)
    {
        // The number of labels decides how many values are printed, starting at set[first]. The
        // caller must keep first + labels.size() within the set. For example, five
        // "TPR.C1".."TPR.C5" labels with first 1 print elements 1 to 5.
        for (std::size_t i = 0; i < labels.size(); ++i)
            Tab(labels[i] + Value(set[first + i]));
    }
    // Appends count elements starting at first, whatever was printed. The circuitry blocks print
    // C1..C5 and then Tref, but catalogue elements 0..5 in stored order.
    void CatSet(const TCoefficientSet &set, std::size_t first, std::size_t count)
    {
        for (std::size_t i = first; i < first + count; ++i)
            Cat(set[i]);
    }

private:
    TReportText &rci_;
    QStringList &cat_;
};

// Both ends are inclusive: ("Temp.C", 0, 5, ": ") gives six labels, "Temp.C0: " through "Temp.C5:
// ".
std::vector<QString> Labels(const QString &prefix, int from, int to, const QString &suffix)
{
    std::vector<QString> out;
    for (int k = from; k <= to; ++k)
        out.push_back(prefix + QString::number(k) + suffix);
    return out;
}

// Writes the head lines shared by every writer. The production number joins RidImage[2] in
// decimal, the hex production serial and the display serial, with no separator between them.
void Head(TReportText &rci, const QString &fileName, TDateTime now)
{
    const CoreState &core = Core();
    const TRidIdentity &id = RidDecoding().Identity;
    AppendReportHead(rci, fileName, now);
    rci.Labelled(QStringLiteral("Recorder type"), HeadLabelWidth, core.CurrentLogger.GetDisplayName());
    rci.Labelled(QStringLiteral("Recorder number"), HeadLabelWidth, core.CurrentLogger.RecorderID);
    rci.Labelled(QStringLiteral("Production number"), HeadLabelWidth,
                 QString::number(core.RidImage[2]) + id.ProductionSerialHex + core.CurrentLogger.GetSerialDisplay());
    rci.Labelled(QStringLiteral("Production date [dd:mm:yy]"), HeadLabelWidth,
                 Padded2(id.ProductionDay) + u':' + Padded2(id.ProductionMonth) + u':' + Padded2(id.ProductionYear));
    rci.Labelled(QStringLiteral("Calibration number"), HeadLabelWidth, id.CalibrationNumber);
    rci.Labelled(QStringLiteral("Calibration date[dd:mm:yy]"), HeadLabelWidth,
                 Padded2(id.CalibrationDay) + u':' + Padded2(id.CalibrationMonth) + u':' +
                     Padded2(id.CalibrationYear));
}

// Marks a range read from the backup image with "(RBD-file)" before the colon.
QString RangeHeading(const char *what, const TCalibrationRange &range)
{
    return QString::fromLatin1(what) + (range.FoundInBackup ? QStringLiteral(" (RBD-file):") : QStringLiteral(":"));
}

// Both counts are converted to int before subtracting, so a high count below the low count still
// gives a positive span: RawLow 3000 and RawHigh 200 give 2800.
int RawSpan(const TCalibrationRange &range)
{
    return std::abs(int(range.RawHigh) - int(range.RawLow));
}

// Temperature falls as the count rises, so Min shows the raw high count.
// An integer resolution of 0 from a non-zero span is shown as 1 unless
// noLowerBound.
void TemperatureRangeBlock(TBuilder &b, const TCalibrationRange &range, bool noLowerBound)
{
    // The Celsius value is rounded after scaling and 32 is added afterwards: 21.6 °C gives 38.88,
    // which rounds to 39, for 71 °F.
    auto fahrenheit = [](long double c) { return RoundInt(c * 9 / 5) + 32; };
    b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawHigh) + QStringLiteral("     ") +
          IntToStr4(RoundInt(range.EngAtHigh)) + QStringLiteral(" / ") + IntToStr4(fahrenheit(range.EngAtHigh)));
    b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawLow) + QStringLiteral("     ") +
          IntToStr4(RoundInt(range.EngAtLow)) + QStringLiteral(" / ") + IntToStr4(fahrenheit(range.EngAtLow)));
    const int span = RawSpan(range);
    std::int64_t r = 0;
    if (span != 0) {
        // Millidegrees per count, truncated twice: once by the cast and once by the integer
        // division. EngAtLow -2 and EngAtHigh 36 over a span of 2800 give 38000 / 2800 = 13.
        r = static_cast<std::int64_t>(std::fabs(range.EngAtLow - range.EngAtHigh) * 1000) / span;
        // A non-zero span whose resolution truncates to 0 is shown as 1. The inner temperature
        // callers pass noLowerBound, so for them 0 is shown as 0.
        if (r == 0 && !noLowerBound)
            r = 1;
    }
    // The Fahrenheit figure is r * 9/5 plus 0.032, then rounded: r = 13 gives 23.432, so 23.
    b.Tab(QStringLiteral("\tAve.resol.: ") + QString::number(r) + QStringLiteral("(m\u00B0C) / ") +
          QString::number(RoundInt(r * 9.0L / 5 + 0.032L)) + QStringLiteral("(m\u00B0F)"));
}

void TemperatureHeadingPair(TBuilder &b)
{
    // The heading always takes its "(RBD-file)" mark from the Temperature range, even where the
    // block that follows shows the inner temperature range.
    b.Tab(RangeHeading("Temperature Calibration range", RidDecoding().Temperature));
    b.Tab(QStringLiteral("\t      Decimal Temp.(\u00B0C)/(\u00B0F)"));
}

void TemperatureSection(TBuilder &b)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    b.Tab(QStringLiteral("Temperature Calibration constants:"));
    b.Dashes(54);
    // Six constants, C0 to C5, go to the .RCI here; the CatSet call at the end of the section adds
    // the same six to the .CAT.
    b.Constants(Labels(QStringLiteral("Temp.C"), 0, 5, QStringLiteral(": ")), core.Calibration.Temperature);
    b.Empty();
    TemperatureHeadingPair(b);
    TemperatureRangeBlock(b, RidDecoding().Temperature, false);
    b.Empty();
    // Only VostrelQVnr and VostrelJXnr report a Pt1000 sensor; every other type reaching this
    // section reports a thermistor.
    b.Tab(type == VostrelQVnr || type == VostrelJXnr ? QStringLiteral("Temperature sensor: Pt1000")
                                                     : QStringLiteral("Temperature sensor: Thermistor"));
    b.CatSet(core.Calibration.Temperature, 0, 6);
}

// Freeze variants keep their ohm constants in the Pressure set and their Pt1000 constants in the
// Temperature set, three of each. The .CAT gets Pressure 0..2 and then Temperature 0..2.
void FreezeSection(TBuilder &b)
{
    const TCalibrationSets &sets = Core().Calibration;
    b.Tab(QStringLiteral("Ohm Calibration constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Ohm.C"), 0, 2, QStringLiteral(": ")), sets.Pressure);
    b.CatSet(sets.Pressure, 0, 3);
    b.Empty();
    b.Tab(QStringLiteral("Temperature Pt1000 constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Temp.C"), 0, 2, QStringLiteral(": ")), sets.Temperature);
    b.Empty();
    b.Tab(QStringLiteral("Temperature sensor type: Pt1000"));
    b.CatSet(sets.Temperature, 0, 3);
}

// Prints the inner temperature constants and range. noLowerBound is true here, so a resolution
// that truncates to 0 is shown as 0.
void InnerTemperatureSection(TBuilder &b)
{
    const TCalibrationSets &sets = Core().Calibration;
    b.Empty();
    b.Tab(QStringLiteral("Ti Calibration constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Ti.C"), 0, 5, QStringLiteral(": ")), sets.InnerTemperature);
    b.Empty();
    TemperatureHeadingPair(b);
    TemperatureRangeBlock(b, RidDecoding().InnerTemperature, true);
    b.CatSet(sets.InnerTemperature, 0, 6);
}

// Prints C1..C5 from elements 1..5 and then Tref from element 0, while the .CAT receives elements
// 0..5 in stored order.
void CircuitryBlock(TBuilder &b, const QString &heading, int dashes, const QString &prefix,
                    const TCoefficientSet &set)
{
    b.Tab(heading);
    b.Dashes(dashes);
    b.Constants(Labels(prefix, 1, 5, QStringLiteral(" : ")), set, 1);
    b.Tab(QStringLiteral("Tref    : ") + Value(set[0]));
    b.CatSet(set, 0, 6);
}

// Each dash count equals the length of its heading: 43 characters for "Temp.meas…" and 44 for
// "Press.meas…".
void CircuitrySection(TBuilder &b)
{
    const TCalibrationSets &sets = Core().Calibration;
    b.Empty();
    CircuitryBlock(b, QStringLiteral("Temp.meas.circuitry Ti correction constants"), 43, QStringLiteral("Ttic.C"),
                   sets.TemperatureCountCompensation);
    b.Empty();
    CircuitryBlock(b, QStringLiteral("Press.meas.circuitry Ti correction constants"), 44, QStringLiteral("Ptic.C"),
                   sets.PressureCountCompensation);
}

// Indexed by the sensor type code minus one. The lists differ in length, so PressureSensorType
// checks the code against the size of the list before indexing.
std::vector<int> Tolerances(TLoggerType type)
{
    switch (type) {
    case TesselSarvoNr:
    case TesselSarvoFNr:
        return {5, 7, 20, 40, 80, 84};
    case TesselHulmaNr:
        return {25, 50, 100, 120};
    case TesselCTDNr:
    case TesselLogicCTDNr:
        return {30, 70, 200};
    case TesselIrvaNr:
        return {10, 35, 70};
    default:
        return {7, 10, 20, 50, 90, 200};
    }
}

// Little-endian: the low byte is at `at` and the high byte at at + 1. Bytes 0xE8 then 0x03 give
// 1000.
std::uint16_t Word(const RegisterImage &image, RegisterImage::Register at)
{
    return static_cast<std::uint16_t>(image[at] + 256 * image[at + 1]);
}

// The code comes from the backup image when one is loaded. Otherwise it comes from the RID image,
// but only when the firmware has reached the type's CalibrationRangeVersion; if not, it stays 0
// and nothing is printed.
void PressureSensorType(TBuilder &b)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const RegisterImage::Register at = RecorderTypes[type].CalibrationSetRegister;
    int code = 0;
    if (RidDecoding().BackupImageLoaded)
        code = core.RbdImage[at];
    else if (core.CurrentLogger.FirmwareVersion >= CalibrationRangeVersion[type])
        code = core.RidImage[at];
    const std::vector<int> tolerances = Tolerances(type);
    // A code outside 1..MaxCalibrationSet, or beyond the tolerance list, silences the whole block,
    // including its empty line.
    if (code < 1 || code > MaxCalibrationSet[type] || code > static_cast<int>(tolerances.size()))
        return;
    b.Empty();
    b.Tab(QStringLiteral("Pressure Sensor Type: ") + QString::number(code));
    b.Tab(QStringLiteral("Max pressure tolerance(Bar):0 - ") + QString::number(tolerances[std::size_t(code - 1)]));
}

// Printed only when the pressure range was found in the RID or the backup image. Unlike the
// temperature block, Min shows RawLow and Max shows RawHigh.
void PressureRange(TBuilder &b)
{
    const TCalibrationRange &range = RidDecoding().Pressure;
    if (!range.FoundInRid && !range.FoundInBackup)
        return;
    b.Empty();
    b.Tab(RangeHeading("Pressure Calibration range", range));
    b.Tab(QStringLiteral("\t      Decimal   (Bar) / (m)"));
    b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawLow) + QStringLiteral("     ") +
          FloatToStr7(2, range.EngAtLow) + QStringLiteral("   ") + FloatToStr7(1, range.DepthAtLow));
    b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawHigh) + QStringLiteral("     ") +
          FloatToStr7(1, range.EngAtHigh) + QStringLiteral("   ") + FloatToStr7(0, range.DepthAtHigh));
    const int span = RawSpan(range);
    // Millibar per count, rounded rather than truncated: 10 bar over a span of 4000 counts gives
    // 2.5, which nearbyint turns into 2. Depth resolution is then derived from this rounded value.
    const std::int64_t p = span == 0 ? 0 : RoundInt(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000 / span);
    const std::int64_t m = RoundInt(p * MetresPerBar);
    b.Tab(QStringLiteral("\tAve.resol.: ") + QString::number(p) + QStringLiteral("(mbar)  ") + QString::number(m) +
          QStringLiteral("(mm)"));
}

void LogicLimit(TBuilder &b)
{
    // Only the logic recorder types yield lines; for every other type the list is empty and no
    // empty line is written.
    const QStringList lines = PressureLogicLimitLines(Core().RidImage);
    if (lines.isEmpty())
        return;
    b.Empty();
    for (const QString &line : lines)
        b.Tab(line);
}

void PressureSection(TBuilder &b)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const TCalibrationSets &sets = core.Calibration;
    b.Empty();
    b.Tab(QStringLiteral("Pressure Calibration constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Pres.C"), 0, 5, QStringLiteral(": ")), sets.Pressure);
    b.Tab(QStringLiteral("Pressure Temperature Regulation constants"));
    b.Dashes(25);
    b.Constants(Labels(QStringLiteral("TPR.C"), 1, 5, QStringLiteral(" : ")), sets.PressureReference, 1);
    b.Empty();
    std::uint16_t ambient = Word(core.RidImage, RecorderTypes[type].AmbientPressureRegister);
    // An ambient word outside 700..1500 mBar is shown as 1000; the register image itself is not
    // changed.
    if (ambient < 700 || ambient > 1500)
        ambient = 1000;
    b.Tab(QStringLiteral("Ambient pressure (mBar): ") + QString::number(ambient));
    // VostrelQVnr takes its reference from the inner temperature set; every other type uses the
    // outer temperature set.
    const TReferenceValue reference =
        PressureReferenceValue(type == VostrelQVnr ? sets.InnerTemperature : sets.Temperature);
    b.Tab(QStringLiteral("Pressure Calibration Temperature reference (\u00B0C): ") + reference.Text);
    b.CatSet(sets.Pressure, 0, 6);
    b.CatSet(sets.PressureReference, 1, 5);
    b.Cat(CalcPolynomial(sets.Temperature, ReferenceDegree, sets.PressureReference[0]));
    PressureSensorType(b);
    PressureRange(b);
    LogicLimit(b);
}

// Follows the same pattern as the pressure section. The range block appears only when the light
// range was found, but the constants and the .CAT values are always written.
void LightSection(TBuilder &b)
{
    const TCalibrationSets &sets = Core().Calibration;
    b.Empty();
    b.Tab(QStringLiteral("Light Calibration constants:"));
    b.Dashes(54);
    b.Constants({QStringLiteral("Light.C0: "), QStringLiteral("Light.C1: "), QStringLiteral("Light.C2: "),
                 QStringLiteral("Ligth.C3: "), QStringLiteral("Light.C4: "), QStringLiteral("Light.C5: ")},
                sets.Light);
    const TCalibrationRange &range = RidDecoding().Light;
    if (range.FoundInRid || range.FoundInBackup) {
        b.Empty();
        b.Tab(RangeHeading("Light Calibration range", range));
        b.Tab(QStringLiteral("\t      Decimal   (Lux)"));
        b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawLow) + QStringLiteral("     ") +
              FloatToStr7(2, range.EngAtLow));
        b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawHigh) + QStringLiteral("     ") +
              FloatToStr7(1, range.EngAtHigh));
        const int span = RawSpan(range);
        // Rounded millilux per count, computed the same way as the pressure resolution.
        const std::int64_t r = span == 0 ? 0 : RoundInt(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000 / span);
        b.Tab(QStringLiteral("\tAve.resol.: ") + QString::number(r) + QStringLiteral("(mLux)  "));
    }
    b.Empty();
    b.Tab(QStringLiteral("Light Temperature Regulation constants"));
    b.Dashes(25);
    b.Constants(Labels(QStringLiteral("TLR.C"), 1, 5, QStringLiteral(" : ")), sets.LightReference, 1);
    b.Tab(QStringLiteral("Light Calibration Temperature reference (\u00B0C): ") +
          PressureReferenceValue(sets.Temperature).Text);
    b.CatSet(sets.Light, 0, 6);
    b.CatSet(sets.LightReference, 1, 5);
    b.Cat(CalcPolynomial(sets.Temperature, ReferenceDegree, sets.LightReference[0]));
}

// The conductivity constants come from core.Coefficients12, not from the calibration sets. The TCR
// sets and the TCR DV ranges come from core.
void ConductivitySection(TBuilder &b)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const TCalibrationSets &sets = core.Calibration;
    const std::uint8_t firmware = core.CurrentLogger.FirmwareVersion;
    b.Empty();
    b.Tab(QStringLiteral("Conduct Calibration constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Conduc.C"), 0, 5, QStringLiteral(": ")), core.Coefficients12);
    // C6..C11 are considered only for a newer CTD image with firmware above 8, or for
    // VostrelCTDnr. Each one is printed only when it is non-zero.
    if ((!core.OldImageCTD && firmware > 8) || type == VostrelCTDnr) {
        const std::array<QString, 6> labels{QStringLiteral("Conduc.C6: "), QStringLiteral("Conduc.C7: "),
                                            QStringLiteral("Conduc.C8: "), QStringLiteral("Conduc.C9: "),
                                            QStringLiteral("Condu.C10: "), QStringLiteral("Condu.C11: ")};
        for (std::size_t k = 0; k < labels.size(); ++k)
            if (core.Coefficients12[6 + k] != 0)
                b.Tab(labels[k] + Value(core.Coefficients12[6 + k]));
    }
    const QString reference = ConductivityReferenceValue().Text;
    b.Tab(QStringLiteral("Conductivity Calibration Temperature reference (\u00B0C): ") + reference);
    const bool tesselCtd = TesselCtdTypes[type];
    if ((type == TesselCTDNr && firmware > 8 && !core.OldImageCTD) || type == TesselLogicCTDNr) {
        // The cell type byte at register 138 is read from the backup image when one is loaded.
        // Codes 1..3 index cellRanges: code 2 prints "13 - 50".
        const int code = RidDecoding().BackupImageLoaded ? core.RbdImage[138] : core.RidImage[138];
        static constexpr std::array<std::array<int, 2>, 3> cellRanges{{{3, 37}, {13, 50}, {25, 69}}};
        if (code >= 1 && code <= 3) {
            b.Tab(QStringLiteral("Conductivity Cell Type: ") + QString::number(code));
            b.Tab(QStringLiteral("Conductivity Cell Range (mS/cm): ") + QString::number(cellRanges[code - 1][0]) +
                  QStringLiteral(" - ") + QString::number(cellRanges[code - 1][1]));
        }
    } else if (type == VostrelCTDnr) {
        b.Tab(QStringLiteral("Conductivity Range (mS/cm): 2 - 70"));
    }
    const TCalibrationRange &range = RidDecoding().Conductivity;
    // The range block is printed only for TesselCtdTypes. As with temperature, Min shows RawHigh,
    // and the µS/cm resolution is truncated.
    if (tesselCtd && (range.FoundInRid || range.FoundInBackup)) {
        b.Empty();
        b.Tab(RangeHeading("Conductivity Calibration range", range));
        b.Tab(QStringLiteral("\t      Decimal Conduc.(mS/cm)"));
        b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawHigh) + QStringLiteral("     ") +
              IntToStr4(RoundInt(range.EngAtHigh)));
        b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawLow) + QStringLiteral("     ") +
              IntToStr4(RoundInt(range.EngAtLow)));
        const int span = RawSpan(range);
        const std::int64_t r =
            span == 0 ? 0 : static_cast<std::int64_t>(std::fabs(range.EngAtLow - range.EngAtHigh) * 1000) / span;
        b.Tab(QStringLiteral("\tAve.resol.(uS/cm): ") + QString::number(r));
    }
    b.Empty();
    b.Tab(QStringLiteral("Conductivity Temperature Regulation constants"));
    b.Dashes(25);
    b.Constants(Labels(QStringLiteral("TCR.C"), 1, 5, QStringLiteral(" : ")), sets.ConductivityCompensation1, 1);
    const TTcrRanges &tcr = core.TcrRanges;
    // The TCR1 constants and the DV range lines are skipped only for an old CTD image on a type
    // other than VostrelCTDnr.
    if (!(core.OldImageCTD && type != VostrelCTDnr)) {
        b.Empty();
        b.Constants(Labels(QStringLiteral("TCR1.C"), 1, 5, QStringLiteral(": ")), sets.ConductivityCompensation2, 1);
        b.Empty();
        if (TcrRangeSource() == 3)
            b.Tab(QStringLiteral("TCR/TCR1 DV range not found. Default values used"));
        b.Tab(QStringLiteral("TCR  Decimal Value Range : ") + IntToStr4(tcr.TcrMax) + QStringLiteral(" - ") +
              IntToStr4(tcr.TcrMin));
        b.Tab(QStringLiteral("TCR1 Decimal Value Range : ") + IntToStr4(tcr.Tcr1Max) + QStringLiteral(" - ") +
              IntToStr4(tcr.Tcr1Min));
    }
    // These .CAT values are appended whether or not the TCR1 block was printed: six coefficients,
    // TCR 1..5, TCR1 1..5, the reference text, then TcrMax and Tcr1Min.
    b.CatSet(core.Coefficients12, 0, 6);
    b.CatSet(sets.ConductivityCompensation1, 1, 5);
    b.CatSet(sets.ConductivityCompensation2, 1, 5);
    b.CatText(reference);
    b.CatText(IntToStr4(tcr.TcrMax));
    b.CatText(IntToStr4(tcr.Tcr1Min));
}

// Three bytes, least significant first: 0x01, 0x02, 0x03 give 1 + 512 + 196608 = 197121.
std::uint32_t Word24(const RegisterImage &image, RegisterImage::Register at)
{
    return image[at] + 256u * image[at + 1] + 65536u * image[at + 2];
}

// The two small writers set their head off with a line of dashes that
// begins with a blank rather than a tab.
void SmallWriterHead(TCalibrationReport &report, const QString &fileName, TDateTime now)
{
    Head(report.Rci, fileName, now);
    report.Rci.Line(QStringLiteral(" ") + QString(50, u'-'));
    report.Rci.EmptyLine();
}

// Chooses what goes between the count column and the angle column: five blanks, or a tab followed
// by four blanks.
QString AngleRangeSeparator(bool fiveBlanks)
{
    return fiveBlanks ? QStringLiteral("     ") : QStringLiteral("\t    ");
}

// Heading, column heading, Min and Max of an angle range; the resolution
// line differs between the families and is left to the caller.
void AngleRangeLines(TBuilder &b, const QString &heading, const QString &columns, const TCalibrationRange &range,
                     bool fiveBlanks)
{
    const QString separator = AngleRangeSeparator(fiveBlanks);
    b.Raw(heading);
    b.Raw(columns);
    b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawLow) + separator + IntToStr4(RoundInt(range.EngAtLow)));
    b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawHigh) + separator + IntToStr4(RoundInt(range.EngAtHigh)));
}

// Takes a fixed 180 degrees in millidegrees over the raw span and ignores the engineering values:
// a span of 3600 gives 50.
std::int64_t HalfTurnResolution(const TCalibrationRange &range)
{
    const int span = RawSpan(range);
    return span == 0 ? 0 : 180000 / span;
}

// Picks the backup wording when the range came from the RBD image.
QString Heading(const char *plain, const char *fromBackup, bool backup)
{
    return QString::fromUtf8(backup ? fromBackup : plain);
}

const QString AngleColumns = QStringLiteral("\t\t      Decimal Angle(\u00B0)");

// The axis value 0..2 selects X, Y or Z through parallel arrays, and QChar(u'X' + axis) gives the
// letter. The constants and the regulation constants appear only for firmware below 4. The range
// appears only when that axis's decoder reports success.
void AngleAxis3D(TBuilder &b, int axis)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const QChar name = QChar(u'X' + axis);
    const std::array<const TCoefficientSet *, 3> constants{&sets.XAngle, &sets.YAngle, &sets.ZAngle};
    const std::array<const TCoefficientSet *, 3> regulation{&sets.XAngleReference, &sets.YAngleReference,
                                                            &sets.ZAngleReference};
    const std::array<bool (*)(), 3> decoders{DecodeRidXAngleRange, DecodeRidYAngleRange, DecodeRidZAngleRange};
    const std::array<TCalibrationRange *, 3> ranges{&RidDecoding().XAngle, &RidDecoding().YAngle,
                                                    &RidDecoding().ZAngle};
    const std::size_t k = static_cast<std::size_t>(axis);
    if (core.CurrentLogger.FirmwareVersion < 4) {
        b.Tab(name + QStringLiteral("-angle Calibration constants:"));
        b.Dashes(54);
        b.Constants(Labels(QString(name) + QStringLiteral(".C"), 0, 5, QStringLiteral("  : ")), *constants[k]);
        b.Empty();
        b.Tab(name + QStringLiteral("-angle Temperature Regulation constants"));
        b.Dashes(25);
        b.Constants(Labels(QStringLiteral("T") + name + QStringLiteral("R.C"), 1, 5, QStringLiteral(": ")),
                    *regulation[k], 1);
        // The Z line starts with a blank where the others have a tab.
        b.Raw((axis == 2 ? QStringLiteral(" ") : QStringLiteral("\t")) + name +
              QStringLiteral("-angle Calibration Temperature ref.(\u00B0C): ") + AngleReferenceValue(axis + 1).Text);
    }
    // The decoder fills *ranges[k], so it must run before the range is read below.
    if (!decoders[k]())
        return;
    const TCalibrationRange &range = *ranges[k];
    const bool backup = range.FoundInBackup;
    const int span = RawSpan(range);
    // Truncated millidegrees per count, computed like the temperature resolution but without a
    // lower bound.
    const std::int64_t resolution =
        span == 0 ? 0 : static_cast<std::int64_t>(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000) / span;
    if (axis == 0) {
        AngleRangeLines(b, Heading("\tX-angle Calibration range:", "\tX-angle Calibration range (RBD-file):", backup),
                        AngleColumns, range, true);
        b.Tab(QStringLiteral("\tAv.res.(m\u00B0): ") + QString::number(resolution));
    } else if (axis == 1) {
        AngleRangeLines(b, Heading("\tY-angle Calibration range:", "\tY-angle Calibration range (RBD-file):", backup),
                        AngleColumns, range, false);
        b.Tab(QStringLiteral("\tAv.res.(m\u00B0): ") + QString::number(resolution));
    } else {
        AngleRangeLines(b, Heading("\tZ-angle Calibration range:", " Z-angle Calibration range (RBD-file):", backup),
                        QStringLiteral("\t\t     Decimal Angle(\u00B0)"), range, false);
        b.Tab(QStringLiteral("\tAve.res.(m\u00B0): ") + QString::number(resolution));
    }
}

// ComputeTiltRangeMidpoints runs after all three axes have been decoded and before XMid, YMid and
// ZMid are read. Firmware below 4 ends before the origo lines.
void AngleSection3D(TBuilder &b)
{
    for (int axis = 0; axis < 3; ++axis)
        AngleAxis3D(b, axis);
    if (Core().CurrentLogger.FirmwareVersion < 4)
        return;
    ComputeTiltRangeMidpoints();
    const TRidDecoding &d = RidDecoding();
    b.Tab(QStringLiteral("Origo values:"));
    b.Tab(QStringLiteral("X-Origo:  ") + IntToStr4(d.XMid.Mid));
    b.Tab(QStringLiteral("Y-Origo:  ") + IntToStr4(d.YMid.Mid));
    b.Tab(QStringLiteral("Z-Origo:  ") + IntToStr4(d.ZMid.Mid));
}

void HalfTurnRange(TBuilder &b, const QString &heading, const TCalibrationRange &range, bool fiveBlanks)
{
    AngleRangeLines(b, heading, AngleColumns, range, fiveBlanks);
    b.Tab(QStringLiteral("\tAv.res.(m\u00B0): ") + QString::number(HalfTurnResolution(range)));
}

// Pitch uses the X range and roll uses the Y range. Each range is printed only if its decoder
// succeeds, but the origo lines from ComputeTiltRangeMidpoints2 are always printed.
void PitchRollSection(TBuilder &b)
{
    TRidDecoding &d = RidDecoding();
    if (DecodeRidXAngleRange())
        HalfTurnRange(b, Heading("\tPitch-angle range:", "\tPitch-angle range (RBD-file):", d.XAngle.FoundInBackup),
                      d.XAngle, true);
    if (DecodeRidYAngleRange())
        HalfTurnRange(b, Heading("\tRoll-angle range:", "\tRoll-angle range (RBD-file):", d.YAngle.FoundInBackup),
                      d.YAngle, false);
    ComputeTiltRangeMidpoints2();
    b.Tab(QStringLiteral("Origo values:"));
    b.Tab(QStringLiteral("Pitch-Origo:  ") + QString::number(d.XMid.Mid));
    b.Tab(QStringLiteral("Roll-Origo:   ") + QString::number(d.YMid.Mid));
}

void DecimalRange(TBuilder &b, const QString &heading, const TCalibrationRange &range)
{
    b.Raw(heading);
    b.Tab(QStringLiteral("\t      Decimal"));
    b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawLow));
    b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawHigh));
}

// Shows counts only, with no engineering values. The origo lines follow, whichever ranges were
// decoded.
void CompassSection(TBuilder &b)
{
    TRidDecoding &d = RidDecoding();
    if (DecodeRidXAngleRange())
        DecimalRange(b,
                     Heading("\tCompass-X desimal range:", "\tCompass-X decimal range (RBD-file):",
                             d.XAngle.FoundInBackup),
                     d.XAngle);
    if (DecodeRidYAngleRange())
        DecimalRange(b, Heading("\tCompass-Y decimal range:", "\tCompass-Y decimal (RBD-file):", d.YAngle.FoundInBackup),
                     d.YAngle);
    ComputeTiltRangeMidpoints2();
    b.Tab(QStringLiteral("Origo values:"));
    b.Tab(QStringLiteral("Compass-X Origo:  ") + QString::number(d.XMid.Mid));
    b.Tab(QStringLiteral("Compass-Y Origo:  ") + QString::number(d.YMid.Mid));
}

// ReadTiltAxisRanges16 runs first, and all three ranges are then printed unconditionally. Their
// headings take the image-level BackupImageLoaded flag instead of each range's own flag.
void TiltSection(TBuilder &b)
{
    ReadTiltAxisRanges16();
    TRidDecoding &d = RidDecoding();
    const bool backup = d.BackupImageLoaded;
    HalfTurnRange(b, Heading("\tPitch-angle range:", "\tPitch-angle range (RBD-file):", backup), d.XAngle, true);
    HalfTurnRange(b, Heading("\tRoll-angle range:", "\tRoll-angle range (RBD-file):", backup), d.YAngle, true);
    HalfTurnRange(b, Heading("\tTilt-Z angle range:", "\tTilt-Z angle range (RBD-file):", backup), d.ZAngle, false);
    ComputeTiltRangeMidpoints();
    b.Tab(QStringLiteral("Origo values:"));
    b.Tab(QStringLiteral("Pitch Origo:  ") + QString::number(d.XMid.Mid));
    b.Tab(QStringLiteral("Roll Origo:   ") + QString::number(d.YMid.Mid));
    b.Tab(QStringLiteral("Tilt-Z Origo: ") + QString::number(d.ZMid.Mid));
}

// One decimal in the system format, right-aligned in 5 characters.
QString OneDecimal5(long double value)
{
    return PadLeftSpaces(5, FormatFloat(u"0.0", value));
}

// Prints elements 1..5 under labels such as "Utc.C1 : ".
void RegulationBlock(TBuilder &b, const QString &axis, const TCoefficientSet &set)
{
    b.Tab(axis + QStringLiteral("-axis Temperature Regulation constants"));
    b.Dashes(25);
    b.Constants(Labels(axis + QStringLiteral("tc.C"), 1, 5, QStringLiteral(" : ")), set, 1);
}

// The W axis is left out for TesselCompTiltNr. No .CAT values are added anywhere in this section.
// The constants and regulation blocks appear only for TesselGeoMagNr, or for TesselMagneticNr with
// BMD output enabled.
void MagneticSection(TBuilder &b)
{
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const bool withW = type != TesselCompTiltNr;
    ReadMagneticAxisRanges16();
    TRidDecoding &d = RidDecoding();
    const bool backup = d.BackupImageLoaded;
    DecimalRange(b, Heading("\tMagnetic-U desimal range:", "\tMagnetic-U decimal range (RBD-file):", backup), d.UField);
    DecimalRange(b, Heading("\tMagnetic-V decimal range:", "\tMagnetic-V decimal (RBD-file):", backup), d.VField);
    if (withW)
        DecimalRange(b, Heading("\tMagnetic-W decimal range:", "\tMagnetic-W decimal (RBD-file):", backup), d.WField);
    ComputeMagneticRangeMidpoints();
    b.Tab(QStringLiteral("Origo values:"));
    b.Tab(QStringLiteral("Magnetic-U Origo:  ") + QString::number(d.UMid.Mid));
    b.Tab(QStringLiteral("Magnetic-V Origo:  ") + QString::number(d.VMid.Mid));
    if (withW)
        b.Tab(QStringLiteral("Magnetic-W Origo:  ") + QString::number(d.WMid.Mid));
    // Runs before the BMD output check below, so its effect on the flags is in place when that
    // check reads core.BmdOutputEnabled.
    if (type == TesselMagneticNr)
        SetBmdBadFlagsFromVersion();
    if (!(type == TesselGeoMagNr || (type == TesselMagneticNr && core.BmdOutputEnabled)))
        return;
    TMagneticRegulation &regulation = core.MagneticRegulation;
    if (type == TesselGeoMagNr) {
        const TCalibrationSets &sets = core.Calibration;
        b.Tab(QStringLiteral("Magnetic Calibration constants:"));
        b.Dashes(54);
        b.Constants(Labels(QStringLiteral("U.C"), 0, 5, QStringLiteral(": ")), sets.GeoMagU);
        b.Constants(Labels(QStringLiteral("V.C"), 0, 5, QStringLiteral(": ")), sets.GeoMagV);
        b.Constants(Labels(QStringLiteral("W.C"), 0, 5, QStringLiteral(": ")), sets.GeoMagW);
        // Printed before the load below, so it is the value of the last load.
        b.Tab(QStringLiteral("Magnetic Abs.Cal. Temperature reference (\u00B0C): ") +
              OneDecimal5(regulation.AxisReference[2]));
    }
    constexpr std::uint8_t informationImage = 1;
    // Information image 1 is the source. If the load fails, the section ends before the regulation
    // blocks.
    if (!LoadMagneticRegulationConstants(informationImage, regulation))
        return;
    RegulationBlock(b, QStringLiteral("U"), regulation.Sets[0]);
    RegulationBlock(b, QStringLiteral("V"), regulation.Sets[1]);
    RegulationBlock(b, QStringLiteral("W"), regulation.Sets[2]);
    b.Tab(QStringLiteral("Mag.Relative Cal. Temperature reference (\u00B0C): ") + OneDecimal5(regulation.AxisReference[1]));
    b.Empty();
    // The reference word is right-aligned in five characters padded with blanks, so 480 prints as
    // "  480".
    if (type != TesselGeoMagNr)
        b.Tab(QStringLiteral("Magnetic reference (nT): ") +
              QStringLiteral("%1").arg(regulation.ReferenceWord, 5, 10, QChar(u' ')));
}

// Writes the whole body of the Ti Paine report. Its .CAT order is Ti 0..5, the two compensation
// sets 0..4, T2ohm 0..3, Temperature 0..2, P2volt 0..1, Pressure 0..8, and then Pcor 0..1 when
// present.
void TiPaineBody(TBuilder &b)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const RegisterImage &rid = core.RidImage;
    b.Tab(QStringLiteral("Ti Calibration constants:"));
    b.Dashes(25);
    b.Constants(Labels(QStringLiteral("Ti.C"), 0, 5, QStringLiteral(": ")), sets.InnerTemperature);
    b.Empty();
    b.Tab(QStringLiteral("Ti Calibration range:"));
    b.Tab(QStringLiteral("\t      Decimal Temp.(\u00B0C)/(\u00B0F)"));
    TemperatureRangeBlock(b, RidDecoding().InnerTemperature, true);
    b.CatSet(sets.InnerTemperature, 0, 6);
    b.Empty();
    // Four compensation terms here, against five on the CTD recorders; Tref
    // (element 0) is listed last but stored, and catalogued, first.
    auto compensation = [&](const QString &heading, int dashes, const QString &prefix, const TCoefficientSet &set) {
        b.Tab(heading);
        b.Dashes(dashes);
        b.Constants(Labels(prefix, 1, 4, QStringLiteral(" : ")), set, 1);
        b.Tab(QStringLiteral("Tref    : ") + Value(set[0]));
        b.CatSet(set, 0, 5);
    };
    compensation(QStringLiteral("Temp.meas.circuitry Ti correction constants"), 43, QStringLiteral("Ttic.C"),
                 sets.TemperatureCountCompensation);
    b.Empty();
    compensation(QStringLiteral("Press.meas.circuitry Ti correction constants"), 44, QStringLiteral("Ptic.C"),
                 sets.PressureCountCompensation);
    b.Empty();
    b.Tab(QStringLiteral("Tbin to ohm conversion constants"));
    b.Dashes(32);
    b.Constants(Labels(QStringLiteral("T2ohm.C"), 0, 3, QStringLiteral(" : ")), sets.T2ohm);
    b.CatSet(sets.T2ohm, 0, 4);
    b.Empty();
    b.Tab(QStringLiteral("Pt1000(ohm) to temperature conversion constants"));
    b.Dashes(47);
    b.Constants(Labels(QStringLiteral("Pt1000.C"), 0, 2, QStringLiteral(" : ")), sets.Temperature);
    b.CatSet(sets.Temperature, 0, 3);
    b.Empty();
    b.Tab(QStringLiteral("Pbin to mVolt conversion constants"));
    b.Dashes(34);
    b.Constants(Labels(QStringLiteral("P2mV.C"), 0, 1, QStringLiteral(" :  ")), sets.P2volt);
    b.CatSet(sets.P2volt, 0, 2);
    // The zero value is the image's Word at 471; the sensor number is the three bytes from 473 to
    // 475, least significant first.
    b.Tab(QStringLiteral("Pbin.zero: ") + QString::number(rid.Word(471)));
    b.Tab(QStringLiteral("Paine sensor nr.: ") + QString::number(Word24(rid, 473)));
    b.Empty();
    b.Tab(QStringLiteral("Paine pressure conversion constants"));
    b.Dashes(35);
    const std::vector<QString> paine{QStringLiteral("d : "), QStringLiteral("e : "), QStringLiteral("f : "),
                                     QStringLiteral("i : "), QStringLiteral("j : "), QStringLiteral("k : "),
                                     QStringLiteral("q : "), QStringLiteral("r : "), QStringLiteral("s : ")};
    // The nine letter labels take Pressure elements 0 to 8, in that order.
    b.Constants(paine, sets.Pressure);
    b.CatSet(sets.Pressure, 0, 9);
    // Only VostrelJXnr with serial 6 or above has the two Pcor terms, and they go to both outputs.
    if (core.CurrentLogger.Model == VostrelJXnr && core.CurrentLogger.Serial >= 6) {
        b.Empty();
        b.Tab(QStringLiteral("Pressure correction conversion constants"));
        b.Dashes(34);
        for (std::size_t k = 0; k < 2; ++k) {
            b.Tab(QStringLiteral("Pcor.C") + QString::number(k) + QStringLiteral(" :  ") + Value(sets.Pcor[k]));
            b.Cat(sets.Pcor[k]);
        }
    }
}

// The register positions come from the type table's Word74 and Word72 fields, so the same code
// serves every load cell type.
void LoadCellBody(TBuilder &b)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const TRec &rec = RecorderTypes[core.CurrentLogger.Model];
    b.Tab(QStringLiteral("LCbin to load(kg) conversion constants"));
    b.Dashes(34);
    b.Constants(Labels(QStringLiteral("LC.C"), 0, 1, QStringLiteral(" :  ")), sets.LoadCell);
    b.CatSet(sets.LoadCell, 0, 2);
    b.Empty();
    b.Tab(QStringLiteral("Load Cell zero-bin: ") + QString::number(core.RidImage.Word(rec.Word74)));
    b.Empty();
    b.Tab(QStringLiteral("Load Cell sensor nr.: ") + QString::number(Word24(core.RidImage, rec.Word72)));
}

bool WriteReportPair(const QString &rciFileName, const TCalibrationReport &report)
{
    // Both files are attempted even when the first fails.
    const bool rci = WriteReportFile(rciFileName, report.Rci);
    // The .CAT file gets the .RCI name with its extension changed to ".CAT".
    const bool cat = WriteReportFile(ChangeFileExt(rciFileName, QStringLiteral(".CAT")), report.Cat);
    // True only when both files were written.
    return rci && cat;
}

} // namespace

// Takes the time as a parameter, so a report can be built for a given moment; the Write wrapper
// passes Now(). Sections run in a fixed order, which also fixes the .CAT order. Freeze variants
// replace the temperature section with FreezeSection, and pressure-only variants have no
// temperature section at all.
TCalibrationReport BuildCalibrationReport(const QString &rciFileName, TDateTime now)
{
    TCalibrationReport report;
    TBuilder b(report);
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const bool freeze = core.CurrentLogger.IsFreezeVariant();
    Head(report.Rci, rciFileName, now);
    b.Empty();
    if (!freeze && !core.CurrentLogger.IsPressureOnlyVariant())
        TemperatureSection(b);
    if (freeze)
        FreezeSection(b);
    // The inner temperature section is written for VostrelQVnr with firmware below 2 and for the
    // Vostrel CTD and TD types.
    if ((type == VostrelQVnr && core.CurrentLogger.FirmwareVersion < 2) || type == VostrelCTDnr || type == VostrelTDNr)
        InnerTemperatureSection(b);
    if (type == VostrelCTDnr || type == VostrelTDNr)
        CircuitrySection(b);
    // A type listed in PressureTypes still gets no pressure section when its variant has no
    // pressure sensor.
    if (PressureTypes[type] && !core.CurrentLogger.IsVariantWithoutPressure())
        PressureSection(b);
    if (type == TesselBirdNr)
        LightSection(b);
    if (type == TesselCTDNr || type == TesselLogicCTDNr || type == VostrelCTDnr)
        ConductivitySection(b);
    if (type == Vostrel3DNr)
        AngleSection3D(b);
    if (PitchRollTypes[type])
        PitchRollSection(b);
    if (type == TesselCompassNr)
        CompassSection(b);
    if (TiltTypes[type])
        TiltSection(b);
    if (HeadingTiltTypes[type])
        MagneticSection(b);
    return report;
}

bool WriteCalibrationReport(const QString &rciFileName)
{
    return WriteReportPair(rciFileName, BuildCalibrationReport(rciFileName, Now()));
}

TCalibrationReport BuildCalibrationReportTiPaine(const QString &rciFileName, TDateTime now)
{
    TCalibrationReport report;
    TBuilder b(report);
    // Writes the head and the dash line before the body, so every body line follows the blank line
    // after the head.
    SmallWriterHead(report, rciFileName, now);
    TiPaineBody(b);
    return report;
}

bool WriteCalibrationReportTiPaine(const QString &rciFileName)
{
    return WriteReportPair(rciFileName, BuildCalibrationReportTiPaine(rciFileName, Now()));
}

TCalibrationReport BuildCalibrationReportLoadCell(const QString &rciFileName, TDateTime now)
{
    TCalibrationReport report;
    TBuilder b(report);
    SmallWriterHead(report, rciFileName, now);
    LoadCellBody(b);
    return report;
}

bool WriteCalibrationReportLoadCell(const QString &rciFileName)
{
    return WriteReportPair(rciFileName, BuildCalibrationReportLoadCell(rciFileName, Now()));
}

// Picks the factory limit register by type; every other type gets an empty list. The used limit is
// read from registers 59 and 60, high byte first, which is the opposite order to Word: bytes 0x01
// and 0xF4 give 500.
QStringList PressureLogicLimitLines(const RegisterImage &image)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    RegisterImage::Register factoryAt = 0;
    if (type == TesselLogicNr)
        factoryAt = 324;
    else if (type == TesselLogicCTDNr)
        factoryAt = 654;
    else if (type == TesselLogicPRNr)
        factoryAt = 334;
    else
        return {};
    const TCalibrationRange &range = RidDecoding().Pressure;
    const int span = RawSpan(range);
    const std::int64_t p = span == 0 ? 0 : RoundInt(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000 / span);
    const std::int64_t m = RoundInt(p * MetresPerBar);
    auto decimetres = [&](std::uint16_t value) {
        // The true distance from the calibrated low count: a wrapped 16-bit
        // difference would turn a limit just below it into a depth of
        // kilometres, and one far above it into a small one.
        const std::int64_t magnitude = std::abs(std::int64_t(value) - std::int64_t(range.RawLow));
        // Counts times millimetres per count, divided by 100, gives decimetres. With RawLow 400, a
        // limit of 500 and 25 mm per count, this gives 100 * 25 / 100 = 25, plus ten times the
        // depth at the low count.
        return magnitude * m / 100 + RoundInt(range.DepthAtLow * 10.0L);
    };
    const std::uint16_t used = static_cast<std::uint16_t>(image[59] * 256 + image[60]);
    const std::uint16_t factory = static_cast<std::uint16_t>(image[factoryAt] * 256 + image[factoryAt + 1]);
    return {QStringLiteral("Pressure logic limit:   (bin) / (dm)"),
            QStringLiteral("                Used:     ") + QString::number(used) + QStringLiteral(" / ") +
                QString::number(decimetres(used)),
            QStringLiteral("             Factory:     ") + QString::number(factory) + QStringLiteral(" / ") +
                QString::number(decimetres(factory))};
}

} // namespace pelagon
