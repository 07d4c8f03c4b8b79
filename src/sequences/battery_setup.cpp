/*
 * Gathers the battery-and-memory estimate's inputs into the sequence state's BatteryCalcSetup from
 * one of three sources, then runs the estimate. Source 0 takes the recorder's image from the RID
 * image and its live counters from the link's receive buffer. Source 1 takes both from the RID
 * image. Source 2 takes the image from the MID image and the counters from the receive buffer. The
 * setup is rebuilt from defaults on each call, and the measurement-kind count it settles on is
 * also handed to CDSet. An EKelvaraError on the way is shown to the user rather than passed on.
 */
#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "core/state/link_state.h"
#include "core/model/memory_capacity.h"
#include "core/services/message_box.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/download/memory_used.h"
#include "sequences/battery_estimate.h"
#include "sequences/sequence_state.h"

#include <cmath>
#include <cstdlib>

namespace pelagon {

namespace {

// Recorders whose estimate shows one measurement kind.
constexpr TypeTable<bool> OneKindTypes = TypeSet("0, 1, 8, 24, 25, 27, 30, 31");

// Three bytes from first upward, lowest first: bytes 0x01, 0x02 and 0x03 give 0x030201, that is
// 197121.
std::int32_t Word24(const RegisterImage &image, RegisterImage::Register first)
{
    const auto bytes = image.Range(first, 3);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16;
}

// Only 0, 1 and 2 name a source; any other value throws, so a bad source stops
// PrepareBatteryCalcSetup before it touches any state.
QString SourceName(std::uint8_t source)
{
    switch (source) {
    case 0: return QStringLiteral("link data");
    case 1: return QStringLiteral("RID image");
    case 2: return QStringLiteral("MID image");
    default: throw EKelvaraError(QStringLiteral("Unknown battery estimate source %1").arg(source));
    }
}

} // namespace

void PrepareBatteryCalcSetup(std::uint8_t source)
{
    const QString name = SourceName(source);
    CoreState &core = Core();
    LinkState &link = Link();
    SequenceState &seq = Sequences();
    const RegisterImage &image = source == 2 ? core.MidImage : core.RidImage;
    const RegisterImage &live = source == 1 ? core.RidImage : link.ReceiveBuffer;

    DecodeImage(QStringLiteral("Battery estimate from the %1").arg(name), [&] {
        const TLoggerType type = core.CurrentLogger.Model;
        // Every register the setup reads, before anything changes.
        image.Range(1, type == TesselGPSNr ? 193 : ClassicVostrelTypes[type] ? 80 : 128);
        // Each limit covers the highest register the link-data path reads below: a 24-bit word at
        // 324 ends at 326, one at 120 ends at 122, and one at 87 ends at 89; the cycle byte at 54
        // sets the floor.
        RegisterImage::Register liveNeeded = 54;
        if (source == 0 && type == TesselGPSNr)
            liveNeeded = 326;
        else if (source == 0 && type == TesselLogicCTDNr)
            liveNeeded = 122;
        else if (source == 0 && LogicTypes[type])
            liveNeeded = 89;
        live.Range(1, liveNeeded);

        TBatteryCalcSetup &setup = seq.BatteryCalcSetup;
        // Starting from defaults keeps no field of an earlier estimate alive in this one.
        setup = TBatteryCalcSetup{};
        const TCurrentLogger &logger = core.CurrentLogger;

        setup.Capacity = type == TesselHulmaNr && logger.FirmwareVersion < 9 ? 14080 : RecorderTypes[type].BatteryCapacity;
        // The capacity is scaled by the word at register 16 over 65535: a word of 32768 with a
        // capacity of 14080 gives about 7040.
        setup.EnergyAtInitiation = setup.Capacity * image.Word(16) / 65535;

        // Link data keeps the link's own MemoryUsedBytes; the image sources recompute it from the
        // image first.
        if (source != 0)
            ComputeMemoryUsedFromImage(image);
        setup.MemoryUsed = link.MemoryUsedBytes;

        TDateTime start;
        setup.InitiationTime = GetRecorderStartTimes(source == 2 ? 2 : 1, true, start);
        setup.StartTime = start;

        // Three type numbers have fixed block sizes; every other type reads the size from the
        // image at its type's StartRegister.
        switch (TypeNumber(type)) {
        case 15: setup.BlockSize = 85; break;
        case 25: setup.BlockSize = 25; break;
        case 31: setup.BlockSize = 42; break;
        default: setup.BlockSize = image[RecorderTypes[type].StartRegister]; break;
        }

        if (source == 2)
            DeriveRecorderFlagsFromMid();
        else
            DeriveRecorderFlagsFromRid();

        // LogicBytes is the absolute difference between the memory used and the codes' bytes: 100
        // codes at 4.5 bytes make 450, so 1000 bytes used leaves 550. The code count comes from
        // the live counters only for link data.
        if (LogicTypes[type]) {
            if (source == 0)
                setup.LogicCodes = Word24(live, type == TesselLogicCTDNr ? 120 : 87);
            else
                setup.LogicCodes = Word24(image, 27);
            const long double perCode = type == TesselLogicCTDNr ? 4.5L : type == TesselLogicPRNr ? 6.0L : 3.0L;
            const auto codeBytes = static_cast<std::int64_t>(std::trunc(perCode * setup.LogicCodes));
            setup.LogicBytes = static_cast<std::int32_t>(std::llabs(setup.MemoryUsed - codeBytes));
        }
        // GPS recorders count their codes at other registers, replacing any count above, and add
        // the stored fixes and extras, read from the live buffer for link data and from the image
        // otherwise.
        if (type == TesselGPSNr) {
            const RegisterImage &counters = source == 0 ? live : image;
            setup.LogicCodes = Word24(counters, source == 0 ? 324 : 191);
            setup.GpsFixes = counters.Word(source == 0 ? 231 : 161);
            setup.GpsExtra = counters.Word(source == 0 ? 233 : 163);
        }

        // The recorder's present cycle, sequence position and count always come from the live
        // side.
        setup.CycleNow = live[54];
        setup.SeqPosNow = live[53];
        setup.CountNow = live.Word(51);

        // Later assignments win: a sound type gets 4 even were it also a logic type, and a
        // one-kind type or T variant ends at 1 whatever came before.
        setup.CalcMode = 2;
        if (LogicTypes[type])
            setup.CalcMode = 1;
        if (type == TesselGPSNr)
            setup.CalcMode = 3;
        if (SoundTypes[type])
            setup.CalcMode = 4;
        if (OneKindTypes[type] || logger.IsTVariant())
            setup.CalcMode = 1;

        DecodeCalcIntervals(image);
        setup.MemoryBytes = GetMemoryBytes();

        // A T variant with a suffix always ends at mode 1; otherwise a secondary interval with
        // HasSecondary at 1 sets mode 2, overriding every choice above.
        if (logger.IsTVariant() && core.ModelNameSuffixIndex > 0) {
            setup.SuffixIndex = core.ModelNameSuffixIndex;
            setup.CalcMode = 1;
        } else {
            setup.SuffixIndex = 0;
            if (HasSecondaryInterval() && setup.HasSecondary == 1)
                setup.CalcMode = 2;
        }
        // The .RIT and .MIT list as many measurement kinds as the estimate counts.
        core.CDSet.ChannelMode = setup.CalcMode;
    });
}

void CalcBatteryAndMemoryUsage(std::uint8_t source)
{
    CalcBatteryAndMemoryUsage(source, Now());
}

// The calculation runs only if preparation did not throw; an EKelvaraError from either is shown in
// an error box and not rethrown.
void CalcBatteryAndMemoryUsage(std::uint8_t source, TDateTime now)
{
    try {
        PrepareBatteryCalcSetup(source);
        RunBatteryCalculation(source, now);
    } catch (const EKelvaraError &error) {
        ShowLoggedFailure(error.Message(), QStringLiteral("Batt. calc. Error"),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}

} // namespace pelagon
