#include "link/reports/calibration_report.h"

#include "core/calibration/reference_values.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/util/text_format.h"
#include "link/decoding/calibration_check.h"
#include "link/decoding/rid_ranges.h"
#include "platform/format_float.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pelagon {

namespace {

constexpr int ReferenceDegree = 5;
constexpr int HeadLabelWidth = 27;

QString Value(long double v)
{
    return FloatToStr(v);
}

std::int64_t RoundInt(long double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v));
}

QString Padded2(const QString &text)
{
    return PadLeftZeros(2, text);
}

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
        for (std::size_t i = 0; i < labels.size(); ++i)
            Tab(labels[i] + Value(set[first + i]));
    }
    void CatSet(const TCoefficientSet &set, std::size_t first, std::size_t count)
    {
        for (std::size_t i = first; i < first + count; ++i)
            Cat(set[i]);
    }

private:
    TReportText &rci_;
    QStringList &cat_;
};

std::vector<QString> Labels(const QString &prefix, int from, int to, const QString &suffix)
{
    std::vector<QString> out;
    for (int k = from; k <= to; ++k)
        out.push_back(prefix + QString::number(k) + suffix);
    return out;
}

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

QString RangeHeading(const char *what, const TCalibrationRange &range)
{
    return QString::fromLatin1(what) + (range.FoundInBackup ? QStringLiteral(" (RBD-file):") : QStringLiteral(":"));
}

int RawSpan(const TCalibrationRange &range)
{
    return std::abs(int(range.RawHigh) - int(range.RawLow));
}

// Temperature falls as the count rises, so Min shows the raw high count.
// An integer resolution of 0 from a non-zero span is shown as 1 unless
// noLowerBound.
void TemperatureRangeBlock(TBuilder &b, const TCalibrationRange &range, bool noLowerBound)
{
    auto fahrenheit = [](long double c) { return RoundInt(c * 9 / 5) + 32; };
    b.Tab(QStringLiteral("\tMin:\t") + IntToStr4(range.RawHigh) + QStringLiteral("     ") +
          IntToStr4(RoundInt(range.EngAtHigh)) + QStringLiteral(" / ") + IntToStr4(fahrenheit(range.EngAtHigh)));
    b.Tab(QStringLiteral("\tMax:\t") + IntToStr4(range.RawLow) + QStringLiteral("     ") +
          IntToStr4(RoundInt(range.EngAtLow)) + QStringLiteral(" / ") + IntToStr4(fahrenheit(range.EngAtLow)));
    const int span = RawSpan(range);
    std::int64_t r = 0;
    if (span != 0) {
        r = static_cast<std::int64_t>(std::fabs(range.EngAtLow - range.EngAtHigh) * 1000) / span;
        if (r == 0 && !noLowerBound)
            r = 1;
    }
    b.Tab(QStringLiteral("\tAve.resol.: ") + QString::number(r) + QStringLiteral("(m\u00B0C) / ") +
          QString::number(RoundInt(r * 9.0L / 5 + 0.032L)) + QStringLiteral("(m\u00B0F)"));
}

void TemperatureHeadingPair(TBuilder &b)
{
    b.Tab(RangeHeading("Temperature Calibration range", RidDecoding().Temperature));
    b.Tab(QStringLiteral("\t      Decimal Temp.(\u00B0C)/(\u00B0F)"));
}

bool IsTWithSuffix(std::initializer_list<int> suffixes)
{
    const CoreState &core = Core();
    if (!core.CurrentLogger.IsTVariant())
        return false;
    for (int s : suffixes)
        if (core.ModelNameSuffixIndex == s)
            return true;
    return false;
}

void TemperatureSection(TBuilder &b)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    b.Tab(QStringLiteral("Temperature Calibration constants:"));
    b.Dashes(54);
    b.Constants(Labels(QStringLiteral("Temp.C"), 0, 5, QStringLiteral(": ")), core.Calibration.Temperature);
    b.Empty();
    TemperatureHeadingPair(b);
    TemperatureRangeBlock(b, RidDecoding().Temperature, false);
    b.Empty();
    b.Tab(type == VostrelQVnr || type == VostrelJXnr ? QStringLiteral("Temperature sensor: Pt1000")
                                                     : QStringLiteral("Temperature sensor: Thermistor"));
    b.CatSet(core.Calibration.Temperature, 0, 6);
}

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

void CircuitryBlock(TBuilder &b, const QString &heading, int dashes, const QString &prefix,
                    const TCoefficientSet &set)
{
    b.Tab(heading);
    b.Dashes(dashes);
    b.Constants(Labels(prefix, 1, 5, QStringLiteral(" : ")), set, 1);
    b.Tab(QStringLiteral("Tref    : ") + Value(set[0]));
    b.CatSet(set, 0, 6);
}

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

std::uint16_t Word(const RegisterImage &image, RegisterImage::Register at)
{
    return static_cast<std::uint16_t>(image[at] + 256 * image[at + 1]);
}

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
    if (code < 1 || code > MaxCalibrationSet[type] || code > static_cast<int>(tolerances.size()))
        return;
    b.Empty();
    b.Tab(QStringLiteral("Pressure Sensor Type: ") + QString::number(code));
    b.Tab(QStringLiteral("Max pressure tolerance(Bar):0 - ") + QString::number(tolerances[std::size_t(code - 1)]));
}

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
    const std::int64_t p = span == 0 ? 0 : RoundInt(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000 / span);
    const std::int64_t m = RoundInt(p * MetresPerBar);
    b.Tab(QStringLiteral("\tAve.resol.: ") + QString::number(p) + QStringLiteral("(mbar)  ") + QString::number(m) +
          QStringLiteral("(mm)"));
}

void LogicLimit(TBuilder &b)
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
        return;
    const TCalibrationRange &range = RidDecoding().Pressure;
    const int span = RawSpan(range);
    const std::int64_t p = span == 0 ? 0 : RoundInt(std::fabs(range.EngAtHigh - range.EngAtLow) * 1000 / span);
    const std::int64_t m = RoundInt(p * MetresPerBar);
    auto decimetres = [&](std::uint16_t value) {
        // The difference wraps as the recorder's 16-bit arithmetic does.
        const std::uint16_t diff = static_cast<std::uint16_t>(value - range.RawLow);
        const std::int64_t magnitude = std::abs(static_cast<std::int16_t>(diff));
        return magnitude * m / 100 + RoundInt(range.DepthAtLow * 10.0L);
    };
    const std::uint16_t used = static_cast<std::uint16_t>(core.RidImage[59] * 256 + core.RidImage[60]);
    const std::uint16_t factory = static_cast<std::uint16_t>(core.RidImage[factoryAt] * 256 + core.RidImage[factoryAt + 1]);
    b.Empty();
    b.Tab(QStringLiteral("Pressure logic limit:   (bin) / (dm)"));
    b.Tab(QStringLiteral("                Used:     ") + QString::number(used) + QStringLiteral(" / ") +
          QString::number(decimetres(used)));
    b.Tab(QStringLiteral("             Factory:     ") + QString::number(factory) + QStringLiteral(" / ") +
          QString::number(decimetres(factory)));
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
    if (ambient < 700 || ambient > 1500)
        ambient = 1000;
    b.Tab(QStringLiteral("Ambient pressure (mBar): ") + QString::number(ambient));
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
    b.CatSet(core.Coefficients12, 0, 6);
    b.CatSet(sets.ConductivityCompensation1, 1, 5);
    b.CatSet(sets.ConductivityCompensation2, 1, 5);
    b.CatText(reference);
    b.CatText(IntToStr4(tcr.TcrMax));
    b.CatText(IntToStr4(tcr.Tcr1Min));
}

} // namespace

TCalibrationReport BuildCalibrationReport(const QString &rciFileName, TDateTime now)
{
    TCalibrationReport report;
    TBuilder b(report);
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const bool freeze = core.CurrentLogger.IsFreezeVariant();
    Head(report.Rci, rciFileName, now);
    b.Empty();
    if (!freeze && !IsTWithSuffix({2}))
        TemperatureSection(b);
    if (freeze)
        FreezeSection(b);
    if ((type == VostrelQVnr && core.CurrentLogger.FirmwareVersion < 2) || type == VostrelCTDnr || type == VostrelTDNr)
        InnerTemperatureSection(b);
    if (type == VostrelCTDnr || type == VostrelTDNr)
        CircuitrySection(b);
    if (PressureTypes[type] && !IsTWithSuffix({1, 3}))
        PressureSection(b);
    if (type == TesselBirdNr)
        LightSection(b);
    if (type == TesselCTDNr || type == TesselLogicCTDNr || type == VostrelCTDnr)
        ConductivitySection(b);
    return report;
}

bool WriteCalibrationReport(const QString &rciFileName)
{
    const TCalibrationReport report = BuildCalibrationReport(rciFileName, Now());
    const bool rci = WriteReportFile(rciFileName, report.Rci);
    const bool cat = WriteReportFile(ChangeFileExt(rciFileName, QStringLiteral(".CAT")), report.Cat);
    return rci && cat;
}

} // namespace pelagon
