#include "recorder-sim/recorder_sim.h"

#include "recorder-sim/sim_images.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/online_windows.h"

#include "core/images/checksums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace pelagon::sim {

namespace {

// What the recorder understands. The confirm command is per type.
// The Sarvo R counts here how often its ring memory filled.
constexpr RegisterImage::Register RingWrapsRegister = 32;

constexpr std::uint8_t Wake = 0x00;
constexpr std::uint8_t ReadRam = 0x05;
constexpr std::uint8_t ReadRid = 0x06;
constexpr std::uint8_t ReadMemory = 0x07;
constexpr std::uint8_t WriteRid = 0x08;
constexpr std::uint8_t RamFromIndicator = 0x09;
constexpr std::uint8_t ReadId = 0x0A;
constexpr std::uint8_t OnlineCheck = 0x0C;
constexpr std::uint8_t ClearMemory = 0x0D;
constexpr std::uint8_t WriteSettingsBytes = 0x0E;
// The flash recorder's erase commands, each with the page or sector number.
constexpr std::uint8_t ErasePage = 0x0E;
constexpr std::uint8_t EraseSector = 0x12;
constexpr std::uint8_t WriteClock = 0x16;
constexpr std::uint8_t ReadClock = 0x17;
constexpr std::uint8_t WriteClockControl = 0x18;
constexpr std::uint8_t ReadClockControl = 0x19;
constexpr std::uint8_t ReadClockTrim = 0x1B;
constexpr std::uint8_t Initiate = 0x1C;
constexpr std::uint8_t StoreVersion = 0x27;
constexpr std::uint8_t WriteClockTrim = 0x1A;
// The block-erasing flash recorders (types 25 and 31): a block of chip 1 or
// 2, each with its low block number; the whole chip 1 or 2, without data.
constexpr std::uint8_t EraseBlockChip1 = 0x12;
constexpr std::uint8_t EraseBlockChip2 = 0x14;
constexpr std::uint8_t EraseChip1 = 0x21;
constexpr std::uint8_t EraseChip2 = 0x22;
constexpr std::uint8_t EraseProgress = 0x01;

// The settings block of the settings-write command starts here.
constexpr RegisterImage::Register SettingsBlockStart = 16;
constexpr RegisterImage::Register StateRegister = 45;
constexpr RegisterImage::Register VersionRegister = 9;
constexpr RegisterImage::Register RunStatusRegister = 47;
constexpr RegisterImage::Register PowerDownRegister = 57;
// After initiation (invented): measuring, run status 7 (no error).
constexpr std::uint8_t MeasuringState = 0;
constexpr std::uint8_t InitiatedRunStatus = 7;
// The heart-rate layouts take their settings in two parts: registers 16-132,
// then 201 to the end of the image.
constexpr std::size_t HeartFirstPart = 117;
constexpr RegisterImage::Register HeartSecondPart = 201;
// A type code no recorder type has, for the wrong-type-code fault.
constexpr std::uint8_t ForeignTypeCode = 0xEE;

// The clock's control registers: 0x20 in the second says the hours count to
// 24. What else they and the trim hold is not known here.
constexpr std::uint8_t ClockControl1 = 0x00;
constexpr std::uint8_t ClockControl2 = 0x20;
constexpr std::uint8_t ClockTrim = 0x00;

constexpr std::uint8_t Accept = 0x55;
constexpr std::uint8_t Refused = 0x33;
constexpr std::uint8_t SendAgain = 0x33;
constexpr std::uint8_t Stop = 0xCC;
constexpr std::uint8_t Online = 2;
constexpr int VostrelCtdMeasureMs = 2400;

// The pop-up recorder with the satellite transceiver.
constexpr int PopUpType = 32;
constexpr std::uint8_t EraseFlash = 0x12;
constexpr std::uint8_t UploadProgram = 0x31;
constexpr std::uint8_t ReadProgram = 0x32;
constexpr std::uint8_t LoaderDone = 0x56;
constexpr std::uint8_t LoadChip = 0x5B;
constexpr std::uint8_t LoaderImage = 0x5F;
constexpr std::uint8_t WriteTxPackage = 0x62;
constexpr std::uint8_t WriteProgramHeader = 0x65;
constexpr std::uint8_t ReadProgramHeader = 0x66;
constexpr std::size_t UploadBlockLength = 256;
constexpr std::size_t ProgramHeaderLength = 6;
constexpr std::size_t TxPackageLength = 39;
// Registers 100 to 123 of the RAM: six 32-bit sizes, little-endian; the
// buffer commands read values 2 to 6. A size of 0 there takes the size
// given here (invented).
constexpr RegisterImage::Register BufferSizesRegister = 100;
struct TBufferCommand {
    std::uint8_t Command;
    int Value;
    std::uint32_t DefaultSize;
};
constexpr std::array<TBufferCommand, 5> BufferCommands{{
    {0x34, 2, 1000}, {0x38, 3, 600}, {0x35, 4, 300}, {0x36, 5, 200}, {0x37, 6, 100}}};

std::vector<std::uint8_t> Bytes(const RegisterImage &image)
{
    return {image.view().begin(), image.view().end()};
}

std::uint8_t Bcd(int value)
{
    value %= 100;
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

const TSimType &CheckedType(int type)
{
    const TSimType *row = FindSimType(type);
    if (!row)
        throw std::invalid_argument("The software recorder cannot be type " + std::to_string(type) + "; it can be " +
                                    SimTypeList());
    return *row;
}

constexpr std::array<TSimFaultName, 22> Faults{{
    {"no-answer", TSimFault::NoAnswer, "says nothing in the exchange"},
    {"late-answer", TSimFault::LateAnswer, "answers 5 s late"},
    {"wrong-echo", TSimFault::WrongEcho, "sends another byte in place of one"},
    {"corrupt-byte", TSimFault::CorruptByte, "flips one bit of a byte"},
    {"drop-byte", TSimFault::DropByte, "leaves a byte out"},
    {"refuse", TSimFault::Refuse, "answers a status with \"3\""},
    {"short-packet", TSimFault::ShortPacket, "sends only the first half of a download packet"},
    {"empty-packet", TSimFault::EmptyPacket, "sends only the first byte of a download packet"},
    {"bad-checksum", TSimFault::BadChecksum, "inverts a download packet's last checksum byte"},
    {"repeated-sequence", TSimFault::RepeatedSequence, "gives a download packet the sequence byte of the one before"},
    {"clock-mismatch", TSimFault::ClockMismatch, "reads back other clock control bytes (0x19) than were written"},
    {"wrong-data-echo", TSimFault::WrongDataEcho, "echoes written data byte POSITION (from 1) wrong"},
    {"erase-fails", TSimFault::EraseFails, "fails the erase of page, sector or block POSITION (a wrong echo)"},
    {"progress-silence", TSimFault::ProgressSilence, "whole-chip erase falls silent after POSITION progress bytes"},
    {"progress-refuse", TSimFault::ProgressRefuse, "whole-chip erase sends \"3\" after POSITION progress bytes"},
    {"progress-stop", TSimFault::ProgressStop, "whole-chip erase sends 0xCC after POSITION progress bytes"},
    {"read-back-differs", TSimFault::ReadBackDiffers, "the first image read after a write differs at register POSITION"},
    {"wrong-type-code", TSimFault::WrongTypeCode, "names type code 0xEE in the identity or type confirmation"},
    {"wrong-serial", TSimFault::WrongSerial, "names the serial number plus one in the identity"},
    {"slow", TSimFault::Slow, "sends the first answer of the exchange =MS late"},
    {"slow-bytes", TSimFault::SlowBytes, "sends every answer of the exchange =MS late"},
    {"port-lost", TSimFault::PortLost, "the line goes dead as the exchange or packet starts (the port closes)"},
}};

std::string Hex(std::uint8_t byte)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[byte >> 4] + Digits[byte & 0x0F];
}

std::string CommandName(std::uint8_t command)
{
    switch (command) {
    case Wake: return "wake";
    case 0x04: return "type confirmation";
    case 0x1E: return "type confirmation";
    case ReadRam: return "read RAM";
    case ReadRid: return "read information image";
    case ReadMemory: return "read memory";
    case WriteRid: return "write information image";
    case RamFromIndicator: return "indicator to RAM";
    case ReadId: return "identity";
    case OnlineCheck: return "on-line check";
    case ClearMemory: return "clear memory";
    case WriteClock: return "write clock";
    case ReadClock: return "read clock";
    case WriteClockControl: return "write clock control";
    case ReadClockControl: return "read clock control";
    case WriteClockTrim: return "write clock trim";
    case ReadClockTrim: return "read clock trim";
    case Initiate: return "initiate";
    case StoreVersion: return "store version";
    case EraseChip1: return "erase chip 1";
    case EraseChip2: return "erase chip 2";
    default: return "";
    }
}

// Seconds since 1970 of a calendar moment taken as UTC, and back: the
// written clock runs on in these, free of the host's time zone.
std::int64_t SecondsOf(const TSimClock &clock)
{
    std::tm fields{};
    fields.tm_year = clock.Year - 1900;
    fields.tm_mon = clock.Month - 1;
    fields.tm_mday = clock.Day;
    fields.tm_hour = clock.Hour;
    fields.tm_min = clock.Minute;
    fields.tm_sec = clock.Second;
    return static_cast<std::int64_t>(timegm(&fields));
}

TSimClock ClockOf(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
}

} // namespace

std::span<const TSimFaultName> FaultNames()
{
    return Faults;
}

std::optional<TSimFault> FaultFromName(std::string_view name)
{
    for (const TSimFaultName &fault : Faults)
        if (fault.Name == name)
            return fault.Fault;
    return std::nullopt;
}

int AbandonAfterMs(int baudRate)
{
    constexpr int shortest = 250;
    constexpr int longest = 500;
    if (baudRate <= 0)
        return shortest;
    const long long characters = 64LL * 10 * 1000 / baudRate;
    return static_cast<int>(std::clamp<long long>(characters, shortest, longest));
}

TRecorderSim::TRecorderSim(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware)
    : type_(&CheckedType(type)),
      serial_(serial),
      firmware_(firmware.value_or(type_->DefaultFirmware)),
      plan_(PacketPlan(*type_, firmware_)),
      memory_(sim::MemoryCapacity(*type_, firmware_)),
      clockControl_{ClockControl1, ClockControl2}
{
    const TSimRecorderFacts facts{type_, serial_, firmware_};
    rid_ = BuildInformationImage(facts);
    ram_ = BuildRamImage(facts);
    if (type_->Number == PopUpType)
        artic_.emplace();
    if (type_->Number == 33 || type_->Number == 34)
        acoustic_.emplace(type_->Number);
}

void TRecorderSim::Become(const TSimType &type, std::uint16_t serial, std::uint8_t firmware)
{
    type_ = &type;
    serial_ = serial;
    firmware_ = firmware;
    plan_ = PacketPlan(type, firmware);
    memory_ = TSimMemory(sim::MemoryCapacity(type, firmware));
    const TSimRecorderFacts facts{type_, serial_, firmware_};
    rid_ = BuildInformationImage(facts);
    ram_ = BuildRamImage(facts);
    artic_.reset();
    if (type.Number == PopUpType)
        artic_.emplace();
    erasedPages_.clear();
    erasedSectors_.clear();
    erasedBlocks_ = {};
    erasedChips_.clear();
    clockTrim_ = 0;
    asleep_ = false;
    initiated_ = false;
    writtenSinceRead_ = false;
    phase_ = TPhase::Idle;
    exchange_ = TExchange{};
    Log("now type " + std::to_string(type.Number) + ", serial " + std::to_string(serial) + ", firmware " +
            std::to_string(firmware),
        true);
}

void TRecorderSim::QueueNextRecorder(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware)
{
    const TSimType &row = CheckedType(type);
    std::lock_guard guard(lock_);
    nextRecorders_.push_back({&row, serial, firmware.value_or(row.DefaultFirmware)});
}

void TRecorderSim::SetLogSink(TLogSink sink)
{
    std::lock_guard guard(lock_);
    logSink_ = std::move(sink);
}

void TRecorderSim::Log(const std::string &line, bool imageChanged)
{
    if (logSink_)
        logSink_(line, imageChanged);
}

void TRecorderSim::SetRidRegister(int number, std::uint8_t value)
{
    std::lock_guard guard(lock_);
    if (number < 1 || static_cast<std::size_t>(number) > rid_.size())
        throw std::out_of_range("The information image has no register " + std::to_string(number));
    rid_[static_cast<RegisterImage::Register>(number)] = value;
    StoreSimImageCRC(rid_, *type_);
}

void TRecorderSim::SetPowerDown(bool on)
{
    std::lock_guard guard(lock_);
    ram_[PowerDownRegister] = on ? 1 : 0;
}

void TRecorderSim::SetBoxBaudRate(int baudRate)
{
    std::lock_guard guard(lock_);
    boxBaudRate_ = std::max(baudRate, 0);
}

int TRecorderSim::BoxBaudRate() const
{
    std::lock_guard guard(lock_);
    return boxBaudRate_;
}

void TRecorderSim::SetLineBaudRate(int baudRate)
{
    std::lock_guard guard(lock_);
    lineBaudRate_ = baudRate;
}

void TRecorderSim::SetEraseProgress(int count, int intervalMs)
{
    std::lock_guard guard(lock_);
    eraseProgressCount_ = std::max(count, 0);
    eraseProgressMs_ = std::max(intervalMs, 0);
}

std::vector<std::uint8_t> TRecorderSim::ErasedBlocks(int chip) const
{
    if (chip != 1 && chip != 2)
        throw std::invalid_argument("The flash chips are 1 and 2");
    std::lock_guard guard(lock_);
    return erasedBlocks_[static_cast<std::size_t>(chip - 1)];
}

std::vector<int> TRecorderSim::ErasedChips() const
{
    std::lock_guard guard(lock_);
    return erasedChips_;
}

std::uint8_t TRecorderSim::ClockTrimValue() const
{
    std::lock_guard guard(lock_);
    return clockTrim_;
}

bool TRecorderSim::IsTrimRecorder() const
{
    return Reaches(firmware_, type_->IntervalFlags);
}

bool TRecorderSim::IsBlockFlashRecorder() const
{
    return type_->Number == 25 || type_->Number == 31;
}

// The hour register counts to 24 while bit 0x20 of the second control byte
// is set; otherwise 1 to 12 with 0x20 marking the afternoon (BCD 12 stands
// for midnight, 32 for noon).
std::uint8_t TRecorderSim::HourByte(int hour) const
{
    if (clockControl_[1] & 0x20)
        return Bcd(hour);
    if (hour == 0)
        return Bcd(12);
    if (hour == 12)
        return Bcd(32);
    return Bcd(hour > 12 ? hour - 12 + 20 : hour);
}

int TRecorderSim::HourFromByte(std::uint8_t byte) const
{
    const int value = (byte >> 4) * 10 + (byte & 0x0F);
    if (clockControl_[1] & 0x20)
        return value;
    if (value == 12)
        return 0;
    if (value == 32)
        return 12;
    return value > 20 ? value - 20 + 12 : value;
}

void TRecorderSim::UpdateAddresses()
{
    // The recorder moves its address registers as it records; the CRC does
    // not cover them.
    TSimRecorderFacts facts{type_, serial_, firmware_};
    facts.MemoryUsed = ringWraps_ > 0 ? ringPosition_ : memory_.Used();
    StoreMemoryAddress(rid_, ram_, facts);
    if (type_->Number == 3 && rid_.size() >= RingWrapsRegister)
        rid_[RingWrapsRegister] = static_cast<std::uint8_t>(std::min(ringWraps_, 255));
}

void TRecorderSim::SetClock(std::optional<TSimClock> clock)
{
    std::lock_guard guard(lock_);
    clock_ = clock;
    runningFrom_.reset();
}

std::array<std::uint8_t, 2> TRecorderSim::ClockControl() const
{
    std::lock_guard guard(lock_);
    return clockControl_;
}

TSimClock TRecorderSim::Clock() const
{
    std::lock_guard guard(lock_);
    return ClockNow();
}

TSimClock TRecorderSim::ClockNow() const
{
    if (clock_)
        return *clock_;
    if (runningFrom_) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - runningSince_);
        return ClockOf(*runningFrom_ + elapsed.count());
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool TRecorderSim::FirstSeries() const
{
    std::lock_guard guard(lock_);
    return IsFirstSeries();
}

bool TRecorderSim::HasOldCommandForms() const
{
    return type_->Number == 0 && serial_ <= 549;
}

bool TRecorderSim::Asleep() const
{
    std::lock_guard guard(lock_);
    return asleep_;
}

bool TRecorderSim::IsFlashRecorder() const
{
    return type_->Number == 15;
}

std::vector<std::uint8_t> TRecorderSim::ErasedPages() const
{
    std::lock_guard guard(lock_);
    return erasedPages_;
}

std::vector<std::uint8_t> TRecorderSim::ErasedSectors() const
{
    std::lock_guard guard(lock_);
    return erasedSectors_;
}

bool TRecorderSim::IsFirstSeries() const
{
    return type_->Number == 2 && serial_ < 1000 && firmware_ < 8;
}

TSimAcoustic &TRecorderSim::Acoustic()
{
    if (!acoustic_)
        throw std::logic_error("Only the acoustic recorders (types 33 and 34) have acoustic commands");
    return *acoustic_;
}

std::vector<std::uint8_t> TRecorderSim::TakeStreamBytes()
{
    std::lock_guard guard(lock_);
    return acoustic_ ? acoustic_->TakeStreamBytes(TSimAcoustic::TClock::now()) : std::vector<std::uint8_t>{};
}

int TRecorderSim::NextStreamInMs() const
{
    std::lock_guard guard(lock_);
    const auto next = acoustic_ ? acoustic_->NextStreamTime() : std::nullopt;
    if (!next)
        return -1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - TSimAcoustic::TClock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

void TRecorderSim::AbandonExchange()
{
    std::lock_guard guard(lock_);
    phase_ = TPhase::Idle;
    exchange_ = TExchange{};
    if (acoustic_)
        acoustic_->Abandon();
}

bool TRecorderSim::MidExchange() const
{
    std::lock_guard guard(lock_);
    return phase_ != TPhase::Idle || (acoustic_ && acoustic_->MidExchange());
}

void TRecorderSim::InjectFault(TSimFault fault, std::uint8_t command, int position, int times)
{
    InjectFault(fault, command, position, times, 0, 0);
}

void TRecorderSim::InjectFault(TSimFault fault, std::uint8_t command, int position, int times, int skip, int delayMs)
{
    std::lock_guard guard(lock_);
    if (times > 0)
        faults_.push_back({fault, command, position, times, 0, std::max(skip, 0), std::max(delayMs, 0)});
}

const TRecorderSim::TPendingFault *TRecorderSim::Fault(TSimFault fault) const
{
    for (const TPendingFault &f : exchange_.Faults)
        if (f.Fault == fault)
            return &f;
    return nullptr;
}

void TRecorderSim::InjectPacketFault(TSimFault fault, int packet, int times, int position)
{
    if (fault == TSimFault::WrongEcho || fault == TSimFault::Refuse)
        throw std::invalid_argument("A download packet has no echo or status to spoil");
    if (packet < 1)
        throw std::invalid_argument("Download packets are counted from 1");
    std::lock_guard guard(lock_);
    if (times > 0)
        packetFaults_.push_back({fault, ReadMemory, position, times, packet});
}

void TRecorderSim::ClearFaults()
{
    std::lock_guard guard(lock_);
    faults_.clear();
    packetFaults_.clear();
}

bool TRecorderSim::LineLost() const
{
    std::lock_guard guard(lock_);
    return lineLost_;
}

void TRecorderSim::RestoreLine()
{
    std::lock_guard guard(lock_);
    lineLost_ = false;
    phase_ = TPhase::Idle;
    exchange_ = TExchange{};
}

RegisterImage TRecorderSim::Rid() const
{
    std::lock_guard guard(lock_);
    return rid_;
}

void TRecorderSim::SetRid(const RegisterImage &rid)
{
    std::lock_guard guard(lock_);
    rid_ = rid;
}

RegisterImage TRecorderSim::Ram() const
{
    std::lock_guard guard(lock_);
    return ram_;
}

void TRecorderSim::SetRam(const RegisterImage &ram)
{
    std::lock_guard guard(lock_);
    ram_ = ram;
}

std::size_t TRecorderSim::MemoryCapacity() const
{
    return memory_.Capacity();
}

std::size_t TRecorderSim::MemoryUsed() const
{
    std::lock_guard guard(lock_);
    return memory_.Used();
}

void TRecorderSim::FillMemory(std::uint32_t seed, std::size_t used)
{
    std::lock_guard guard(lock_);
    memory_.Fill(seed, used);
    ringWraps_ = 0;
    UpdateAddresses();
}

void TRecorderSim::SetMemory(std::vector<std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    memory_.Set(std::move(bytes));
    ringWraps_ = 0;
    UpdateAddresses();
}

TSimRecording TRecorderSim::UseRealisticMemory(const TSimProfile &profile)
{
    std::lock_guard guard(lock_);
    RegisterImage rid = rid_;
    RegisterImage ram = ram_;
    PrepareRealisticImages(*type_, firmware_, rid, ram);
    TSimRecording recording = GenerateRecording(*type_, firmware_, rid, profile);
    rid_ = std::move(rid);
    ram_ = std::move(ram);
    memory_.Set(recording.Memory);
    ringWraps_ = recording.RingWraps;
    ringPosition_ = recording.RingPosition;
    UpdateAddresses();
    return recording;
}

std::vector<std::uint8_t> TRecorderSim::Memory(std::size_t offset, std::size_t count) const
{
    std::lock_guard guard(lock_);
    return memory_.Read(offset, count);
}

std::vector<std::uint8_t> TRecorderSim::Packet(int packet) const
{
    if (packet < 1)
        throw std::invalid_argument("Download packets are counted from 1");
    std::lock_guard guard(lock_);
    return BuildPacket(plan_, memory_, packet);
}

std::vector<int> TRecorderSim::SentPackets() const
{
    std::lock_guard guard(lock_);
    return sentPackets_;
}

std::vector<std::uint8_t> TRecorderSim::Commands() const
{
    std::lock_guard guard(lock_);
    return commands_;
}

TSimOutput TRecorderSim::Receive(std::uint8_t byte)
{
    std::lock_guard guard(lock_);
    TSimOutput out;
    if (lineLost_)
        return out;
    // The box passes nothing at a speed other than its own.
    if (boxBaudRate_ > 0 && lineBaudRate_ != boxBaudRate_)
        return out;
    if (byte == Wake && phase_ == TPhase::Idle && initiated_ && !nextRecorders_.empty()) {
        const TNextRecorder next = nextRecorders_.front();
        nextRecorders_.pop_front();
        Become(*next.Type, next.Serial, next.Firmware);
    }
    if (asleep_) {
        if (byte != Wake)
            return out;
        asleep_ = false;
    }
    if (acoustic_ && phase_ == TPhase::Idle) {
        if (auto bytes = acoustic_->Receive(byte, ram_.size() > 109 ? ram_.Word(108) : 0, TSimAcoustic::TClock::now())) {
            out.Bytes = std::move(*bytes);
            return out;
        }
    }
    switch (phase_) {
    case TPhase::Idle:
        out = Start(byte);
        break;
    case TPhase::AwaitAccept:
        if (byte == Accept) {
            out = AfterAccept();
        } else {
            phase_ = TPhase::Idle;
            out = Start(byte);
        }
        break;
    case TPhase::AwaitData:
        out = DataByte(byte);
        break;
    case TPhase::AwaitReply:
        out = Reply(byte);
        break;
    case TPhase::Download:
        out = DownloadReply(byte);
        break;
    case TPhase::Upload:
        out = UploadByte(byte);
        break;
    case TPhase::UploadReply:
        out = UploadReply(byte);
        break;
    }
    if (Has(TSimFault::PortLost))
        lineLost_ = true;
    if (lineLost_)
        return {};
    if (Has(TSimFault::LateAnswer) && !out.Bytes.empty())
        out.DelayMs = LateAnswerDelayMs;
    // Only the exchange's first answer is late.
    const TPendingFault *slow = Fault(TSimFault::Slow);
    if (slow && !out.Bytes.empty() && out.Bytes.size() == static_cast<std::size_t>(exchange_.Sent))
        out.DelayMs = std::max(out.DelayMs, slow->DelayMs);
    if (const TPendingFault *slowBytes = Fault(TSimFault::SlowBytes); slowBytes && !out.Bytes.empty())
        out.DelayMs = std::max(out.DelayMs, slowBytes->DelayMs);
    return out;
}

bool TRecorderSim::Has(TSimFault fault) const
{
    return std::any_of(exchange_.Faults.begin(), exchange_.Faults.end(),
                       [fault](const TPendingFault &f) { return f.Fault == fault; });
}

std::uint8_t TRecorderSim::StatusByte() const
{
    return Has(TSimFault::Refuse) ? Refused : Accept;
}

void TRecorderSim::Emit(TSimOutput &out, std::uint8_t byte)
{
    const int position = exchange_.Sent++;
    if (Has(TSimFault::NoAnswer))
        return;
    for (const TPendingFault &fault : exchange_.Faults) {
        if (fault.Position != position)
            continue;
        switch (fault.Fault) {
        case TSimFault::DropByte: return;
        case TSimFault::WrongEcho: byte ^= 0x5A; break;
        case TSimFault::CorruptByte: byte ^= 0x01; break;
        default: break;
        }
    }
    out.Bytes.push_back(byte);
}

TSimOutput TRecorderSim::Start(std::uint8_t command)
{
    commands_.push_back(command);
    exchange_ = TExchange{};
    exchange_.Command = command;
    const std::string name = CommandName(command);
    Log(Hex(command) + (name.empty() ? "" : " " + name));
    for (auto it = faults_.begin(); it != faults_.end();) {
        // These two wait for their page or block, or for a write.
        const bool waits = it->Fault == TSimFault::EraseFails || it->Fault == TSimFault::ReadBackDiffers;
        if (it->Command == command && !waits && it->Skip > 0) {
            --it->Skip;
        } else if (it->Command == command && !waits) {
            exchange_.Faults.push_back(*it);
            if (--it->Times == 0) {
                it = faults_.erase(it);
                continue;
            }
        }
        ++it;
    }

    TSimOutput out;
    phase_ = TPhase::Idle;
    downloadSource_.reset();
    if (artic_ && StartTransceiver(command, out))
        return out;
    const std::uint8_t reportedTypeCode = Has(TSimFault::WrongTypeCode) ? ForeignTypeCode : type_->TypeCode;
    auto readData = [&](std::vector<std::uint8_t> data, bool afterAccept) {
        Emit(out, command);
        if (afterAccept) {
            exchange_.Kind = TKind::AckReadData;
            exchange_.Data = std::move(data);
            phase_ = TPhase::AwaitAccept;
        } else {
            for (const std::uint8_t byte : data)
                Emit(out, byte);
        }
    };

    if (command == Wake) {
        Emit(out, Wake);
    } else if (command == OnlineCheck) {
        readData({Online}, false);
    } else if (command == ReadId) {
        // The orvi sends its identity straight after the echo.
        const std::uint16_t serial = Has(TSimFault::WrongSerial) ? static_cast<std::uint16_t>(serial_ + 1) : serial_;
        readData({reportedTypeCode, firmware_, static_cast<std::uint8_t>(serial & 0xFF), static_cast<std::uint8_t>(serial >> 8)},
                 type_->Number != 0);
    } else if (command == type_->ConfirmCommand) {
        readData({reportedTypeCode, firmware_}, true);
    } else if (command == ReadRid) {
        RegisterImage image = rid_;
        if (writtenSinceRead_) {
            for (auto it = faults_.begin(); it != faults_.end(); ++it) {
                if (it->Fault != TSimFault::ReadBackDiffers || it->Command != command)
                    continue;
                if (it->Position >= 1 && static_cast<std::size_t>(it->Position) <= image.size()) {
                    const auto at = static_cast<RegisterImage::Register>(it->Position);
                    image[at] = static_cast<std::uint8_t>(image[at] ^ 0xFF);
                    Log("read back with register " + std::to_string(it->Position) + " spoiled");
                }
                if (--it->Times == 0)
                    faults_.erase(it);
                break;
            }
        }
        writtenSinceRead_ = false;
        readData(Bytes(image), !HasOldCommandForms());
    } else if (command == ReadRam) {
        readData(Bytes(ram_), !HasOldCommandForms());
    } else if (HasOldCommandForms() && command == WriteRid) {
        // The oldest orvis take a block without "U", echoing the image twice.
        Emit(out, command);
        exchange_.Kind = TKind::EchoWrite;
        exchange_.WriteLength = rid_.size();
        exchange_.Echoes = 2;
        phase_ = TPhase::AwaitData;
    } else if (command == WriteClock || command == WriteClockControl || (command == WriteClockTrim && IsTrimRecorder())) {
        // Each byte echoed once, after the PC's "U" (the oldest orvis want none).
        Emit(out, command);
        exchange_.Kind = TKind::EchoWrite;
        exchange_.WriteLength = command == WriteClock ? 6 : command == WriteClockControl ? clockControl_.size() : 1;
        exchange_.Echoes = 1;
        phase_ = HasOldCommandForms() ? TPhase::AwaitData : TPhase::AwaitAccept;
    } else if (command == ReadMemory) {
        Emit(out, command);
        sentPackets_.clear();
        exchange_.Kind = TKind::Download;
        phase_ = TPhase::AwaitAccept;
    } else if (command == WriteRid) {
        // The trim recorders confirm nothing (write mode 1); the others
        // confirm each byte after the PC's "U".
        StartWrite(out, rid_.size());
        exchange_.Confirm = !IsTrimRecorder();
    } else if (command == type_->SettingsWriteCommand) {
        // The hulma-HRT before firmware 7 takes only the first part of the
        // heart-rate block.
        const bool shortBlock = type_->Number == 23 && firmware_ < 7;
        StartWrite(out, shortBlock ? HeartFirstPart : static_cast<std::size_t>(type_->WriteLength));
        exchange_.Confirm = !IsTrimRecorder();
    } else if (IsFlashRecorder() && (command == ErasePage || command == EraseSector)) {
        // Its settings go by the settings-write command and it gets no
        // closing command, so both bytes mean an erase here.
        StartWrite(out, 1);
    } else if (IsBlockFlashRecorder() && (command == EraseBlockChip1 || command == EraseBlockChip2)) {
        // One block number in write mode 1; the PC ends it with 0xCC.
        StartWrite(out, 1);
        exchange_.Confirm = false;
        exchange_.StopEnds = true;
    } else if ((IsBlockFlashRecorder() && (command == EraseChip1 || command == EraseChip2)) ||
               (type_->Number == PopUpType && command == EraseChip1)) {
        Emit(out, command);
        exchange_.Kind = TKind::WholeErase;
        phase_ = TPhase::AwaitAccept;
    } else if (command == WriteSettingsBytes) {
        // The newer layouts take the state byte alone; the older ones the
        // image CRC with it, since the settings changed.
        const bool stateOnly = Reaches(firmware_, type_->IntervalFlags);
        StartWrite(out, stateOnly ? 1 : 3);
        exchange_.Confirm = !stateOnly;
    } else if (command == type_->ClosingCommand) {
        Emit(out, command);
        exchange_.Kind = TKind::Acknowledge;
        phase_ = TPhase::AwaitAccept;
    } else if (command == ReadClock) {
        const TSimClock clock = ClockNow();
        readData({Bcd(clock.Day), Bcd(clock.Month), Bcd(clock.Year), Bcd(clock.Second), Bcd(clock.Minute),
                  HourByte(clock.Hour)},
                 !HasOldCommandForms());
    } else if (command == ReadClockControl) {
        std::array<std::uint8_t, 2> control = clockControl_;
        if (Has(TSimFault::ClockMismatch))
            control[0] ^= 0x01;
        readData({control[0], control[1]}, !HasOldCommandForms());
    } else if (command == ReadClockTrim) {
        readData({clockTrim_}, !HasOldCommandForms());
    } else if (command == StoreVersion) {
        // The recorder puts its own version into its image, CRC and all, and
        // answers with it; the answer's meaning is not known here.
        if (rid_.size() >= VersionRegister && rid_[VersionRegister] != firmware_) {
            rid_[VersionRegister] = firmware_;
            StoreSimImageCRC(rid_, *type_);
        }
        readData({firmware_}, true);
    } else if (command == Initiate && HasOldCommandForms()) {
        // The oldest orvis go to sleep on it: silent until woken.
        Emit(out, command);
        Emit(out, StatusByte());
        asleep_ = true;
        initiated_ = !Has(TSimFault::Refuse);
    } else if (command == RamFromIndicator || command == ClearMemory || command == Initiate) {
        // The status comes with the echo; a "U" that follows it needs no answer.
        Emit(out, command);
        Emit(out, StatusByte());
        exchange_.Kind = TKind::Status;
        phase_ = TPhase::AwaitAccept;
        if (!Has(TSimFault::Refuse) && !Has(TSimFault::NoAnswer))
            Obey(command);
    } else if (std::vector<std::uint8_t> reading = OnlineReading(command); !reading.empty()) {
        // The oldest orvis send their reading straight after the echo.
        readData(std::move(reading), !(type_->Number == 0 && HasOldCommandForms()));
        // The Vostrel CTD measures before it answers.
        if (type_->Number == 25)
            exchange_.DataDelayMs = VostrelCtdMeasureMs;
    }
    return out;
}

// A live reading: a slow wave with a little noise, seeded by the serial so
// that two runs of one recorder agree; empty when the type has no such poll.
std::vector<std::uint8_t> TRecorderSim::OnlineReading(std::uint8_t command)
{
    const int type = type_->Number;
    using Word = TLiveWord;
    constexpr Word T = Word::Temperature, P = Word::Pressure, Ti = Word::Inner, Mid = Word::Middle,
                   Package = Word::Package;
    std::vector<Word> words = OnlineWindowWords(type, command);
    if (words.empty()) {
        if (command == 0x02 && (type == 2 || type == 4 || type == 5 || type == 16))
            words = {T, P};
        else if (command == 0x02 && (type == 1 || type == 30))
            words = {T, P, Ti};
        else if (command == 0x01 && type == 31)
            words = {Ti, T, P};
        else if (command == 0x01 && type == 32)
            words = {Ti, T, P, Mid};
        else if (command == 0x01 && (type == 33 || type == 34))
            words = {T, Mid, P, Mid};
        else if (command == 0x01 && type == 25)
            words = {Ti, T, Mid, Mid, P};
        else if (command == 0x2B && type == 32)
            words = {Mid, Mid, Mid, Mid};
        else if (command == 0x28 && type == 33)
            words = {T, P, Package};
        else if (command == 0x28 && type == 34)
            words = {Package};
        else if ((command == 0x23 || command == 0x2A) && type == 32)
            return {Accept};
        else
            return {};
    }

    const int n = onlinePolls_++;
    const auto noise = [this, n](int channel) {
        const std::uint32_t h = (static_cast<std::uint32_t>(serial_) * 2654435761U) ^
                                (static_cast<std::uint32_t>(n) * 40503U + static_cast<std::uint32_t>(channel) * 97U);
        return static_cast<long double>((h >> 7) % 1000) / 1000.0L - 0.5L;
    };
    constexpr long double Pi = 3.14159265358979323846L;
    TSimPhysical value;
    value.Temperature = 15 + 8 * std::sin(2 * Pi * n / 300.0L) + 0.2L * noise(0);
    value.Pressure = 5 + 4 * std::sin(2 * Pi * n / 600.0L) + 0.05L * noise(1);
    value.InnerTemperature = value.Temperature + 0.5L;
    const TSimCounts counts = CountsOf(*type_, rid_, value);
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](int word) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
    };
    for (const Word w : words) {
        switch (w) {
        case Word::Temperature: put(counts.Temperature); break;
        case Word::Pressure: put(counts.Pressure); break;
        case Word::Inner: put(counts.InnerTemperature); break;
        case Word::Middle: put(2048); break;
        case Word::Conductivity: put(20000 + static_cast<int>(3000 * std::sin(2 * Pi * n / 120.0L))); break;
        case Word::Package:
            for (int i = 0; i < 6; ++i)
                bytes.push_back(static_cast<std::uint8_t>((n * 7 + i * 31) & 0xFF));
            break;
        }
    }
    return bytes;
}

TSimOutput TRecorderSim::AfterAccept()
{
    TSimOutput out;
    phase_ = TPhase::Idle;
    switch (exchange_.Kind) {
    case TKind::AckReadData:
        for (const std::uint8_t byte : exchange_.Data)
            Emit(out, byte);
        if (!out.Bytes.empty())
            out.DelayMs = std::max(out.DelayMs, exchange_.DataDelayMs);
        break;
    case TKind::AckWrite:
    case TKind::EchoWrite:
        if (exchange_.WriteLength > 0)
            phase_ = TPhase::AwaitData;
        break;
    case TKind::Acknowledge:
        // What the recorder does on its closing command is not known here:
        // it acknowledges and changes nothing.
        Emit(out, StatusByte());
        break;
    case TKind::WholeErase:
        out = WholeChipProgress();
        break;
    case TKind::Download:
        packet_ = 1;
        phase_ = TPhase::Download;
        out = SendPacket();
        break;
    case TKind::Upload:
        uploadBlock_.clear();
        uploaded_.clear();
        phase_ = TPhase::Upload;
        break;
    case TKind::ReadData:
    case TKind::Status:
        break;
    }
    return out;
}

void TRecorderSim::StartWrite(TSimOutput &out, std::size_t length)
{
    Emit(out, exchange_.Command);
    exchange_.WriteLength = length;
    exchange_.Kind = TKind::AckWrite;
    if (IsFirstSeries()) {
        exchange_.Kind = TKind::EchoWrite;
        exchange_.Echoes = 2;
    }
    phase_ = TPhase::AwaitAccept;
}

// What the status commands do inside the recorder is not known; these are
// this recorder's own rules.
void TRecorderSim::Obey(std::uint8_t command)
{
    if (command == ClearMemory) {
        // A new sequence records from the start of the memory.
        memory_.Set({});
        UpdateAddresses();
        Log("memory cleared", true);
    } else if (command == Initiate) {
        rid_[StateRegister] = MeasuringState;
        rid_[RunStatusRegister] = InitiatedRunStatus;
        // Both lie outside the image CRC, which stays as the program wrote it.
        initiated_ = true;
        Log("initiated: register 45 := 0, register 47 := 7", true);
    }
}

TSimOutput TRecorderSim::WholeChipProgress()
{
    TSimOutput out;
    const int chip = exchange_.Command == EraseChip2 ? 2 : 1;
    const TPendingFault *silence = Fault(TSimFault::ProgressSilence);
    const TPendingFault *refuse = Fault(TSimFault::ProgressRefuse);
    const TPendingFault *stop = Fault(TSimFault::ProgressStop);
    std::vector<std::uint8_t> sequence;
    for (int i = 0;; ++i) {
        if (silence && silence->Position == i)
            break;
        if (refuse && refuse->Position == i) {
            sequence.push_back(Refused);
            break;
        }
        if (stop && stop->Position == i) {
            sequence.push_back(Stop);
            break;
        }
        if (i == eraseProgressCount_) {
            sequence.push_back(Accept);
            break;
        }
        sequence.push_back(EraseProgress);
    }
    if (Has(TSimFault::NoAnswer))
        sequence.clear();
    if (!sequence.empty() && sequence.back() == Accept) {
        erasedChips_.push_back(chip);
        memory_.Set({});
        UpdateAddresses();
        Log("chip " + std::to_string(chip) + " erased", true);
    } else {
        Log("chip " + std::to_string(chip) + " not erased (fault)");
    }
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i == 0) {
            out.Bytes = {sequence[0]};
            out.DelayMs = eraseProgressMs_;
        } else {
            out.Later.push_back({eraseProgressMs_, {sequence[i]}});
        }
    }
    return out;
}

TSimOutput TRecorderSim::DataByte(std::uint8_t byte)
{
    TSimOutput out;
    exchange_.Written.push_back(byte);
    if (const TPendingFault *fault = Fault(TSimFault::WrongDataEcho);
        fault && static_cast<std::size_t>(fault->Position) == exchange_.Written.size()) {
        Log("data byte " + std::to_string(fault->Position) + " echoed wrong");
        byte ^= 0x5A;
        exchange_.EchoSpoiled = true;
    }
    const bool erase = (IsFlashRecorder() && (exchange_.Command == ErasePage || exchange_.Command == EraseSector)) ||
                       (IsBlockFlashRecorder() && (exchange_.Command == EraseBlockChip1 || exchange_.Command == EraseBlockChip2));
    if (erase) {
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->Fault != TSimFault::EraseFails || it->Command != exchange_.Command || it->Position != byte)
                continue;
            Log("erase of " + std::to_string(byte) + " fails");
            byte ^= 0x5A;
            exchange_.EchoSpoiled = true;
            if (--it->Times == 0)
                faults_.erase(it);
            break;
        }
    }
    if (exchange_.Kind == TKind::EchoWrite) {
        for (int i = 0; i < exchange_.Echoes; ++i)
            Emit(out, byte);
        if (exchange_.Written.size() < exchange_.WriteLength)
            return out;
        FinishWrite();
        phase_ = TPhase::Idle;
        return out;
    }
    Emit(out, byte);
    phase_ = TPhase::AwaitReply;
    return out;
}

void TRecorderSim::FinishWrite()
{
    const std::vector<std::uint8_t> &written = exchange_.Written;
    if (artic_) {
        switch (exchange_.Command) {
        case EraseFlash:
            // Blocks 0 and 1 hold the transceiver program and its header
            // (invented: which blocks hold what).
            if (written[0] <= 1) {
                articProgram_.clear();
                articHeader_.clear();
            }
            return;
        case WriteProgramHeader: articHeader_ = written; return;
        case WriteTxPackage: artic_->SetTxPackage(written); return;
        case LoaderImage:
            loaderImage_ = written;
            loaderInstalled_ = false;
            return;
        default: break;
        }
    }
    if (IsFlashRecorder() && exchange_.Command == ErasePage) {
        erasedPages_.push_back(written.back());
        return;
    }
    if (IsFlashRecorder() && exchange_.Command == EraseSector) {
        // What an erased sector held is not known here: any sector erase
        // leaves the recorder with nothing recorded.
        erasedSectors_.push_back(written.back());
        memory_.Set({});
        UpdateAddresses();
        return;
    }
    if (IsBlockFlashRecorder() && (exchange_.Command == EraseBlockChip1 || exchange_.Command == EraseBlockChip2)) {
        // Likewise any block erase.
        const int chip = exchange_.Command == EraseBlockChip2 ? 2 : 1;
        erasedBlocks_[static_cast<std::size_t>(chip - 1)].push_back(written.back());
        memory_.Set({});
        UpdateAddresses();
        Log("chip " + std::to_string(chip) + " block " + std::to_string(written.back()) + " erased");
        return;
    }
    if (exchange_.Command == WriteClockTrim) {
        clockTrim_ = written.back();
        Log("clock trim := " + std::to_string(clockTrim_));
        return;
    }
    // Taken as it comes: how a recorder treats an image with a wrong CRC is
    // not known here.
    if (exchange_.Command == WriteClock) {
        // Taken in the order the recorder reads it out; it runs on from there.
        auto decimal = [](std::uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); };
        // Two firmwares with a start date get a 2 where the year would be:
        // they keep the year they have.
        const bool noYear = Reaches(firmware_, type_->StartDate) &&
                            ((type_->Number == 24 && firmware_ < 7) || (type_->Number == 4 && firmware_ == 17));
        const int year = noYear ? ClockNow().Year : 2000 + decimal(written[2]);
        const TSimClock clock{year, decimal(written[1]), decimal(written[0]), HourFromByte(written[5]),
                              decimal(written[4]), decimal(written[3])};
        clock_.reset();
        runningFrom_ = SecondsOf(clock);
        runningSince_ = std::chrono::steady_clock::now();
        char text[64];
        std::snprintf(text, sizeof text, "clock := %04d-%02d-%02d %02d:%02d:%02d", clock.Year, clock.Month, clock.Day,
                      clock.Hour, clock.Minute, clock.Second);
        Log(text);
        return;
    }
    if (exchange_.Command == WriteRid) {
        rid_ = RegisterImage(written);
        Log("information image written, " + std::to_string(written.size()) + " registers; register 45 = " +
                std::to_string(rid_.size() >= StateRegister ? rid_[StateRegister] : 0),
            true);
    } else if (exchange_.Command == WriteClockControl) {
        clockControl_ = {written[0], written[1]};
        return;
    } else if (exchange_.Command == WriteSettingsBytes) {
        if (written.size() == 3) {
            const auto at = static_cast<RegisterImage::Register>(type_->CrcPosition);
            rid_[at] = written[0];
            rid_[at + 1] = written[1];
        }
        rid_[StateRegister] = written.back();
        Log("register 45 := " + std::to_string(written.back()), true);
    } else {
        StoreSettingsBlock(written);
    }
    writtenSinceRead_ = true;
}

void TRecorderSim::StoreSettingsBlock(const std::vector<std::uint8_t> &written)
{
    // The pop-up recorder's block starts one register earlier.
    const RegisterImage::Register first = type_->Number == PopUpType ? SettingsBlockStart - 1 : SettingsBlockStart;
    const bool twoParts = written.size() > HeartFirstPart &&
                          ((type_->Number == 23 && firmware_ >= 7) || type_->Number == 26 || type_->Number == 29);
    std::string where;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const RegisterImage::Register at = twoParts && i >= HeartFirstPart
                                               ? static_cast<RegisterImage::Register>(HeartSecondPart + i - HeartFirstPart)
                                               : static_cast<RegisterImage::Register>(first + i);
        if (static_cast<std::size_t>(at) > rid_.size())
            break;
        rid_[at] = written[i];
    }
    if (twoParts)
        where = "registers 16-132 and 201-" + std::to_string(HeartSecondPart + written.size() - HeartFirstPart - 1);
    else
        where = "registers " + std::to_string(first) + "-" + std::to_string(first + written.size() - 1);
    Log("settings written to " + where + "; register 45 = " + std::to_string(rid_[StateRegister]), true);
}

TSimOutput TRecorderSim::Reply(std::uint8_t byte)
{
    TSimOutput out;
    if (byte == Stop && (exchange_.StopConfirms || exchange_.StopEnds) && !exchange_.EchoSpoiled &&
        exchange_.Written.size() == exchange_.WriteLength) {
        if (exchange_.StopConfirms)
            Emit(out, exchange_.Written.back());
        FinishWrite();
        phase_ = TPhase::Idle;
        return out;
    }
    if (byte != Accept) {
        // A stop byte, or anything else, abandons the block unwritten.
        phase_ = TPhase::Idle;
        if (byte == 0xCC)
            return out;
        return Start(byte);
    }
    if (exchange_.Confirm)
        Emit(out, exchange_.Written.back());
    if (exchange_.Written.size() < exchange_.WriteLength) {
        phase_ = TPhase::AwaitData;
        return out;
    }
    FinishWrite();
    phase_ = TPhase::Idle;
    return out;
}

TSimOutput TRecorderSim::DownloadReply(std::uint8_t byte)
{
    if (byte == Accept) {
        ++packet_;
        return SendPacket();
    }
    if (byte == SendAgain)
        return SendPacket();
    phase_ = TPhase::Idle;
    if (byte == Stop)
        return {};
    return Start(byte);
}

TSimOutput TRecorderSim::SendPacket()
{
    TSimOutput out;
    const TSimMemory &source = downloadSource_ ? *downloadSource_ : memory_;
    if (plan_.Start(packet_) >= source.Capacity())
        return out;
    sentPackets_.push_back(packet_);
    // Silence for the whole exchange; a late answer for it comes from Receive.
    if (Has(TSimFault::NoAnswer))
        return out;
    std::vector<std::uint8_t> bytes = BuildPacket(plan_, source, packet_);

    std::vector<TSimFault> faults;
    std::vector<int> dropped;
    for (auto it = packetFaults_.begin(); it != packetFaults_.end();) {
        if (it->Packet == packet_) {
            faults.push_back(it->Fault);
            const auto position = static_cast<std::size_t>(it->Position);
            if (it->Fault == TSimFault::CorruptByte && position < bytes.size())
                bytes[position] ^= 0x01;
            if (it->Fault == TSimFault::DropByte)
                dropped.push_back(it->Position);
            if (--it->Times == 0) {
                it = packetFaults_.erase(it);
                continue;
            }
        }
        ++it;
    }
    auto hit = [&faults](TSimFault fault) { return std::find(faults.begin(), faults.end(), fault) != faults.end(); };
    const auto sequenceAt = static_cast<std::size_t>(plan_.Length(packet_));
    if (hit(TSimFault::RepeatedSequence))
        bytes[sequenceAt] = packet_ > 1 ? plan_.Sequence(packet_ - 1) : static_cast<std::uint8_t>(plan_.FirstSequence - 1);
    if (hit(TSimFault::BadChecksum))
        bytes.back() ^= 0xFF;
    std::sort(dropped.rbegin(), dropped.rend());
    for (const int position : dropped)
        if (position >= 0 && static_cast<std::size_t>(position) < bytes.size())
            bytes.erase(bytes.begin() + position);
    if (hit(TSimFault::ShortPacket))
        bytes.resize(bytes.size() / 2);
    if (hit(TSimFault::EmptyPacket))
        bytes.resize(1);
    if (hit(TSimFault::PortLost))
        lineLost_ = true;
    if (hit(TSimFault::NoAnswer) || lineLost_)
        bytes.clear();
    if (hit(TSimFault::LateAnswer))
        out.DelayMs = LateAnswerDelayMs;
    out.Bytes = std::move(bytes);
    return out;
}

TSimArtic &TRecorderSim::Artic()
{
    if (!artic_)
        throw std::logic_error("Only the pop-up recorder (type 32) has a satellite transceiver");
    return *artic_;
}

const TSimArtic &TRecorderSim::Artic() const
{
    if (!artic_)
        throw std::logic_error("Only the pop-up recorder (type 32) has a satellite transceiver");
    return *artic_;
}

void TRecorderSim::SetArticScenario(TSimArtic::TScenario scenario, std::uint32_t messageId, std::uint8_t messageKind,
                                    int afterPolls)
{
    std::lock_guard guard(lock_);
    TSimArtic &artic = Artic();
    artic.Scenario = scenario;
    artic.MessageId = messageId;
    artic.MessageKind = messageKind;
    artic.MessageAfterPolls = afterPolls;
}

void TRecorderSim::SetArticIntReg(std::array<std::uint8_t, 3> intReg)
{
    std::lock_guard guard(lock_);
    Artic().SetIntReg(intReg);
}

std::uint8_t TRecorderSim::ArticInterruptLines() const
{
    std::lock_guard guard(lock_);
    return Artic().InterruptLines();
}

bool TRecorderSim::BurnWireOn() const
{
    std::lock_guard guard(lock_);
    return Artic().BurnWireOn();
}

std::vector<std::uint8_t> TRecorderSim::ArticProgram() const
{
    std::lock_guard guard(lock_);
    return articProgram_;
}

std::vector<std::uint8_t> TRecorderSim::ArticHeader() const
{
    std::lock_guard guard(lock_);
    return articHeader_;
}

void TRecorderSim::SetArticProgram(std::vector<std::uint8_t> program, std::vector<std::uint8_t> header)
{
    std::lock_guard guard(lock_);
    Artic();
    articProgram_ = std::move(program);
    articHeader_ = std::move(header);
}

std::vector<std::uint8_t> TRecorderSim::ArticLoaderImage() const
{
    std::lock_guard guard(lock_);
    return loaderImage_;
}

bool TRecorderSim::ArticLoaderInstalled() const
{
    std::lock_guard guard(lock_);
    return loaderInstalled_;
}

void TRecorderSim::FailUploadBlockCrc(int times)
{
    std::lock_guard guard(lock_);
    badBlockCrc_ = std::max(times, 0);
}

void TRecorderSim::SkipUploadAcknowledge(int times)
{
    std::lock_guard guard(lock_);
    noBlockAcknowledge_ = std::max(times, 0);
}

bool TRecorderSim::StartTransceiver(std::uint8_t command, TSimOutput &out)
{
    switch (command) {
    case EraseFlash:
        // One block number, confirmed after the PC's stop byte.
        StartWrite(out, 1);
        exchange_.StopConfirms = true;
        return true;
    case WriteProgramHeader:
        StartWrite(out, ProgramHeaderLength);
        exchange_.Confirm = false;
        return true;
    case WriteTxPackage:
        StartWrite(out, TxPackageLength);
        exchange_.Confirm = false;
        return true;
    case LoaderImage:
        // The whole image in one write; a count cut to 16 bits would leave
        // the recorder waiting for bytes that never come.
        StartWrite(out, ArticLoaderLength);
        exchange_.Confirm = false;
        return true;
    case LoaderDone:
        Emit(out, command);
        exchange_.Kind = TKind::Acknowledge;
        phase_ = TPhase::AwaitAccept;
        loaderInstalled_ = loaderImage_.size() == ArticLoaderLength;
        return true;
    case LoadChip:
        Emit(out, command);
        exchange_.Kind = TKind::AckReadData;
        exchange_.Data = artic_->LoadProgram();
        phase_ = TPhase::AwaitAccept;
        return true;
    case UploadProgram:
        Emit(out, command);
        exchange_.Kind = TKind::Upload;
        phase_ = TPhase::AwaitAccept;
        return true;
    case ReadProgram:
        StartBufferDownload(out, articProgram_);
        return true;
    case ReadProgramHeader: {
        std::vector<std::uint8_t> header = articHeader_;
        header.resize(ProgramHeaderLength, 0xFF);
        Emit(out, command);
        exchange_.Kind = TKind::AckReadData;
        exchange_.Data = std::move(header);
        phase_ = TPhase::AwaitAccept;
        return true;
    }
    default: break;
    }
    for (const TBufferCommand &buffer : BufferCommands) {
        if (buffer.Command != command)
            continue;
        std::uint32_t size = 0;
        const auto at = static_cast<RegisterImage::Register>(BufferSizesRegister + (buffer.Value - 1) * 4);
        if (ram_.size() >= static_cast<std::size_t>(at + 3))
            for (int i = 3; i >= 0; --i)
                size = size << 8 | ram_[at + i];
        if (size == 0 || size > 1000000)
            size = buffer.DefaultSize;
        std::vector<std::uint8_t> bytes(size);
        // Invented contents: a pattern of the command and the position.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(command + i * 7);
        StartBufferDownload(out, std::move(bytes));
        return true;
    }
    std::optional<std::vector<std::uint8_t>> answer = artic_->Answer(command);
    if (!answer)
        return false;
    Emit(out, command);
    exchange_.Kind = TKind::AckReadData;
    exchange_.Data = std::move(*answer);
    phase_ = TPhase::AwaitAccept;
    return true;
}

void TRecorderSim::StartBufferDownload(TSimOutput &out, std::vector<std::uint8_t> bytes)
{
    // Room for the packet plan's first short packet and the last one's filler.
    TSimMemory source(bytes.size() + 2 * UploadBlockLength);
    source.Set(std::move(bytes));
    Emit(out, exchange_.Command);
    sentPackets_.clear();
    exchange_.Kind = TKind::Download;
    phase_ = TPhase::AwaitAccept;
    downloadSource_ = std::move(source);
}

TSimOutput TRecorderSim::UploadByte(std::uint8_t byte)
{
    TSimOutput out;
    uploadBlock_.push_back(byte);
    if (uploadBlock_.size() < UploadBlockLength)
        return out;
    std::uint16_t crc = Crc16(uploadBlock_, static_cast<std::uint16_t>(UploadBlockLength), 0);
    if (badBlockCrc_ > 0) {
        --badBlockCrc_;
        crc ^= 0xFFFF;
    }
    // Low byte first, unlike the packet checksums.
    Emit(out, static_cast<std::uint8_t>(crc & 0xFF));
    Emit(out, static_cast<std::uint8_t>(crc >> 8));
    phase_ = TPhase::UploadReply;
    return out;
}

TSimOutput TRecorderSim::UploadReply(std::uint8_t byte)
{
    TSimOutput out;
    if (byte == SendAgain) {
        uploadBlock_.clear();
        phase_ = TPhase::Upload;
        return out;
    }
    if (byte != Accept) {
        phase_ = TPhase::Idle;
        return Start(byte);
    }
    uploaded_.insert(uploaded_.end(), uploadBlock_.begin(), uploadBlock_.end());
    uploadBlock_.clear();
    // What came so far is in the flash, also when the PC gives up.
    articProgram_ = uploaded_;
    if (noBlockAcknowledge_ > 0)
        --noBlockAcknowledge_;
    else
        Emit(out, Accept);
    // The header written before tells how many blocks come; without one the
    // upload ends when the PC falls silent.
    std::size_t expected = 0;
    if (articHeader_.size() == ProgramHeaderLength) {
        for (std::size_t i = 0; i < ProgramHeaderLength; i += 2)
            expected += articHeader_[i] | articHeader_[i + 1] << 8;
        expected = (expected + UploadBlockLength - 1) / UploadBlockLength * UploadBlockLength;
    }
    phase_ = expected != 0 && uploaded_.size() >= expected ? TPhase::Idle : TPhase::Upload;
    return out;
}

} // namespace pelagon::sim
