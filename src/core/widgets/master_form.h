#pragma once

#include <QDialog>

class QDialogButtonBox;
class QSpinBox;

namespace pelagon {

// The base of the program's settings dialogs: modal, and never taller or
// wider than the screen it opens on (the content scrolls instead).
class TMasterForm : public QDialog {
public:
    explicit TMasterForm(QWidget *parent = nullptr);

    // Shows the form modally; QDialog::Accepted on OK.
    int ShowModal();

protected:
    // An OK and Cancel row; OK accepts unless the form connects its own check.
    QDialogButtonBox *MakeOkCancel(bool connectOk = true);
    static QSpinBox *MakeSpin(int minimum, int maximum, QWidget *parent = nullptr);
};

} // namespace pelagon
