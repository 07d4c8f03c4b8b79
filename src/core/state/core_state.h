#pragma once

#include "core/calibration/calibration_sets.h"
#include "core/calibration/magnetic_regulation.h"
#include "core/model/battery_memory.h"
#include "core/images/calibration_values.h"
#include "core/results/channel_statistics.h"
#include "core/results/chart_channel.h"
#include "core/results/conversion_helpers.h"
#include "core/model/current_logger.h"
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "core/results/nms_template.h"
#include "core/services/sequence_services.h"
#include "core/util/text_format.h"
#include "platform/register_image.h"

#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelagon {

// A unit of measure and the number of decimals its values are written with.
struct TUnitSetting {
    std::uint8_t Unit = 0;
    std::int32_t Decimals = 0;

    bool operator==(const TUnitSetting &) const = default;
};

// Units and file kinds named in headers and captions; a unit index plus 5, 7,
// 11, 15, 19 or 21 picks the text of its setting.
inline constexpr std::array<std::string_view, 23> UnitTexts{
    "BPD",      "VOH",   "BPI",   "DAT",      "DAB",     // file kinds
    "°C",       "°F",                                    // temperature
    "Pressure", "Depth", "Depth", "Pressure",            // pressure quantity
    "Press",    "Depth", "Depth", "Press",               // its short form
    "Bar",      "m",     "fthm",  "psi",                 // pressure unit
    "lx",       "lm/sqft",                               // light unit
    "Lux",      "FootCandle",                            // light quantity
};

// Index 3 and 4 replace the model name of a -T variant; the others are appended.
inline constexpr std::array<std::string_view, 5> ModelNameSuffixes{"", "-T", "-P", "Tessel CT", "Vostrel CT"};

// Colours are stored as $00BBGGRR, the way the chart settings write them.
constexpr QRgb BgrToRgb(std::uint32_t bgr)
{
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

inline constexpr std::array<QRgb, 10> DefaultChannelColors{
    BgrToRgb(0x0000FF), // clRed
    BgrToRgb(0x0000FF), // clRed
    BgrToRgb(0xFF0000), // clBlue
    BgrToRgb(0x008000), // clGreen
    BgrToRgb(0x404080),
    BgrToRgb(0xFF0080),
    BgrToRgb(0x4080FF),
    BgrToRgb(0xFF80FF),
    BgrToRgb(0x008080),
    BgrToRgb(0x000000), // clBlack
};

// Everything program-wide that the core keeps for the whole run: the current
// recorder, its register images, the user's settings and the recorder
// switches. A default-constructed state is the state of a fresh start.
struct CoreState {
    TCurrentLogger CurrentLogger{RArrayOfLoggerType(Edition3AllowedTypes.begin(), Edition3AllowedTypes.end())};

    // Register images, register n at index n. Empty until the first change of
    // recorder type sizes them.
    RegisterImage RidImage;         // as read from the recorder (.RID)
    RegisterImage MidImage;         // as stored when the measurement sequence began (.MID)
    RegisterImage ReadBackImage;    // read back after writing settings
    RegisterImage NewSettingsImage; // about to be written to the recorder
    RegisterImage ListingImage;     // behind the register listings (.MED)
    RegisterImage RbdImage;         // a recorder backup (.RBD)
    RegisterImage CompareImage;     // compared with ListingImage

    // The satellite transceiver's program, empty until the user's file is loaded.
    std::vector<std::uint8_t> ArticProgramImage;

    // Units: 0 °C, 1 °F.
    TUnitSetting TemperatureUnits{0, 3};
    TUnitSetting InnerTemperatureUnits{0, 0};
    // 0 pressure (bar), 1 depth (m), 2 depth (fthm), 3 pressure (psi).
    TUnitSetting PressureUnits{0, 2};
    // 0 lux, 1 foot-candle.
    TUnitSetting LightUnits{0, 0};
    // Compass definition: 0 four points, 1 eight points, 2 sixteen points.
    TUnitSetting AngleUnits{0, 0};
    // 0 salinity (psu), 1 conductivity (mS/cm).
    TUnitSetting SalinityUnits{0, 0};
    std::int32_t PUDecimals = 0; // pasteurisation units and CO2

    QString DataDirectory;
    std::uint8_t Edition = 3; // index into ProgramNames
    bool DebugMode = false;
    QString MissingValueText = QStringLiteral("____");
    std::uint8_t ModelNameSuffixIndex = 0; // into ModelNameSuffixes
    std::array<QRgb, 10> ChannelColors = DefaultChannelColors;

    // Data-file format preferences, and the format built from them
    // (BuildDataFileFormatSettings) that the data files are written with.
    TDataFilePrefs DataFilePrefs;
    TDataFileFormatSettings DataFormat = BuildDataFileFormatSettings(TDataFilePrefs{});

    // The recorder answered on the link at its last wake-up.
    bool RecorderOnLine = false;
    // Firmware and variant switches, set by the identification of a recorder.
    // OldOrviRecorder: a type-0 recorder with a serial number below 550, as
    // the identification (or a stored image) found it: its type code and its
    // information report. The connect's flag for the older command forms is
    // LinkState::OldRecorderFlag.
    bool OldOrviRecorder = false;
    bool OldImageCTD = false;
    bool OldImageMagnetic = false;
    bool OldImageHeart = false;
    bool OldImageQV = false;
    bool TesselSarvoFirstSeries = false;
    bool ExtendedZerva = false;
    bool ExtendedSarvo = false;
    bool ExtendedVostrelCTD = false;
    bool ExtendedOrviA = false;
    bool ExtendedOrviB = false;
    bool OrviGen12 = false;
    bool OrviGen15 = false;
    bool OrviGen22 = false;
    bool SarvoFullMemory = true;
    // The magnetic and acceleration/tilt temperature-corrected outputs.
    bool BmdOutputEnabled = false;
    bool BadOutputEnabled = false;
    // As last loaded, by the conversion or the calibration report.
    TMagneticRegulation MagneticRegulation;

    // Set at start-up from the command line or the settings.
    bool ProductionMode = false;

    // Reconversion switches that every change of recorder type resets.
    std::uint8_t CalibrationSource = 0; // constants from 0 .MID, 1 .RID, 2 .RBD
    bool LimitTempCorrOTCR = false;     // correction temperature limited to the calibration range
    bool NoTempCorrOTCR = false;        // no correction outside the calibration range
    bool NoTemperatureCorrection = false;
    bool FixedTemperatureReference = false;
    bool DiveResponseShiftEnabled = false;
    bool RemoveFutureTimestamps = true; // leave out measurements stamped after the connection time

    std::array<TChT, 9> ChT;
    TCD_SET CDSet;
    // Set while the battery life dialog is open: the duration report then
    // starts from a full battery, whatever the recorder has left.
    bool FullBatterySwitch = false;
    // The memory size the duration report uses for a type chosen by hand;
    // 0: the type's own memory.
    std::int32_t CalcMemorySize = 0;
    // The memory-size choice last made for a type chosen by hand, shared by
    // all types; -1 until one is made after a type change.
    std::int32_t CalcMemorySizeIndex = -1;
    TMBC_RES BatteryCalcResult;
    TTemplateSettings TemplateSettings;
    // The calibration-set register of the image the constants come from, for the reports.
    std::uint8_t CalibrationSetNumber = 0;

    // Timing of the measurement sequence being converted.
    TSequenceTiming Timing;
    // The interval rows of the last decoded settings image.
    TIntervalFlags IntervalFlags{};
    // A heart-rate recorder measures heart-rate bursts (bit 4 of its first interval row).
    bool HeartBurstSwitch = false;

    // The calibration constant sets of the current recorder.
    TCalibrationSets Calibration;
    // Conductivity-cell coefficients and temperature-reference ranges.
    TCoefficientSet Coefficients12{};
    TTcrRanges TcrRanges;
    bool CalibrationRangesFoundInRid = false;
    bool CalibrationRangesFoundInBackup = false;
    // The GPS recorder's receive-code formats, as the conversion reads them.
    TGpsOptionBlock GpsReceiveFormatBlock = DefaultGpsOptionBlock;
    bool GpsReceiveFormatChanged = false;

    // Conversion statistics and corrections.
    TChannelStatistics ChannelStatistics;
    TConductivityLinearCorrection ConductivityLinearCorrection;
    TPressureLinearCorrection PressureLinearCorrection;
    TTimeLinearCorrection TimeLinearCorrection;
    TMeasurementTime TotalMeasurementTime;
    TMeasurementTime ConvertedMeasurementTime;
    TCorrectionTemperature CorrectionTemperature;
    std::array<TFitPoint, 3> FitPoints;
    long double FitSlope = 0;
    long double FitIntercept = 0;

    // ---- Kept per recorder type in the program settings file ----
    std::int32_t CO2Decimals = 0;
    std::int32_t Angle3DDecimals = 0; // angles of the 3D recorder
    // After a connection finds data in the recorder: 0 retrieve, 1 never, 2 ask.
    std::uint8_t AutoDataRetrieve = 2;
    bool UserSubDir = true; // create a folder per recorder under the data directory
    // Result files opened in a chart once they are written.
    bool ViewDatAfterConversion = true;
    bool ViewDatAfterReconversion = true;
    bool ViewTsdAfterReconversion = false;
    bool ViewRocAfterReconversion = false;
    bool ViewDatAfterSequenceSelection = true;
    // Online runs show the raw readings; not saved, off at start-up and at
    // every change of recorder type.
    bool ViewOnlineAsBin = false;
    // Conversion: negative pressure or depth values become 0.
    bool NoNegativePressure = false;
    // Time-synchronous copy (.TSD) written after a reconversion.
    bool MakeTsdFile = false;
    bool TsdIncludeEmptyCells = false;
    std::uint8_t TsdSampleInterval = 0; // 0 one hour, 1 ten minutes, 2 five minutes, 3 one minute
    // Rate-of-change file (.ROC) written after a reconversion.
    bool MakeRocFile = false;
    bool RocMilliPrefix = true;      // values in milli-units: factor 1000, no decimals
    std::uint8_t RocDecimals = 0;    // 0..4
    std::uint16_t RocTimeUnit = 1;   // 0 hour, 1 minute, 2 second, 3 no unit
    long double RocScaleFactor = 1000;
};

// The one core state of the program.
// Inline, always: the conversion asks for it dozens of times per measurement.
[[gnu::always_inline]] inline CoreState &Core()
{
    static CoreState state;
    return state;
}

// Back to the state of a fresh start (tests).
void ResetCoreState();

} // namespace pelagon
