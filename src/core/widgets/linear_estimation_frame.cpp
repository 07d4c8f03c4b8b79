/*
 * Shows the two linear-estimation switches as check boxes and packs them to and from one two-flag
 * value through TLinearEstimationSetting.
 */
#include "core/widgets/linear_estimation_frame.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace pelagon {

TLinearEstimationFrame::TLinearEstimationFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Linear estimation outside calibration range"), parent),
      use_(new QCheckBox(QStringLiteral("Use linear estimation outside calibration "), this)),
      retrieve_(new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Note: This overrides OOR  correction definition"), this));
    layout->addWidget(use_);
    layout->addWidget(retrieve_);
    // Both boxes start checked until SetSettings loads a stored value.
    use_->setChecked(true);
    retrieve_->setChecked(true);
}

void TLinearEstimationFrame::SetSettings(std::uint16_t pair)
{
    // FromPair splits the value into the two flags; GetSettings joins them again with ToPair.
    const TLinearEstimationSetting setting = TLinearEstimationSetting::FromPair(pair);
    use_->setChecked(setting.On);
    retrieve_->setChecked(setting.AtRetrieve);
}

std::uint16_t TLinearEstimationFrame::GetSettings() const
{
    return TLinearEstimationSetting{use_->isChecked(), retrieve_->isChecked()}.ToPair();
}

} // namespace pelagon
