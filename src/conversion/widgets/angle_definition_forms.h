/*
 * Declares the reconversion dialogs for the angle channels (3D, pitch and roll, tilt, compass) and
 * the magnetic-field dialog, plus two group boxes that several of them reuse. Each dialog exposes
 * its controls as public pointers and keeps a private state object of its matching state type,
 * which LoadSettings and StoreSettings connect to those controls. The two group boxes work the
 * same way on a smaller scale: Show copies a state value into the controls, and Read copies the
 * controls back out. The free Execute functions are the entry points and report their outcome as a
 * bool.
 */
#pragma once

#include "conversion/reconversion/angle_definition_states.h"
#include "core/widgets/master_form.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pelagon {

class TSingleSpikeCorrectionComponent2;

// One axis offset: the m° (or °) spin with add and subtract.
class TAngleOffsetBox : public QGroupBox {
public:
    TAngleOffsetBox(const QString &title, const QString &valueCaption, int maximum, QWidget *parent);
    void Show(const TAngleOffsetState &state);
    // Const, and writes only into the caller's value, so the box itself holds no copy of the
    // settings.
    void Read(TAngleOffsetState &state) const;

    QSpinBox *Value;
    QRadioButton *Add, *Subtract;
};

// The "new range" group of up to three axes, with its three fill buttons.
class TAxisRangeBox : public QGroupBox {
public:
    TAxisRangeBox(const QString &title, const QStringList &axes, int maximum, QWidget *parent);
    void Show(const TAxisLimits &limits);
    void Read(TAxisLimits &limits) const;
    void SetAxisShown(int axis, bool shown);
    void OnClick();

    QRadioButton *NoRange, *NewRange;
    QCheckBox *AtRetrieve;
    QWidget *Values;
    // Both arrays are sized for the three-axis maximum, whatever the length of the axes list given
    // to the constructor; the braces start every entry as a null pointer.
    std::array<QLabel *, 3> Labels{};
    std::array<QSpinBox *, 6> Spins{};
    QPushButton *LastDefined, *Calibration, *Statistics;
};

// "3D Reconvert Definition".
class TD3DRForm : public TMasterForm {
public:
    explicit TD3DRForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QCheckBox *NoTemperatureCorrection;
    QCheckBox *NoOffset;
    // Three offset boxes here and in the tilt form, two in the pitch and roll form, and a single
    // Heading box in the compass form.
    std::array<TAngleOffsetBox *, 3> Offsets{};
    QCheckBox *AtRetrieve;

private:
    void OffsetClick();
    // Held by value, so each dialog instance carries its own copy of the settings between loading
    // and storing.
    TD3DRFormState state_;
};

// "Pitch & Roll Reconvert Definition" / "Compass Reconvert Definition".
class TD2DRForm : public TMasterForm {
public:
    explicit TD2DRForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QCheckBox *NoOffset;
    std::array<TAngleOffsetBox *, 2> Offsets{};
    QCheckBox *OffsetAtRetrieve;
    TAxisRangeBox *Range;

private:
    void OffsetClick();
    TD2DRFormState state_;
};

// "Tilt Reconvert Definition".
class TTiltForm : public TMasterForm {
public:
    explicit TTiltForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QSpinBox *Boundary;
    QCheckBox *NoOffset;
    std::array<TAngleOffsetBox *, 3> Offsets{};
    QCheckBox *OffsetAtRetrieve;
    TAxisRangeBox *Range;
    QCheckBox *Use90Sum;
    // The tilt and compass forms both carry a spike-correction component; the 3D and pitch and
    // roll forms do not.
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    void OffsetClick();
    TTiltFormState state_;
};

// "Compass Reconvert Definition".
class TDCompassForm : public TMasterForm {
public:
    explicit TDCompassForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    QSpinBox *Boundary;
    QCheckBox *UseTilt, *LastHeadingTilt, *LastHeadingAcceleration;
    QCheckBox *NoOffset;
    TAngleOffsetBox *Heading;
    QCheckBox *OffsetAtRetrieve;
    TAxisRangeBox *Range;
    QGroupBox *PositionGroup;
    QCheckBox *PositionCorrection;
    QSpinBox *Pitch, *Roll;
    TSingleSpikeCorrectionComponent2 *Spike;

private:
    void OffsetClick();
    TDCompassFormState state_;
};

// "Magnetic field definition".
class TPosForm : public TMasterForm {
public:
    explicit TPosForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    // The control set for one end of a deployment. Latitude and Longitude are three spins each,
    // and the brace initialisers start those arrays as null pointers.
    struct TEnd {
        QDateEdit *Date;
        QSpinBox *Hour, *Minute;
        std::array<QSpinBox *, 3> Latitude{}, Longitude{};
        QSpinBox *Field;
    };
    // Two copies of the same control set: one for deployment and one for retrieval.
    TEnd Deployment{}, Retrieval{};
    QGroupBox *LocationGroup, *MagneticGroup;
    QCheckBox *UsePosition, *TemperatureCorrection, *UserReference;
    QSpinBox *Reference;
    QLabel *RecorderReference;

private:
    // Takes the TEnd by non-const reference and returns the group box that holds that end's
    // controls.
    QGroupBox *MakeEnd(const QString &title, TEnd &end);
    TPosFormState state_;
};

bool ExecuteD3DRForm();
bool ExecuteD2DRForm();
bool ExecuteTiltForm();
bool ExecuteDCompassForm();
// False at once for recorders without position settings.
bool ExecutePosForm();

} // namespace pelagon
