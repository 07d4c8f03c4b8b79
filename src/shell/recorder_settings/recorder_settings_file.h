#pragma once

#include "conversion/reconversion/reconversion_settings.h"
#include "core/frames/offset_setting.h"
#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pelagon {

// The user limits of the out-of-range tests ("OOR").
struct TUserOorLimits {
    std::int32_t UDVMax = 4090, UDVMin = 10, UUVMax = 55, UUVMin = -5;
    std::int32_t UPDVMax = 4090, UPDVMin = 10, UPUVMax = 900, UPUVMin = 0;
    std::int32_t UCDVMax = 4090, UCDVMin = 10, UCUVMax = 70, UCUVMin = 4, USUVMax = 50, USUVMin = 2;
    std::int32_t UXDVMax = 4090, UXDVMin = 10, UXUVMax = 180, UXUVMin = 0;
    std::int32_t UYDVMax = 4090, UYDVMin = 10, UYUVMax = 180, UYUVMin = 0;
    std::int32_t UZDVMax = 4090, UZDVMin = 10, UZUVMax = 180, UZUVMin = 0;

    bool operator==(const TUserOorLimits &) const = default;
};

// What one recorder's settings file (<ID>.INI in the data directory) keeps
// from one connection of that recorder to the next. A default-constructed
// record is what a recorder without a file starts with, except EndNr, which
// is the type's maximum number of measurements.
struct TRecorderSettings {
    QString DataPath;
    std::int32_t LastUplSeqNr = 0;
    std::int32_t LastUplNrData = 0;
    std::int32_t LastUplNrByte = 0;

    TOffsetRecord TemperatureOffset;
    bool TemperatureLinCalcOn = false;
    bool TemperatureLinCalcAtRetrieve = false;
    TOffsetRecord PressureOffset;
    bool DensityAdjustAtRetrieve = true;
    bool UseSWD = true;
    bool PressureLinCalcAtRetrieve = false;
    TOffsetRecord LightOffset;
    bool LightLinCalcAtRetrieve = false;
    TOffsetRecord SalinityOffset;

    // One X, Y, Z set for the three-axis, two-axis and tilt conversions.
    double XAdjust = 0, YAdjust = 0, ZAdjust = 0;
    bool Adjust3DAtRetrieve = false;
    // Shared by the two-axis and the magnetic conversion.
    bool AdjustAtRetrieve = false;
    bool NOrigoAtRetrieve = false;
    TAxisLimits NorthLimits{1500, 2500, 1500, 2500, 1500, 2500};
    TAxisLimits StatisticsXYZ{1500, 2500, 1500, 2500, 1500, 2500};
    bool TiltAdjustAtRetrieve = false;
    bool TiltNewOrigoRetrieve = false;
    double MagneticAdjust = 0;
    bool MagneticNOrigoAtRetrieve = false;
    TAxisLimits MagneticLimits{15000, 25000, 15000, 25000, 15000, 25000};
    TAxisLimits StatisticsUVW{15000, 25000, 15000, 25000, 15000, 17000};

    bool TempCorPonly = false;
    double JustPTref = 20.0;
    double CTPref = 0;

    // Milliseconds the last sequence start took; written only when above 0.
    std::int32_t NmsMeasDD = 0;

    std::int32_t UOR = 0;
    TUserOorLimits UserLimits;

    std::int32_t StartNr = 1;
    std::int32_t EndNr = 0;
    TDateTime StartDate{2000.0};
    TDateTime StartTime{0.0};
    TDateTime TransmissionDateTime{0.0};

    bool LogicChange = false;
    std::int16_t LogicValue = 5;

    bool UseFreeze = false;
    std::int32_t FreezeFrom = 1;
    std::int32_t FreezeTo = 100;
    double FreezeTemp = 12.34;

    // The recorder's recent measurement files, most recent first.
    QStringList History;

    bool operator==(const TRecorderSettings &) const = default;
};

// What the file depends on besides the type: the recorder's variant suffix
// when its T variant applies (-1 when it does not), and the sequence number
// its reconversion counter is kept under.
struct TRecorderSettingsContext {
    TLoggerType Type = VostrelOrviNr;
    int VariantSuffix = -1;
    std::int32_t SeqNumber = 0;
    std::int16_t SeqReconNr = 0;
};

// A record of defaults for the type.
TRecorderSettings DefaultRecorderSettings(TLoggerType type);

// Reads every key that applies to the type, with the defaults for what is
// missing or not a number. The history skips empty entries. refused gets a
// line for the log for each number present that is no finite number
// (IniFile::ReadFloat's wording).
TRecorderSettings ReadRecorderSettings(const IniFile &ini, const TRecorderSettingsContext &context,
                                       QStringList *refused = nullptr);
// Writes every key that applies to the type except the conversion statistics,
// with the reconversion counter of the sequence and the history.
void WriteRecorderSettings(IniFile &ini, const TRecorderSettings &settings, const TRecorderSettingsContext &context);
// The twelve statistics values, X, Y, Z, U, V, W, each min then max.
void WriteConversionStatistics(IniFile &ini, const TRecorderSettings &settings);
std::int16_t ReadSeqReconNr(const IniFile &ini, std::int32_t seqNumber);
void WriteSeqReconNr(IniFile &ini, std::int32_t seqNumber, std::int16_t count);

} // namespace pelagon
