#pragma once

#include "telemetry/transceiver/pt_quorvan.h"
#include "telemetry/transceiver/quorvan_sinks.h"

#include <QString>

#include <functional>
#include <span>

namespace pelagon {

// The transceiver operations, each written to a command log as its name,
// its nested steps and "True" or "False", with report lines for what they
// read, and every status change forwarded. An abort leaves the operations
// it unwinds without their result line.
class TPtQuorvanReport : public TPtQuorvan {
public:
    TPtQuorvanReport(IPtQuorvanReportLog &reportLog, IPtQuorvanStatus &statusSink);

    // A report line: the time, the INT register, the bytes in groups of
    // three, then suffix.
    void LogData(std::span<const std::uint8_t> bytes, const QString &suffix);
    // The clock of the report lines; the real date and time unless replaced (tests).
    void SetNow(std::function<QString()> now) { now_ = std::move(now); }

    void SetArticStatusByte(int i, std::uint8_t v) override;
    void SetIntRegByte(int i, std::uint8_t v) override;
    void SetInterruptLines(std::uint8_t v) override;
    void SetRxFilterModeByte(int i, std::uint8_t v) override;

    bool SWReset() override;
    bool ArticChipPowerOn() override;
    bool ArticChipPowerOff() override;
    bool Argos2TxMode() override;
    bool Argos3ContinuousRxMode() override;
    bool Argos3RxMode() override;
    bool Argos3TxMode() override;
    bool SetTransparentMode() override;
    bool ArticChipIdleMode() override;
    bool SatelliteDetection() override;
    bool ClearArticInterruptLines() override;
    bool ReadINTReg() override;
    bool TxPackageToArticTxBuffer() override;
    bool ArticTransmitTxBufferAndSleep() override;
    bool Set1MesRx() override;
    bool OpenSessionRequest() override;
    bool BurnOn() override;
    bool BurnOff() override;
    bool BurnStatus() override;
    bool AdcOffsetCorrect() override;
    bool AdcGainCorrect() override;
    bool TakePrimaryMeasurement(std::array<std::uint8_t, 8> &out) override;
    bool TakeSecondaryMeasurement(std::array<std::uint8_t, 8> &out) override;
    bool EraseFlashBlock(std::uint8_t block) override;
    bool FlashArticProgramToArtic() override;
    bool ReadBufferConvertData() override;
    bool ReadBufferTestSurface() override;
    bool ReadBufferCalc2Min() override;
    bool ReadBufferCalcLight() override;
    bool ReadBufferCalcStat() override;
    bool ReadBufferDataFromLogger(const QString &fileName, std::uint8_t command, std::int32_t count) override;
    bool ReadArticProgramFromLogger(std::vector<std::uint8_t> &buffer, std::int32_t high) override;
    bool ReadInterruptLines() override;
    bool ReadArticRxFilterMode() override;
    bool ReadArticProgramVersion() override;
    bool ReadArticProgramHeaderFromLogger(std::array<std::uint8_t, 6> &out) override;
    bool SendStandardTxPackageToArticTxBuffer() override;

    bool StartArtic() override;
    bool ReadIntLines(std::uint16_t count) override;

    bool WriteArticProgramToLogger(const std::vector<std::uint8_t> &image, std::int32_t high) override;
    bool LoadArticProgramToBuffer(std::vector<std::uint8_t> &buffer) override;
    bool TxPackageToPtQuorvan() override;
    bool ReceiveDataFromSatellite_loop(std::uint16_t seconds) override;
    bool TransmitDataToArgos_helper() override;
    bool StoreArticProgramInPtQuorvan() override;
    bool EraseArticFlashMemory() override;
    bool OpenSessionRequestToArgos3() override;
    bool TxPackageToPC() override;
    bool ReadRxBuffer() override;
    bool AnsemMode() override;
    bool FunctionalTest5() override;
    bool WorkAround() override;
    bool ProgramArticChip() override;
    bool ReceiveDataFromSatellite(std::uint16_t seconds) override;
    bool TransmitDataToArgos2() override;
    bool TransmitDataToArgos3() override;

private:
    template <typename TOperation>
    bool Reported(const QString &name, TOperation &&operation)
    {
        log_.BeginCommand(name);
        const bool result = operation();
        log_.EndCommand(result);
        return result;
    }

    IPtQuorvanReportLog &log_;
    IPtQuorvanStatus &status_;
    std::function<QString()> now_;
};

// The bytes as two upper-case hexadecimal digits each, a blank after every third.
QString GroupedHex(std::span<const std::uint8_t> bytes);

} // namespace pelagon
