#pragma once

#include "platform/wake_event.h"
#include "telemetry/transceiver/downlink_message.h"

#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <vector>

namespace pelagon {

// Raised by TPtQuorvanBasic::Wait when Stop came: it unwinds the running
// operation and every composite around it without a word. Only the
// controller's worker (and the sequence start) catch it.
class EPtQuorvanAbort final : public std::exception {
public:
    const char *what() const noexcept override { return "transceiver operation stopped"; }
};

// The chip's status as the operations last read it.
struct TPtQuorvanStatusRecord {
    std::array<std::uint8_t, 3> IntReg{};
    std::array<std::uint8_t, 3> ArticStatus{};
    std::array<std::uint8_t, 2> BurnStatus{};
    std::array<std::uint8_t, 3> RxFilterMode{};
    std::uint8_t InterruptLines = 0; // bit 0: line 1, bit 1: line 2
};

inline constexpr std::uint8_t InterruptLine1 = 0x01;
inline constexpr std::uint8_t InterruptLine2 = 0x02;

// The satellite pop-up recorder's transceiver and release, one recorder
// command per operation, on the program's link (ComForm()). The operations
// run on one thread at a time; Stop alone may come from another thread.
class TPtQuorvanBasic {
public:
    TPtQuorvanBasic() = default;
    virtual ~TPtQuorvanBasic() = default;
    TPtQuorvanBasic(const TPtQuorvanBasic &) = delete;
    TPtQuorvanBasic &operator=(const TPtQuorvanBasic &) = delete;

    // Waits ms milliseconds on the link's clock; throws EPtQuorvanAbort when
    // Stop comes first, or came while no wait ran.
    void Wait(int ms);
    void Stop();
    // Forgets a Stop that no wait has consumed, so that it cannot end the
    // next operation.
    void ClearStop();

    std::uint8_t IntRegByte(int i) const { return status_.IntReg.at(std::size_t(i)); }
    std::uint8_t ArticStatusByte(int i) const { return status_.ArticStatus.at(std::size_t(i)); }
    std::uint8_t BurnStatusByte(int i) const { return status_.BurnStatus.at(std::size_t(i)); }
    std::uint8_t RxFilterModeByte(int i) const { return status_.RxFilterMode.at(std::size_t(i)); }
    std::uint8_t InterruptLines() const { return status_.InterruptLines; }
    bool InterruptLineSet(std::uint8_t mask) const { return (status_.InterruptLines & mask) == mask; }
    const TPtQuorvanStatusRecord &Status() const { return status_; }
    // The command alone, answered with "U".
    bool SimpleCommand(std::uint8_t command);

    virtual void SetArticStatusByte(int i, std::uint8_t v);
    virtual void SetIntRegByte(int i, std::uint8_t v);
    virtual void SetBurnStatusByte(int i, std::uint8_t v);
    virtual void SetInterruptLines(std::uint8_t v);
    virtual void SetRxFilterModeByte(int i, std::uint8_t v);

    virtual bool SWReset();
    virtual bool ArticChipPowerOn();
    virtual bool ArticChipPowerOff();
    virtual bool Argos2TxMode();
    virtual bool Argos3ContinuousRxMode();
    virtual bool Argos3RxMode();
    virtual bool Argos3TxMode();
    virtual bool SetTransparentMode();
    virtual bool ArticChipIdleMode();
    virtual bool SatelliteDetection();
    virtual bool ClearArticInterruptLines();
    virtual bool ReadINTReg();
    virtual bool VerifyArticPowerOnAnswer();
    virtual bool TxPackageToArticTxBuffer();
    virtual bool ArticTransmitTxBufferAndSleep();
    virtual bool Set1MesRx();
    virtual bool OpenSessionRequest();
    virtual bool BurnOn();
    virtual bool BurnOff();
    virtual bool BurnStatus();
    virtual bool AdcOffsetCorrect();
    virtual bool AdcGainCorrect();
    virtual bool TakePrimaryMeasurement(std::array<std::uint8_t, 8> &out);
    virtual bool TakeSecondaryMeasurement(std::array<std::uint8_t, 8> &out);
    virtual bool EraseFlashBlock(std::uint8_t block);
    virtual bool FlashArticProgramToArtic();
    virtual bool ReadBufferConvertData();
    virtual bool ReadBufferTestSurface();
    virtual bool ReadBufferCalc2Min();
    virtual bool ReadBufferCalcLight();
    virtual bool ReadBufferCalcStat();
    // The packet download of count bytes with command into fileName (a
    // name in the telemetry work folder).
    virtual bool ReadBufferDataFromLogger(const QString &fileName, std::uint8_t command, std::int32_t count);
    virtual bool ReadArticProgramFromLogger(std::vector<std::uint8_t> &buffer, std::int32_t high);
    virtual bool ReadInterruptLines();
    virtual bool ReadArticRxFilterMode();
    virtual bool ReadArticProgramVersion();
    virtual bool ReadArticProgramHeaderFromLogger(std::array<std::uint8_t, 6> &out);
    virtual bool SendStandardTxPackageToArticTxBuffer();

protected:
    // SendCommandAckReadData; the reply bytes, empty on failure.
    bool ReadData(std::uint8_t command, std::size_t n);
    std::uint8_t Reply(std::size_t i) const; // receive buffer, i from 1
    // For loops that may go round without a wait: a Stop ends them as a
    // wait would.
    void AbortWhenStopped();

private:
    WakeEvent waitEvent_;
    TPtQuorvanStatusRecord status_;
};

class TPtQuorvanAdvanced : public TPtQuorvanBasic {
public:
    virtual bool StartArtic();
    virtual bool RestartArtic();
    virtual bool ReadIntLines(std::uint16_t count);
};

// The transceiver program in three parts: lengths of each, then the bytes.
struct TArticProgram {
    std::vector<std::uint8_t> Header; // 6 bytes: three 16-bit little-endian lengths
    std::vector<std::uint8_t> Image;  // the parts one after the other, padded to whole blocks
};

inline constexpr std::size_t TxPackageLength = 39;
inline constexpr std::size_t ArticVersionLength = 27;

class TPtQuorvan : public TPtQuorvanAdvanced {
public:
    const std::array<std::uint8_t, RxBufferLength> &RxBuffer() const { return rxBuffer_; }
    const std::array<std::uint8_t, TxPackageLength> &TxPackage() const { return txPackage_; }
    std::array<std::uint8_t, TxPackageLength> &TxPackage() { return txPackage_; }
    bool ArticStatusZero() const { return ArticStatusByte(0) == 0; }

    virtual bool WriteArticProgramHeaderToLogger(const std::vector<std::uint8_t> &bytes, std::int32_t high);
    virtual bool WriteAndVerifyArticProgramHeader(const std::vector<std::uint8_t> &bytes, std::int32_t high);
    virtual bool WriteArticProgramToLogger(const std::vector<std::uint8_t> &image, std::int32_t high);
    // Reads the chip maker's ARTIC.APB into buffer; throws EArticFileError.
    virtual bool LoadArticProgramToBuffer(std::vector<std::uint8_t> &buffer);
    virtual bool TxPackageToPtQuorvan();
    virtual bool ReceiveDataFromSatellite_loop(std::uint16_t seconds);
    virtual bool TransmitDataToArgos_helper();
    virtual bool StoreArticProgramInPtQuorvan();
    virtual bool EraseArticFlashMemory();
    virtual bool OpenSessionRequestToArgos3();
    virtual bool SessionRequestDownlinkTest();
    virtual bool DownlinkRoundTripTest();
    virtual bool TxPackageToPC();
    virtual bool ReadRxBuffer();
    virtual bool AnsemMode();
    // Builds the program from the memory files; throws EArticFileError.
    virtual void BuildArticProgramImage(std::vector<std::uint8_t> &header, std::vector<std::uint8_t> &image);
    virtual bool WriteAndVerifyArticProgram(const std::vector<std::uint8_t> &image, std::int32_t high);
    virtual bool RepeatOpenSessionRequestToArgos3();
    virtual bool RepeatDownlinkTests();
    virtual bool FunctionalTest5();
    virtual bool WorkAround();
    virtual bool ProgramArticChip();
    virtual bool ReceiveDataFromSatellite(std::uint16_t seconds);
    virtual bool TransmitDataToArgos2();
    virtual bool TransmitDataToArgos3();

protected:
    // ReadInterruptLines, then on line 1 the INT register, the Rx buffer and
    // a clear; on line 2 a clear. False when a step failed. lineOne tells
    // whether line 1 was served.
    bool PollRound(bool &lineOne);
    // Poll rounds after a wait of 250 ms each, up to rounds times, until a
    // message decoded from the Rx buffer passes kindCheck.
    bool WaitForDownlink(int rounds, bool (*kindCheck)(const TDownlinkMessage &));
    bool TransmitDataToArgos(bool argos3);

private:
    std::array<std::uint8_t, RxBufferLength> rxBuffer_{};
    std::array<std::uint8_t, TxPackageLength> txPackage_{};
};

} // namespace pelagon
