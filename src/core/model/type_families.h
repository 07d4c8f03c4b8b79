#pragma once

#include "core/model/logger_type.h"

namespace pelagon {

// Recorder types that share a trait, each declared here once so that a new
// type is added to its families in one place. Written as type numbers in the
// order of the model table; a family built from others says so.

consteval TypeTable<bool> TypeUnion(const TypeTable<bool> &a, const TypeTable<bool> &b)
{
    TypeTable<bool> table;
    for (std::size_t i = 0; i < LoggerTypeCount; ++i)
        table.Entries[i] = a.Entries[i] || b.Entries[i];
    return table;
}

// Lines of recorders.
inline constexpr TypeTable<bool> TesselLineTypes = TypeSet("2-7, 9-24, 26, 27, 29");
// Older image layout: intervals I1/I2, confirm command 0x1E, settings command 0x12.
inline constexpr TypeTable<bool> ClassicVostrelTypes = TypeSet("0, 1, 8, 30, 35");
inline constexpr TypeTable<bool> TarnelTypes = TypeSet("33, 34");

// How a recorder is reached.
// Connected by cable rather than by the communication box.
inline constexpr TypeTable<bool> CableTypes = TypeSet("0, 1, 8, 25, 30-35");
// Recorders whose answer to the identification command is the acknowledge byte.
inline constexpr TypeTable<bool> IdAcknowledgeTypes = TypeSet("2-7, 9-27, 29, 31-34");
// The 32 MB recorders on the USB device: Vostrel CTD, Vostrel TD, PT Quorvan.
inline constexpr TypeTable<bool> UsbTypes = TypeSet("25, 31, 32");
// Vostrel CTD and Vostrel TD share one image layout and a 32-bit memory counter.
inline constexpr TypeTable<bool> VostrelCtdLayoutTypes = TypeSet("25, 31");
static_assert(TypeUnion(VostrelCtdLayoutTypes, TypeSet("32")) == UsbTypes);

// Recorders with a clock trim byte (the start's trim step) and the
// single-confirmation settings write (firmware 1 and newer).
inline constexpr TypeTable<bool> TrimTypes = TypeSet("23, 25, 26, 29, 31-34");
// While one of these is the current recorder, the image CRC of any type
// covers the settings registers to the type's own end rather than to 80.
inline constexpr TypeTable<bool> LongCrcSettingsTypes = TypeSet("22, 25, 31, 33");
// Recorders whose backup keeps its own clock trim (register 56).
inline constexpr TypeTable<bool> OwnClockTrimTypes = TypeSet("23-27, 29, 31");
// Recorders whose temperature and pressure dialogs offer to switch off the
// inner temperature's corrections of the raw counts.
inline constexpr TypeTable<bool> InnerCorrectionSwitchTypes = TypeSet("30, 31");
// Recorders that are sent command 0x09 after the production test's sleep.
inline constexpr TypeTable<bool> SleepIndToRamTypes = TypeSet("1, 2, 4-6, 15, 16, 25, 30-33");

// What a recorder measures.
inline constexpr TypeTable<bool> HeartRateTypes = TypeSet("23, 26, 29");
// The Tarnel recorders keep their registers where the heart-rate recorders do.
inline constexpr TypeTable<bool> HeartLayoutTypes = TypeUnion(HeartRateTypes, TarnelTypes);
// The Tarnel transmitter fills its memory like a heart-rate recorder (the
// receiver keeps none of its own).
inline constexpr TypeTable<bool> HeartMemoryTypes = TypeUnion(HeartRateTypes, TypeSet("33"));
// Conductivity recorders of the Tessel line (the CTD and the logic CTD).
inline constexpr TypeTable<bool> TesselCtdTypes = TypeSet("6, 10");
inline constexpr TypeTable<bool> LogicTypes = TypeSet("9, 10, 14");
inline constexpr TypeTable<bool> PitchRollTypes = TypeSet("11, 14");
// Tilt, compass with tilt, magnetic and geomagnetic.
inline constexpr TypeTable<bool> TiltTypes = TypeSet("17-20");
// Tilt recorders that also give a heading.
inline constexpr TypeTable<bool> HeadingTiltTypes = TypeSet("18-20");
inline constexpr TypeTable<bool> MagneticTypes = TypeSet("19, 20");
// Sonic and kovra: sound files beside the data and one image layout.
inline constexpr TypeTable<bool> SoundTypes = TypeSet("13, 21");
inline constexpr TypeTable<bool> RFTypes = TypeSet("24, 26, 27");
inline constexpr TypeTable<bool> TransmitterTypes = TypeSet("24, 26, 27, 33");
// Recorders that measure the water's temperature: all but the load cell,
// which measures load and tension alone, and the type no recorder is.
inline constexpr TypeTable<bool> TemperatureTypes = TypeSet("0-27, 29-34");
inline constexpr TypeTable<bool> InnerTemperatureTypes = TypeSet("1, 25, 30, 31, 32");
inline constexpr TypeTable<bool> LightSensorTypes = TypeSet("22, 32");
// Recorders whose conversion reports conductivity or salinity.
inline constexpr TypeTable<bool> ConductivityReportTypes = TypeSet("6, 10, 25");
// Recorders whose conversion reports two or three angle channels.
inline constexpr TypeTable<bool> AngleReportTypes = TypeSet("8, 11, 12, 14");

// Recorders the battery estimate does not model: a start keeps the battery
// registers the recorder holds.
inline constexpr TypeTable<bool> BatteryUnmodelledTypes = TypeSet("28, 34, 35");
// Recorders whose memory is erased before a new sequence starts.
inline constexpr TypeTable<bool> FlashEraseTypes = TypeSet("15, 25, 31, 32");

// Recorders that keep the measurement counts at which power went down (the
// Sarvo only from firmware 11).
inline constexpr TypeTable<bool> PowerDownPositionTypes = TypeSet("2, 4-7, 9-24, 26, 27, 29, 33, 34");

// Recorders that can be watched live from the "&Recorder" menu (and whose
// live data can be kept as binary).
inline constexpr TypeTable<bool> HasOnlineMeasurement = TypeSet("0, 1, 2, 4, 5, 6, 8, 15, 16, 22, 25, 30-35");

} // namespace pelagon
