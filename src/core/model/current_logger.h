#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pelagon {

// The recorder types this build (edition 3) offers, in the order the type
// selection shows them; the first one stands in for any type outside the list.
inline constexpr std::array<TLoggerType, 10> Edition3AllowedTypes{
    TesselZervaNr,  TesselHeartNr,    TesselHeartRFnr, TesselHulmaNr, TesselHulmaRFNr,
    TesselSarvoFNr, TesselSarvoHRTnr, TesselSarvoNr,   TesselIrvaNr,  TesselIrvaRFnr,
};

// The recorder the program is working on. The connect sequence and a type
// chosen by hand fill the public fields; everything else is derived from them,
// from the model tables and from the recorder switches of the core state.
class TCurrentLogger {
public:
    // Where SetUserDirectory reports a change; nothing is written while unset.

    // FirmwareVersion starts at 1, every other field at zero.
    explicit TCurrentLogger(RArrayOfLoggerType allowedTypes = {});

    TLoggerType Model = VostrelOrviNr;
    bool VariantFlag = false;   // the -T variant applies (found by the identification)
    bool UserDirectory = false; // a user-defined data directory is in use
    std::int32_t Serial = 0;    // recorders report 16 bits; the ID uses the low 16
    std::int32_t SeqNumber = 0; // the current measurement's sequence; 0: none
    // The sequence a start began on the recorder while the current
    // measurement stays the one it had before; 0: none since the recorder
    // or measurement was last read. Only the status shows it: whatever
    // concerns the current measurement (its files, copies, headers,
    // reports, group member) keeps SeqNumber.
    std::int32_t StartedSeqNumber = 0;
    QString RecorderID;         // kept current by UpdateRecorderID
    bool NotConnected = false;  // the type was chosen by hand, no recorder connected since
    std::uint8_t FirmwareVersion = 1;
    bool ChosenVariant = false; // the user chose the -T variant for a hand-chosen type

    TLoggerType GetLoggerType() const { return Model; }
    // A type the edition does not offer selects the first type it offers. With
    // an empty list nothing can be selected and the model stays as it is.
    void SetLoggerType(TLoggerType type);

    // i counts from 0; throws std::out_of_range past the end of the list.
    TLoggerType GetAllowedType(std::size_t i) const;
    std::size_t AllowedTypeCount() const { return allowedTypes_.size(); }
    bool IsAllowedType(TLoggerType type) const;
    const RArrayOfLoggerType &AllowedTypes() const { return allowedTypes_; }

    // Store the value only; the recorder ID is not recomputed.
    void SetSerial(std::int32_t serial) { Serial = serial; }
    void SetSeqNumber(std::int32_t seqNumber) { SeqNumber = seqNumber; }
    bool HasSeqNumber() const { return SeqNumber > 0; }
    // The sequence the recorder now runs as far as the program knows: the
    // one a start began, else the current measurement's.
    std::int32_t StatusSeqNumber() const { return StartedSeqNumber > 0 ? StartedSeqNumber : SeqNumber; }
    // A recorder or measurement read anew: its number is the one the
    // recorder runs, and no start since.
    void SetReadSeqNumber(std::int32_t seqNumber)
    {
        SeqNumber = seqNumber;
        StartedSeqNumber = 0;
    }

    void UpdateRecorderID();
    QString GetSerialText() const;
    // Serial numbers from 10000 on: a letter for the thousands, then three digits.
    QString GetSerialDisplay() const;
    // <data directory>/<recorder ID>.INI
    QString GetIniFileName() const;
    QString GetDisplayName() const;
    // Length of the information image, allowing for the older, shorter images.
    std::uint16_t GetRIDLength() const;
    // Code of the online-measurement window for this type.
    std::uint8_t GetTypeCode() const;
    // Stores a changed flag and notes the change in the event log.
    void SetUserDirectory(bool flag);

    // Family predicates on Model (and the firmware byte).
    bool IsTVariant() const;
    // The variant's channels by its name suffix: "-P" measures pressure
    // alone; "-T" and the conductivity variants have no pressure channel.
    bool IsPressureOnlyVariant() const;
    bool IsVariantWithoutPressure() const;
    bool IsTiltType() const;
    bool IsHeartRateType() const;
    bool IsRFType() const;
    bool IsTransmitterType() const;
    bool HasInnerTemperature() const;
    bool HasLightSensor() const;
    bool ShowsAngleUnits() const;
    bool ShowsPressureUnits() const;
    bool IsNewFirmware() const;
    bool HasStartDate() const;
    bool IsFreezeVariant() const;

    // Recorder names without an instance.
    static QString FileIDLetters(TLoggerType type, std::int32_t serial);
    static QString FormatSerial(std::int32_t serial);
    static QString MakeRecorderID(TLoggerType type, std::int32_t serial);
    static QString IniFileNameOf(TLoggerType type, std::int32_t serial);
    static QString ModelName(TLoggerType type, bool variantFlag);

private:
    RArrayOfLoggerType allowedTypes_;
};

} // namespace pelagon
