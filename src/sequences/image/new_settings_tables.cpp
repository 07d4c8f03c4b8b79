/*
 * Constant data the settings-image build reads: two heart-rate filter tables of ten 29-byte rows,
 * and the interval flag table. A filter row is picked by filter choice and firmware age, and its
 * columns follow register order, so column 0 belongs to register 201 and column 28 to register
 * 229. Each flag row pairs a bit mask with the recorder types it serves (or with per-interval
 * secondary measurements), a minimum firmware, a firmware class and the TIntervalFlagInputs member
 * that switches it on. Masks repeat across rows: 0x08 serves both the GPS primary on type 7 and a
 * chosen secondary interval, and type 31's 0x30 covers both the 0x10 and 0x20 bits.
 */
#include "sequences/image/new_settings_tables.h"

namespace pelagon {

// clang-format off
const std::array<THeartFilterRow, 10> HeartFilterTableA{{
    {100, 0, 115, 0, 215, 35, 60, 100, 0, 10, 0, 10, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {125, 0, 90, 0, 18, 3, 60, 125, 0, 10, 0, 12, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {150, 0, 73, 0, 232, 217, 59, 180, 0, 30, 0, 15, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {201, 0, 52, 0, 5, 163, 59, 200, 0, 40, 0, 20, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {48, 1, 31, 0, 140, 87, 59, 144, 1, 80, 0, 30, 254, 5, 247, 10, 42, 54, 154, 50, 192, 146, 38, 64, 155, 79, 191, 1, 3},
    {144, 1, 21, 0, 14, 35, 59, 244, 1, 100, 0, 40, 3, 255, 250, 11, 25, 39, 243, 53, 192, 172, 44, 64, 199, 90, 191, 1, 3},
    {243, 1, 15, 0, 18, 3, 59, 38, 2, 110, 0, 110, 1, 251, 255, 15, 25, 49, 245, 55, 192, 106, 48, 64, 196, 97, 191, 1, 3},
    {81, 2, 11, 0, 253, 220, 58, 88, 2, 120, 0, 120, 255, 253, 1, 10, 14, 30, 76, 57, 192, 242, 50, 64, 139, 102, 191, 1, 3},
    {180, 2, 8, 0, 102, 189, 58, 138, 2, 130, 0, 130, 251, 252, 6, 19, 25, 64, 65, 58, 192, 196, 52, 64, 5, 106, 191, 1, 3},
    {10, 3, 6, 0, 109, 168, 58, 188, 2, 140, 0, 140, 255, 0, 2, 4, 5, 15, 250, 58, 192, 37, 54, 64, 169, 108, 191, 1, 3},
}};

// Table B keeps table A's 29-column layout, so a column means the same register in both; only the
// bytes differ. Changing the row width means changing THeartFilterRow and both tables together.
const std::array<THeartFilterRow, 10> HeartFilterTableB{{
    {100, 0, 17, 7, 215, 35, 60, 100, 0, 15, 0, 10, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {125, 0, 251, 5, 18, 3, 60, 125, 0, 15, 0, 12, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {150, 0, 28, 5, 232, 217, 59, 180, 0, 30, 0, 15, 255, 3, 251, 6, 25, 32, 237, 47, 192, 207, 33, 64, 19, 71, 191, 1, 3},
    {200, 0, 207, 3, 215, 163, 59, 200, 0, 40, 0, 20, 255, 3, 251, 6, 25, 32, 234, 43, 192, 220, 26, 64, 236, 58, 191, 1, 3},
    {32, 3, 128, 2, 110, 90, 59, 144, 1, 30, 0, 30, 254, 5, 247, 10, 42, 54, 154, 50, 192, 146, 38, 64, 155, 79, 191, 1, 3},
    {32, 3, 218, 1, 215, 35, 59, 244, 1, 40, 0, 40, 3, 253, 252, 13, 25, 42, 243, 53, 192, 172, 44, 64, 199, 90, 191, 1, 3},
    {244, 1, 118, 1, 18, 3, 59, 38, 2, 110, 0, 110, 1, 251, 255, 16, 25, 49, 245, 55, 192, 106, 48, 64, 196, 97, 191, 1, 3},
    {88, 2, 51, 1, 116, 218, 58, 88, 2, 120, 0, 120, 255, 253, 1, 10, 14, 30, 76, 57, 192, 242, 50, 64, 139, 102, 191, 1, 3},
    {188, 2, 4, 1, 144, 187, 58, 138, 2, 130, 0, 130, 251, 252, 6, 19, 25, 64, 65, 58, 192, 196, 52, 64, 5, 106, 191, 1, 3},
    {32, 3, 221, 0, 215, 163, 58, 188, 2, 140, 0, 140, 3, 251, 253, 18, 32, 78, 250, 58, 192, 37, 54, 64, 169, 108, 191, 1, 3},
}};

namespace {

using enum TFlagFirmware;
using I = TIntervalFlagInputs;

// An empty type set: the rows that use it are chosen by the recorder having per-interval secondary
// measurements (WithSecondaryInterval true) rather than by type, as both Secondary rows are.
constexpr TypeTable<bool> NoTypes{};
// The range 0-35, used only by the Blink row, so blink is gated by the StartDate firmware class
// and not by type. Other rows narrow further by firmware: DepthBurst on type 5 needs at least 14,
// and the type 17 and 19 accelerometer and tilt rows need at least 5.
constexpr TypeTable<bool> AllTypes = TypeSet("0-35");

} // namespace

// Bits, Types, WithSecondaryInterval, MinFirmware, Firmware, Input
const std::array<TIntervalFlagBit, 19> IntervalFlagBits{{
    {0x08, TypeSet("7"),          false, 0,  NotCoded,  &I::GpsPrimary},
    {0x08, NoTypes,               true,  0,  Any,       &I::SecondaryChosen},
    {0x10, TypeSet("7"),          false, 0,  NotCoded,  &I::GpsSpecial},
    {0x80, TypeSet("7"),          false, 0,  NotCoded,  &I::GpsSpecialOnce},
    {0x40, TypeSet("7"),          false, 0,  NotCoded,  &I::GpsSwapAfterGood},
    {0x20, TypeSet("7"),          false, 0,  NotCoded,  &I::GpsCancelAfterGood},
    {0x10, NoTypes,               true,  0,  NotCoded,  &I::SecondaryPrimary},
    {0x80, AllTypes,              false, 0,  StartDate, &I::Blink},
    {0x10, TypeSet("23, 26, 29"), false, 0,  Coded,     &I::HeartSaveBuffer},
    {0x20, TypeSet("26"),         false, 0,  Coded,     &I::HeartRf},
    {0x40, TypeSet("23, 26, 29"), false, 0,  Coded,     &I::HeartExtra},
    {0x20, TypeSet("19"),         false, 5,  NotCoded,  &I::UnfilteredAcc},
    {0x20, TypeSet("5"),          false, 14, NotCoded,  &I::DepthBurst},
    {0x20, TypeSet("17"),         false, 5,  NotCoded,  &I::UnfilteredAcc},
    {0x40, TypeSet("17"),         false, 5,  NotCoded,  &I::TiltBurst},
    {0x10, TypeSet("31"),         false, 0,  Coded,     &I::Burst5},
    {0x20, TypeSet("31"),         false, 0,  Coded,     &I::Burst10},
    {0x30, TypeSet("31"),         false, 0,  Coded,     &I::Burst15},
    {0x80, TypeSet("31"),         false, 0,  Coded,     &I::BurstBlink},
}};
// clang-format on

} // namespace pelagon
