#pragma once

#include "core/util/text_format.h"
#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace pelagon {

// The GPS recorder's option block, five bytes: the hemispheres (latitude 0
// south, 1 north; longitude 0 west, 1 east), the whole degrees of latitude
// and of longitude, and how primary receive codes are formatted (0 global,
// 1 FPS-1, 2 FPS-2, 3 fixed ID).
using TGpsOptionBlock = std::array<std::uint8_t, 5>;
inline constexpr TGpsOptionBlock DefaultGpsOptionBlock{1, 0, 60, 20, 0};

// The parts of the measurement-sequence definition that the core and the
// conversion read when no measurement image gives them.
struct TSequenceTimingSettings {
    TDateTime StartDate; // whole days
    TDateTime StartTime; // fraction of a day
    bool MultiIntervalMode = false;
    // Hours, minutes, seconds, count and secondary counter.
    TIntervalValues SingleInterval;
    std::uint8_t SingleMode = 0; // 0 both sensors, 1 first primary, 2 second primary
    std::array<TIntervalValues, 2> TwoIntervals;
    // The seven-row table, each row's mode as SingleMode, and the order in
    // which the rows run (row numbers 1..7).
    std::array<TIntervalValues, 7> IntervalRows{};
    std::array<std::uint8_t, 7> IntervalModes{};
    std::array<std::uint8_t, 14> IntervalSequence{};
};

// One interval row of the GPS recorder's sequence.
struct TGpsIntervalRow {
    std::uint16_t Hours = 0;
    std::uint16_t Minutes = 0;
    std::uint16_t Seconds = 0;
    std::uint16_t Count = 0;
    std::uint16_t GpsPeriod = 0;    // every n-th measurement takes a GPS fix
    bool GpsOn = false;             // GPS is the primary measurement
    std::uint8_t SiDefinition = 0;  // 0 never, 1 only once, 2 always
    std::uint8_t AfterGood = 0;     // 0 continue as is, 1 swap primary and secondary, 2 cancel GPS
};

struct TGpsSequenceSettings {
    std::array<TGpsIntervalRow, 7> Rows;
    std::array<std::uint8_t, 14> Sequence{};
};

// What the core, the link and the conversion ask of the measurement-sequence
// programming, which is built above them. The running program installs the
// sequence library's implementation at start-up; until then
// TDefaultSequenceServices answers.
class ISequenceServices {
public:
    virtual ~ISequenceServices() = default;

    // Battery and memory estimate into the core's BatteryCalcResult. Source 0:
    // the registers just read into the link's receive buffer, 1 RidImage, 2 MidImage.
    virtual void CalcBatteryAndMemoryUsage(std::uint8_t source) = 0;
    // Recorder clock drift in seconds and ppm for the clock reports.
    virtual void CalcRecorderClockDrift() = 0;
    // Forgets the drift of an earlier connection, so that the clock reports
    // of a connection that computes none do not print it.
    virtual void ClearClockDrift() = 0;
    virtual bool ClockDriftValid() const = 0;
    virtual QString ClockDriftSecText() const = 0;
    virtual QString ClockDriftPpmText() const = 0;

    // Register images and the link's receive buffer.
    virtual std::uint8_t BcdToByte(std::uint8_t bcd) const = 0;
    // Type 32: the six release limits of the Quorvan settings from registers
    // 175..186; other types: nothing.
    virtual void LoadQuorvanLimitsFromImage(const RegisterImage &image) = 0;
    virtual void CopyLinkBufferToRecorderImage() = 0;
    // True when NewSettingsImage and ReadBackImage agree; the first differing
    // register is kept for the reports.
    virtual bool CompareNewWithRecorderImage() = 0;
    virtual std::uint16_t CompareMismatchRegister() const = 0;
    virtual void PutPcClockIntoLinkBuffer() = 0;
    virtual void CopyUpdateBlockToLinkBuffer() = 0;
    virtual void CopyNewImageToLinkBuffer() = 0;
    // The reply to the identification command names the expected recorder.
    virtual bool TestRecorderId() = 0;
    virtual void SetStartDateTimeToNow() = 0;
    virtual void CopyRidImageToNewImage() = 0;
    virtual void CopyRecorderImageToNewImage() = 0;
    virtual void ClearRunStatusRegisters() = 0;
    // The failure report of the code written anew as the measurement's .MDT,
    // the sequence-start log line appended, and the report copied to the
    // recorder's .RDT; the flash erase uses codes 19 (page) and 20 (sector).
    virtual void WriteSnmsErrorReport(int failureCode) = 0;
    // Page and sector counters back to the start of a page-and-sector erase.
    virtual void ResetFlashEraseState() = 0;

    // Dialogs. AskTemplateDescription: non-zero when the user saved the
    // template, 0 when cancelled. EditGpsReceiveCodeFormats: true on OK.
    virtual int AskTemplateDescription() = 0;
    virtual bool EditGpsReceiveCodeFormats() = 0;

    // Sequence settings read by the decoders and the GPS conversion.
    virtual TSequenceTimingSettings SequenceTimingSettings() const = 0;
    virtual TGpsSequenceSettings GpsSequenceSettings() const = 0;
    virtual void SetGpsPosition(const TGpsOptionBlock &block) = 0;
};

// The services in use until the sequence library installs its own, and in
// programs without it: BcdToByte decodes, and every other request names a
// feature that is not built here, so it is logged as not available and
// answered with failure (false, 0, a cancelled dialog, the fresh-start
// settings, no image changed).
class TDefaultSequenceServices : public ISequenceServices {
public:
    void CalcBatteryAndMemoryUsage(std::uint8_t source) override;
    void CalcRecorderClockDrift() override;
    // Holds no drift: nothing to forget.
    void ClearClockDrift() override {}
    bool ClockDriftValid() const override;
    QString ClockDriftSecText() const override;
    QString ClockDriftPpmText() const override;

    std::uint8_t BcdToByte(std::uint8_t bcd) const override;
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

    int AskTemplateDescription() override;
    bool EditGpsReceiveCodeFormats() override;

    TSequenceTimingSettings SequenceTimingSettings() const override;
    TGpsSequenceSettings GpsSequenceSettings() const override;
    void SetGpsPosition(const TGpsOptionBlock &block) override;
};

// The services in use.
ISequenceServices &SequenceServices();
// Installs services (nullptr: a fresh TDefaultSequenceServices); returns the
// ones they replace.
std::unique_ptr<ISequenceServices> SetSequenceServices(std::unique_ptr<ISequenceServices> services);

} // namespace pelagon
