/*
 * Picks, from a recorder's type and firmware, the routine that converts its records and the shared
 * steps of the pass that apply to it, and supplies the word builders and the heart-rate filter
 * those routines use. ChooseConversionKind is a first-match chain, so the order of its tests
 * decides the kind wherever a type meets more than one test. ReadsOwnRecords,
 * TakesCommonTemperatureStep and WritesOwnDacLines are separate per-type switches that the pass
 * checks alongside the chosen kind. FilterHeartRate keeps its last good rate in a caller-held
 * optional from one sample of a pass to the next.
 */
#include "conversion/pass/record_kinds.h"

#include "core/model/type_families.h"
#include "core/model/type_tables.h"

namespace pelagon {

TConversionKind ChooseConversionKind(TLoggerType type, std::uint8_t firmware, std::uint8_t suffixIndex,
                                     bool tVariant)
{
    using K = TConversionKind;
    // This test must come before the pair test below, which also matches this type and would
    // otherwise give it TemperaturePair whatever its firmware.
    if (type == VostrelOrviNr && firmware >= 22)
        return K::OrviWord;
    if (type == VostrelOrviNr || type == TesselHulmaRFNr || type == TesselIrvaRFnr)
        return K::TemperaturePair;
    // Only suffixes 1 and 2 choose here; a T-variant with any other suffix falls through to the
    // type tests below.
    if (HasTVariant[type] && tVariant && suffixIndex == 1)
        return K::TemperaturePair;
    if (HasTVariant[type] && tVariant && suffixIndex == 2)
        return K::PressurePair;
    switch (type) {
    case TesselCTDNr:
        return tVariant ? K::TemperatureConductivity : K::CTD;
    case TesselLogicCTDNr:
        return K::CTD;
    case Vostrel3DNr:
        return K::ThreeAxisTilt;
    default:
        break;
    }
    if (PitchRollTypes[type])
        return K::PitchRoll;
    if (type == TesselCompassNr)
        return K::Compass2D;
    if (SoundTypes[type])
        return K::Sound;
    if (TiltTypes[type])
        return K::TiltCompass;
    if (type == TesselBirdNr)
        return K::Light;
    // This comes before the Paine test, which also matches this type, so firmware 1 takes the old
    // routine.
    if (type == VostrelQVnr && firmware == 1)
        return K::OldVostrel;
    if (type == VostrelCTDnr)
        return K::VostrelCTD;
    // First match wins, so the firmware test here runs ahead of the HeartRateTypes table test.
    if (type == TesselHeartNr && firmware < 5)
        return K::HeartOld;
    if (HeartRateTypes[type])
        return K::Heart;
    if (type == VostrelQVnr || type == VostrelJXnr)
        return K::Paine;
    if (type == VostrelTDNr)
        return K::VostrelTD;
    if (type == PTQuorvanNr)
        return K::EightWord;
    if (type == VostrelLCnr)
        return K::LoadCell;
    // Any type that none of the tests above matches ends here.
    return K::TemperaturePressure;
}

bool IsTiltFamilyKind(TConversionKind kind)
{
    using K = TConversionKind;
    return kind == K::ThreeAxisTilt || kind == K::PitchRoll || kind == K::Compass2D || kind == K::TiltCompass;
}

bool ReadsOwnRecords(TLoggerType type, std::uint8_t firmware)
{
    switch (type) {
    case TesselHeartNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelJXnr:
    case VostrelTDNr:
    case PTQuorvanNr:
        return true;
    case VostrelQVnr:
        // For this type the answer flips at firmware 2, the same boundary
        // TakesCommonTemperatureStep uses the other way round.
        return firmware > 1;
    default:
        return false;
    }
}

bool TakesCommonTemperatureStep(TConversionKind kind, TLoggerType type, std::uint8_t firmware)
{
    // The kind is tested before the type, so these two kinds skip the step whatever their type.
    if (kind == TConversionKind::PressurePair || kind == TConversionKind::EightWord)
        return false;
    switch (type) {
    case TesselBirdNr:
    case TesselHeartNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelJXnr:
    case VostrelTDNr:
    case PTQuorvanNr:
    case VostrelLCnr:
        return false;
    case VostrelQVnr:
        // Firmware 0 and 1 take the common step; from firmware 2 the kind reads its own records
        // (ReadsOwnRecords).
        return firmware < 2;
    default:
        return true;
    }
}

bool WritesOwnDacLines(TLoggerType type)
{
    // The load cell writes its own as well: its kind echoes both of its
    // measurements.
    switch (type) {
    case TesselSonicNr:
    case TesselHeartNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelTDNr:
    case VostrelLCnr:
        return true;
    default:
        return false;
    }
}

TTripleWords TripleWords(std::uint16_t b1, std::uint16_t b2, std::uint16_t b3)
{
    // The low nibble of b3 gives the high bits of A and the high nibble gives those of B; for
    // example b1 = 52, b2 = 86, b3 = 167 give A = 52 + 256 * 7 = 1844 and B = 86 + 256 * 10 =
    // 2646.
    return {static_cast<std::uint16_t>(b1 + 256 * (b3 & 15)), static_cast<std::uint16_t>(b2 + 256 * (b3 >> 4))};
}

TTripleWords ConductivityTripleWords(std::uint16_t b1, std::uint16_t b2, std::uint16_t b3)
{
    // With the same bytes 52, 86, 167 this gives A = 86 + 1792 = 1878 and B = 52 + 2560 = 2612.
    return {static_cast<std::uint16_t>(b2 + 256 * (b3 & 15)), static_cast<std::uint16_t>(b1 + 256 * (b3 >> 4))};
}

std::uint16_t PairWord(std::uint16_t b1, std::uint16_t b2)
{
    // b1 is the low byte and b2 the high one: b1 = 16, b2 = 3 give 784.
    return static_cast<std::uint16_t>(b2 * 256 + b1);
}

QString FilterHeartRate(const THeartRateFilter &f, int rate, int qi, std::optional<int> &lastGood)
{
    QString text = QString::number(rate);
    // With correction off, the rate is written as it is and lastGood is left alone.
    if (!f.UseCorrection)
        return text;
    const bool inside = f.LowLimit < rate && rate < f.HighLimit;
    const bool remove = f.Output == 1;
    // Before any good rate is known, a replaced sample keeps its own rate.
    const auto replace = [&] { text = lastGood ? QString::number(*lastGood) : text; };
    // Options 2 filters by the limits alone and ignores qi; in remove mode it never updates
    // lastGood.
    if (f.Options == 2) {
        if (remove) {
            if (!inside)
                text = QStringLiteral("____");
        } else if (inside) {
            lastGood = rate;
        } else {
            replace();
        }
        return text;
    }
    // Example: Options 1, qi 2, LimitsWithQi 0, replace mode, lastGood 72: badQi is true, so the
    // sample is written as 72.
    const bool badQi = (f.Options == 0 && qi == 3) || (f.Options == 1 && qi >= 2);
    if (remove) {
        // With LimitsWithQi 1 a sample is dropped only when its qi is bad and it is outside the
        // limits; otherwise a bad qi alone drops it, and with LimitsWithQi 2 so does being
        // outside.
        const bool drop = (f.LimitsWithQi == 1) ? (badQi && !inside) : (badQi || (f.LimitsWithQi == 2 && !inside));
        if (drop)
            text = QStringLiteral("____");
        return text;
    }
    if (!badQi) {
        // With LimitsWithQi 1, a good-qi rate outside the limits is written unchanged but is not
        // kept as lastGood.
        if (f.LimitsWithQi == 0 || inside)
            lastGood = rate;
        else if (f.LimitsWithQi == 2)
            replace();
    } else if (f.LimitsWithQi != 1 || !inside) {
        replace();
    }
    return text;
}

} // namespace pelagon
