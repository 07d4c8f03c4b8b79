#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// An extra measurement value the recorder keeps in its RAM image.
struct TExtraMeasurement {
    std::uint16_t Value = 0;
    bool Valid = false;

    bool operator==(const TExtraMeasurement &) const = default;
};

// The snapshot of the recorder clock taken at a connection (a .CLK file).
struct TClockRecord {
    std::uint8_t Year = 0; // plain binary, converted from BCD at reading
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint8_t Second = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Hour = 0; // 0..23
    std::uint8_t Control1 = 0;
    std::uint8_t Control2 = 0;
    std::uint8_t Trim = 0;
    std::uint8_t Valid = 0; // all three clock reads succeeded
    TDateTime PCTime;       // PC date and time of the connection

    bool operator==(const TClockRecord &) const = default;
};

// Progress of the total flash erase of the flash recorder: pages 2..PageCount,
// then sectors 1..SectorCount.
struct TFlashEraseState {
    std::uint16_t PageCount = 255;
    std::uint16_t Page = 0;
    bool PagesDone = false;
    std::uint16_t SectorCount = 15;
    std::uint16_t Sector = 0;
    bool SectorsDone = false;
    // The block-erased recorders, per flash chip (index 0: chip 1): the
    // block being erased, the last block to erase, and whether the blocks or
    // the whole chip are done.
    std::array<std::uint16_t, 2> CurrentBlock{};
    std::array<std::uint16_t, 2> LastBlock{};
    std::array<bool, 2> BlocksDone{};
    std::array<bool, 2> WholeFlashDone{};
    bool SecondFlash = false;

    bool operator==(const TFlashEraseState &) const = default;
};

// What the link to a recorder shares with the rest of the program. Whether the
// recorder is on line is CoreState::RecorderOnLine. Only one recorder operation
// runs at a time, so none of this is locked.
struct LinkState {
    // Reply of the last exchange, bytes 1..n. A change of recorder type sizes
    // it for the larger of the type's information and RAM images.
    RegisterImage ReceiveBuffer;
    // Result of the last exchange, 0 (OK) to 10.
    std::uint8_t LinkErrorCode = 0;

    // The recorder port: a device path such as "/dev/ttyUSB0", or a bare
    // number kept from older settings, which picks that entry (counted from
    // 1) of the system's port list. "0" names no port.
    QString ComPortNumber = QStringLiteral("0");
    // Speed the port is opened with; the connect sequence sets it per type.
    std::int32_t LinkBaudRate = 9600;
    // The power lines of the recorder port are raised.
    bool PortPowered = false;
    // Set by the main window while a recorder operation runs; only then are
    // line errors of the port shown.
    bool ComErrorReporting = false;
    // Box-connected recorders are reached through a KelvaraCom cable, which
    // wants DTR raised like the cable types.
    bool UsingKelvaraComCable = false;

    // Acknowledged writes check the recorder's echo and its confirmation byte.
    bool DataEchoCheck = true;
    bool ConfirmCheck = true;
    // The connection tests the CRC of the information image it reads.
    bool RidCrcTest = true;
    // A sequence start reads the information image back and compares it.
    bool RidComparisonTest = true;

    // ---- Communication settings, kept per recorder type in the program
    // settings file; times in milliseconds ----
    std::uint8_t Retrys = 3;          // connection attempts
    std::uint16_t DelBRetrys = 100;   // pause between connection attempts
    std::uint16_t CommandTout = 2000; // constant part of a read's total timeout
    std::uint16_t PowOn = 500;        // wait after raising the power lines
    std::uint16_t Mclr = 500;         // RTS-low wake pulse of the cable types
    std::uint16_t AMclr = 50;         // wait after the wake pulse
    std::uint16_t AF0D = 100;         // wait after each wake byte

    // The USB communication device's vendor and product id; 0 and 0 name no
    // device.
    std::uint16_t UsbVendorId = 0;
    std::uint16_t UsbProductId = 0;

    // The firmware version byte of the identified recorder as decimal text.
    QString FirmwareVersionText;
    // The connect's flag of a type-0 recorder with a serial number below 550:
    // the older command forms of the operations on the recorder on line (the
    // start, the clock test, the backup restore's write, the online
    // temperature poll) and the main window's refusal to close while it is on
    // line. Set by the connect alone; the identification's own flag of the
    // same recorder is CoreState::OldOrviRecorder.
    bool OldRecorderFlag = false;

    // The connection found that the recorder registered a power-down.
    bool PowerDownRegistered = false;
    // A stored RAM image (.MRD) shows that the recorder lost power; never
    // cleared by the loader, only by a fresh start.
    bool PowerDownInRam = false;
    // The satellite recorder's 24-byte buffer, filled by its buffer-read
    // commands and from a stored RAM image.
    std::array<std::uint8_t, 24> TransceiverBuffer{};
    // Data path + sequence number + recorder ID: the measurement's files.
    QString MeasurementBaseName;
    // The recorder clock read at the connection, and the one of the previous
    // connection (from its .CLK) that the drift reports compare it with.
    TClockRecord CurrentClockRecord;
    TClockRecord LastClockRecord;
    // LastClockRecord was read from the recorder's .CLK, or from the measurement's.
    bool LastRecorderClockRead = false;
    bool LastMeasurementClockRead = false;

    // Memory the recorder has used, from its address registers 48 (bank), 49
    // and 50, and the measurements it holds.
    std::int32_t MemoryUsedBytes = 0;
    std::int32_t MeasurementCount = 0;
    QString MeasurementCountText = QStringLiteral("0");
    std::uint8_t AddressBank = 0;
    std::uint8_t AddressHigh = 0;
    std::uint8_t AddressLow = 0;
    // Type 3: register 32 of the image marks the large memory.
    bool LargeMemoryFlag = false;
    // Type 3: where in its ring the recorder writes next, in bytes (what the
    // address registers give before a wrapped ring counts as full).
    std::int32_t RingPosition = 0;
    std::array<TExtraMeasurement, 3> ExtraMeasurements;
    // Tarnel transmitter: MES packages stored, and their bytes (6 each).
    std::uint16_t MesPackageCount = 0;
    std::int32_t MesByteCount = 0;
    // The last settings comparison after a write failed: the recorder stays
    // in communication mode.
    bool TestFailedFlag = false;
    // Where a total flash erase has come to; its caller reports the counts.
    TFlashEraseState FlashErase;
};

LinkState &Link();
// Back to the state of a fresh start (tests).
void ResetLinkState();

} // namespace pelagon
