/*
 * Declares the group box that holds the two linear-estimation check boxes and reads and writes
 * them as one packed value.
 */
#pragma once

#include "core/frames/linear_estimation_setting.h"

#include <QGroupBox>

class QCheckBox;

namespace pelagon {

// "Linear estimation outside calibration range": the two switches.
class TLinearEstimationFrame : public QGroupBox {
public:
    explicit TLinearEstimationFrame(QWidget *parent = nullptr);

    void SetSettings(std::uint16_t pair);
    std::uint16_t GetSettings() const;

    // These give callers direct access to the two check boxes.
    QCheckBox *UseCheck() const { return use_; }
    QCheckBox *RetrieveCheck() const { return retrieve_; }

private:
    QCheckBox *use_;
    QCheckBox *retrieve_;
};

} // namespace pelagon
