// What each command does once the dispatch (recorder_sim.cpp) has chosen
// it: the start of its exchange, the effect of a finished write, the live
// readings and the pop-up recorder's transceiver commands.
#include "recorder-sim/recorder_sim.h"

#include "recorder-sim/online_windows.h"
#include "recorder-sim/sim_images.h"
#include "recorder-sim/sim_protocol.h"

#include "core/images/checksums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace pelagon::sim {

using namespace protocol;

namespace {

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

// Seconds since 1970 of a calendar moment taken as UTC: the written clock
// runs on in these, free of the host's time zone.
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

} // namespace

std::uint8_t TRecorderSim::ReportedTypeCode() const
{
    return Has(TSimFault::WrongTypeCode) ? ForeignTypeCode : type_->TypeCode;
}

bool TRecorderSim::IsPopUp() const
{
    return type_->Number == PopUpType;
}

void TRecorderSim::ReadData(TSimOutput &out, std::uint8_t command, std::vector<std::uint8_t> data, bool afterAccept)
{
    Emit(out, command);
    if (afterAccept) {
        exchange_.Kind = TKind::AckReadData;
        exchange_.Data = std::move(data);
        phase_ = TPhase::AwaitAccept;
    } else {
        for (const std::uint8_t byte : data)
            Emit(out, byte);
    }
}

void TRecorderSim::StartWake(TSimOutput &out, std::uint8_t)
{
    Emit(out, Wake);
}

void TRecorderSim::StartOnlineCheck(TSimOutput &out, std::uint8_t command)
{
    ReadData(out, command, {Online}, false);
}

void TRecorderSim::StartIdentity(TSimOutput &out, std::uint8_t command)
{
    // The orvi sends its identity straight after the echo.
    const std::uint16_t serial = Has(TSimFault::WrongSerial) ? static_cast<std::uint16_t>(serial_ + 1) : serial_;
    ReadData(out, command,
             {ReportedTypeCode(), firmware_, static_cast<std::uint8_t>(serial & 0xFF), static_cast<std::uint8_t>(serial >> 8)},
             type_->Number != 0);
}

void TRecorderSim::StartTypeConfirmation(TSimOutput &out, std::uint8_t command)
{
    ReadData(out, command, {ReportedTypeCode(), firmware_}, true);
}

void TRecorderSim::StartRidRead(TSimOutput &out, std::uint8_t command)
{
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
    ReadData(out, command, Bytes(image), !HasOldCommandForms());
}

void TRecorderSim::StartRamRead(TSimOutput &out, std::uint8_t command)
{
    ReadData(out, command, Bytes(ram_), !HasOldCommandForms());
}

void TRecorderSim::StartOldRidWrite(TSimOutput &out, std::uint8_t command)
{
    // The oldest orvis take a block without "U", echoing the image twice.
    Emit(out, command);
    exchange_.Kind = TKind::EchoWrite;
    exchange_.WriteLength = rid_.size();
    exchange_.Echoes = 2;
    phase_ = TPhase::AwaitData;
}

void TRecorderSim::StartClockWrite(TSimOutput &out, std::uint8_t command)
{
    // Each byte echoed once, after the PC's "U" (the oldest orvis want none).
    Emit(out, command);
    exchange_.Kind = TKind::EchoWrite;
    exchange_.WriteLength = command == WriteClock ? 6 : command == WriteClockControl ? clockControl_.size() : 1;
    exchange_.Echoes = 1;
    phase_ = HasOldCommandForms() ? TPhase::AwaitData : TPhase::AwaitAccept;
}

void TRecorderSim::StartDownload(TSimOutput &out, std::uint8_t command)
{
    Emit(out, command);
    sentPackets_.clear();
    exchange_.Kind = TKind::Download;
    phase_ = TPhase::AwaitAccept;
}

void TRecorderSim::StartRidWrite(TSimOutput &out, std::uint8_t)
{
    // The trim recorders confirm nothing (write mode 1); the others
    // confirm each byte after the PC's "U".
    StartWrite(out, rid_.size());
    exchange_.Confirm = !IsTrimRecorder();
}

void TRecorderSim::StartSettingsWrite(TSimOutput &out, std::uint8_t)
{
    // The hulma-HRT before firmware 7 takes only the first part of the
    // heart-rate block.
    const bool shortBlock = type_->Number == 23 && firmware_ < 7;
    StartWrite(out, shortBlock ? HeartFirstPart : static_cast<std::size_t>(type_->WriteLength));
    exchange_.Confirm = !IsTrimRecorder();
}

void TRecorderSim::StartFlashErase(TSimOutput &out, std::uint8_t)
{
    // Its settings go by the settings-write command and it gets no
    // closing command, so both bytes mean an erase here.
    StartWrite(out, 1);
}

void TRecorderSim::StartBlockErase(TSimOutput &out, std::uint8_t)
{
    // One block number in write mode 1; the PC ends it with 0xCC.
    StartWrite(out, 1);
    exchange_.Confirm = false;
    exchange_.StopEnds = true;
}

void TRecorderSim::StartWholeErase(TSimOutput &out, std::uint8_t command)
{
    Emit(out, command);
    exchange_.Kind = TKind::WholeErase;
    phase_ = TPhase::AwaitAccept;
}

void TRecorderSim::StartSettingsBytesWrite(TSimOutput &out, std::uint8_t)
{
    // The newer layouts take the state byte alone; the older ones the
    // image CRC with it, since the settings changed.
    const bool stateOnly = Reaches(firmware_, type_->IntervalFlags);
    StartWrite(out, stateOnly ? 1 : 3);
    exchange_.Confirm = !stateOnly;
}

void TRecorderSim::StartClosing(TSimOutput &out, std::uint8_t command)
{
    Emit(out, command);
    exchange_.Kind = TKind::Acknowledge;
    phase_ = TPhase::AwaitAccept;
}

void TRecorderSim::StartClockRead(TSimOutput &out, std::uint8_t command)
{
    const TSimClock clock = ClockNow();
    ReadData(out, command,
             {Bcd(clock.Day), Bcd(clock.Month), Bcd(clock.Year), Bcd(clock.Second), Bcd(clock.Minute), HourByte(clock.Hour)},
             !HasOldCommandForms());
}

void TRecorderSim::StartClockControlRead(TSimOutput &out, std::uint8_t command)
{
    std::array<std::uint8_t, 2> control = clockControl_;
    if (Has(TSimFault::ClockMismatch))
        control[0] ^= 0x01;
    ReadData(out, command, {control[0], control[1]}, !HasOldCommandForms());
}

void TRecorderSim::StartClockTrimRead(TSimOutput &out, std::uint8_t command)
{
    ReadData(out, command, {clockTrim_}, !HasOldCommandForms());
}

void TRecorderSim::StartVersionStore(TSimOutput &out, std::uint8_t command)
{
    // The recorder puts its own version into its image, CRC and all, and
    // answers with it; the answer's meaning is not known here.
    if (rid_.size() >= VersionRegister && rid_[VersionRegister] != firmware_) {
        rid_[VersionRegister] = firmware_;
        StoreSimImageCRC(rid_, *type_);
    }
    ReadData(out, command, {firmware_}, true);
}

void TRecorderSim::StartOldInitiate(TSimOutput &out, std::uint8_t command)
{
    // The oldest orvis go to sleep on it: silent until woken.
    Emit(out, command);
    Emit(out, StatusByte());
    asleep_ = true;
    initiated_ = !Has(TSimFault::Refuse);
}

void TRecorderSim::StartStatusCommand(TSimOutput &out, std::uint8_t command)
{
    // The status comes with the echo; a "U" that follows it needs no answer.
    Emit(out, command);
    Emit(out, StatusByte());
    exchange_.Kind = TKind::Status;
    phase_ = TPhase::AwaitAccept;
    if (!Has(TSimFault::Refuse) && !Has(TSimFault::NoAnswer))
        Obey(command);
}

void TRecorderSim::StartOnlineReading(TSimOutput &out, std::uint8_t command)
{
    std::vector<std::uint8_t> reading = OnlineReading(command);
    if (reading.empty())
        return;
    // The oldest orvis send their reading straight after the echo.
    ReadData(out, command, std::move(reading), !(type_->Number == 0 && HasOldCommandForms()));
    // The Vostrel CTD measures before it answers.
    if (type_->Number == 25)
        exchange_.DataDelayMs = VostrelCtdMeasureMs;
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
        ReadData(out, command, artic_->LoadProgram(), true);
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
        ReadData(out, command, std::move(header), true);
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
    ReadData(out, command, std::move(*answer), true);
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

} // namespace pelagon::sim
