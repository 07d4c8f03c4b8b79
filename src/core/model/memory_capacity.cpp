/*
 * Works out the current recorder's memory and battery figures and fills the core's CDSet from
 * them. Every function reads Core() and its CurrentLogger, starts from the RecorderTypes row of
 * the logger's Model, and then lets the firmware version and the core switches override that row.
 * Later checks win over earlier ones. FillCDSetFromRecorder and SetDefaultCDSet both take the byte
 * count from GetMemoryBytes and the battery capacity and heading from the local helpers, so the
 * two agree on those values.
 */
#include "core/model/memory_capacity.h"

#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "platform/utf8_text.h"

#include <cmath>

namespace pelagon {

namespace {

// The battery of type 4 below firmware 9 was smaller.
long double BatteryCapacityOf(const TCurrentLogger &logger)
{
    // For type 4 with firmware 8 this gives 14080 instead of the row's 22100; from firmware 9 on
    // the row's capacity applies.
    if (logger.Model == TesselHulmaNr && logger.FirmwareVersion < 9)
        return 14080;
    return RecorderTypes[logger.Model].BatteryCapacity;
}

// The primary and secondary sensor names of the battery reports.
void SetSensorLabels(TCD_SET &set, TLoggerType type)
{
    // An empty first label returns early and leaves all stored labels as they were. Otherwise only
    // labels 0 and 1 are replaced and label 2 keeps its earlier value; the second label is copied
    // without a check of its own.
    if (BatterySensorLabel1[type].empty())
        return;
    set.SensorLabels[0] = Utf8ToQString(BatterySensorLabel1[type]);
    set.SensorLabels[1] = Utf8ToQString(BatterySensorLabel2[type]);
}

QString HeadingOf(const TCurrentLogger &logger)
{
    // The -T variant takes its heading from TVariantNames; every other recorder takes it from the
    // ColumnHeadings column.
    if (logger.IsTVariant())
        return Utf8ToQString(TVariantNames[logger.Model]);
    return Utf8ToQString(ColumnHeadings[logger.Model]);
}

} // namespace

void GetMemoryCapacity(std::int32_t &measurements, std::int32_t &bytes)
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    // Compares the firmware byte with the type's threshold in LargeMemoryMinVersion. The same flag
    // picks the large-memory figures below and also chooses between the pairs in the later type
    // cases.
    const bool largeMemory = fw >= LargeMemoryMinVersion[type];
    auto set = [&](std::int32_t m, std::int32_t b) {
        measurements = m;
        bytes = b;
    };

    set(static_cast<std::int32_t>(RecorderTypes[type].MaxMeasurements),
        static_cast<std::int32_t>(RecorderTypes[type].MemorySize));
    if (largeMemory || (type == VostrelCTDnr && core.ExtendedVostrelCTD))
        set(LargeMemoryMeasurements[type], LargeMemoryBytes[type]);

    // Each set() replaces both outputs, so the steps run in order and a later matching case
    // overrides an earlier one. The Orvi generation switches are tried as 12, then 15, then 22,
    // and only the first true one counts; with none of them set the row or large-memory figures
    // stay.
    if (type == VostrelOrviNr) {
        if (core.OrviGen12)
            core.ExtendedOrviA ? set(349364, 524063) : set(174612, 261927);
        else if (core.OrviGen15)
            core.ExtendedOrviA ? set(524116, 786199) : core.ExtendedOrviB ? set(698868, 1048335) : set(349364, 524063);
        else if (core.OrviGen22)
            core.ExtendedOrviA ? set(393088, 786199) : core.ExtendedOrviB ? set(524152, 1048335) : set(262024, 524063);
    }
    if (type == TesselZervaNr && core.ExtendedZerva)
        largeMemory ? set(262033, 786101) : set(130958, 392874);
    if (type == TesselSarvoNr) {
        if (core.ExtendedSarvo)
            largeMemory ? set(87273, 261821) : set(43582, 130749);
        else if (!largeMemory && !core.SarvoFullMemory)
            set(10816, 32448);
    }
    if (type == TesselTiltNr && fw < 5)
        set(29062, 261575);
    if (type == TesselIrvaNr && (fw == 6 || fw == 8))
        set(5354, 16064);

    // Only the measurement count changes here. With a suffix index other than 3, the count chosen
    // so far doubles: 10816 becomes 21632. With index 3 the count is replaced outright. The byte
    // count stays as it was.
    if (logger.IsTVariant()) {
        if (core.ModelNameSuffixIndex != 3)
            measurements *= 2;
        else if (type == VostrelCTDnr)
            measurements = core.ExtendedVostrelCTD ? 8388608 : 4194304;
        else
            measurements = largeMemory ? 130826 : 65374;
    }

    // These two cases come after the variant step, so they override its measurement count as well
    // as everything before.
    if (type == TesselSonicNr && fw == 8)
        set(2090472, 261309);
    if (type == TesselMagneticNr && core.OldImageMagnetic)
        set(17437, 261575);
}

std::int32_t GetMemoryBytes()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const bool largeMemory = fw >= LargeMemoryMinVersion[type];

    std::int32_t bytes = static_cast<std::int32_t>(RecorderTypes[type].MemorySize);
    // A hand-chosen type ignores the firmware and every switch: only Zerva and Orvi differ from
    // the row's MemorySize, and the function returns before any other case.
    if (logger.NotConnected) {
        if (type == TesselZervaNr)
            bytes = LargeMemoryBytes[type];
        else if (type == VostrelOrviNr)
            bytes = 524063;
        return bytes;
    }
    if (largeMemory)
        bytes = LargeMemoryBytes[type];
    if (type == TesselZervaNr && core.ExtendedZerva)
        bytes = largeMemory ? 786101 : 392874;
    if (type == TesselSarvoNr && core.ExtendedSarvo)
        bytes = largeMemory ? 261821 : 130749;
    if (type == VostrelOrviNr) {
        if (core.OrviGen12)
            bytes = core.ExtendedOrviA ? 524063 : 261927;
        else if (core.OrviGen15)
            bytes = core.ExtendedOrviA ? 786199 : core.ExtendedOrviB ? 1048335 : 524063;
        else if (core.OrviGen22)
            bytes = 524063;
    }
    if (type == TesselCTDNr && core.OldImageCTD)
        bytes = 196127;
    if (type == VostrelQVnr && core.OldImageQV)
        bytes = 523875;
    if (type == TesselMagneticNr && core.OldImageMagnetic)
        bytes = 261575;
    if (type == VostrelCTDnr && core.ExtendedVostrelCTD)
        bytes = LargeMemoryBytes[type];
    if (type == TesselTiltNr && fw < 5)
        bytes = 261575;
    return bytes;
}

void FillCDSetFromRecorder(TDateTime startTime)
{
    CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    // A CalibrationSource of 2 selects the backup RbdImage; any other value selects the RidImage.
    const bool fromBackup = core.CalibrationSource == 2;
    const RegisterImage &image = fromBackup ? core.RbdImage : core.RidImage;
    // This register is read before anything is written, so when DecodeImage throws, CDSet and
    // CalibrationSetNumber keep their previous values.
    const std::uint8_t calibrationSet =
        DecodeImage(QStringLiteral("Calibration set of the %1 image").arg(fromBackup ? u"RBD" : u"RID"),
                    [&] { return image[RecorderTypes[type].CalibrationSetRegister]; });

    TCD_SET &set = core.CDSet;
    set.MemoryBytes = GetMemoryBytes();
    core.CalibrationSetNumber = calibrationSet;
    set.BatteryCapacity = BatteryCapacityOf(logger);
    // The recorder's 16-bit battery fraction scales the capacity. With a capacity of 153000 and
    // bytes 128 and 0, the fraction is 32768 / 65535 and the energy rounds to 76501. Off line, or
    // with FullBatterySwitch set, the energy is the full capacity.
    if (core.RecorderOnLine && !core.FullBatterySwitch) {
        const TMBC_RES &result = core.BatteryCalcResult;
        const long double remaining = result.BatteryFractionHigh * 256 + result.BatteryFractionLow;
        set.BatteryEnergy = static_cast<std::int32_t>(std::nearbyint(set.BatteryCapacity * remaining / 65535));
    } else {
        set.BatteryEnergy = static_cast<std::int32_t>(set.BatteryCapacity);
    }
    set.StartTime = startTime;
    set.StartValue = RecorderTypes[type].StartValue;
    set.ColumnHeadings = HeadingOf(logger);
    // Outside the -T variant the mode is always 0, whatever suffix index the core holds.
    set.VariantMode = logger.IsTVariant() ? core.ModelNameSuffixIndex : 0;
    SetSensorLabels(set, type);
}

void SetDefaultCDSet()
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;

    TCD_SET &set = core.CDSet;
    set.MemoryBytes = GetMemoryBytes();
    set.BatteryCapacity = BatteryCapacityOf(logger);
    set.BatteryEnergy = static_cast<std::int32_t>(set.BatteryCapacity);
    set.StartTime = Now();
    // These are fixed defaults. Unlike FillCDSetFromRecorder, all three sensor labels are always
    // replaced, and CalibrationSetNumber is left untouched.
    set.TimeOnDeckPercent = 60;
    set.GpsScheduled = 100;
    set.SiScheduled = 100;
    set.SensorLabels = {QStringLiteral("  Temp."), QStringLiteral("  Depth"), QStringLiteral("  -----")};
    set.VariantMode = 0;
    // Besides CDSet, this also changes the logger and the core: the variant is marked as chosen
    // and suffix index 1 is selected before HeadingOf reads the logger. For other types or
    // editions, ChosenVariant and the suffix index are not reset here.
    if (core.Edition == 3 && (type == TesselSarvoNr || type == TesselHulmaNr || type == TesselIrvaNr)) {
        set.VariantMode = 1;
        logger.ChosenVariant = true;
        core.ModelNameSuffixIndex = 1;
    }
    set.ColumnHeadings = HeadingOf(logger);
}

std::uint8_t GetNmsSettingsSource()
{
    const CoreState &core = Core();
    // The sources are checked in order of preference. A recorder on line wins even when a sequence
    // is known, and a known sequence wins even for a hand-chosen type.
    if (core.RecorderOnLine)
        return 3;
    if (core.CurrentLogger.HasSeqNumber())
        return 2;
    if (!core.CurrentLogger.NotConnected)
        return 1;
    return 0;
}

} // namespace pelagon
