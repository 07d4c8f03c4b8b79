#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelagon::sim {

// The pop-up recorder's satellite transceiver chip as the recorder reaches
// it: its interrupt lines, INT register and Rx buffer, with satellite
// traffic that follows the number of interrupt-line reads, never wall time,
// so that a test on a virtual clock sees the same events as a person at the
// keyboard. Invented wherever the chip's real answers are not known: the
// status bytes, the version text, the Tx package, the filter mode and the
// measurements.
class TSimArtic {
public:
    // What the sky holds.
    enum class TScenario {
        Quiet,     // a satellite passes, but no message comes for us
        Downlink,  // a message of MessageKind comes MessageAfterPolls line reads after listening begins
        NoSatellite, // satellite detection ends with interrupt line 2
    };

    TScenario Scenario = TScenario::Quiet;
    std::uint32_t MessageId = 0x0D1F0A35;
    std::uint8_t MessageKind = 2;
    int MessageAfterPolls = 3;

    // Answers of a command that only reads (after the echo and the PC's U);
    // nothing for a command the chip does not know here.
    std::optional<std::vector<std::uint8_t>> Answer(std::uint8_t command);
    // The three status bytes the chip gives after loading its program.
    std::vector<std::uint8_t> LoadProgram();

    std::uint8_t InterruptLines() const { return lines_; }
    std::array<std::uint8_t, 3> IntReg() const { return intReg_; }
    void SetIntReg(std::array<std::uint8_t, 3> intReg) { intReg_ = intReg; }
    std::array<std::uint8_t, 27> RxBuffer() const { return rx_; }
    bool BurnWireOn() const { return burnOn_; }
    bool Listening() const { return listening_; }
    void SetTxPackage(const std::vector<std::uint8_t> &bytes);
    std::array<std::uint8_t, 39> TxPackage() const { return tx_; }

    // The Rx buffer of a message as the chip stores it.
    static std::array<std::uint8_t, 27> MessageBytes(std::uint32_t id, std::uint8_t kind);

private:
    void RaiseLine(std::uint8_t line, std::uint8_t intByte, std::uint8_t bit);

    std::uint8_t lines_ = 0;
    std::array<std::uint8_t, 3> intReg_{};
    std::array<std::uint8_t, 27> rx_{};
    std::array<std::uint8_t, 39> tx_ = InitialTxPackage();
    bool powered_ = false;
    bool burnOn_ = false;
    bool listening_ = false;
    bool delivered_ = false;
    int pollsListening_ = 0;

    static std::array<std::uint8_t, 39> InitialTxPackage();
};

} // namespace pelagon::sim
