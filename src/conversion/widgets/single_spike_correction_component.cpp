/*
 * Lays out the single spike correction box at fixed positions and mirrors its controls to and from
 * a TSpikeComponentState. ShowState writes the state into the controls, and ReadControls copies
 * them back before storing or checking. Each text change in the time or limit edit goes to the
 * state and is recoloured by that edit's error flag.
 */
#include "conversion/widgets/single_spike_correction_component.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace pelagon {

namespace {

// Moves widget to left, top; a positive width also resizes it to that width at its own preferred
// height, otherwise its size is left unchanged.
void Place(QWidget *widget, int left, int top, int width = -1)
{
    widget->move(left, top);
    if (width > 0)
        widget->resize(width, widget->sizeHint().height());
}

} // namespace

TSingleSpikeCorrectionComponent2::TSingleSpikeCorrectionComponent2(QWidget *parent)
    : QGroupBox(QStringLiteral("Single spike correction"), parent),
      use_(new QCheckBox(QStringLiteral("Use single spike correction"), this)),
      slope_(new QCheckBox(QStringLiteral("Slope correction"), this)),
      timeLabel_(new QLabel(QStringLiteral("Time"), this)),
      limitLabel_(new QLabel(QStringLiteral("Limit"), this)),
      time_(new QLineEdit(this)),
      limit_(new QLineEdit(this)),
      unit_(new QComboBox(this))
{
    // The right-hand column moves over when the check box's caption needs
    // more room than the form's font gave it.
    const int shift = std::max(0, use_->sizeHint().width() - 153);
    // With a caption hint of 170 pixels the shift is 17, so the check box is 170 wide and the time
    // label starts at 195.
    Place(use_, 16, 24, 153 + shift);
    Place(slope_, 35, 47, 126);
    Place(timeLabel_, 178 + shift, 16);
    Place(limitLabel_, 178 + shift, 43);
    Place(time_, 216 + shift, 16, 35);
    Place(limit_, 216 + shift, 43, 49);
    Place(unit_, 255 + shift, 16, 58);
    setMinimumSize(323 + shift, 80);
    unit_->addItems({QStringLiteral("sec"), QStringLiteral("min"), QStringLiteral("hour")});
    unit_->setCurrentIndex(0);
    setTabOrder(use_, slope_);
    setTabOrder(slope_, time_);
    setTabOrder(time_, unit_);
    setTabOrder(unit_, limit_);

    connect(time_, &QLineEdit::textChanged, this, [this] { EditChange(time_); });
    connect(limit_, &QLineEdit::textChanged, this, [this] { EditChange(limit_); });
    // Stays hidden until SetSpikeRecord shows a state whose Visible is true.
    setVisible(false);
}

void TSingleSpikeCorrectionComponent2::SetSpikeRecord(TSpikeRecord *entry)
{
    state_.SetSpikeRecord(entry);
    ShowState();
}

void TSingleSpikeCorrectionComponent2::StoreSettings()
{
    ReadControls();
    state_.StoreSettings();
}

QLineEdit *TSingleSpikeCorrectionComponent2::RefusedEdit()
{
    ReadControls();
    // refused is passed to Refused, and its value after a true result chooses which edit is
    // returned.
    TSpikeComponentState::TEdit refused = TSpikeComponentState::TimeEdit;
    if (!state_.Refused(refused))
        return nullptr;
    return refused == TSpikeComponentState::TimeEdit ? time_ : limit_;
}

void TSingleSpikeCorrectionComponent2::EditChange(QLineEdit *edit)
{
    const auto which = edit == time_ ? TSpikeComponentState::TimeEdit : TSpikeComponentState::LimitEdit;
    state_.EditChange(which, edit->text());
    // Each call starts from the box's own palette, so an edit whose error is gone gets its normal
    // colours back; an error shows white text on dark red.
    QPalette colours = palette();
    if (state_.HasError(which)) {
        colours.setColor(QPalette::Base, QColor(128, 0, 0));
        colours.setColor(QPalette::Text, Qt::white);
    }
    edit->setPalette(colours);
}

void TSingleSpikeCorrectionComponent2::ShowState()
{
    setVisible(state_.Visible());
    if (!state_.Visible())
        return;
    use_->setChecked(state_.UseCorrection);
    slope_->setChecked(state_.SlopeCorrection);
    unit_->setCurrentIndex(state_.UnitIndex);
    time_->setText(state_.TimeText);
    limit_->setText(state_.LimitText);
    // Calling EditChange directly recolours both edits for the new state even when their text did
    // not change.
    EditChange(time_);
    EditChange(limit_);
}

void TSingleSpikeCorrectionComponent2::ReadControls()
{
    state_.UseCorrection = use_->isChecked();
    state_.SlopeCorrection = slope_->isChecked();
    state_.UnitIndex = unit_->currentIndex();
    state_.EditChange(TSpikeComponentState::TimeEdit, time_->text());
    state_.EditChange(TSpikeComponentState::LimitEdit, limit_->text());
}

} // namespace pelagon
