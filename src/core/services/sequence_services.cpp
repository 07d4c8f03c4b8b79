#include "core/services/sequence_services.h"

#include "core/images/bcd_codec.h"

#include <utility>

namespace pelagon {

namespace {

QString Call(const char *name, const QString &arg = {})
{
    return QString::fromLatin1(name) + u'(' + arg + u')';
}

std::unique_ptr<ISequenceServices> &Installed()
{
    static std::unique_ptr<ISequenceServices> services = std::make_unique<THeadlessSequenceServices>();
    return services;
}

} // namespace

void THeadlessSequenceServices::Record(const QString &call)
{
    const std::lock_guard guard(lock_);
    calls_.append(call);
}

QStringList THeadlessSequenceServices::Calls() const
{
    const std::lock_guard guard(lock_);
    return calls_;
}

void THeadlessSequenceServices::ClearCalls()
{
    const std::lock_guard guard(lock_);
    calls_.clear();
}

void THeadlessSequenceServices::CalcBatteryAndMemoryUsage(std::uint8_t source)
{
    Record(Call("CalcBatteryAndMemoryUsage", QString::number(source)));
}

void THeadlessSequenceServices::CalcRecorderClockDrift()
{
    Record(Call("CalcRecorderClockDrift"));
}

bool THeadlessSequenceServices::ClockDriftValid() const
{
    return false;
}

QString THeadlessSequenceServices::ClockDriftSecText() const
{
    return QStringLiteral("0");
}

QString THeadlessSequenceServices::ClockDriftPpmText() const
{
    return QStringLiteral("0");
}

std::uint8_t THeadlessSequenceServices::BcdToByte(std::uint8_t bcd) const
{
    return pelagon::BcdToByte(bcd);
}

void THeadlessSequenceServices::LoadQuorvanLimitsFromImage(const RegisterImage &image)
{
    Record(Call("LoadQuorvanLimitsFromImage", QString::number(image.size())));
}

void THeadlessSequenceServices::CopyLinkBufferToRecorderImage()
{
    Record(Call("CopyLinkBufferToRecorderImage"));
}

bool THeadlessSequenceServices::CompareNewWithRecorderImage()
{
    Record(Call("CompareNewWithRecorderImage"));
    return false;
}

std::uint16_t THeadlessSequenceServices::CompareMismatchRegister() const
{
    return 0;
}

void THeadlessSequenceServices::PutPcClockIntoLinkBuffer()
{
    Record(Call("PutPcClockIntoLinkBuffer"));
}

void THeadlessSequenceServices::CopyUpdateBlockToLinkBuffer()
{
    Record(Call("CopyUpdateBlockToLinkBuffer"));
}

void THeadlessSequenceServices::CopyNewImageToLinkBuffer()
{
    Record(Call("CopyNewImageToLinkBuffer"));
}

bool THeadlessSequenceServices::TestRecorderId()
{
    Record(Call("TestRecorderId"));
    return false;
}

void THeadlessSequenceServices::SetStartDateTimeToNow()
{
    Record(Call("SetStartDateTimeToNow"));
}

void THeadlessSequenceServices::CopyRidImageToNewImage()
{
    Record(Call("CopyRidImageToNewImage"));
}

void THeadlessSequenceServices::CopyRecorderImageToNewImage()
{
    Record(Call("CopyRecorderImageToNewImage"));
}

void THeadlessSequenceServices::ClearRunStatusRegisters()
{
    Record(Call("ClearRunStatusRegisters"));
}

void THeadlessSequenceServices::WriteSnmsErrorReport(int failureCode)
{
    Record(Call("WriteSnmsErrorReport", QString::number(failureCode)));
}

void THeadlessSequenceServices::ResetFlashEraseState()
{
    Record(Call("ResetFlashEraseState"));
}

int THeadlessSequenceServices::AskTemplateDescription()
{
    Record(Call("AskTemplateDescription"));
    return 0;
}

bool THeadlessSequenceServices::EditGpsReceiveCodeFormats()
{
    Record(Call("EditGpsReceiveCodeFormats"));
    return false;
}

TSequenceTimingSettings THeadlessSequenceServices::SequenceTimingSettings() const
{
    return {};
}

TGpsSequenceSettings THeadlessSequenceServices::GpsSequenceSettings() const
{
    return {};
}

void THeadlessSequenceServices::SetGpsPosition(const TGpsOptionBlock &block)
{
    QStringList values;
    for (const std::uint8_t value : block)
        values.append(QString::number(value));
    Record(Call("SetGpsPosition", values.join(QStringLiteral(", "))));
    const std::lock_guard guard(lock_);
    gpsPosition_ = block;
}

TGpsOptionBlock THeadlessSequenceServices::GpsPosition() const
{
    const std::lock_guard guard(lock_);
    return gpsPosition_;
}

ISequenceServices &SequenceServices()
{
    return *Installed();
}

std::unique_ptr<ISequenceServices> SetSequenceServices(std::unique_ptr<ISequenceServices> services)
{
    if (!services)
        services = std::make_unique<THeadlessSequenceServices>();
    return std::exchange(Installed(), std::move(services));
}

THeadlessSequenceServices &ResetSequenceServices()
{
    auto fresh = std::make_unique<THeadlessSequenceServices>();
    THeadlessSequenceServices &ref = *fresh;
    SetSequenceServices(std::move(fresh));
    return ref;
}

} // namespace pelagon
