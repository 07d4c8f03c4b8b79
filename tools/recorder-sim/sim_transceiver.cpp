#include "recorder-sim/sim_transceiver.h"

#include <algorithm>
#include <string_view>

namespace pelagon::sim {

namespace {

constexpr std::uint8_t Accept = 0x55;
// The chip's answer to being powered: nine bytes, of which a status read
// takes the first three.
constexpr std::array<std::uint8_t, 9> PowerOnAnswer{0x79, 0x59, 0x28, 0x76, 0x5D, 0xD6, 0x02, 0x4E, 0xFA};
// Invented: the chip's status after a reset and after loading its program.
constexpr std::array<std::uint8_t, 3> ResetStatus{0x00, 0x01, 0x00};
constexpr std::array<std::uint8_t, 3> LoadedStatus{0x00, 0x02, 0x00};
// Invented: the version text, 27 characters.
constexpr std::string_view VersionText = "ARTIC R2 SIM FIRMWARE 1.00 ";
static_assert(VersionText.size() == 27);
constexpr std::array<std::uint8_t, 3> FilterMode{0x01, 0x00, 0x03};

// INT register bits the traffic raises.
constexpr std::uint8_t RxValidMessage = 0x10;        // byte 0 bit 4
constexpr std::uint8_t RxSatelliteDetected = 0x20;   // byte 0 bit 5
constexpr std::uint8_t TxFinished = 0x40;            // byte 0 bit 6
constexpr std::uint8_t McuCommandAccepted = 0x80;    // byte 0 bit 7
constexpr std::uint8_t SatelliteTimeout = 0x40;      // byte 1 bit 6

} // namespace

std::array<std::uint8_t, 39> TSimArtic::InitialTxPackage()
{
    // Invented: a package the recorder would send, counting up from 0xA0.
    std::array<std::uint8_t, 39> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return bytes;
}

void TSimArtic::SetTxPackage(const std::vector<std::uint8_t> &bytes)
{
    std::copy_n(bytes.begin(), std::min(bytes.size(), tx_.size()), tx_.begin());
}

std::array<std::uint8_t, 27> TSimArtic::MessageBytes(std::uint32_t id, std::uint8_t kind)
{
    // A message with a 4-byte payload: 7 + 4 bytes counted in its length.
    std::array<std::uint8_t, 27> p{};
    const std::uint32_t bits = (7 + 4) * 8;
    p[0] = static_cast<std::uint8_t>(bits >> 16);
    p[1] = static_cast<std::uint8_t>(bits >> 8);
    p[2] = static_cast<std::uint8_t>(bits);
    p[3] = static_cast<std::uint8_t>(id >> 20);
    p[4] = static_cast<std::uint8_t>(id >> 12);
    p[5] = static_cast<std::uint8_t>(id >> 4);
    p[6] = static_cast<std::uint8_t>((id & 0x0F) << 4 | 0x05);
    p[7] = kind;
    p[8] = 0xDE;
    p[9] = 0xAD;
    p[10] = 0xBE;
    p[11] = 0xEF;
    p[12] = 0x12; // trailer
    p[13] = 0x34;
    return p;
}

void TSimArtic::RaiseLine(std::uint8_t line, std::uint8_t intByte, std::uint8_t bit)
{
    lines_ |= line;
    intReg_[intByte] |= bit;
}

std::vector<std::uint8_t> TSimArtic::LoadProgram()
{
    return {LoadedStatus.begin(), LoadedStatus.end()};
}

std::optional<std::vector<std::uint8_t>> TSimArtic::Answer(std::uint8_t command)
{
    using TBytes = std::vector<std::uint8_t>;
    const TBytes accepted{Accept};
    switch (command) {
    case 0x2F: // power on
        powered_ = true;
        return TBytes(PowerOnAnswer.begin(), PowerOnAnswer.end());
    case 0x30: // power off
        powered_ = false;
        listening_ = false;
        lines_ = 0;
        intReg_ = {};
        return accepted;
    case 0x3D: // reset: the chip accepts and says so on line 1
        RaiseLine(0x01, 0, McuCommandAccepted);
        return TBytes(ResetStatus.begin(), ResetStatus.end());
    case 0x40:
        return TBytes(intReg_.begin(), intReg_.end());
    case 0x61: // interrupt lines: each read is one step of the traffic
        if (listening_ && Scenario == TScenario::Downlink && !delivered_ && ++pollsListening_ >= MessageAfterPolls) {
            rx_ = MessageBytes(MessageId, MessageKind);
            delivered_ = true;
            RaiseLine(0x01, 0, RxValidMessage);
        }
        return TBytes{lines_};
    case 0x60:
        lines_ = 0;
        return accepted;
    case 0x3F:
        return TBytes(rx_.begin(), rx_.end());
    case 0x48: // satellite detection
        if (Scenario == TScenario::NoSatellite)
            RaiseLine(0x02, 1, SatelliteTimeout);
        else
            RaiseLine(0x01, 0, RxSatelliteDetected);
        return accepted;
    case 0x4F: // session request, standard package, transmit: sent at once
    case 0x67:
    case 0x45:
        RaiseLine(0x01, 0, TxFinished);
        return accepted;
    case 0x41: // listening
    case 0x42:
        listening_ = true;
        pollsListening_ = 0;
        delivered_ = false;
        return accepted;
    case 0x47:
        listening_ = false;
        return accepted;
    case 0x4A:
    case 0x4B:
    case 0x5A:
    case 0x5E:
    case 0x3E:
    case 0x23:
    case 0x2A:
        return accepted;
    case 0x2D:
        burnOn_ = true;
        return accepted;
    case 0x2E:
        burnOn_ = false;
        return accepted;
    case 0x5C: // invented: 0x01 while the wire is heated
        return TBytes{static_cast<std::uint8_t>(burnOn_ ? 0x01 : 0x00), 0x00};
    case 0x5D:
        return TBytes(FilterMode.begin(), FilterMode.end());
    case 0x63:
        return TBytes(tx_.begin(), tx_.end());
    case 0x64:
        return TBytes(VersionText.begin(), VersionText.end());
    case 0x01: // invented measurements
        return TBytes{0x10, 0x27, 0x00, 0x00, 0x20, 0x4E, 0x00, 0x00};
    case 0x2B:
        return TBytes{0x30, 0x75, 0x00, 0x00, 0x40, 0x9C, 0x00, 0x00};
    default:
        return std::nullopt;
    }
}

} // namespace pelagon::sim
