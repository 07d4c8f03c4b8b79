#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pelagon::sim {

struct TSimOutput;

// An acoustic package as the transmitter makes it: the ID as its code, the
// measurement number in 14 bits, two values halved into 11 bits each.
std::array<std::uint8_t, 6> SimAcousticPackage(int id, int number, int value1, int value2);

// The acoustic recorders' own commands: the transmitter's (type 33) mode
// commands, pulse configuration, "Transmit MES" count, poll and MES memory
// transfer; the receiver's (type 34) package and single-byte streams and its
// configuration. Each exchange is handled whole here; anything else goes
// back to the recorder's common commands.
class TSimAcoustic {
public:
    using TClock = std::chrono::steady_clock;

    enum class TPageFault { BadCrc, WrongSequence, Short, None };

    explicit TSimAcoustic(int type);

    // The answer to byte, or nothing when it is not an acoustic exchange.
    // ramMesCount: the MES package count the RAM image holds (bytes 108-109).
    std::optional<std::vector<std::uint8_t>> Receive(std::uint8_t byte, std::uint16_t ramMesCount, TClock::time_point now);
    bool MidExchange() const { return phase_ != TPhase::Idle; }
    void Abandon();

    // Type 34: stream bytes due by now, and the time of the next ones.
    std::vector<std::uint8_t> TakeStreamBytes(TClock::time_point now);
    std::optional<TClock::time_point> NextStreamTime() const;
    bool Streaming() const { return stream_ != TStream::None; }

    // Scripting.
    // The next sendings of MES page `page` (from 0) get these faults in turn.
    void InjectPageFault(std::size_t page, TPageFault fault, int times = 1);
    // The receiver's stream: the gap between packages besides the air time;
    // every dropEvery-th package is left out and every errorEvery-th has a
    // bit of byte 2 flipped (0: never); the MAT numbering starts at
    // firstNumber with the package ID id.
    int StreamIntervalMs = 100;
    int DropEvery = 0;
    int ErrorEvery = 0;
    int PackageId = 1;
    int FirstNumber = 1;
    // Type 34 is asked command 1 by two roads that cannot be told apart on
    // the wire: the receiver controller and the "Command 1" frame start the
    // package stream with it, the online measurement frame polls a reading.
    // Set: command 1 is left to the recorder's online reading.
    bool CommandOneReads = false;

    // What was written.
    std::array<std::uint8_t, 5> TxConfig() const { return txConfig_; }
    std::array<std::uint8_t, 7> RxConfig() const { return rxConfig_; }
    std::uint16_t TransmitCount() const { return transmitCount_; }
    std::uint8_t LastMode() const { return lastMode_; }
    // Pages sent in the last MES transfer, a page sent again appearing again.
    const std::vector<std::size_t> &SentPages() const { return sentPages_; }

private:
    enum class TPhase { Idle, AwaitAccept, AwaitWriteByte, AwaitWriteAck, MesStart, MesPages };
    enum class TStream { None, Packages, SingleBytes };

    std::vector<std::uint8_t> Start(std::uint8_t command, std::uint16_t ramMesCount);
    std::vector<std::uint8_t> AfterAccept(TClock::time_point now);
    std::vector<std::uint8_t> SendPage();
    void FinishWrite();
    int StreamGapMs() const;
    std::vector<std::uint8_t> NextStreamPackage();

    int type_;
    TPhase phase_ = TPhase::Idle;
    std::uint8_t command_ = 0;
    std::vector<std::uint8_t> reply_;
    std::size_t writeLength_ = 0;
    std::vector<std::uint8_t> written_;
    std::array<std::uint8_t, 5> txConfig_{};
    std::array<std::uint8_t, 7> rxConfig_{};
    std::uint16_t transmitCount_ = 0;
    std::uint8_t lastMode_ = 0;
    bool trainRunning_ = false;
    bool stopArmed_ = false;
    int polls_ = 0;

    // MES transfer.
    std::vector<std::uint8_t> mesStream_;
    std::size_t mesPages_ = 0;
    std::size_t page_ = 0;
    std::vector<std::size_t> sentPages_;
    struct TPendingPageFault {
        std::size_t Page;
        TPageFault Fault;
        int Times;
    };
    std::deque<TPendingPageFault> pageFaults_;

    // Receiver stream.
    TStream stream_ = TStream::None;
    TClock::time_point nextStream_{};
    int streamCount_ = 0;
    int streamNumber_ = 1;
};

} // namespace pelagon::sim
