/*
 * Declares the per-channel reconversion dialogs for temperature, inner temperature, pressure,
 * conductivity/salinity, light and heart rate, plus a linear adjustment group that the pressure,
 * conductivity and light dialogs embed. Each dialog keeps its controls as public members and owns
 * a private state object of its own type, which LoadSettings and StoreSettings move to and from
 * the controls. The pressure dialog splits this into ShowState and ReadControls and adds an OK
 * check that names a refused field. Six free functions, one per dialog, run a dialog and report
 * the outcome as a bool.
 */
#pragma once

#include "conversion/reconversion/channel_definition_states.h"
#include "core/widgets/master_form.h"

class QCheckBox;
#include <QGroupBox>
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace pelagon {

class TLinearEstimationFrame;
class TOffSetFrame;
class TRadioGroup;
class TSingleSpikeCorrectionComponent2;

// The linear adjustment group of the pressure, conductivity and light
// dialogs: the inner group shows only with the adjustment on.
class TLinearAdjustmentGroup : public QGroupBox {
public:
    TLinearAdjustmentGroup(const QString &title, const QString &valueCaption, int maximum, QWidget *parent);
    // Show copies a TLinearAdjustmentState into the radios and spins; Read writes the controls
    // back into a caller's state and, being const, leaves the group itself unchanged.
    void Show(const TLinearAdjustmentState &state);
    void Read(TLinearAdjustmentState &state) const;
    void OnClick();

    QRadioButton *NoAdjustment, *Adjustment;
    QGroupBox *Inner;
    // The slope sign and the value and day spins sit inside Inner, so they are only reachable
    // while the Adjustment radio is chosen.
    QRadioButton *NegativeSlope, *PositiveSlope;
    QSpinBox *Value, *Days;
};

// "Temperature Reconvert Definition ".
class TDRTForm : public TMasterForm {
public:
    explicit TDRTForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    TOffSetFrame *Offset;
    TLinearEstimationFrame *Estimation;
    QCheckBox *NoInnerCorrection;
    // ShiftGroup, ShiftEnabled and the start, end and seconds spins make up the time shift
    // section, with ShiftClick as its private handler.
    QGroupBox *ShiftGroup;
    QCheckBox *ShiftEnabled;
    QSpinBox *ShiftStart, *ShiftEnd, *ShiftSeconds;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    void ShiftClick();
    // Each dialog owns its own state object of a matching type, so settings shown in one dialog
    // are never shared with another dialog's instance.
    TDRTFormState state_;
};

// "Temp. Inner Reconvert Definition ".
class TDRTiForm : public TMasterForm {
public:
    explicit TDRTiForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    TOffSetFrame *Offset;
    // On the form, neither loaded nor stored.
    TLinearEstimationFrame *Estimation;
    QCheckBox *NoInnerCorrection;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    TDRTiFormState state_;
};

// "Pressure Reconvert Definition ".
class TDRPForm : public TMasterForm {
public:
    explicit TDRPForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QGroupBox *GravityGroup;
    QRadioButton *StandardGravity, *UserGravity;
    QLineEdit *GravityEdit;
    QGroupBox *DensityGroup;
    QCheckBox *UseSWD, *DensityAtRetrieve;
    QCheckBox *FixedReference;
    QLabel *FixedReferenceLabel;
    QLineEdit *FixedReferenceEdit;
    TLinearAdjustmentGroup *Linear;
    QGroupBox *EstimationGroup;
    QCheckBox *EstimationOn, *EstimationAtRetrieve;
    QGroupBox *FreezeGroup;
    QCheckBox *UseFreeze;
    QSpinBox *FreezeFrom, *FreezeTo;
    QLineEdit *FreezeTemp;
    QCheckBox *NoTemperatureCorrection, *NoInnerTemperatureCorrection;
    TOffSetFrame *Offset;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    // ShowState copies state_ into the controls and ReadControls copies them back; RefusedField is
    // expected to read the controls before it judges them.
    void ShowState();
    void ReadControls();
    // OK's check: the field whose text is refused, or nullptr.
    QWidget *RefusedField();
    TDRPFormState state_;
};

// "Conductivity / Salinity Reconvert Definition ".
class TDRSForm : public TMasterForm {
public:
    explicit TDRSForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QCheckBox *NoCircuitCorrection;
    QCheckBox *UserPressure;
    QSpinBox *UserPressureValue;
    TLinearAdjustmentGroup *Linear;
    QSpinBox *LinearStart;
    QCheckBox *ZeroWhenDvOor;
    TOffSetFrame *Offset;
    QRadioButton *NoLoadCorrection, *LoadCorrection;
    QLineEdit *LoadMeasured, *LoadReal;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    void LoadCorrectionClick();
    TDRSFormState state_;
};

// "Light Reconvertion Definition ".
class TDRLForm : public TMasterForm {
public:
    explicit TDRLForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    TOffSetFrame *Offset;
    QCheckBox *NoTemperatureCorrection;
    TLinearAdjustmentGroup *Linear;
    QCheckBox *EstimationOn, *EstimationAtRetrieve;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    TDRLFormState state_;
};

// "Heart Rate Reconvert Definition ".
class TDRHForm : public TMasterForm {
public:
    explicit TDRHForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QCheckBox *UseCorrection;
    // Three radio groups each report one chosen index for the heart rate filter settings.
    TRadioGroup *LimitsWithQi, *FilterOptions, *FilterOutput;
    QSpinBox *HighLimit, *LowLimit;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    TDRHFormState state_;
};

// One runner per dialog, each returning whether the user confirmed it.
bool ExecuteDRTForm();
bool ExecuteDRTiForm();
bool ExecuteDRPForm();
bool ExecuteDRSForm();
bool ExecuteDRLForm();
bool ExecuteDRHForm();

} // namespace pelagon
