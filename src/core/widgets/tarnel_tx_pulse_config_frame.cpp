/*
 * Edits a transmitter pulse setting with three spin boxes, one per field, and keeps one shared
 * frame for the program. GetSettings and SetSettings copy values between the boxes and a
 * TTarnelTxPulseSetting. The constructor loads a default-constructed setting, so the boxes start
 * at its values.
 */
#include "core/widgets/tarnel_tx_pulse_config_frame.h"

#include "core/util/application_lifetime.h"

#include <QFormLayout>
#include <QPointer>
#include <QSpinBox>

namespace pelagon {

TTarnelTxPulseConfigFrame::TTarnelTxPulseConfigFrame(QWidget *parent)
    : QWidget(parent), pulse_(new QSpinBox(this)), pulseInterval_(new QSpinBox(this)),
      packageInterval_(new QSpinBox(this))
{
    // Each box runs from zero to the setting's own maximum, and QSpinBox clamps to that range, so
    // GetSettings only casts values inside these bounds.
    pulse_->setRange(0, TTarnelTxPulseSetting::MaxPulse);
    pulseInterval_->setRange(0, TTarnelTxPulseSetting::MaxPulseInterval);
    packageInterval_->setRange(0, TTarnelTxPulseSetting::MaxPackageInterval);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Pulse"), pulse_);
    layout->addRow(QStringLiteral("Pulse Interval"), pulseInterval_);
    layout->addRow(QStringLiteral("Package Interval"), packageInterval_);
    SetSettings(TTarnelTxPulseSetting{});
}

void TTarnelTxPulseConfigFrame::GetSettings(TTarnelTxPulseSetting &setting) const
{
    setting.Pulse = std::uint16_t(pulse_->value());
    setting.PulseInterval = std::uint16_t(pulseInterval_->value());
    setting.PackageInterval = std::uint16_t(packageInterval_->value());
}

void TTarnelTxPulseConfigFrame::SetSettings(const TTarnelTxPulseSetting &setting)
{
    pulse_->setValue(setting.Pulse);
    pulseInterval_->setValue(setting.PulseInterval);
    packageInterval_->setValue(setting.PackageInterval);
}

TTarnelTxPulseConfigFrame *GetTarnelTxPulseConfigFrame()
{
    // A QPointer turns null when the frame it tracks is deleted, so the stored pointer never
    // points at a freed frame; ApplicationInstance gets it together with a factory for a new
    // frame.
    static QPointer<TTarnelTxPulseConfigFrame> frame;
    return &ApplicationInstance(frame, [] { return new TTarnelTxPulseConfigFrame; });
}

} // namespace pelagon
