#pragma once

#include "platform/register_image.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/sim_images.h"
#include "recorder-sim/sim_acoustic.h"
#include "recorder-sim/sim_memory.h"
#include "recorder-sim/sim_transceiver.h"
#include "recorder-sim/sim_types.h"

#include <array>
#include <cstdint>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pelagon::sim {

// Faults the recorder can be told to make in its answer to one command.
// Their names on the command line are those of FaultNames.
enum class TSimFault {
    NoAnswer,    // says nothing at all in that exchange
    LateAnswer,  // answers, but only after LateAnswerDelayMs
    WrongEcho,   // the byte at the position is replaced by another one
    CorruptByte, // the byte at the position has one bit flipped
    DropByte,    // the byte at the position is left out
    Refuse,      // answers a status or acknowledge with "3"
    // Faults of one download packet (InjectPacketFault); NoAnswer, LateAnswer,
    // CorruptByte and DropByte serve there too.
    ShortPacket,      // only the first half of the packet comes
    EmptyPacket,      // only the packet's first byte comes
    BadChecksum,      // the last checksum byte comes inverted
    RepeatedSequence, // the sequence byte is that of the packet before
    // The clock's control bytes read back (command 0x19) are not those
    // written: the first comes with its lowest bit flipped.
    ClockMismatch,
    // Faults of the start, sleep and restore commands.
    WrongDataEcho,   // the echo of written data byte `position` (from 1) comes wrong
    EraseFails,      // the erase of page, sector or block `position` fails (wrong echo), `times` times
    ProgressSilence, // a whole-chip erase falls silent after `position` progress bytes
    ProgressRefuse,  // ... sends "3" after `position` progress bytes
    ProgressStop,    // ... sends 0xCC after `position` progress bytes
    ReadBackDiffers, // the first information image read after a write differs at register `position`
    WrongTypeCode,   // the identity or type confirmation names a type code the type never has
    WrongSerial,     // the identity names another serial number (one higher)
    Slow,            // the first answer of the exchange comes DelayMs late
    SlowBytes,       // every answer of the exchange comes DelayMs late
    // The line goes dead as the exchange (or the packet) starts: nothing is
    // answered any more, and the pseudo-terminal server closes its side, as
    // when the cable or the USB adapter is pulled.
    PortLost,
};

struct TSimFaultName {
    std::string_view Name;
    TSimFault Fault;
    std::string_view Meaning;
};
// Every fault by its command-line name.
std::span<const TSimFaultName> FaultNames();
std::optional<TSimFault> FaultFromName(std::string_view name);

// What the recorder sends back for one byte it received, after DelayMs.
struct TSimOutput {
    std::vector<std::uint8_t> Bytes;
    int DelayMs = 0;
    // Bytes that follow unasked, each chunk DelayMs after the one before
    // (the progress of a long erase).
    struct TLater {
        int DelayMs = 0;
        std::vector<std::uint8_t> Bytes;
        bool operator==(const TLater &) const = default;
    };
    std::vector<TLater> Later = {};

    bool operator==(const TSimOutput &) const = default;
};

// A reading of the recorder's real-time clock, in 24-hour form.
struct TSimClock {
    int Year = 2024; // four digits; the recorder keeps the last two
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    bool operator==(const TSimClock &) const = default;
};

// A recorder as the far end of the link sees it: single command bytes, each
// echoed; the PC's "U" lets data flow; written blocks are echoed byte by byte,
// answered with "U" and confirmed. Bytes in, bytes out; it knows nothing of
// ports or clocks, so it runs over a pseudo-terminal or straight against an
// in-memory port. Thread-safe: faults may be injected while it serves.
//
// Its memory is downloaded with command 0x07: after the echo and the PC's
// "U" it sends packet 1 of its packet plan; then "U" asks for the next
// packet, "3" for the same one again and 0xCC ends the download. Past the end
// of its memory it stays silent.
//
// An exchange the PC abandons (it timed out and will start over) leaves the
// recorder mid-exchange until AbandonExchange: whoever keeps the clock calls
// it after a silence (see AbandonAfterMs).
class TRecorderSim {
public:
    // type: one of SimTypes(), else std::invalid_argument. firmware: the
    // type's default version when not given. The memory starts empty (erased).
    TRecorderSim(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware = std::nullopt);
    // The program's own type enumeration, by its number.
    template <typename Enum>
        requires std::is_enum_v<Enum>
    TRecorderSim(Enum type, std::uint16_t serial, std::optional<std::uint8_t> firmware = std::nullopt)
        : TRecorderSim(static_cast<int>(type), serial, firmware)
    {
    }

    TSimOutput Receive(std::uint8_t byte);

    // The next `times` exchanges started by `command` (0x00: the wake byte)
    // get the fault. position counts the bytes the recorder sends in that
    // exchange: 0 is the command's echo, then 1, 2, ... in sending order.
    void InjectFault(TSimFault fault, std::uint8_t command, int position = 0, int times = 1);
    // The next `times` sendings of download packet `packet` (counted from 1)
    // get the fault. position: the byte of the packet that CorruptByte and
    // DropByte hit, from 0 (memory bytes, then the sequence byte, then the
    // checksum). WrongEcho and Refuse throw std::invalid_argument, as does a
    // packet below 1.
    void InjectPacketFault(TSimFault fault, int packet, int times = 1, int position = 0);
    // Both kinds.
    void ClearFaults();
    // A PortLost fault has cut the line; RestoreLine joins it again (a new
    // cable), the recorder's state as it was.
    bool LineLost() const;
    void RestoreLine();

    // Back to waiting for a command, whatever the exchange had come to.
    void AbandonExchange();
    // True while an exchange waits for the PC's next byte.
    bool MidExchange() const;

    // The fault with everything said: it leaves the first `skip` exchanges
    // of the command alone; delayMs is the delay of Slow and SlowBytes. EraseFails and
    // ReadBackDiffers wait for their page or for a write, whatever the skip.
    void InjectFault(TSimFault fault, std::uint8_t command, int position, int times, int skip, int delayMs);

    // A line for each command and for each change it makes, as it happens.
    // imageChanged: the information or RAM image has just changed. Called
    // with the recorder locked: the sink must not call the recorder.
    using TLogSink = std::function<void(const std::string &line, bool imageChanged)>;
    void SetLogSink(TLogSink sink);

    // Registers set from outside (command line, tests); the image CRC is
    // made again so that the image stays valid.
    void SetRidRegister(int number, std::uint8_t value);
    // The day the recorder's sequence was initiated (1 May 2024 unless set):
    // the images are made again for it, before anything is recorded.
    void SetInitiationDay(const TSimDay &day);
    // Register 57 of the RAM: the recorder saw its power go down.
    void SetPowerDown(bool on);
    // A communication box that passes bytes only at its own line speed:
    // while the speed set on the line differs, nothing is heard or answered.
    // 0: no box (every speed works).
    void SetBoxBaudRate(int baudRate);
    int BoxBaudRate() const;
    void SetLineBaudRate(int baudRate);
    // After this recorder was initiated (0x1C), the next wake byte finds the
    // next of these recorders on the line, one after the other: its images
    // and memory are new, faults and clock stay.
    void QueueNextRecorder(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware = std::nullopt);
    // The whole-chip erase (0x21, 0x22) reports one progress byte every
    // intervalMs, `count` times, before its "U".
    void SetEraseProgress(int count, int intervalMs);
    // The blocks erased one by one (0x12, 0x14 of types 25 and 31), chip 1 or 2.
    std::vector<std::uint8_t> ErasedBlocks(int chip) const;
    // The chips erased whole, in order.
    std::vector<int> ErasedChips() const;
    // Written with 0x1A, read with 0x1B.
    std::uint8_t ClockTrimValue() const;

    int Type() const { return type_->Number; }
    const TSimType &TypeRow() const { return *type_; }
    std::uint16_t Serial() const { return serial_; }
    std::uint8_t FirmwareVersion() const { return firmware_; }
    // The information (RID) and RAM images, register n at index n.
    RegisterImage Rid() const;
    void SetRid(const RegisterImage &rid);
    RegisterImage Ram() const;
    void SetRam(const RegisterImage &ram);
    // The clock the recorder reports: stopped at clock once set, else the
    // host's local time.
    void SetClock(std::optional<TSimClock> clock);
    TSimClock Clock() const;
    // The clock's two control bytes: written with command 0x18, read back with
    // command 0x19.
    std::array<std::uint8_t, 2> ClockControl() const;
    // An early sarvo (serial below 1000, firmware below 8): it echoes each
    // written byte twice and confirms nothing.
    bool FirstSeries() const;
    // Command bytes received, in order (wake bytes included).
    std::vector<std::uint8_t> Commands() const;
    // The flash recorder (type 15) erases its flash page by page (0x0E) and
    // sector by sector (0x12), each number written as one acknowledged and
    // confirmed byte: the numbers it was asked to erase, in order. A sector
    // erase empties the recorded memory.
    std::vector<std::uint8_t> ErasedPages() const;
    std::vector<std::uint8_t> ErasedSectors() const;
    // The oldest orvis (type 0, serial 549 or below) read and write without
    // the PC's "U": the identity and the images follow the echo at once, the
    // information image is written with two echoes of each byte and the
    // clock (0x16) with one; 0x1C puts them to sleep, after which they hear
    // nothing but the wake byte.
    bool Asleep() const;

    // The memory, from the first byte after the information image, as the
    // download sends it: packet 1 holds Plan().Length(1) bytes from offset 0,
    // and so on. Its first MemoryUsed() bytes are recorded, the rest erased.
    const TSimPacketPlan &Plan() const { return plan_; }
    std::size_t MemoryCapacity() const;
    std::size_t MemoryUsed() const;
    // used bytes of a pseudo-random pattern of seed; the same seed gives the
    // same bytes. Throws std::length_error past the capacity.
    void FillMemory(std::uint32_t seed, std::size_t used);
    // These bytes from the start. Throws std::length_error past the capacity.
    void SetMemory(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> Memory(std::size_t offset, std::size_t count) const;
    // Realistic recorded memory for the profile, and what each measurement
    // stands for (memory_generator.h); the images are made fit for it first.
    // Throws std::invalid_argument for a type it has no layout for.
    TSimRecording UseRealisticMemory(const TSimProfile &profile);
    // Download packet `packet` as sent without faults: memory bytes, sequence
    // byte, checksum.
    std::vector<std::uint8_t> Packet(int packet) const;
    // The packets sent since the last download command, in order; a packet
    // sent again appears again, also when a fault kept it from arriving.
    std::vector<int> SentPackets() const;

    int LateAnswerDelayMs = 5000;

    // The pop-up recorder (type 32) and its transceiver; std::logic_error
    // for any other type.
    //
    // The satellite traffic the transceiver sees.
    void SetArticScenario(TSimArtic::TScenario scenario, std::uint32_t messageId = 0x0D1F0A35,
                          std::uint8_t messageKind = 2, int afterPolls = 3);
    void SetArticIntReg(std::array<std::uint8_t, 3> intReg);
    std::uint8_t ArticInterruptLines() const;
    bool BurnWireOn() const;
    // The transceiver program in the recorder's flash (0x31, read with 0x32)
    // and its 6-byte header (0x65, read with 0x66).
    std::vector<std::uint8_t> ArticProgram() const;
    std::vector<std::uint8_t> ArticHeader() const;
    void SetArticProgram(std::vector<std::uint8_t> program, std::vector<std::uint8_t> header);
    // The loader image of command 0x5F, and whether 0x56 followed it.
    std::vector<std::uint8_t> ArticLoaderImage() const;
    bool ArticLoaderInstalled() const;
    // Faults of the program upload: the next `times` blocks get a wrong
    // checksum, or no "U" after their checksum was accepted.
    void FailUploadBlockCrc(int times);
    void SkipUploadAcknowledge(int times);
    // The acoustic recorders' own commands (sim_acoustic.h); std::logic_error
    // for other types. Script it before serving.
    TSimAcoustic &Acoustic();
    // The receiver's stream: bytes due now, and milliseconds to the next
    // ones (-1: no stream runs).
    std::vector<std::uint8_t> TakeStreamBytes();
    int NextStreamInMs() const;

    // The loader image is this long; 0x5F takes it in one write.
    static constexpr std::size_t ArticLoaderLength = 103680;

private:
    enum class TKind { ReadData, AckReadData, Status, Acknowledge, AckWrite, EchoWrite, Download, Upload, WholeErase };
    enum class TPhase { Idle, AwaitAccept, AwaitData, AwaitReply, Download, Upload, UploadReply };

    struct TPendingFault {
        TSimFault Fault;
        std::uint8_t Command;
        int Position;
        int Times;
        int Packet = 0;
        int Skip = 0;
        int DelayMs = 0;
    };

    struct TExchange {
        std::uint8_t Command = 0;
        TKind Kind = TKind::ReadData;
        std::vector<std::uint8_t> Data; // sent after the echo (or after U)
        std::size_t WriteLength = 0;
        bool Confirm = true; // an acknowledged write confirms each byte after the U
        bool StopConfirms = false; // the last byte is confirmed after a stop byte instead of a U
        bool StopEnds = false;     // a stop byte after the last byte ends the write as a U would
        bool EchoSpoiled = false;  // a fault spoiled an echo: the PC's stop byte abandons the write
        int Echoes = 1;      // an echoed write echoes each byte this often
        std::vector<std::uint8_t> Written;
        int Sent = 0; // bytes sent so far in this exchange
        int DataDelayMs = 0; // before the data that follows the U
        std::vector<TPendingFault> Faults;
    };

    // One command the recorder answers: its byte (Command, or the type's own
    // command that OfType names), a condition on the recorder (none: always)
    // and the handler that starts its exchange (sim_commands.cpp).
    struct TCommandRow {
        std::uint8_t Command;
        std::uint8_t TSimType::*OfType;
        bool (TRecorderSim::*When)() const;
        void (TRecorderSim::*Begin)(TSimOutput &out, std::uint8_t command);
    };
    static std::span<const TCommandRow> CommandTable();
    bool Fits(const TCommandRow &row, std::uint8_t command) const;

    TSimOutput Start(std::uint8_t command);
    // The handlers of CommandTable, and the live reading any other byte may be.
    void StartWake(TSimOutput &out, std::uint8_t command);
    void StartOnlineCheck(TSimOutput &out, std::uint8_t command);
    void StartIdentity(TSimOutput &out, std::uint8_t command);
    void StartTypeConfirmation(TSimOutput &out, std::uint8_t command);
    void StartRidRead(TSimOutput &out, std::uint8_t command);
    void StartRamRead(TSimOutput &out, std::uint8_t command);
    void StartOldRidWrite(TSimOutput &out, std::uint8_t command);
    void StartClockWrite(TSimOutput &out, std::uint8_t command);
    void StartDownload(TSimOutput &out, std::uint8_t command);
    void StartRidWrite(TSimOutput &out, std::uint8_t command);
    void StartSettingsWrite(TSimOutput &out, std::uint8_t command);
    void StartFlashErase(TSimOutput &out, std::uint8_t command);
    void StartBlockErase(TSimOutput &out, std::uint8_t command);
    void StartWholeErase(TSimOutput &out, std::uint8_t command);
    void StartSettingsBytesWrite(TSimOutput &out, std::uint8_t command);
    void StartClosing(TSimOutput &out, std::uint8_t command);
    void StartClockRead(TSimOutput &out, std::uint8_t command);
    void StartClockControlRead(TSimOutput &out, std::uint8_t command);
    void StartClockTrimRead(TSimOutput &out, std::uint8_t command);
    void StartVersionStore(TSimOutput &out, std::uint8_t command);
    void StartOldInitiate(TSimOutput &out, std::uint8_t command);
    void StartStatusCommand(TSimOutput &out, std::uint8_t command);
    void StartOnlineReading(TSimOutput &out, std::uint8_t command);
    // The echo, then the data at once or (afterAccept) after the PC's "U".
    void ReadData(TSimOutput &out, std::uint8_t command, std::vector<std::uint8_t> data, bool afterAccept);
    std::uint8_t ReportedTypeCode() const;
    bool IsPopUp() const;
    TSimOutput StartRecorderCommand(std::uint8_t command);
    void Become(const TSimType &type, std::uint16_t serial, std::uint8_t firmware);
    void Log(const std::string &line, bool imageChanged = false);
    void Obey(std::uint8_t command);
    void StoreSettingsBlock(const std::vector<std::uint8_t> &written);
    TSimOutput WholeChipProgress();
    const TPendingFault *Fault(TSimFault fault) const;
    bool IsTrimRecorder() const;
    bool IsBlockFlashRecorder() const;
    std::uint8_t HourByte(int hour) const;
    int HourFromByte(std::uint8_t byte) const;
    TSimOutput AfterAccept();
    TSimOutput DataByte(std::uint8_t byte);
    TSimOutput Reply(std::uint8_t byte);
    TSimOutput DownloadReply(std::uint8_t byte);
    TSimOutput SendPacket();
    bool StartTransceiver(std::uint8_t command, TSimOutput &out);
    void StartBufferDownload(TSimOutput &out, std::vector<std::uint8_t> bytes);
    TSimOutput UploadByte(std::uint8_t byte);
    TSimOutput UploadReply(std::uint8_t byte);
    TSimArtic &Artic();
    const TSimArtic &Artic() const;
    void StartWrite(TSimOutput &out, std::size_t length);
    void FinishWrite();
    TSimClock ClockNow() const;
    bool IsFirstSeries() const;
    bool IsFlashRecorder() const;
    bool HasOldCommandForms() const;
    void Emit(TSimOutput &out, std::uint8_t byte);
    bool Has(TSimFault fault) const;
    std::uint8_t StatusByte() const;
    void UpdateAddresses();
    std::vector<std::uint8_t> OnlineReading(std::uint8_t command);

    mutable std::mutex lock_;
    // What the images say of this recorder, its memory aside.
    TSimRecorderFacts Facts() const;

    const TSimType *type_;
    std::uint16_t serial_;
    std::uint8_t firmware_;
    TSimDay initiationDay_;
    RegisterImage rid_;
    RegisterImage ram_;
    TSimPacketPlan plan_;
    TSimMemory memory_;
    // A Sarvo R ring that has filled: its address registers point where it
    // writes next, and register 32 counts the wraps.
    std::size_t ringPosition_ = 0;
    int ringWraps_ = 0;
    std::deque<TPendingFault> faults_;
    std::deque<TPendingFault> packetFaults_;
    std::vector<int> sentPackets_;
    int packet_ = 0; // the packet of the running download
    std::vector<std::uint8_t> commands_;
    std::vector<std::uint8_t> erasedPages_;
    std::vector<std::uint8_t> erasedSectors_;
    bool asleep_ = false;
    bool lineLost_ = false;
    std::optional<TSimClock> clock_;
    // A clock written with 0x16 runs on from what was written.
    std::optional<std::int64_t> runningFrom_; // seconds of the written moment, as if UTC
    std::chrono::steady_clock::time_point runningSince_;
    std::uint8_t clockTrim_ = 0;
    TLogSink logSink_;
    int boxBaudRate_ = 0;
    int lineBaudRate_ = 0;
    struct TNextRecorder {
        const TSimType *Type;
        std::uint16_t Serial;
        std::uint8_t Firmware;
    };
    std::deque<TNextRecorder> nextRecorders_;
    bool initiated_ = false;
    bool writtenSinceRead_ = false;
    int eraseProgressCount_ = 3;
    int eraseProgressMs_ = 1000;
    std::array<std::vector<std::uint8_t>, 2> erasedBlocks_;
    std::vector<int> erasedChips_;
    std::array<std::uint8_t, 2> clockControl_;
    TPhase phase_ = TPhase::Idle;
    TExchange exchange_;
    int onlinePolls_ = 0; // live readings given so far

    std::optional<TSimArtic> artic_;
    std::optional<TSimAcoustic> acoustic_;
    std::optional<TSimMemory> downloadSource_; // a buffer download in place of the memory
    std::vector<std::uint8_t> articProgram_;
    std::vector<std::uint8_t> articHeader_;
    std::vector<std::uint8_t> loaderImage_;
    bool loaderInstalled_ = false;
    std::vector<std::uint8_t> uploadBlock_;
    std::vector<std::uint8_t> uploaded_;
    int badBlockCrc_ = 0;
    int noBlockAcknowledge_ = 0;
};

// Silence after which the recorder takes an exchange as abandoned: the longer
// of 250 ms and 64 characters at the line speed, and never above 500 ms, so
// that it comes before the shortest command timeout of the program (1 s).
int AbandonAfterMs(int baudRate);

} // namespace pelagon::sim
