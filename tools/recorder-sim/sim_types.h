#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelagon::sim {

// The family a type's images and memory counting follow.
enum class TSimLine {
    Tessel,      // the Tessel microcontroller: banked or flash memory, 349-register RAM
    HeartRate,   // the heart-rate recorders: 114-register RAM, two banks
    VostrelCtd,  // Vostrel CTD and TD: a 32-bit byte counter, 456-register RAM
    Classic,     // the older Vostrel recorders: two intervals, CRC at 88, banked memory
    Quorvan,     // PT Quorvan: a byte counter in its information image, 456-register microcontroller RAM
};

// What the software recorder knows of each type it can be, written down from
// the recorder's side: its identity answers, the sizes of its images and
// memory, and the firmware versions at which its behaviour changes. A
// version of 255 means the change never comes.
struct TSimType {
    int Number;               // the type number the program files under
    std::string_view Name;    // the model's display name
    std::string_view FileKey; // base name of the program's per-type settings file
    int BaudRate;
    int RidLength;            // information image, registers 1..RidLength
    int RamLength;
    std::uint32_t MemorySize; // recorded-data memory behind the information image
    int CrcPosition;          // low byte of the image CRC; high byte follows
    std::uint8_t TypeCode;    // first byte of the identity answer
    std::uint8_t OtherTypeCode; // a second code some recorders of the type answer
    std::uint8_t DefaultFirmware;
    std::uint8_t ConfirmCommand;
    std::uint8_t NewFirmware;      // interval rows count minutes, not hours
    std::uint8_t StartDate;        // the settings carry a full start date
    std::uint8_t IntervalFlags;    // interval rows with flags and a seconds word
    std::uint8_t Crc16Packets;     // memory packets end in a CRC-16
    std::uint8_t LargeMemory;      // the memory grows to LargeMemorySize
    std::uint32_t LargeMemorySize;
    int WriteLength;                  // settings block of the settings-write command, from register 16
    std::uint8_t SettingsWriteCommand;
    std::uint8_t ClosingCommand;      // ends a connection; 0 for a type that gets none
    TSimLine Line;
    // Firmware below this keeps the older, shorter information image and
    // the memory that goes with it; 0 when the type has no older image.
    std::uint8_t OldImageBelow = 0;
    int OldRidLength = 0;
    std::uint32_t OldMemorySize = 0;
    // False for a type played only for its own commands, whose information
    // image, RAM and memory borrow another type's layout.
    bool FaithfulImages = true;
};

// The information image's length and the memory size at a firmware version.
int RidLengthAt(const TSimType &type, std::uint8_t firmware);
std::uint32_t MemorySizeAt(const TSimType &type, std::uint8_t firmware);
bool HasOldImage(const TSimType &type, std::uint8_t firmware);

// The types this recorder can be.
std::span<const TSimType> SimTypes();
// nullptr when the recorder cannot be that type.
const TSimType *FindSimType(int number);

// The type numbers, comma-separated, for messages and --help.
std::string SimTypeList();

} // namespace pelagon::sim
