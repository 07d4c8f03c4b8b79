#pragma once

#include "shell/retrieval/retrieve_options.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class QSpinBox;

namespace pelagon {

// "Retrieve Data Options": three choices of how much memory to read, a view
// over TUplDefState.
class TUplDefForm : public QDialog {
    Q_OBJECT

public:
    explicit TUplDefForm(QWidget *parent = nullptr);

    // Shows the state, runs modally and on OK copies the controls back; true on OK.
    bool Execute(TUplDefState &state);

    QRadioButton *UserRBtn = nullptr;
    QRadioButton *MaxRbtn = nullptr;
    QRadioButton *LNDRbtn = nullptr;
    QSpinBox *UND = nullptr;
    QLabel *Sbyte = nullptr;
    QLabel *Smeas = nullptr;
    QLabel *MNM = nullptr;
    QLabel *MNB = nullptr;
    QLabel *MNB2 = nullptr;
};

// The dialog over state; true on OK.
bool ShowUplDefForm(TUplDefState &state, QWidget *parent);

} // namespace pelagon
