/*
 * Keeps the one installed ISequenceServices in a function-local static, starting with a
 * TDefaultSequenceServices, and defines that default's answers. Apart from BcdToByte, which
 * forwards to the codec, and ClearClockDrift, which does nothing, each default method logs its
 * name and arguments as not available. It then returns false, 0, "0" or a value-initialised
 * settings struct, and changes nothing else. SequenceServices hands out a reference to the
 * installed object. SetSequenceServices swaps in a replacement and gives the old object to the
 * caller, so the old object lives only as long as the caller keeps it.
 */
#include "core/services/sequence_services.h"

#include "core/services/not_available.h"
#include "core/images/bcd_codec.h"

#include <utility>

namespace pelagon {

namespace {

std::unique_ptr<ISequenceServices> &Installed()
{
    // Created on first use. SetSequenceServices never stores null, so the dereference in
    // SequenceServices always has an object.
    static std::unique_ptr<ISequenceServices> services = std::make_unique<TDefaultSequenceServices>();
    return services;
}

} // namespace

void TDefaultSequenceServices::CalcBatteryAndMemoryUsage(std::uint8_t source)
{
    // The source goes into the log line, for example "CalcBatteryAndMemoryUsage(1) is not
    // available in this version".
    LogNotAvailable("CalcBatteryAndMemoryUsage", {QString::number(source)});
}

void TDefaultSequenceServices::CalcRecorderClockDrift()
{
    LogNotAvailable("CalcRecorderClockDrift");
}

bool TDefaultSequenceServices::ClockDriftValid() const
{
    LogNotAvailable("ClockDriftValid");
    return false;
}

QString TDefaultSequenceServices::ClockDriftSecText() const
{
    LogNotAvailable("ClockDriftSecText");
    // The drift texts are "0" rather than empty, alongside ClockDriftValid returning false.
    return QStringLiteral("0");
}

QString TDefaultSequenceServices::ClockDriftPpmText() const
{
    LogNotAvailable("ClockDriftPpmText");
    return QStringLiteral("0");
}

std::uint8_t TDefaultSequenceServices::BcdToByte(std::uint8_t bcd) const
{
    // The qualified name calls the free codec function, not this member, which would call itself.
    return pelagon::BcdToByte(bcd);
}

void TDefaultSequenceServices::LoadQuorvanLimitsFromImage(const RegisterImage &image)
{
    // Only the image's register count is logged, not its contents.
    LogNotAvailable("LoadQuorvanLimitsFromImage", {QString::number(image.size())});
}

void TDefaultSequenceServices::CopyLinkBufferToRecorderImage()
{
    LogNotAvailable("CopyLinkBufferToRecorderImage");
}

bool TDefaultSequenceServices::CompareNewWithRecorderImage()
{
    LogNotAvailable("CompareNewWithRecorderImage");
    return false;
}

std::uint16_t TDefaultSequenceServices::CompareMismatchRegister() const
{
    LogNotAvailable("CompareMismatchRegister");
    return 0;
}

void TDefaultSequenceServices::PutPcClockIntoLinkBuffer()
{
    LogNotAvailable("PutPcClockIntoLinkBuffer");
}

void TDefaultSequenceServices::CopyUpdateBlockToLinkBuffer()
{
    LogNotAvailable("CopyUpdateBlockToLinkBuffer");
}

void TDefaultSequenceServices::CopyNewImageToLinkBuffer()
{
    LogNotAvailable("CopyNewImageToLinkBuffer");
}

bool TDefaultSequenceServices::TestRecorderId()
{
    LogNotAvailable("TestRecorderId");
    return false;
}

void TDefaultSequenceServices::SetStartDateTimeToNow()
{
    LogNotAvailable("SetStartDateTimeToNow");
}

void TDefaultSequenceServices::CopyRidImageToNewImage()
{
    LogNotAvailable("CopyRidImageToNewImage");
}

void TDefaultSequenceServices::CopyRecorderImageToNewImage()
{
    LogNotAvailable("CopyRecorderImageToNewImage");
}

void TDefaultSequenceServices::ClearRunStatusRegisters()
{
    LogNotAvailable("ClearRunStatusRegisters");
}

void TDefaultSequenceServices::WriteSnmsErrorReport(int failureCode)
{
    LogNotAvailable("WriteSnmsErrorReport", {QString::number(failureCode)});
}

void TDefaultSequenceServices::ResetFlashEraseState()
{
    LogNotAvailable("ResetFlashEraseState");
}

int TDefaultSequenceServices::AskTemplateDescription()
{
    LogNotAvailable("AskTemplateDescription");
    return 0;
}

bool TDefaultSequenceServices::EditGpsReceiveCodeFormats()
{
    LogNotAvailable("EditGpsReceiveCodeFormats");
    return false;
}

TSequenceTimingSettings TDefaultSequenceServices::SequenceTimingSettings() const
{
    LogNotAvailable("SequenceTimingSettings");
    // A value-initialised struct gives zero modes, zeroed rows and an all-zero sequence. These are
    // the fresh-start settings.
    return {};
}

TGpsSequenceSettings TDefaultSequenceServices::GpsSequenceSettings() const
{
    LogNotAvailable("GpsSequenceSettings");
    return {};
}

void TDefaultSequenceServices::SetGpsPosition(const TGpsOptionBlock &block)
{
    QStringList values;
    // Each of the five bytes is written in decimal, and all five are joined into one argument. The
    // default block logs "SetGpsPosition(1, 0, 60, 20, 0) is not available in this version".
    for (const std::uint8_t value : block)
        values.append(QString::number(value));
    LogNotAvailable("SetGpsPosition", {values.join(QStringLiteral(", "))});
}

ISequenceServices &SequenceServices()
{
    return *Installed();
}

std::unique_ptr<ISequenceServices> SetSequenceServices(std::unique_ptr<ISequenceServices> services)
{
    // Null is replaced by a fresh default, which keeps the slot from ever being empty.
    if (!services)
        services = std::make_unique<TDefaultSequenceServices>();
    // std::exchange stores the new object and returns the old one, whose ownership passes to the
    // caller.
    return std::exchange(Installed(), std::move(services));
}

} // namespace pelagon
