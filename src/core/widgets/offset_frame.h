#pragma once

#include "core/frames/offset_setting.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace pelagon {

// The offset-adjustment frame of the reconversion dialogs: a thin view of
// TOffsetFrameState.
class TOffSetFrame : public QGroupBox {
public:
    explicit TOffSetFrame(const QString &title, QWidget *parent = nullptr);

    void SetSettings(const TOffsetRecord &setting, bool showStartPoint);
    TOffsetRecord GetSettings();
    // The second radio button's caption ("Offset adjustment value [m°C]").
    void SetValueCaption(const QString &caption);

    // The two radio buttons' handlers.
    void AdRbtClick();
    void ZAdRbtClick();

    QRadioButton *NoOffsetButton() const { return noOffset_; }
    QRadioButton *OffsetButton() const { return offset_; }
    QCheckBox *RetrieveCheck() const { return retrieve_; }
    QRadioButton *SubtractButton() const { return subtract_; }
    QRadioButton *AddButton() const { return add_; }
    QSpinBox *ValueSpin() const { return value_; }
    QSpinBox *StartPointSpin() const { return startPoint_; }

private:
    void ShowState();
    void ReadControls();

    TOffsetFrameState state_;
    QRadioButton *noOffset_;
    QRadioButton *offset_;
    QCheckBox *retrieve_;
    QGroupBox *valueGroup_;
    QRadioButton *subtract_;
    QRadioButton *add_;
    QSpinBox *value_;
    QLabel *startLabel_;
    QSpinBox *startPoint_;
};

} // namespace pelagon
