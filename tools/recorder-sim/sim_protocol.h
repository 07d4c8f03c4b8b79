#pragma once

// The command bytes and registers the software recorder understands, and
// small helpers its dispatch (recorder_sim.cpp) and its command handlers
// (sim_commands.cpp) share. Internal to the software recorder.
#include "platform/register_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelagon::sim::protocol {

// What the recorder understands. The confirm command is per type.
// The Sarvo R counts here how often its ring memory filled.
inline constexpr RegisterImage::Register RingWrapsRegister = 32;

inline constexpr std::uint8_t Wake = 0x00;
inline constexpr std::uint8_t ReadRam = 0x05;
inline constexpr std::uint8_t ReadRid = 0x06;
inline constexpr std::uint8_t ReadMemory = 0x07;
inline constexpr std::uint8_t WriteRid = 0x08;
inline constexpr std::uint8_t RamFromIndicator = 0x09;
inline constexpr std::uint8_t ReadId = 0x0A;
inline constexpr std::uint8_t OnlineCheck = 0x0C;
inline constexpr std::uint8_t ClearMemory = 0x0D;
inline constexpr std::uint8_t WriteSettingsBytes = 0x0E;
// The flash recorder's erase commands, each with the page or sector number.
inline constexpr std::uint8_t ErasePage = 0x0E;
inline constexpr std::uint8_t EraseSector = 0x12;
inline constexpr std::uint8_t WriteClock = 0x16;
inline constexpr std::uint8_t ReadClock = 0x17;
inline constexpr std::uint8_t WriteClockControl = 0x18;
inline constexpr std::uint8_t ReadClockControl = 0x19;
inline constexpr std::uint8_t ReadClockTrim = 0x1B;
inline constexpr std::uint8_t Initiate = 0x1C;
inline constexpr std::uint8_t StoreVersion = 0x27;
inline constexpr std::uint8_t WriteClockTrim = 0x1A;
// The block-erasing flash recorders (types 25 and 31): a block of chip 1 or
// 2, each with its low block number; the whole chip 1 or 2, without data.
inline constexpr std::uint8_t EraseBlockChip1 = 0x12;
inline constexpr std::uint8_t EraseBlockChip2 = 0x14;
inline constexpr std::uint8_t EraseChip1 = 0x21;
inline constexpr std::uint8_t EraseChip2 = 0x22;
inline constexpr std::uint8_t EraseProgress = 0x01;

// The settings block of the settings-write command starts here.
inline constexpr RegisterImage::Register SettingsBlockStart = 16;
inline constexpr RegisterImage::Register StateRegister = 45;
inline constexpr RegisterImage::Register VersionRegister = 9;
inline constexpr RegisterImage::Register RunStatusRegister = 47;
inline constexpr RegisterImage::Register PowerDownRegister = 57;
// After initiation (invented): measuring, run status 7 (no error).
inline constexpr std::uint8_t MeasuringState = 0;
inline constexpr std::uint8_t InitiatedRunStatus = 7;
// The heart-rate layouts take their settings in two parts: registers 16-132,
// then 201 to the end of the image.
inline constexpr std::size_t HeartFirstPart = 117;
inline constexpr RegisterImage::Register HeartSecondPart = 201;
// A type code no recorder type has, for the wrong-type-code fault.
inline constexpr std::uint8_t ForeignTypeCode = 0xEE;

// The clock's control registers: 0x20 in the second says the hours count to
// 24. What else they and the trim hold is not known here.
inline constexpr std::uint8_t ClockControl1 = 0x00;
inline constexpr std::uint8_t ClockControl2 = 0x20;
inline constexpr std::uint8_t ClockTrim = 0x00;

inline constexpr std::uint8_t Accept = 0x55;
inline constexpr std::uint8_t Refused = 0x33;
inline constexpr std::uint8_t SendAgain = 0x33;
inline constexpr std::uint8_t Stop = 0xCC;
inline constexpr std::uint8_t Online = 2;
inline constexpr int VostrelCtdMeasureMs = 2400;

// The pop-up recorder with the satellite transceiver.
inline constexpr int PopUpType = 32;
inline constexpr std::uint8_t EraseFlash = 0x12;
inline constexpr std::uint8_t UploadProgram = 0x31;
inline constexpr std::uint8_t ReadProgram = 0x32;
inline constexpr std::uint8_t LoaderDone = 0x56;
inline constexpr std::uint8_t LoadChip = 0x5B;
inline constexpr std::uint8_t LoaderImage = 0x5F;
inline constexpr std::uint8_t WriteTxPackage = 0x62;
inline constexpr std::uint8_t WriteProgramHeader = 0x65;
inline constexpr std::uint8_t ReadProgramHeader = 0x66;
inline constexpr std::size_t UploadBlockLength = 256;
inline constexpr std::size_t ProgramHeaderLength = 6;
inline constexpr std::size_t TxPackageLength = 39;

inline std::vector<std::uint8_t> Bytes(const RegisterImage &image)
{
    return {image.view().begin(), image.view().end()};
}

inline std::uint8_t Bcd(int value)
{
    value %= 100;
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

inline bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

} // namespace pelagon::sim::protocol
