/*
 * Simulates a recorder on the serial line: Receive takes the PC's bytes one at a time and runs a
 * phase machine (Idle, AwaitAccept, AwaitData, AwaitReply, Download, Upload, UploadReply) that
 * returns the bytes to send back and how long to wait first. Start chooses the exchange from the
 * ordered rows of CommandTable, after moving the matching injected faults into the exchange; later
 * phases handle accepts, data bytes and their echoes, download packets and program uploads. Emit
 * is where an exchange's answer bytes are sent and where per-position faults apply. Public members
 * take lock_, while private helpers such as ClockNow, Has, Emit and Facts expect the caller to
 * hold it already.
 */
#include "recorder-sim/recorder_sim.h"

#include "recorder-sim/sim_images.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/sim_protocol.h"

#include "core/images/checksums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace pelagon::sim {

using namespace protocol;

namespace {

// Turns a type number into its table row, or throws invalid_argument that names the types the
// simulator can be. type_ and queued recorders keep the returned reference as a pointer.
const TSimType &CheckedType(int type)
{
    const TSimType *row = FindSimType(type);
    if (!row)
        throw std::invalid_argument("The software recorder cannot be type " + std::to_string(type) + "; it can be " +
                                    SimTypeList());
    return *row;
}

// Fault names as FaultFromName matches them, with a one-line description of each. POSITION and =MS
// in a description mark the position and delay arguments that the fault takes.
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
    // Upper-case digits, so 0x1E gives "0x1E": 0x1E >> 4 is 1, giving '1', and 0x1E & 0x0F is 14,
    // giving 'E'.
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[byte >> 4] + Digits[byte & 0x0F];
}

std::string CommandName(std::uint8_t command)
{
    // An empty name for any other byte, so Start logs only the hex. Two bytes share the type
    // confirmation name.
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

// The calendar moment, taken as UTC, of seconds since 1970: the written
// clock runs on in these, free of the host's time zone.
TSimClock ClockOf(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // gmtime_r ignores the host's time zone; tm_year counts from 1900 and tm_mon from 0, hence the
    // two corrections below.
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

// Time for 64 characters of 10 bits each at the given speed, kept between 250 and 500 ms.
// Examples: 9600 baud gives 640000 / 9600 = 66, raised to 250; 2400 gives 266; 1200 gives 533, cut
// to 500. A speed of 0 or below gives 250.
int AbandonAfterMs(int baudRate)
{
    constexpr int shortest = 250;
    constexpr int longest = 500;
    if (baudRate <= 0)
        return shortest;
    const long long characters = 64LL * 10 * 1000 / baudRate;
    return static_cast<int>(std::clamp<long long>(characters, shortest, longest));
}

// The initializers after type_ read type_ and firmware_, so those two must be declared before
// plan_ and memory_. A missing firmware takes the type's default.
TRecorderSim::TRecorderSim(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware)
    : type_(&CheckedType(type)),
      serial_(serial),
      firmware_(firmware.value_or(type_->DefaultFirmware)),
      plan_(PacketPlan(*type_, firmware_)),
      memory_(sim::MemoryCapacity(*type_, firmware_)),
      clockControl_{ClockControl1, ClockControl2}
{
    // Both images are built from the recorder's facts, with the initiation day at its default.
    // Only the pop-up type gets a transceiver, and only types 33 and 34 get the acoustic part.
    const TSimRecorderFacts facts = Facts();
    rid_ = BuildInformationImage(facts);
    ram_ = BuildRamImage(facts);
    if (type_->Number == PopUpType)
        artic_.emplace();
    if (type_->Number == 33 || type_->Number == 34)
        acoustic_.emplace(type_->Number);
}

// Swaps in another recorder's identity between exchanges; Receive calls it while holding lock_.
// The images, memory, erase records, trim, sleep, initiation and the exchange all start over; the
// log line is marked as changing the image.
void TRecorderSim::Become(const TSimType &type, std::uint16_t serial, std::uint8_t firmware)
{
    type_ = &type;
    serial_ = serial;
    firmware_ = firmware;
    plan_ = PacketPlan(type, firmware);
    memory_ = TSimMemory(sim::MemoryCapacity(type, firmware));
    const TSimRecorderFacts facts = Facts();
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
    // Checked before locking, so a bad type throws and leaves the queue unchanged. Receive pops
    // the queue at a wake byte once the current recorder is initiated.
    const TSimType &row = CheckedType(type);
    std::lock_guard guard(lock_);
    nextRecorders_.push_back({&row, serial, firmware.value_or(row.DefaultFirmware)});
}

void TRecorderSim::SetLogSink(TLogSink sink)
{
    std::lock_guard guard(lock_);
    logSink_ = std::move(sink);
}

// Callers in this file call Log while holding lock_, so the sink runs under that lock.
void TRecorderSim::Log(const std::string &line, bool imageChanged)
{
    if (logSink_)
        logSink_(line, imageChanged);
}

void TRecorderSim::SetRidRegister(int number, std::uint8_t value)
{
    std::lock_guard guard(lock_);
    // Registers count from 1 to the image size: 0 or size + 1 throw. After the change the image's
    // CRC is stored again.
    if (number < 1 || static_cast<std::size_t>(number) > rid_.size())
        throw std::out_of_range("The information image has no register " + std::to_string(number));
    rid_[static_cast<RegisterImage::Register>(number)] = value;
    StoreSimImageCRC(rid_, *type_);
}

// No lock of its own: it runs in the constructor or under a caller's lock.
TSimRecorderFacts TRecorderSim::Facts() const
{
    return {.Type = type_, .Serial = serial_, .Firmware = firmware_, .Initiated = initiationDay_};
}

void TRecorderSim::SetInitiationDay(const TSimDay &day)
{
    std::lock_guard guard(lock_);
    initiationDay_ = day;
    // Rebuilds both images from scratch, which drops earlier register changes; UpdateAddresses
    // then puts back the memory address registers.
    const TSimRecorderFacts facts = Facts();
    rid_ = BuildInformationImage(facts);
    ram_ = BuildRamImage(facts);
    UpdateAddresses();
}

void TRecorderSim::SetPowerDown(bool on)
{
    std::lock_guard guard(lock_);
    ram_[PowerDownRegister] = on ? 1 : 0;
}

void TRecorderSim::SetBoxBaudRate(int baudRate)
{
    std::lock_guard guard(lock_);
    // A negative speed becomes 0, which turns the box check off in Receive.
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
    // Chips 1 and 2 map to indices 0 and 1; the chip number is checked before the lock is taken.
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
    // Decides whether CommandTable's clock-trim write row applies to this recorder.
    return Reaches(firmware_, type_->IntervalFlags);
}

bool TRecorderSim::IsBlockFlashRecorder() const
{
    // Only types 25 and 31 take the block and whole-chip erase rows.
    return type_->Number == 25 || type_->Number == 31;
}

// The hour register counts to 24 while bit 0x20 of the second control byte
// is set; otherwise 1 to 12 with 0x20 marking the afternoon (BCD 12 stands
// for midnight, 32 for noon).
std::uint8_t TRecorderSim::HourByte(int hour) const
{
    // 24-hour mode stores the hour as plain BCD. In 12-hour mode, hour 15 becomes 15 - 12 + 20 =
    // 23, stored as BCD 0x23: 3 with the afternoon bit 0x20. Hour 0 is stored as 0x12 and hour 12
    // as 0x32.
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
    // Decodes the BCD digits without checking them: 0x23 gives 23, which maps to 23 - 20 + 12 =
    // 15. In 12-hour mode 12 becomes 0, 32 becomes 12, and 1 to 11 pass through as they are.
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
    TSimRecorderFacts facts = Facts();
    // Once the recording has wrapped its ring, the address follows the ring position and not the
    // amount of memory used.
    facts.MemoryUsed = ringWraps_ > 0 ? ringPosition_ : memory_.Used();
    StoreMemoryAddress(rid_, ram_, facts);
    // Type 3 also keeps the wrap count, capped at 255. The size check keeps a short image from
    // being written past its end.
    if (type_->Number == 3 && rid_.size() >= RingWrapsRegister)
        rid_[RingWrapsRegister] = static_cast<std::uint8_t>(std::min(ringWraps_, 255));
}

void TRecorderSim::SetClock(std::optional<TSimClock> clock)
{
    std::lock_guard guard(lock_);
    // Either a fixed clock or none. Clearing runningFrom_ stops any written clock that was
    // running, so ClockNow falls back to this value or to host time.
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
    // Order of precedence: a fixed clock, then the written clock carried on by steady-clock
    // seconds (as UTC), then the host's local time.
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
    // Only type 0 with serial 549 or lower uses the old forms of the information write and
    // initiate rows.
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
    // Throws on other types. It hands out the acoustic part without taking lock_.
    if (!acoustic_)
        throw std::logic_error("Only the acoustic recorders (types 33 and 34) have acoustic commands");
    return *acoustic_;
}

std::vector<std::uint8_t> TRecorderSim::TakeStreamBytes()
{
    std::lock_guard guard(lock_);
    // Empty for recorders that are not acoustic. The pty server writes these bytes after every
    // poll, whether or not the PC has sent anything.
    return acoustic_ ? acoustic_->TakeStreamBytes(TSimAcoustic::TClock::now()) : std::vector<std::uint8_t>{};
}

int TRecorderSim::NextStreamInMs() const
{
    std::lock_guard guard(lock_);
    const auto next = acoustic_ ? acoustic_->NextStreamTime() : std::nullopt;
    // -1 means no stream is due. An overdue stream gives 0, so the server's poll returns at once.
    if (!next)
        return -1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - TSimAcoustic::TClock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

void TRecorderSim::AbandonExchange()
{
    std::lock_guard guard(lock_);
    // Drops the exchange together with the faults taken into it. Those faults were already counted
    // off in faults_, so they are not served again.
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
    // The short form: no skipped exchanges and no delay.
    InjectFault(fault, command, position, times, 0, 0);
}

void TRecorderSim::InjectFault(TSimFault fault, std::uint8_t command, int position, int times, int skip, int delayMs)
{
    std::lock_guard guard(lock_);
    // A count of 0 or less adds nothing. The fifth field, which packet faults use for their packet
    // number, is 0 here.
    if (times > 0)
        faults_.push_back({fault, command, position, times, 0, std::max(skip, 0), std::max(delayMs, 0)});
}

const TRecorderSim::TPendingFault *TRecorderSim::Fault(TSimFault fault) const
{
    // The first matching fault of the current exchange, for reading its position or delay.
    for (const TPendingFault &f : exchange_.Faults)
        if (f.Fault == fault)
            return &f;
    return nullptr;
}

void TRecorderSim::InjectPacketFault(TSimFault fault, int packet, int times, int position)
{
    // Packet faults are checked before locking; they are stored against the read memory command
    // with their packet number, which counts from 1.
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
    // Faults already taken into the current exchange stay with it until it ends.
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
    // Clears the lost flag and any half-done exchange. A pty server that has hung up still needs
    // replacing.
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
    // Stores the image as given; unlike SetRidRegister, it does not store the CRC again.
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
    // A filled memory has no ring wraps, so the address registers follow the bytes in use.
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
    // Works on copies, so rid_, ram_ and memory_ stay as they were if preparing or generating
    // throws.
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
    // Built from memory_, not from a download source that Start may have set.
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
    // Once the line is lost, every byte gets no answer until RestoreLine.
    if (lineLost_)
        return out;
    // The box passes nothing at a speed other than its own.
    if (boxBaudRate_ > 0 && lineBaudRate_ != boxBaudRate_)
        return out;
    // A queued recorder takes over at a wake byte between exchanges after initiation, and the new
    // recorder then handles that same wake.
    if (byte == Wake && phase_ == TPhase::Idle && initiated_ && !nextRecorders_.empty()) {
        const TNextRecorder next = nextRecorders_.front();
        nextRecorders_.pop_front();
        Become(*next.Type, next.Serial, next.Firmware);
    }
    // A sleeping recorder ignores everything but wake; the wake then goes on to start its exchange
    // as usual.
    if (asleep_) {
        if (byte != Wake)
            return out;
        asleep_ = false;
    }
    // Acoustic commands are tried first between exchanges. Their answer also depends on RAM word
    // 108, or 0 when RAM is too short to hold it.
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
    // Any byte other than the accept drops the exchange that was offered, and Start treats that
    // byte as a new command.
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
    // A port-lost fault in this exchange drops the line after the answer is worked out, and the
    // answer is thrown away.
    if (Has(TSimFault::PortLost))
        lineLost_ = true;
    if (lineLost_)
        return {};
    if (Has(TSimFault::LateAnswer) && !out.Bytes.empty())
        out.DelayMs = LateAnswerDelayMs;
    // Only the exchange's first answer is late.
    const TPendingFault *slow = Fault(TSimFault::Slow);
    // Sent counts every byte the exchange has emitted, dropped ones included, so it equals this
    // output's size only for the first answer. Example: a one-byte echo of the command has Sent 1
    // and size 1 and is late; the next one-byte answer has Sent 2 and is not.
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
    // Positions count from 0 over the exchange's answer bytes and advance even when a byte is held
    // back, so faults aimed at later positions still land where intended.
    const int position = exchange_.Sent++;
    if (Has(TSimFault::NoAnswer))
        return;
    for (const TPendingFault &fault : exchange_.Faults) {
        if (fault.Position != position)
            continue;
        // A fault at this position drops the byte, replaces it (XOR 0x5A) or flips its low bit
        // (0x55 becomes 0x54).
        switch (fault.Fault) {
        case TSimFault::DropByte: return;
        case TSimFault::WrongEcho: byte ^= 0x5A; break;
        case TSimFault::CorruptByte: byte ^= 0x01; break;
        default: break;
        }
    }
    out.Bytes.push_back(byte);
}

// The commands in the order the recorder tries them: the first row whose
// byte and condition fit starts the exchange. A byte may have several rows
// (the oldest orvis' forms, the flash recorders' erases), so the order
// counts.
std::span<const TRecorderSim::TCommandRow> TRecorderSim::CommandTable()
{
    using R = TRecorderSim;
    // A row's byte is either fixed or, when OfType is set, read from the type. When is a predicate
    // on the recorder. Example: WriteRid goes to the old form when HasOldCommandForms holds, and
    // otherwise to the row further down.
    static constexpr std::array<TCommandRow, 30> Rows{{
        {Wake, nullptr, nullptr, &R::StartWake},
        {OnlineCheck, nullptr, nullptr, &R::StartOnlineCheck},
        {ReadId, nullptr, nullptr, &R::StartIdentity},
        {0, &TSimType::ConfirmCommand, nullptr, &R::StartTypeConfirmation},
        {ReadRid, nullptr, nullptr, &R::StartRidRead},
        {ReadRam, nullptr, nullptr, &R::StartRamRead},
        {WriteRid, nullptr, &R::HasOldCommandForms, &R::StartOldRidWrite},
        {WriteClock, nullptr, nullptr, &R::StartClockWrite},
        {WriteClockControl, nullptr, nullptr, &R::StartClockWrite},
        {WriteClockTrim, nullptr, &R::IsTrimRecorder, &R::StartClockWrite},
        {ReadMemory, nullptr, nullptr, &R::StartDownload},
        {WriteRid, nullptr, nullptr, &R::StartRidWrite},
        {0, &TSimType::SettingsWriteCommand, nullptr, &R::StartSettingsWrite},
        {ErasePage, nullptr, &R::IsFlashRecorder, &R::StartFlashErase},
        {EraseSector, nullptr, &R::IsFlashRecorder, &R::StartFlashErase},
        {EraseBlockChip1, nullptr, &R::IsBlockFlashRecorder, &R::StartBlockErase},
        {EraseBlockChip2, nullptr, &R::IsBlockFlashRecorder, &R::StartBlockErase},
        {EraseChip1, nullptr, &R::IsBlockFlashRecorder, &R::StartWholeErase},
        {EraseChip2, nullptr, &R::IsBlockFlashRecorder, &R::StartWholeErase},
        {EraseChip1, nullptr, &R::IsPopUp, &R::StartWholeErase},
        {WriteSettingsBytes, nullptr, nullptr, &R::StartSettingsBytesWrite},
        {0, &TSimType::ClosingCommand, nullptr, &R::StartClosing},
        {ReadClock, nullptr, nullptr, &R::StartClockRead},
        {ReadClockControl, nullptr, nullptr, &R::StartClockControlRead},
        {ReadClockTrim, nullptr, nullptr, &R::StartClockTrimRead},
        {StoreVersion, nullptr, nullptr, &R::StartVersionStore},
        {Initiate, nullptr, &R::HasOldCommandForms, &R::StartOldInitiate},
        {RamFromIndicator, nullptr, nullptr, &R::StartStatusCommand},
        {ClearMemory, nullptr, nullptr, &R::StartStatusCommand},
        {Initiate, nullptr, nullptr, &R::StartStatusCommand},
    }};
    return Rows;
}

bool TRecorderSim::Fits(const TCommandRow &row, std::uint8_t command) const
{
    // For OfType rows, the byte comes from the type row through a member pointer, and the row's
    // own Command of 0 is ignored.
    const std::uint8_t byte = row.OfType ? type_->*row.OfType : row.Command;
    return command == byte && (!row.When || (this->*row.When)());
}

TSimOutput TRecorderSim::Start(std::uint8_t command)
{
    commands_.push_back(command);
    exchange_ = TExchange{};
    exchange_.Command = command;
    const std::string name = CommandName(command);
    Log(Hex(command) + (name.empty() ? "" : " " + name));
    // For each pending fault on this command, a positive Skip is used up first. After that the
    // fault is copied into the exchange and Times counts down, and the fault is removed at 0.
    // Example: skip 1 and times 2 leave the next exchange alone and hit the two after it. Erase
    // and read-back faults stay in faults_ for later steps.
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
    // Each exchange starts idle and reads downloads from memory_ unless its start function sets a
    // source.
    phase_ = TPhase::Idle;
    downloadSource_.reset();
    // The pop-up recorder's transceiver gets the first chance at the byte.
    if (artic_ && StartTransceiver(command, out))
        return out;
    for (const TCommandRow &row : CommandTable()) {
        // The first row that fits wins, and its start function fills out and sets the phase.
        if (Fits(row, command)) {
            (this->*row.Begin)(out, command);
            return out;
        }
    }
    // Any other byte: a live reading where the type has one, else silence.
    StartOnlineReading(out, command);
    return out;
}

TSimOutput TRecorderSim::AfterAccept()
{
    // The exchange ends unless its kind moves the phase on. Read data is sent with its own delay;
    // a write waits for data only when it has a length.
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
        // Downloads start at packet 1 and send it at once.
        packet_ = 1;
        phase_ = TPhase::Download;
        out = SendPacket();
        break;
    case TKind::Upload:
        // Each upload starts from an empty block and an empty program.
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

TSimOutput TRecorderSim::DataByte(std::uint8_t byte)
{
    TSimOutput out;
    // Written counts from 1 for WrongDataEcho: the fault at position 2 spoils the echo of the
    // second data byte.
    exchange_.Written.push_back(byte);
    if (const TPendingFault *fault = Fault(TSimFault::WrongDataEcho);
        fault && static_cast<std::size_t>(fault->Position) == exchange_.Written.size()) {
        Log("data byte " + std::to_string(fault->Position) + " echoed wrong");
        byte ^= 0x5A;
        exchange_.EchoSpoiled = true;
    }
    // In the erase exchanges the data byte is the page, sector or block number. EraseFails is
    // matched against that number, spoils the echo and counts down its Times.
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
    // Echo writes send Echoes copies of each byte with no reply needed, and finish once
    // WriteLength bytes have come.
    if (exchange_.Kind == TKind::EchoWrite) {
        for (int i = 0; i < exchange_.Echoes; ++i)
            Emit(out, byte);
        if (exchange_.Written.size() < exchange_.WriteLength)
            return out;
        FinishWrite();
        phase_ = TPhase::Idle;
        return out;
    }
    // Other writes echo once and wait for the PC to accept before the next byte.
    Emit(out, byte);
    phase_ = TPhase::AwaitReply;
    return out;
}

TSimOutput TRecorderSim::Reply(std::uint8_t byte)
{
    TSimOutput out;
    // Stop ends the write early only when the exchange allows it, no echo was spoiled and every
    // byte has been written; StopConfirms also echoes the last byte.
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
        // 0xCC ends the exchange silently; any other byte starts a new one.
        if (byte == 0xCC)
            return out;
        return Start(byte);
    }
    // Confirming exchanges echo the accepted byte once more before the next byte or the finish.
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
    // Accept moves to the next packet; SendAgain sends the same packet again.
    if (byte == Accept) {
        ++packet_;
        return SendPacket();
    }
    if (byte == SendAgain)
        return SendPacket();
    phase_ = TPhase::Idle;
    // Stop ends the download silently; any other byte is taken as a new command.
    if (byte == Stop)
        return {};
    return Start(byte);
}

TSimOutput TRecorderSim::SendPacket()
{
    TSimOutput out;
    const TSimMemory &source = downloadSource_ ? *downloadSource_ : memory_;
    // A packet that would start past the source's capacity gets no answer, which ends the
    // download, though the phase stays Download.
    if (plan_.Start(packet_) >= source.Capacity())
        return out;
    // The packet is recorded as sent even when a fault silences it.
    sentPackets_.push_back(packet_);
    // Silence for the whole exchange; a late answer for it comes from Receive.
    if (Has(TSimFault::NoAnswer))
        return out;
    std::vector<std::uint8_t> bytes = BuildPacket(plan_, source, packet_);

    std::vector<TSimFault> faults;
    std::vector<int> dropped;
    // Every packet fault for this packet number applies and counts its Times down. CorruptByte
    // flips bit 0 at its position; the positions of dropped bytes are kept for later.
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
    // The sequence byte sits right after the packet's data, at index Length. A repeated sequence
    // takes the one before; for packet 1 that is FirstSequence - 1.
    const auto sequenceAt = static_cast<std::size_t>(plan_.Length(packet_));
    if (hit(TSimFault::RepeatedSequence))
        bytes[sequenceAt] = packet_ > 1 ? plan_.Sequence(packet_ - 1) : static_cast<std::uint8_t>(plan_.FirstSequence - 1);
    if (hit(TSimFault::BadChecksum))
        bytes.back() ^= 0xFF;
    // Highest positions go first so each erase leaves the lower positions in place: for drops at 3
    // and 5, 5 goes first, then 3.
    std::sort(dropped.rbegin(), dropped.rend());
    for (const int position : dropped)
        if (position >= 0 && static_cast<std::size_t>(position) < bytes.size())
            bytes.erase(bytes.begin() + position);
    if (hit(TSimFault::ShortPacket))
        bytes.resize(bytes.size() / 2);
    // Applied after ShortPacket, so an empty packet keeps only its first byte even when both
    // faults hit.
    if (hit(TSimFault::EmptyPacket))
        bytes.resize(1);
    // The line goes down with this packet, and Receive then sends nothing.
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
    // Throws for every type but the pop-up. The setters below call it to refuse other types before
    // they store anything.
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
    // Called only for its check, so a recorder that is not a pop-up throws before anything is
    // stored.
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
    // Negative counts become 0. Each of the next that many upload blocks gets a CRC with all bits
    // inverted.
    badBlockCrc_ = std::max(times, 0);
}

void TRecorderSim::SkipUploadAcknowledge(int times)
{
    std::lock_guard guard(lock_);
    // Negative counts become 0. Each of the next that many accepted blocks is stored without the
    // recorder's accept byte.
    noBlockAcknowledge_ = std::max(times, 0);
}

TSimOutput TRecorderSim::UploadByte(std::uint8_t byte)
{
    TSimOutput out;
    uploadBlock_.push_back(byte);
    // Bytes gather until one whole block has arrived; until then nothing is answered.
    if (uploadBlock_.size() < UploadBlockLength)
        return out;
    // CRC-16 of the block starting from 0, inverted with XOR 0xFFFF while badBlockCrc_ lasts, and
    // then sent for the PC to check.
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
    // SendAgain throws the block away and waits for it to come again; any byte other than Accept
    // starts a new command.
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
    // The header holds 16-bit words, low byte first. Their sum, rounded up to whole blocks, is the
    // program's length: with words 300 and 100 and blocks of 128 bytes, 400 rounds up to 512.
    if (articHeader_.size() == ProgramHeaderLength) {
        for (std::size_t i = 0; i < ProgramHeaderLength; i += 2)
            expected += articHeader_[i] | articHeader_[i + 1] << 8;
        expected = (expected + UploadBlockLength - 1) / UploadBlockLength * UploadBlockLength;
    }
    // The upload ends once that length has arrived. With no header it goes on until the PC falls
    // silent and the server abandons the exchange.
    phase_ = expected != 0 && uploaded_.size() >= expected ? TPhase::Idle : TPhase::Upload;
    return out;
}

} // namespace pelagon::sim
