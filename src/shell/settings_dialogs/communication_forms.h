/*
 * Declares the three communication dialogs as QDialog subclasses, each built from a state struct
 * that its StoreInto fills back from the controls. The controls are public members, reachable by
 * field as well as by the object names the constructors set.
 */
#pragma once

#include "shell/settings_dialogs/communication_dialogs.h"

#include <QDialog>

class QCheckBox;
class QSlider;
class QSpinBox;

namespace pelagon {

class TRadioGroup;

// "Communication Definition".
class TComForm : public QDialog {
public:
    explicit TComForm(const TComState &state, QWidget *parent = nullptr);
    void StoreInto(TComState &state) const;

    TRadioGroup *PowerGrp = nullptr; // "ON", "OFF"
    TRadioGroup *PortGrp = nullptr;
};

// "Communication parameters", both variants.
class TCPForm : public QDialog {
public:
    explicit TCPForm(const TCPState &state, QWidget *parent = nullptr);
    void Load(const TCPState &state);
    void StoreInto(TCPState &state) const;

    QSlider *NCP = nullptr;
    QSlider *CPD = nullptr;
    QSlider *CPTout = nullptr;
    QSlider *F0D = nullptr;
    QSpinBox *POD = nullptr;
    QSpinBox *IPL = nullptr; // cable variant only
    // Null, like IPL, outside the cable variant.
    QSpinBox *IWT = nullptr;

private:
    // Set once from the state; the form has no way to switch variants.
    bool cable_ = false;
};

// "Connection Options".
class TConDefForm : public QDialog {
public:
    explicit TConDefForm(const TConDefState &state, QWidget *parent = nullptr);
    void StoreInto(TConDefState &state) const;

    QCheckBox *CrcChk = nullptr;
    QCheckBox *CompareChk = nullptr;
    QCheckBox *EchoChk = nullptr;
    TRadioGroup *RetrieveGrp = nullptr;
    QCheckBox *CableChk = nullptr;
};

} // namespace pelagon
