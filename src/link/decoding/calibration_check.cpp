/*
 * Checks the calibration constants in the current recorder's RID image, copying each coefficient
 * set into the core calibration state and decoding the type's measuring ranges.
 * CheckRidCalibrationConstants is the entry point. It clears the range-found flags, copies the
 * temperature set and, for pressure types, the pressure sets, then lets CheckByType handle the
 * type's own sets, and ends by passing the found-in-RID and found-in-backup flags on. A corrupted
 * set is logged and shown in an error box, and the checks go on with the next set. The source of
 * the conductivity temperature-reference ranges is kept in a static between calls and read through
 * TcrRangeSource.
 */
#include "link/decoding/calibration_check.h"

#include "core/images/calibration_values.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <span>

namespace pelagon {

namespace {

constexpr char RidCaption[] = "Error in RID";
constexpr char ConversionCaption[] = "Conversion Error";
// Appended to a sensor name; the leading \r puts it on a second line of the box.
constexpr char CorruptedTail[] = "\rin the RID-file are corrupted";
constexpr char InnerTemperatureText[] =
    "The calibration constants in the MID file are corrupted\rPlease use your RBD file to\rrestore the original constants";
constexpr char ConductivityText[] = "The Conductivity calibration constants\rin the RID-file are corrupted";
constexpr char ConductivityReferenceText[] =
    "The Conductivity Temp. Ref. calib. constants\rin the RID-file are corrupted";

// Holds the last ReadTcrDvRanges result that CheckTcrRanges kept: 1 when the RID held the ranges,
// 2 when the RBD-file supplied them. It starts at 0, and CheckTcrRanges is the only place it is
// set.
unsigned &TcrSourceStore()
{
    static unsigned source = 0;
    return source;
}

// Logged and shown with an OK button and an error icon, in front of other windows; the caption is
// "Error in RID" unless one is given.
void ShowError(const QString &text, const char *caption = RidCaption)
{
    ShowLoggedFailure(text, QString::fromLatin1(caption), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Copies count values from the RID image, starting at register offset, into the front of set and
// leaves the rest of set as it was. Returns false when CopyValidExtendedValues finds a value not
// valid. count must not exceed the set's length, since span::first requires that.
bool Copy(RegisterImage::Register offset, std::size_t count, TCoefficientSet &set)
{
    return CopyValidExtendedValues(Core().RidImage, offset, std::span<long double>(set).first(count));
}

// Copies the set and reports it when any value was corrupted.
void CopyChecked(RegisterImage::Register offset, TCoefficientSet &set, const QString &text,
                 const char *caption = RidCaption)
{
    if (!Copy(offset, 6, set))
        ShowError(text, caption);
}

// Example: Corrupted("The Light calibration constants") gives "The Light calibration constants\rin
// the RID-file are corrupted".
QString Corrupted(const char *what)
{
    return QString::fromLatin1(what) + QString::fromLatin1(CorruptedTail);
}

void CheckTcrRanges()
{
    // Tries the RID first (argument 1). A result of 1 means the ranges were there, so no box is
    // shown.
    unsigned result = ReadTcrDvRanges(1);
    TcrSourceStore() = result;
    if (result == 1)
        return;
    if (RidDecoding().BackupImageLoaded) {
        // The backup image gets a second try (argument 2); 2 back means the RBD-file gave the
        // ranges, and anything else means defaults.
        result = ReadTcrDvRanges(2);
        // The report must not call ranges taken from the backup defaults.
        TcrSourceStore() = result;
        ShowError(result == 2 ? QStringLiteral("Missing Conduct. Temp.Ref. Range Constants in RID\r"
                                               "Using Range values from RBD-file")
                              : QStringLiteral("Missing Conduct. Temp.Ref. Range Constants in RID\r"
                                               "Using Default Range values instead"));
    } else {
        // Without a loaded backup, the stored source stays the result of the RID attempt.
        ShowError(QStringLiteral("Missing Conduct. Temp.Ref. Range Constants in RID and RBD\r"
                                 "Using Default Range values instead"));
    }
}

void CheckInnerTemperature(RegisterImage::Register offset)
{
    // The set comes from the RID image at offset, but the report uses the MID text and the
    // conversion caption.
    CopyChecked(offset, Core().Calibration.InnerTemperature, QString::fromLatin1(InnerTemperatureText),
                ConversionCaption);
}

void CheckTesselCtd()
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    CopyChecked(320, core.Coefficients12, QString::fromLatin1(ConductivityText));
    CopyChecked(380, sets.ConductivityCompensation1, QString::fromLatin1(ConductivityReferenceText));
    // Old CTD images have only the first compensation set and no TCR ranges. Newer ones add the
    // second set, and above firmware 8 a read of the twelve conductivity coefficients that only
    // speaks up on failure.
    if (!core.OldImageCTD) {
        CopyChecked(460, sets.ConductivityCompensation2, QString::fromLatin1(ConductivityReferenceText));
        CheckTcrRanges();
        if (core.CurrentLogger.FirmwareVersion > 8 && !ReadCoefficients12(core.RidImage))
            ShowError(QString::fromLatin1(ConductivityText));
    }
    DecodeRidConductivityRange();
}

void CheckVostrel3D()
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    // Only firmware before 4 keeps these six sets in the RID. The Z offsets come from the type
    // table, X and Y from fixed registers. The range decoding below runs for every firmware.
    if (core.CurrentLogger.FirmwareVersion < 4) {
        const TRec &rec = RecorderTypes[core.CurrentLogger.Model];
        CopyChecked(rec.CalibOffset2, sets.ZAngle, Corrupted("The Z-angle calibration constants"));
        CopyChecked(rec.CalibOffset3, sets.ZAngleReference, Corrupted("The Z-angle Temp. Ref. calib. constants"));
        CopyChecked(270, sets.XAngle, Corrupted("The X-angle calibration constants"));
        CopyChecked(450, sets.XAngleReference, Corrupted("The X-angle Temp. Ref. calib. constants"));
        CopyChecked(210, sets.YAngle, Corrupted("The Y-angle calibration constants"));
        CopyChecked(390, sets.YAngleReference, Corrupted("The Y-angle Temp. Ref. calib. constants"));
    }
    DecodeRidXAngleRange();
    DecodeRidYAngleRange();
    DecodeRidZAngleRange();
    ComputeTiltRangeMidpoints();
}

void CheckTilt(TLoggerType type)
{
    TCalibrationSets &sets = Core().Calibration;
    if (type == TesselGeoMagNr) {
        // One box for the three axes: the first corrupted set ends the check.
        if (!Copy(690, 6, sets.GeoMagU) || !Copy(750, 6, sets.GeoMagV) || !Copy(810, 6, sets.GeoMagW))
            ShowError(Corrupted("The GeoMag U,V or W calibration constants"));
    }
    // Every tilt-family type, GeoMag or not, reads 16-bit tilt and magnetic ranges and works out
    // their midpoints.
    ReadTiltAxisRanges16();
    ComputeTiltRangeMidpoints();
    ReadMagneticAxisRanges16();
    ComputeMagneticRangeMidpoints();
}

void CheckByType(TLoggerType type, const QString &prefix)
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    const TRec &rec = RecorderTypes[type];
    // Types without a case get only the common checks done by the caller.
    switch (type) {
    case VostrelQVnr:
        CheckInnerTemperature(270);
        DecodeRidInnerTempRange();
        break;
    case TesselCTDNr:
    case TesselLogicCTDNr:
        CheckTesselCtd();
        break;
    case Vostrel3DNr:
        CheckVostrel3D();
        break;
    case TesselPRNr:
    case TesselCompassNr:
    case TesselLogicPRNr:
        DecodeRidXAngleRange();
        DecodeRidYAngleRange();
        // These types decode only X and Y ranges, with the second midpoint calculation.
        ComputeTiltRangeMidpoints2();
        break;
    case TesselTiltNr:
    case TesselCompTiltNr:
    case TesselMagneticNr:
    case TesselGeoMagNr:
        CheckTilt(type);
        break;
    case TesselBirdNr:
        CopyChecked(rec.CalibOffset2, sets.Light, Corrupted("The Light calibration constants"));
        CopyChecked(rec.CalibOffset3, sets.LightReference, prefix + QStringLiteral("Temp. Ref. cal. constants") +
                                                                QString::fromLatin1(CorruptedTail));
        DecodeRidLightRange();
        break;
    case VostrelCTDnr:
        CheckInnerTemperature(770);
        DecodeRidInnerTempRange();
        // The Vostrel CTD reads its conductivity coefficients through ReadCoefficients12 instead
        // of a six-value copy. Its compensation sets sit at 650 and 710.
        if (!ReadCoefficients12(core.RidImage))
            ShowError(QString::fromLatin1(ConductivityText));
        DecodeRidConductivityRange16();
        CopyChecked(650, sets.ConductivityCompensation1, QString::fromLatin1(ConductivityReferenceText));
        CopyChecked(710, sets.ConductivityCompensation2, QString::fromLatin1(ConductivityReferenceText));
        CheckTcrRanges();
        break;
    case VostrelTDNr:
        CheckInnerTemperature(770);
        DecodeRidInnerTempRange();
        break;
    case PTQuorvanNr: {
        // The PT Quorvan stores its inner-temperature set as double values at register 345. All
        // six values, starting from zero, are copied into the set even when not valid, so a failed
        // read still overwrites it.
        std::array<long double, 6> values{};
        const bool valid = CopyValidDoubleValues(core.RidImage, 345, values);
        std::copy(values.begin(), values.end(), sets.InnerTemperature.begin());
        if (!valid)
            ShowError(QString::fromLatin1(InnerTemperatureText), ConversionCaption);
        DecodeRidInnerTempRange();
        break;
    }
    default:
        break;
    }
}

TSensorRangesFound FoundIn(bool backup)
{
    const TRidDecoding &d = RidDecoding();
    // Picks the flag from the backup image when backup is true, otherwise from the RID.
    auto found = [backup](const TCalibrationRange &r) { return backup ? r.FoundInBackup : r.FoundInRid; };
    TSensorRangesFound out;
    // First counts either the temperature range or the inner-temperature range.
    out.First = found(d.Temperature) || found(d.InnerTemperature);
    out.Second = found(d.Pressure);
    out.Conductivity = found(d.Conductivity);
    out.TiltX = found(d.XAngle);
    out.TiltY = found(d.YAngle);
    out.TiltZ = found(d.ZAngle);
    out.Light = found(d.Light);
    return out;
}

} // namespace

unsigned TcrRangeSource()
{
    return TcrSourceStore();
}

void CheckRidCalibrationConstants()
{
    CoreState &core = Core();
    TCalibrationSets &sets = core.Calibration;
    const TLoggerType type = core.CurrentLogger.Model;
    const TRec &rec = RecorderTypes[type];
    // Prefix of the temperature-reference message; for a pressure type the box reads "The Pressure
    // Temp. Ref. cal. constants\rin the RID-file are corrupted".
    const QString prefix = type == TesselBirdNr ? QStringLiteral("The Ligth ") : QStringLiteral("The Pressure ");
    // Ranges an earlier recorder's images held say nothing of this one's; the
    // types whose ranges are checked find theirs again at the end.
    core.CalibrationRangesFoundInRid = false;
    core.CalibrationRangesFoundInBackup = false;

    // Every type copies and checks its temperature set first, from the offset in its type record.
    CopyChecked(rec.CalibOffset1, sets.Temperature, Corrupted("The Temperature calibration constants"));

    if (core.CurrentLogger.IsFreezeVariant()) {
        // The freeze variant keeps its Pt1000 linearisation where the pressure set would be.
        Copy(150, 3, sets.Pressure);
    } else if (type == VostrelCTDnr || type == VostrelTDNr || (type == VostrelOrviNr && core.OrviGen22)) {
        // The Vostrel CTD and TD and the gen-22 Orvi use 16-bit temperature ranges; every other
        // type uses 12-bit ranges.
        DecodeRidTemperatureRange16();
    } else {
        DecodeRidTemperatureRange12();
    }

    if (PressureTypes[type]) {
        CopyChecked(rec.CalibOffset2, sets.Pressure, Corrupted("The Pressure calibration constants"));
        CopyChecked(rec.CalibOffset3, sets.PressureReference,
                    prefix + QStringLiteral("Temp. Ref. cal. constants") + QString::fromLatin1(CorruptedTail));
        // These three pressure types decode 16-bit pressure ranges; other pressure types decode
        // 12-bit ones.
        if (type == VostrelCTDnr || type == VostrelTDNr || type == PTQuorvanNr)
            DecodeRidPressureRange16();
        else
            DecodeRidPressureRange12();
    }

    CheckByType(type, prefix);

    // The count compensation sets are copied without a check or an error box.
    if (type == VostrelCTDnr || type == VostrelTDNr) {
        Copy(850, 6, sets.TemperatureCountCompensation);
        Copy(910, 6, sets.PressureCountCompensation);
    }
    // Runs last, after every decoder for this type has had its chance to mark a range as found.
    CheckCalibrationRangeFlags();
}

void CheckCalibrationRangeFlags()
{
    // FoundIn(false) gives the RID flags and FoundIn(true) gives the backup flags.
    CheckCalibrationRangesFound(FoundIn(false), FoundIn(true));
}

} // namespace pelagon
