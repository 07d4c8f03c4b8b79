/*
 * Implements the core's sequence-services interface for the sequence programming. Most methods
 * forward to the free function of the same name in pelagon. The clock-drift and mismatch queries
 * read fields of Sequences(), and the timing, GPS and position methods go through the working
 * settings. InstallSequenceServices hands an instance to SetSequenceServices, and the two dialog
 * methods fall back to TDefaultSequenceServices when no view is installed.
 */
#include "sequences/sequence_services.h"

#include "core/state/link_state.h"
#include "sequences/battery_estimate.h"
#include "sequences/dialogs/gps_forms.h"
#include "sequences/erase/memory_erase.h"
#include "sequences/files/sequence_files.h"
#include "sequences/recorder_checks.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "sequences/templates/template_dialogs.h"

namespace pelagon {

void TSequenceServices::CalcBatteryAndMemoryUsage(std::uint8_t source)
{
    // The qualified name is needed because an unqualified call inside the member would find the
    // member itself and recurse; the other forwarders rely on the same rule.
    pelagon::CalcBatteryAndMemoryUsage(source);
}

void TSequenceServices::CalcRecorderClockDrift()
{
    pelagon::CalcRecorderClockDrift();
}

void TSequenceServices::ClearClockDrift()
{
    // Only the flag is cleared; the drift texts keep their last values, and ClockDriftValid tells
    // whether they are current.
    Sequences().ClockDriftValid = false;
}

bool TSequenceServices::ClockDriftValid() const
{
    return Sequences().ClockDriftValid;
}

QString TSequenceServices::ClockDriftSecText() const
{
    return Sequences().ClockDriftSecText;
}

QString TSequenceServices::ClockDriftPpmText() const
{
    return Sequences().ClockDriftPpmText;
}

void TSequenceServices::LoadQuorvanLimitsFromImage(const RegisterImage &image)
{
    pelagon::LoadQuorvanLimitsFromImage(image);
}

void TSequenceServices::CopyLinkBufferToRecorderImage()
{
    pelagon::CopyLinkBufferToRecorderImage();
}

bool TSequenceServices::CompareNewWithRecorderImage()
{
    return pelagon::CompareNewWithRecorderImage();
}

std::uint16_t TSequenceServices::CompareMismatchRegister() const
{
    return Sequences().CompareMismatchRegister;
}

void TSequenceServices::PutPcClockIntoLinkBuffer()
{
    pelagon::PutPcClockIntoLinkBuffer();
}

void TSequenceServices::CopyUpdateBlockToLinkBuffer()
{
    pelagon::CopyUpdateBlockToLinkBuffer();
}

void TSequenceServices::CopyNewImageToLinkBuffer()
{
    pelagon::CopyNewImageToLinkBuffer();
}

bool TSequenceServices::TestRecorderId()
{
    return pelagon::TestRecorderId();
}

void TSequenceServices::SetStartDateTimeToNow()
{
    pelagon::SetStartDateTimeToNow();
}

void TSequenceServices::WriteSnmsErrorReport(int failureCode)
{
    pelagon::WriteSnmsErrorReport(failureCode);
}

void TSequenceServices::ResetFlashEraseState()
{
    pelagon::ResetFlashEraseState();
}

void TSequenceServices::CopyRidImageToNewImage()
{
    pelagon::CopyRidImageToNewImage();
}

void TSequenceServices::CopyRecorderImageToNewImage()
{
    pelagon::CopyRecorderImageToNewImage();
}

void TSequenceServices::ClearRunStatusRegisters()
{
    pelagon::ClearRunStatusRegisters();
}

TSequenceTimingSettings TSequenceServices::SequenceTimingSettings() const
{
    // Each call builds a fresh value from the working settings, so the result does not follow
    // later edits.
    return CurrentSequenceTimingSettings();
}

TGpsSequenceSettings TSequenceServices::GpsSequenceSettings() const
{
    return CurrentGpsSequenceSettings();
}

void TSequenceServices::SetGpsPosition(const TGpsOptionBlock &block)
{
    // Writes only the working settings; the GPS position of the definition file record is left as
    // it is.
    SequenceSettings().GpsPosition = block;
}

void InstallSequenceServices()
{
    // Ownership of the new object passes to SetSequenceServices through the unique_ptr.
    SetSequenceServices(std::make_unique<TSequenceServices>());
}

int TSequenceServices::AskTemplateDescription()
{
    // The view is looked up twice, once for the null test and once for the call.
    if (!TemplateDescriptionView())
        return TDefaultSequenceServices::AskTemplateDescription();
    return pelagon::AskTemplateDescription(TemplateDescriptionView());
}

} // namespace pelagon

namespace pelagon {

bool TSequenceServices::EditGpsReceiveCodeFormats()
{
    // Without an installed view, the default implementation answers instead of a dialog.
    if (!GpsReceiveFormatView())
        return TDefaultSequenceServices::EditGpsReceiveCodeFormats();
    return pelagon::EditGpsReceiveCodeFormats(GpsReceiveFormatView());
}

} // namespace pelagon
