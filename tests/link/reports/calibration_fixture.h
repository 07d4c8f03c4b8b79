/*
 * Test helpers that write calibration values straight into register images. PutExtended lays
 * extended-precision values back to back in RidImage, and each value takes as many registers as
 * EncodeExtended returns bytes. Put12 packs two 12-bit counts into three bytes of any image.
 */
#pragma once

#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/state/core_state.h"
#include "link_fixture.h"
#include "platform/extended_codec.h"

#include <initializer_list>

namespace pelagon::testing {

// Writes extended values into RidImage from register at on.
inline void PutExtended(RegisterImage::Register at, std::initializer_list<long double> values)
{
    for (long double v : values) {
        const auto bytes = EncodeExtended(v);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Core().RidImage[at + RegisterImage::Register(i)] = bytes[i];
        at += RegisterImage::Register(bytes.size());
    }
}

// A 12-bit pair packed the recorders' way.
inline void Put12(RegisterImage &image, RegisterImage::Register at, std::uint16_t low, std::uint16_t high)
{
    image[at] = static_cast<std::uint8_t>(high & 0xFF);
    // The middle byte holds the top four bits of low in its upper half and the top four bits of
    // high in its lower half. For example, low 1000 and high 2000 give 0xD0, 0x37, 0xE8.
    image[at + 1] = static_cast<std::uint8_t>(((low >> 8) << 4) | (high >> 8));
    image[at + 2] = static_cast<std::uint8_t>(low & 0xFF);
}

} // namespace pelagon::testing
