/*
 * Describes the current recorder: its type, restricted to the allowed list given at construction,
 * plus its serial and firmware, and the names, file identifiers, image lengths and type codes
 * derived from them. Most queries index per-type tables by Model and combine them with core-state
 * flags such as the old-image and extended switches, the suffix index and the online state, so a
 * result changes when either side changes. RecorderID is stored rather than computed, so
 * UpdateRecorderID must follow any change of Model or Serial. The static helpers build IDs and INI
 * paths for any type and serial.
 */
#include "core/model/current_logger.h"

#include "core/services/event_log.h"

#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "platform/utf8_text.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace pelagon {

namespace {

// The recorders report a 16-bit serial number; only that part names files.
int Serial16(std::int32_t serial)
{
    // Keeps the low 16 bits. For example, 0x12345 becomes 0x2345, which is 9029.
    return static_cast<int>(static_cast<std::uint32_t>(serial) & 0xFFFFu);
}

// Online-measurement window codes: the first applies to the -T variant, the
// second otherwise; type 0 is decided apart.
struct TypeCodePair {
    std::uint8_t TVariant;
    std::uint8_t Plain;
};

constexpr TypeCodePair Same(std::uint8_t code)
{
    return {code, code};
}

// Indexed by Model in GetTypeCode. A Same entry gives one code whatever the variant.
constexpr TypeTable<TypeCodePair> TypeCodes = PerType<TypeCodePair>({
    /*  0 */ Same(28),  /*  1 */ Same(31),  /*  2 */ {13, 14},  /*  3 */ Same(34),
    /*  4 */ {17, 18},  /*  5 */ {3, 4},    /*  6 */ {7, 8},    /*  7 */ Same(2),
    /*  8 */ Same(34),  /*  9 */ Same(9),   /* 10 */ Same(10),  /* 11 */ Same(27),
    /* 12 */ Same(5),   /* 13 */ Same(34),  /* 14 */ Same(11),  /* 15 */ {15, 16},
    /* 16 */ {24, 25},  /* 17 */ Same(33),  /* 18 */ Same(6),   /* 19 */ Same(12),
    /* 20 */ Same(1),   /* 21 */ Same(34),  /* 22 */ Same(0),   /* 23 */ Same(23),
    /* 24 */ {21, 22},  /* 25 */ Same(34),  /* 26 */ Same(20),  /* 27 */ Same(26),
    /* 28 */ Same(34),  /* 29 */ Same(19),  /* 30 */ Same(30),  /* 31 */ Same(32),
    /* 32 */ Same(34),  /* 33 */ Same(34),  /* 34 */ Same(34),  /* 35 */ Same(34),
});

} // namespace

TCurrentLogger::TCurrentLogger(RArrayOfLoggerType allowedTypes) : allowedTypes_(std::move(allowedTypes)) {}

// A type that is not allowed falls back to the first allowed type. With an empty list, Model stays
// as it was.
void TCurrentLogger::SetLoggerType(TLoggerType type)
{
    if (IsAllowedType(type))
        Model = type;
    else if (!allowedTypes_.empty())
        Model = allowedTypes_.front();
}

TLoggerType TCurrentLogger::GetAllowedType(std::size_t i) const
{
    if (i >= allowedTypes_.size())
        throw std::out_of_range("Allowed type " + std::to_string(i) + " of " +
                                std::to_string(allowedTypes_.size()) + " requested");
    return allowedTypes_[i];
}

bool TCurrentLogger::IsAllowedType(TLoggerType type) const
{
    for (const TLoggerType allowed : allowedTypes_)
        if (allowed == type)
            return true;
    return false;
}

// Must be rerun after Model or Serial changes, because GetIniFileName reads the stored RecorderID.
void TCurrentLogger::UpdateRecorderID()
{
    RecorderID = MakeRecorderID(Model, Serial);
}

QString TCurrentLogger::GetSerialText() const
{
    return FormatSerial(Serial);
}

QString TCurrentLogger::GetSerialDisplay() const
{
    const int serial = Serial16(Serial);
    // Serials below 10000 show as four digits. Above that, the thousands become a letter: 12345
    // gives 12 + 55 = 67, which is 'C', followed by "345", so "C345".
    if (serial < 10000)
        return FormatSerial(serial);
    return QChar(serial / 1000 + 55) + QStringLiteral("%1").arg(serial % 1000, 3, 10, QLatin1Char('0'));
}

QString TCurrentLogger::GetIniFileName() const
{
    return TKVDirectory::SetTrailingBackslash(Core().DataDirectory, true) + RecorderID + QStringLiteral(".INI");
}

QString TCurrentLogger::GetDisplayName() const
{
    const CoreState &core = Core();
    const QString modelName = Utf8ToQString(RecorderTypes[Model].ModelName);

    QString name = modelName;
    if (IsTVariant()) {
        // A stored index outside the list reads as no suffix.
        const std::size_t k = core.ModelNameSuffixIndex < ModelNameSuffixes.size() ? core.ModelNameSuffixIndex : 0;
        const QString suffix = Utf8ToQString(ModelNameSuffixes[k]);
        // Suffix indices 3 and 4 replace the model name; the other suffixes are appended to it.
        name = (k == 3 || k == 4) ? suffix : modelName + suffix;
    }

    if (Model == TesselSonicNr && FirmwareVersion == 8)
        name += QStringLiteral("-logic");

    // Only the four listed types take "-ex", each gated by its own core-state switch.
    const bool extended = (Model == TesselZervaNr && core.ExtendedZerva) ||
                          (Model == TesselSarvoNr && core.ExtendedSarvo) ||
                          (Model == VostrelCTDnr && core.ExtendedVostrelCTD) ||
                          (Model == VostrelOrviNr && (core.ExtendedOrviA || core.ExtendedOrviB));
    if (extended)
        name += QStringLiteral("-ex");

    if (IsFreezeVariant())
        name += QStringLiteral(" freeze");
    return name;
}

std::uint16_t TCurrentLogger::GetRIDLength() const
{
    const CoreState &core = Core();
    // The core state's old-image flags override the table length for these types.
    if ((Model == TesselCTDNr || Model == TesselLogicCTDNr) && core.OldImageCTD)
        return 475;
    if (Model == TesselMagneticNr && core.OldImageMagnetic)
        return 575;
    if ((Model == TesselHeartNr || Model == TesselSarvoHRTnr) && core.OldImageHeart)
        return 200;
    if (Model == VostrelQVnr && core.OldImageQV)
        return 397;
    return RecorderTypes[Model].RIDLength;
}

std::uint8_t TCurrentLogger::GetTypeCode() const
{
    // The Orvi code comes from the core state alone; the table is not consulted.
    if (Model == VostrelOrviNr)
        return Core().OldOrviRecorder ? 29 : 28;
    const TypeCodePair codes = TypeCodes[Model];
    return IsTVariant() ? codes.TVariant : codes.Plain;
}

void TCurrentLogger::SetUserDirectory(bool flag)
{
    // An unchanged setting writes no event-log entry.
    if (flag == UserDirectory)
        return;
    UserDirectory = flag;
    EventLog::Add(flag ? QStringLiteral("Enabled user directory definition")
                       : QStringLiteral("Disabled user directory definition"));
}

bool TCurrentLogger::IsTVariant() const
{
    if (!HasTVariant[Model])
        return false;
    // A variant chosen by hand counts only while unconnected and with no recorder on line.
    const bool chosenByHand = NotConnected && !Core().RecorderOnLine && ChosenVariant;
    // Hulma firmware 17 and later counts as the variant whatever the flags say.
    return chosenByHand || VariantFlag || (Model == TesselHulmaNr && FirmwareVersion >= 17);
}

namespace {

// A stored index outside the suffix list reads as no suffix.
std::size_t VariantSuffix()
{
    const std::uint8_t k = Core().ModelNameSuffixIndex;
    return k < ModelNameSuffixes.size() ? k : 0;
}

constexpr std::size_t TemperatureOnlySuffix = 1; // "-T"
constexpr std::size_t PressureOnlySuffix = 2;    // "-P"
constexpr std::size_t FirstConductivitySuffix = 3;

} // namespace

bool TCurrentLogger::IsPressureOnlyVariant() const
{
    return IsTVariant() && VariantSuffix() == PressureOnlySuffix;
}

bool TCurrentLogger::IsVariantWithoutPressure() const
{
    const std::size_t k = VariantSuffix();
    // Without pressure means "-T" or any suffix from index 3 onward. "-P" and index 0 are
    // excluded.
    return IsTVariant() && (k == TemperatureOnlySuffix || k >= FirstConductivitySuffix);
}

bool TCurrentLogger::IsTiltType() const
{
    return TiltTypes[Model];
}

bool TCurrentLogger::IsHeartRateType() const
{
    return HeartRateTypes[Model];
}

bool TCurrentLogger::IsRFType() const
{
    return RFTypes[Model];
}

bool TCurrentLogger::IsTransmitterType() const
{
    return TransmitterTypes[Model];
}

bool TCurrentLogger::HasInnerTemperature() const
{
    return InnerTemperatureTypes[Model];
}

bool TCurrentLogger::HasLightSensor() const
{
    return LightSensorTypes[Model];
}

bool TCurrentLogger::ShowsAngleUnits() const
{
    return Model == PTQuorvanNr;
}

bool TCurrentLogger::ShowsPressureUnits() const
{
    return Model == PTQuorvanNr;
}

bool TCurrentLogger::IsNewFirmware() const
{
    // Compared against the per-type threshold, so the same firmware number can be new for one type
    // and old for another.
    return FirmwareVersion >= NewFirmwareVersion[Model];
}

bool TCurrentLogger::HasStartDate() const
{
    return FirmwareVersion >= StartDateVersion[Model];
}

bool TCurrentLogger::IsFreezeVariant() const
{
    // Before the first type change the image is empty and there is no register 1.
    const RegisterImage &rid = Core().RidImage;
    // Freeze is recognised only on an Orvi whose register 1 holds 16.
    return Model == VostrelOrviNr && !rid.empty() && rid[1] == 16;
}

QString TCurrentLogger::FileIDLetters(TLoggerType type, std::int32_t serial)
{
    // Heart recorders with a 16-bit serial below 108 use "V" in place of the table's file ID.
    if (type == TesselHeartNr && Serial16(serial) < 108)
        return QStringLiteral("V");
    return Utf8ToQString(RecorderTypes[type].FileID);
}

QString TCurrentLogger::FormatSerial(std::int32_t serial)
{
    // Zero-padded to four digits: 42 gives "0042", and 70000 masks to 4464, giving "4464".
    return QStringLiteral("%1").arg(Serial16(serial), 4, 10, QLatin1Char('0'));
}

QString TCurrentLogger::MakeRecorderID(TLoggerType type, std::int32_t serial)
{
    return FileIDLetters(type, serial) + FormatSerial(serial);
}

QString TCurrentLogger::IniFileNameOf(TLoggerType type, std::int32_t serial)
{
    return TKVDirectory::SetTrailingBackslash(Core().DataDirectory, true) + MakeRecorderID(type, serial) +
           QStringLiteral(".INI");
}

QString TCurrentLogger::ModelName(TLoggerType type, bool variantFlag)
{
    QString name = Utf8ToQString(RecorderTypes[type].ModelName);
    // "-T" is added only in edition 3, for a type that has the variant and is not one of the two
    // RF types, when variantFlag is set.
    if (Core().Edition == 3 && HasTVariant[type] && variantFlag && type != TesselHulmaRFNr &&
        type != TesselIrvaRFnr)
        name += QStringLiteral("-T");
    return name;
}


} // namespace pelagon
