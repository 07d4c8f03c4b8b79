#pragma once

#include "platform/register_image.h"

#include <array>
#include <cstdint>
#include <span>

namespace pelagon {

// What one interval row of a settings image switches on.
struct TIntervalFlagRow {
    bool Active = false;
    bool Primary = false;
    bool Secondary = false;
    std::uint8_t PerIntervalByte = 0; // the row's own byte: its secondary counter
    bool HeartRate = false;
    bool Burst = false;
    bool Filter = false;
    bool RF = false;
    bool Blink = false;

    bool operator==(const TIntervalFlagRow &) const = default;
};

using TIntervalFlags = std::array<TIntervalFlagRow, 7>;

// The current recorder's type and firmware take per-interval secondary measurements.
bool HasSecondaryInterval();

// The core's IntervalFlags.
void ClearIntervalFlags();
// The seven interval rows of a settings image into the core's IntervalFlags;
// throws EImageTooShort when the image does not hold them.
void DecodeIntervalFlags(const RegisterImage &image);
// An entry 1..7 of the interval sequence names an active row.
bool SequenceUsesActiveInterval(std::span<const std::uint8_t> sequence);
// HasSecondaryInterval, then the flags of the image and whether the sequence uses an active row.
bool SequenceHasSecondaryInterval(const RegisterImage &image, std::span<const std::uint8_t> sequence);

// Has no effect: the shell calls it where an interval pass would be, and
// nothing needs doing there.
void EmptyIntervalLoop();

// Both GPS option blocks (the conversion's receive-code formats and the
// sequence's initial position) back to 1, 0, 60, 20, 0, unchanged.
void SetDefaultOptionBlocks();

} // namespace pelagon
