/*
 * Loads recorder calibration coefficient sets from a register image into the shared core state and
 * reports each corrupted set in a logged message box. LoadPaineCalibration and
 * LoadLoadCellCalibration read a given image and name the source file in their messages.
 * LoadFreezeCorrection and LoadCalibrationConstants read the image chosen by
 * core.CalibrationSource: 0 is MID, 1 is RID and any other value is RBD. LoadCalibrationConstants
 * copies the sets for the current recorder type first, then derives reference texts, copies and
 * range bounds from them, so the copying has to come first.
 */
#include "conversion/calibration/calibration_loaders.h"

#include "conversion/intervals/reference_temperatures.h"
#include "core/images/calibration_values.h"
#include "core/images/image_sources.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <span>

namespace pelagon {

namespace {

// \r separates the lines of a message, here and in every text below.
const QString Advice = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");
const QString ConversionError = QStringLiteral("Conversion Error");

void ShowError(const QString &text, const QString &caption)
{
    ShowLoggedFailure(text, caption);
}

bool Copy(const RegisterImage &image, RegisterImage::Register offset, std::size_t count, TCoefficientSet &set)
{
    // Only the first count coefficients of set are reachable through the span; the rest of the set
    // is not written.
    return CopyValidExtendedValues(image, offset, std::span<long double>(set).first(count));
}

// The text of a set the loader reports by the image it came from.
struct TSourceTexts {
    QString Mid;
    QString Rid;
    QString Rbd;

    // Source 0 gives Mid, 1 gives Rid, and any other value gives Rbd.
    const QString &For(std::uint8_t source) const { return source == 0 ? Mid : source == 1 ? Rid : Rbd; }
};

QString ErrorIn(std::uint8_t source)
{
    return QStringLiteral("Error in ") + CalibrationSourceName(source);
}

// "The <what> calibration constants in the MID/RID file are corrupted" with
// the advice; from the backup image plainly.
TSourceTexts NamedFileTexts(const QString &what)
{
    const QString head = QStringLiteral("The ") + what;
    return {head + QStringLiteral(" in the MID file are corrupted") + Advice,
            head + QStringLiteral(" in the RID file are corrupted") + Advice,
            head + QStringLiteral(" in the RBD file are corrupted")};
}

// The messages of corrupted temperature constants, by the image they came from.
TSourceTexts TemperatureConstantTexts()
{
    return {QStringLiteral("The temperature calibration constants in the MID file are corrupted") + Advice,
            QStringLiteral("The calibration constants in the RID file\rare erronous."),
            QStringLiteral("The calibration constants in the RBD file\rare erronous.")};
}

} // namespace

bool LoadPaineCalibration(const RegisterImage &image, const QString &sourceName)
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    const TLoggerType type = core.CurrentLogger.Model;
    const TRec &row = RecorderTypes[type];
    const bool typeOne = type == VostrelQVnr;
    // VostrelQVnr uses the fixed offsets 90, 140 and 190 instead of those in its type row.
    const RegisterImage::Register offset1 = typeOne ? 90 : row.CalibOffset1;
    const RegisterImage::Register offset2 = typeOne ? 140 : row.CalibOffset2;
    const RegisterImage::Register offset3 = typeOne ? 190 : row.CalibOffset3;

    // Pt1000 fills four coefficients of a set evaluated to degree 4: clear
    // it so that no coefficient of another recorder's constants remains.
    sets.Temperature = {};

    QString invalid;
    // Every set is tried, and each failing name is appended so that one message lists them all. If
    // Ttic and Paine fail, the message reads "The Ttic, Paine, calibration constants\rin the
    // <source> file are corrupted".
    auto read = [&](const char *name, RegisterImage::Register offset, std::size_t count, TCoefficientSet &set) {
        if (!Copy(image, offset, count, set))
            invalid += QLatin1String(name) + QStringLiteral(", ");
    };
    read("Ttic", offset1, 5, sets.TemperatureCountCompensation);
    read("Ptic", offset2, 5, sets.PressureCountCompensation);
    read("Ti", offset3, 6, sets.InnerTemperature);
    read("Paine", 250, 9, sets.Pressure);
    read("T2ohm", 340, 4, sets.T2ohm);
    read("P2volt", 380, 2, sets.P2volt);
    read("Pt1000", 400, 4, sets.Temperature);
    // Pcor is read as doubles at 455, only for VostrelJXnr with serial 6 or above. The values are
    // stored even when the read fails.
    if (type == VostrelJXnr && core.CurrentLogger.Serial >= 6) {
        std::array<long double, 2> pcor{};
        if (!CopyValidDoubleValues(image, 455, pcor))
            invalid += QStringLiteral("Pcor, ");
        sets.Pcor[0] = static_cast<double>(pcor[0]);
        sets.Pcor[1] = static_cast<double>(pcor[1]);
    }
    if (!invalid.isEmpty())
        ShowError(QStringLiteral("The ") + invalid + QStringLiteral("calibration constants") + QStringLiteral("\r")
                      + QStringLiteral("in the ") + sourceName + QStringLiteral(" file are corrupted"),
                  ConversionError);
    // The pressure range is decoded whether or not the constants were valid.
    DecodeRidPressureRange12();
    return invalid.isEmpty();
}

bool LoadLoadCellCalibration(const RegisterImage &image, const QString &sourceName)
{
    const TRec &row = RecorderTypes[Core().CurrentLogger.Model];
    const bool valid = Copy(image, row.CalibOffset2, 2, Core().Calibration.LoadCell);
    if (!valid)
        ShowError(QStringLiteral("The LCCC, calibration constants\rin the ") + sourceName
                      + QStringLiteral(" file are corrupted"),
                  ConversionError);
    return valid;
}

bool LoadFreezeCorrection()
{
    CoreState &core = Core();
    const std::uint8_t source = core.CalibrationSource;
    TCoefficientSet &set = core.Calibration.Pressure;
    // The whole Pressure set is cleared, so only the two correction coefficients read here are
    // non-zero.
    set = {};
    const bool valid = ReadImageCoefficients(source, FreezeCorrectionRegister, 2, set);
    // Without the correction every temperature of the download would be
    // the same wrong value: say so as for the temperature constants.
    if (!valid)
        ShowError(TemperatureConstantTexts().For(source), ConversionError);
    return valid;
}

void LoadCalibrationConstants()
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    const std::uint8_t source = core.CalibrationSource;
    const RegisterImage &image = CalibrationSourceImage(source);
    const TLoggerType type = core.CurrentLogger.Model;
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    const TRec &row = RecorderTypes[type];
    // A message is shown only on failure. The validity is passed through, so a caller can act on
    // it, as the X angle does below.
    auto report = [&](bool valid, const QString &text, const QString &caption) {
        if (!valid)
            ShowError(text, caption);
        return valid;
    };
    // Messages of a set and its reference temperature: MID and RID the same
    // text with the advice, the backup image its own.
    auto reportPair = [&](bool valid, const QString &what, const QString &rbdText, const QString &rbdCaption) {
        // The backup image gets its own text and caption. MID and RID get the combined text with
        // the advice and an "Error in <source>" caption.
        if (source == 2)
            return report(valid, rbdText, rbdCaption);
        return report(valid,
                      QStringLiteral("The ") + what + QStringLiteral(" or Temp.Ref. calibration constants are corrupted")
                          + Advice,
                      ErrorIn(source));
    };
    const TSourceTexts secondTemperature = NamedFileTexts(QStringLiteral("calibration constants"));

    report(Copy(image, row.CalibOffset1, 6, sets.Temperature), TemperatureConstantTexts().For(source),
           ConversionError);

    if (PressureTypes[type]) {
        bool valid = Copy(image, row.CalibOffset2, 6, sets.Pressure);
        // The reference is copied only when the first copy succeeded, so after a failed Pressure
        // read, PressureReference keeps its previous content.
        if (valid)
            valid = Copy(image, row.CalibOffset3, 6, sets.PressureReference);
        reportPair(valid, QStringLiteral("Pressure"),
                   QStringLiteral("The Pressure calibration constants in the RBD file\rare erronous."), ConversionError);
    }

    if (type == TesselBirdNr) {
        bool valid = Copy(image, row.CalibOffset2, 6, sets.Light);
        if (valid)
            valid = Copy(image, row.CalibOffset3, 6, sets.LightReference);
        reportPair(valid, QStringLiteral("Light"),
                   QStringLiteral("The Light calibration constants in the RBD file\rare erronous."), ConversionError);
    }

    const bool ctd = type == TesselCTDNr || type == TesselLogicCTDNr;
    // Logic CTD always has the new image layout; TesselCTD has it unless core.OldImageCTD is set.
    const bool newCtdImage = ctd && !(type == TesselCTDNr && core.OldImageCTD);
    if (ctd) {
        const bool salinity = Copy(image, 320, 6, core.Coefficients12);
        const bool reference = Copy(image, 380, 6, sets.ConductivityCompensation1);
        // Both copies have already run, so one message covers the salinity set and its reference
        // together.
        if (source == 2)
            report(salinity && reference, QStringLiteral("The calibration constants in the RBD file\rare erronous."),
                   ConversionError);
        else
            report(salinity && reference,
                   QStringLiteral("The Salinity or temp.Ref. calibration constants are corrupted") + Advice,
                   ErrorIn(source));
        if (newCtdImage) {
            ReadTcrDvRanges(source);
            // The second compensation set and the Coefficients12 values exist only for firmware
            // above 8 or for the logic CTD.
            if (version > 8 || type == TesselLogicCTDNr) {
                const bool second = Copy(image, 460, 6, sets.ConductivityCompensation2);
                const bool twelve = ReadCoefficients12(image);
                report(second && twelve,
                       QStringLiteral("The Salinity or Salinity-Temp.Ref. calibration constants are corrupted") + Advice,
                       ErrorIn(source));
            }
        }
    }

    if (type == Vostrel3DNr && version < 4) {
        auto angle = [&](const char *axis, RegisterImage::Register at, RegisterImage::Register referenceAt,
                         TCoefficientSet &set, TCoefficientSet &reference) {
            // Both sets are copied, whether or not the first is sound.
            const bool axisCopied = Copy(image, at, 6, set);
            const bool referenceCopied = Copy(image, referenceAt, 6, reference);
            const bool valid = axisCopied && referenceCopied;
            return report(valid,
                          QStringLiteral("The ") + QLatin1String(axis)
                              + QStringLiteral("-angle or Temp.Ref. calibration constants are corrupted") + Advice,
                          ErrorIn(source));
        };
        angle("Z", row.CalibOffset2, row.CalibOffset3, sets.ZAngle, sets.ZAngleReference);
        // When the X angle fails on a MID image, loading stops here. Y is not read, and none of
        // the later steps run, so reference texts and copies are left as they were.
        if (!angle("X", 270, 450, sets.XAngle, sets.XAngleReference) && source == 0)
            return;
        angle("Y", 210, 390, sets.YAngle, sets.YAngleReference);
    }

    if (type == VostrelCTDnr) {
        // The inner temperature set uses the generic "calibration constants" texts shared with QV
        // and TD.
        report(Copy(image, 770, 6, sets.InnerTemperature), secondTemperature.For(source), ConversionError);
        report(ReadCoefficients12(image), NamedFileTexts(QStringLiteral("Conductivity calibration constants")).For(source),
               ConversionError);
        const bool low = Copy(image, 650, 6, sets.ConductivityCompensation1);
        const bool high = Copy(image, 710, 6, sets.ConductivityCompensation2);
        report(low && high, NamedFileTexts(QStringLiteral("Conductivity Temp. Ref. calib. constants")).For(source),
               ConversionError);
        ReadTcrDvRanges(source);
    }
    if (type == VostrelQVnr)
        report(Copy(image, 270, 6, sets.InnerTemperature), secondTemperature.For(source), ConversionError);
    if (type == VostrelTDNr)
        report(Copy(image, 770, 6, sets.InnerTemperature), secondTemperature.For(source), ConversionError);

    if (type == TesselGeoMagNr) {
        const bool u = Copy(image, 690, 6, sets.GeoMagU);
        const bool v = Copy(image, 750, 6, sets.GeoMagV);
        const bool w = Copy(image, 810, 6, sets.GeoMagW);
        report(u && v && w, NamedFileTexts(QStringLiteral("GeoMag calibration constants")).For(source),
               ConversionError);
    }

    // What follows works from the sets just read.
    if (type == VostrelCTDnr || type == VostrelTDNr) {
        // The count compensation copies are not reported; their validity is ignored.
        Copy(image, 850, 6, sets.TemperatureCountCompensation);
        Copy(image, 910, 6, sets.PressureCountCompensation);
    }
    if (PressureTypes[type]) {
        // The reference text is built from the pressure sets just read, referred either to the
        // inner temperature or to the plain temperature.
        if (PressureReferredToInnerTemperature(type))
            GetTrefTextTi();
        else
            GetTrefText();
    }
    if (type == TesselBirdNr) {
        GetTrefText();
        // LightCopy is taken after the reference text, so it holds the Light set as just read.
        sets.LightCopy = sets.Light;
    }
    if (ctd || type == VostrelCTDnr) {
        GetConductivityTrefText();
        if (newCtdImage) {
            // An empty range would divide by zero in the cell's compensation.
            TTcrRanges &ranges = core.TcrRanges;
            // For example, with TcrMin 100 and TcrMax 100, TcrMax becomes 101.
            if (ranges.TcrMax < ranges.TcrMin + 1)
                ranges.TcrMax = static_cast<std::uint16_t>(ranges.TcrMin + 1);
            if (ranges.Tcr1Max < ranges.Tcr1Min + 1)
                ranges.Tcr1Max = static_cast<std::uint16_t>(ranges.Tcr1Min + 1);
        }
    }
    if (type == Vostrel3DNr && version < 4) {
        // Each of the three angle axes gets its reference text before the angle sets are copied.
        for (int axis = 1; axis <= 3; ++axis)
            GetAngleTrefText(axis);
        sets.XAngleCopy = sets.XAngle;
        sets.YAngleCopy = sets.YAngle;
        sets.ZAngleCopy = sets.ZAngle;
    }
}

} // namespace pelagon
