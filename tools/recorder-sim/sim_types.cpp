#include "recorder-sim/sim_types.h"

#include <algorithm>
#include <array>

namespace pelagon::sim {

namespace {

// Columns: number, name, settings key, baud, information image, RAM image,
// memory, CRC position, type code, second type code, default firmware,
// confirm command; the firmware versions of the newer interval rows, the
// start date, the interval flags, CRC-16 packets, the large memory; the
// large memory's size; the settings block's length, the settings-write and
// closing commands, the line; for a type with an older image, the firmware
// it ends at, its length and the memory size then.
using enum TSimLine;
constexpr std::array<TSimType, 23> Types{{
    {0,  "Vostrel orvi",       "VostrelT", 19200, 209, 349, 130859, 88, 0x33, 0x32, 23, 0x1E, 255, 255, 255, 255, 255, 0, 74, 0x12, 0x00, Classic},
    {1,  "Vostrel QV",         "VostrelP", 38400, 475, 349, 523797, 88, 0x34, 0x34, 3, 0x1E, 255, 255, 255, 255, 255, 0, 74, 0x12, 0x00, Classic, 2, 397, 523875},
    {2,  "Tessel sarvo",       "TslM",   4800, 319, 349, 65214,   30, 0x3D, 0x3D, 20, 0x04, 255, 255, 255, 16, 16, 130751, 117, 0x0F, 0x12, Tessel},
    {3,  "Tessel sarvo-R",     "TslR",   2400, 319, 349, 65215,   30, 0x3F, 0x3F, 0,  0x04, 255, 255, 255, 255, 255, 0, 117, 0x0F, 0x12, Tessel},
    {4,  "Tessel hulma",       "TslU",   4800, 319, 349, 65215,   30, 0x47, 0x46, 19, 0x04, 11,  17,  255, 11, 19, 130751, 117, 0x0F, 0x12, Tessel},
    {5,  "Tessel zerva",       "TslC",   4800, 319, 349, 130749,  30, 0x51, 0x51, 14, 0x04, 255, 255, 255, 11, 9,  261821, 117, 0x0F, 0x12, Tessel},
    {6,  "Tessel CTD",         "TslS",   4800, 731, 349, 195871,  30, 0x52, 0x52, 15, 0x04, 255, 255, 255, 11, 11, 392478, 117, 0x0F, 0x12, Tessel, 8, 475, 196127},
    {9,  "Tessel logic",       "TslL",   4800, 349, 349, 392874,  30, 0x54, 0x54, 2,  0x04, 255, 255, 255, 2,  2,  392861, 117, 0x0F, 0x12, Tessel},
    {10, "Tessel logic CTD",   "TslK",   4800, 731, 349, 195871,  30, 0x55, 0x55, 6,  0x04, 255, 255, 255, 5,  5,  392478, 117, 0x0F, 0x12, Tessel},
    {14, "Tessel logic P&R",   "TslY",   4800, 349, 349, 261561,  30, 0x59, 0x59, 4,  0x04, 255, 255, 255, 3,  3,  261791, 117, 0x0F, 0x12, Tessel},
    {15, "Tessel sarvo-F",     "TslB",   4800, 319, 349, 1048064, 30, 0x40, 0x40, 14, 0x04, 255, 255, 255, 8,  14, 2097152, 117, 0x0F, 0x00, Tessel},
    {16, "Tessel irva",        "TslN",   2400, 319, 349, 7872,    30, 0x1F, 0x1F, 10, 0x04, 3,   255, 255, 1,  9,  65216, 117, 0x0F, 0x12, Tessel},
    {20, "Tessel GeoMag",      "TslE",   4800, 1022, 349, 392186, 30, 0x5D, 0x5D, 3,  0x04, 255, 255, 255, 1,  1,  392186, 117, 0x0F, 0x12, Tessel},
    {23, "Tessel hulma-HRT",   "TslV",   4800, 231, 114, 65535,   30, 0x48, 0x4B, 15, 0x04, 1,   1,   1,   1,  11, 131070, 148, 0x0F, 0x12, HeartRate},
    {24, "Tessel hulmaRF",     "TslR",   4800, 319, 349, 65215,   30, 0x49, 0x49, 7,  0x04, 1,   1,   255, 1,  255, 0, 117, 0x0F, 0x12, Tessel},
    {26, "Tessel hulmaRF-HRT", "TslUHT", 4800, 231, 114, 65535,   30, 0x4A, 0x4A, 15, 0x04, 1,   1,   1,   1,  11, 131070, 148, 0x0F, 0x12, HeartRate},
    {27, "Tessel irvaRF-T",    "TslNHT", 2400, 319, 349, 65216,   30, 0x21, 0x21, 2,  0x04, 1,   1,   255, 1,  255, 0, 117, 0x0F, 0x12, Tessel},
    {29, "Tessel sarvo-HRT",   "TslMHL", 4800, 231, 114, 65535,   30, 0x41, 0x41, 5,  0x04, 1,   1,   1,   1,  2,  131070, 148, 0x0F, 0x12, HeartRate},
    {25, "Vostrel CTD",        "VoCTD",  38400, 1156, 456, 33554432, 30, 0x38, 0x38, 6, 0x04, 1,   1,   1,   1,  255, 65536000, 117, 0x0F, 0x29, VostrelCtd},
    {31, "Vostrel TD",         "VostrelD", 38400, 1156, 456, 33554432, 30, 0x3A, 0x3A, 3, 0x04, 1,  1,   1,   1,  255, 65536000, 117, 0x0F, 0x29, VostrelCtd},
    {32, "PT Quorvan",         "Quorvan",  38400, 1024, 456, 33554432, 30, 0x0A, 0x0A, 1, 0x04, 1,  1,   1,   1,  255, 65536000, 306, 0x0F, 0x00, Quorvan},
    {33, "Tarnel Tx",          "TarnelTx", 38400, 352, 114, 43689,  30, 0x2E, 0x2E, 2,  0x04, 1,   1,   1,   1,  255, 131070, 145, 0x0F, 0x12, HeartRate},
    // The receiver is played for its acoustic commands; its images borrow
    // the transmitter's layout.
    {34, "Tarnel Rx",          "TarnelRx", 38400, 352, 114, 131070, 30, 0x2F, 0x2F, 2,  0x04, 1,   1,   1,   1,  255, 131070, 145, 0x0F, 0x12, HeartRate, 0, 0, 0, false},
}};

} // namespace

std::span<const TSimType> SimTypes()
{
    return Types;
}

const TSimType *FindSimType(int number)
{
    const auto it = std::find_if(Types.begin(), Types.end(), [number](const TSimType &t) { return t.Number == number; });
    return it == Types.end() ? nullptr : &*it;
}

bool HasOldImage(const TSimType &type, std::uint8_t firmware)
{
    return firmware < type.OldImageBelow;
}

int RidLengthAt(const TSimType &type, std::uint8_t firmware)
{
    return HasOldImage(type, firmware) ? type.OldRidLength : type.RidLength;
}

std::uint32_t MemorySizeAt(const TSimType &type, std::uint8_t firmware)
{
    return HasOldImage(type, firmware) ? type.OldMemorySize : type.MemorySize;
}

std::string SimTypeList()
{
    std::string list;
    for (const TSimType &type : Types) {
        if (!list.empty())
            list += ", ";
        list += std::to_string(type.Number);
    }
    return list;
}

} // namespace pelagon::sim
