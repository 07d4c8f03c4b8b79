#pragma once

#include "core/services/sequence_services.h"

namespace pelagon {

// The sequence programming's answers to the core, the link and the
// conversion.
class TSequenceServices : public TDefaultSequenceServices {
public:
    void CalcBatteryAndMemoryUsage(std::uint8_t source) override;
    void CalcRecorderClockDrift() override;
    void ClearClockDrift() override;
    bool ClockDriftValid() const override;
    QString ClockDriftSecText() const override;
    QString ClockDriftPpmText() const override;

    void LoadQuorvanLimitsFromImage(const RegisterImage &image) override;
    void CopyLinkBufferToRecorderImage() override;
    bool CompareNewWithRecorderImage() override;
    std::uint16_t CompareMismatchRegister() const override;
    void PutPcClockIntoLinkBuffer() override;
    void CopyUpdateBlockToLinkBuffer() override;
    void CopyNewImageToLinkBuffer() override;
    bool TestRecorderId() override;
    void SetStartDateTimeToNow() override;
    void CopyRidImageToNewImage() override;
    void CopyRecorderImageToNewImage() override;
    void ClearRunStatusRegisters() override;
    void WriteSnmsErrorReport(int failureCode) override;
    void ResetFlashEraseState() override;

    // The template dialog when the program installed its view, else the default.
    int AskTemplateDescription() override;
    // The receive-code format dialog when the program installed its view.
    bool EditGpsReceiveCodeFormats() override;

    TSequenceTimingSettings SequenceTimingSettings() const override;
    TGpsSequenceSettings GpsSequenceSettings() const override;
    void SetGpsPosition(const TGpsOptionBlock &block) override;
};

// Installs TSequenceServices as the program's sequence services.
void InstallSequenceServices();

} // namespace pelagon
