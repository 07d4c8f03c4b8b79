/*
 * Shows a TOffsetFrameState in radio buttons, a check box and spin boxes. ShowState writes the
 * whole state into the controls, and ReadControls copies the controls back. Each user action reads
 * the controls first, changes the state, then shows it again, so edits made since the last show
 * are kept. GetSettings likewise reads the controls before returning the state's record.
 */
#include "core/widgets/offset_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

TOffSetFrame::TOffSetFrame(const QString &title, QWidget *parent)
    : QGroupBox(title, parent),
      noOffset_(new QRadioButton(QStringLiteral("No offset adjustment"), this)),
      offset_(new QRadioButton(QStringLiteral("Offset adjustment value"), this)),
      retrieve_(new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this)),
      valueGroup_(new QGroupBox(this)),
      subtract_(new QRadioButton(QStringLiteral("Subtract the value"), valueGroup_)),
      add_(new QRadioButton(QStringLiteral("Add the value"), valueGroup_)),
      value_(new QSpinBox(this)),
      startLabel_(new QLabel(QStringLiteral("Start in point nr."), this)),
      startPoint_(new QSpinBox(this))
{
    // The spin ranges come from the state's limits, so a value outside them is clamped by the spin
    // box when shown.
    value_->setRange(0, TOffsetFrameState::MaxValue);
    startPoint_->setRange(TOffsetFrameState::MinStartPoint, TOffsetFrameState::MaxStartPoint);

    // The subtract and add buttons sit in their own group box, so their exclusive choice is
    // separate from the no-offset and offset pair, which share this frame as parent.
    auto *signs = new QVBoxLayout(valueGroup_);
    signs->addWidget(subtract_);
    signs->addWidget(add_);

    auto *layout = new QGridLayout(this);
    layout->addWidget(noOffset_, 0, 0, 1, 2);
    layout->addWidget(offset_, 1, 0);
    layout->addWidget(value_, 1, 1);
    layout->addWidget(valueGroup_, 2, 0, 1, 2);
    layout->addWidget(retrieve_, 3, 0, 1, 2);
    layout->addWidget(startLabel_, 4, 0);
    layout->addWidget(startPoint_, 4, 1);

    // clicked fires only on user clicks, not on setChecked in ShowState, so showing the state does
    // not call these handlers again.
    connect(offset_, &QRadioButton::clicked, this, [this] { AdRbtClick(); });
    connect(noOffset_, &QRadioButton::clicked, this, [this] { ZAdRbtClick(); });
    ShowState();
}

void TOffSetFrame::SetSettings(const TOffsetRecord &setting, bool showStartPoint)
{
    state_.SetSettings(setting, showStartPoint);
    ShowState();
}

TOffsetRecord TOffSetFrame::GetSettings()
{
    ReadControls();
    return state_.GetSettings();
}

void TOffSetFrame::SetValueCaption(const QString &caption)
{
    offset_->setText(caption);
}

void TOffSetFrame::AdRbtClick()
{
    ReadControls();
    state_.SetOffsetOn(true);
    ShowState();
}

void TOffSetFrame::ZAdRbtClick()
{
    ReadControls();
    state_.SetOffsetOn(false);
    ShowState();
}

void TOffSetFrame::ShowState()
{
    startLabel_->setVisible(state_.ShowStartPoint);
    startPoint_->setVisible(state_.ShowStartPoint);
    startPoint_->setValue(state_.StartPoint);
    offset_->setChecked(state_.OffsetOn);
    noOffset_->setChecked(!state_.OffsetOn);
    valueGroup_->setVisible(state_.OffsetOn);
    // With no offset, the value group is hidden and the value and retrieve controls are disabled,
    // yet they keep their values.
    valueGroup_->setEnabled(state_.OffsetOn);
    value_->setEnabled(state_.OffsetOn);
    retrieve_->setEnabled(state_.OffsetOn);
    value_->setValue(state_.Value);
    subtract_->setChecked(!state_.AddValue);
    add_->setChecked(state_.AddValue);
    retrieve_->setChecked(state_.AtRetrieve);
}

void TOffSetFrame::ReadControls()
{
    state_.OffsetOn = offset_->isChecked();
    state_.Value = value_->value();
    state_.AddValue = add_->isChecked();
    state_.AtRetrieve = retrieve_->isChecked();
    state_.StartPoint = startPoint_->value();
}

} // namespace pelagon
