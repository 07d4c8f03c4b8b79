/*
 * Decodes which of the seven interval rows of a settings image are active, and what each row
 * switches on, into the core state's IntervalFlags. It also answers whether the current recorder
 * and a given sequence use secondary intervals. Rows lie seven registers apart from register 66. A
 * row's flag byte is at its start, and its per-interval byte is at a firmware-dependent offset
 * within the row. SequenceHasSecondaryInterval checks the recorder first, decodes the flags, and
 * only then tests the sequence.
 */
#include "core/images/interval_flags.h"

#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/services/sequence_services.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

namespace pelagon {

namespace {

constexpr TypeTable<bool> BlinkFlagTypes = TypeSet("23-27, 29");

bool Bit(std::uint8_t value, int bit)
{
    return (value >> bit) & 1;
}

} // namespace

bool HasSecondaryInterval()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    // A type outside this family never qualifies, whatever its number in the switch below.
    if (!SecondaryIntervalTypes[type])
        return false;
    const std::uint8_t fw = logger.FirmwareVersion;
    // Types 4, 15 and 16 qualify on any firmware except the T variant. Type 2 qualifies from
    // firmware 13 and type 5 from firmware 7, each again except the T variant.
    switch (TypeNumber(type)) {
    case 4: case 15: case 16:
        return !logger.IsTVariant();
    case 2:
        return fw >= 13 && !logger.IsTVariant();
    case 5:
        return fw >= 7 && !logger.IsTVariant();
    case 11: case 12: case 13: case 21: case 22: case 23: case 26: case 29:
    case 17: case 18: case 19: case 20:
        return true;
    default:
        return false;
    }
}

void ClearIntervalFlags()
{
    Core().IntervalFlags = TIntervalFlags{};
}

void DecodeIntervalFlags(const RegisterImage &image)
{
    DecodeImage(QStringLiteral("Interval flags"), [&] {
        CoreState &core = Core();
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        const std::uint8_t fw = logger.FirmwareVersion;
        const bool heart = HeartRateTypes[type];

        // The per-interval byte is at 68, at 69 on newer firmware, and at 70 from the type's flags
        // version on. In the 70 layout, row 6 reads register 112.
        RegisterImage::Register byteOffset = 68;
        if (fw >= IntervalFlagsVersion[type])
            byteOffset = 70;
        else if (logger.IsNewFirmware())
            byteOffset = 69;

        TIntervalFlags flags{};
        for (int i = 0; i < 7; ++i) {
            const std::uint8_t f = image[66 + 7 * i];
            const std::uint8_t perInterval = image[byteOffset + 7 * i];
            TIntervalFlagRow &row = flags[static_cast<std::size_t>(i)];
            // Bit 3 makes a row active. Bit 4 then makes it secondary, except on heart-rate types,
            // where bit 4 means heart rate and the row stays primary.
            if (Bit(f, 3)) {
                row.Active = true;
                row.PerIntervalByte = perInterval;
                if (Bit(f, 4) && !heart)
                    row.Secondary = true;
                else
                    row.Primary = true;
            }
            if (heart) {
                row.HeartRate = Bit(f, 4);
                if (type == TesselHeartRFnr)
                    row.RF = Bit(f, 5);
                // Only the first row sets the switch, and only to true; nothing here clears it.
                if (i == 0 && Bit(f, 4))
                    core.HeartBurstSwitch = true;
            }
            if (type == TesselZervaNr && fw >= 14 && Bit(f, 5))
                row.Burst = true;
            if (type == TesselTiltNr && fw >= 5) {
                row.Burst = Bit(f, 6);
                row.Filter = Bit(f, 5);
            }
            if (type == TesselMagneticNr && fw >= 5 && Bit(f, 5))
                row.Filter = true;
            if (BlinkFlagTypes[type] && Bit(f, 7))
                row.Blink = true;
        }
        // The rows are built locally and stored once, so a short image that throws leaves the
        // previous flags in place.
        core.IntervalFlags = flags;
    });
}

bool SequenceUsesActiveInterval(std::span<const std::uint8_t> sequence)
{
    const TIntervalFlags &flags = Core().IntervalFlags;
    for (const std::uint8_t entry : sequence)
        if (entry >= 1 && entry <= 7 && flags[entry - 1].Active)
            return true;
    return false;
}

bool SequenceHasSecondaryInterval(const RegisterImage &image, std::span<const std::uint8_t> sequence)
{
    if (!HasSecondaryInterval())
        return false;
    DecodeIntervalFlags(image);
    return SequenceUsesActiveInterval(sequence);
}

void EmptyIntervalLoop()
{
}

void SetDefaultOptionBlocks()
{
    CoreState &core = Core();
    core.GpsReceiveFormatBlock = DefaultGpsOptionBlock;
    core.GpsReceiveFormatChanged = false;
    SequenceServices().SetGpsPosition(DefaultGpsOptionBlock);
}

} // namespace pelagon
