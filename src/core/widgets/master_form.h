#pragma once

#include <QDialog>

#include <functional>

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

    // Puts the focus on a field OK refused, its text selected, so that the
    // user mends what was typed instead of typing it again.
    static void FocusRefusedField(QWidget *field);

protected:
    // An OK and Cancel row; OK accepts unless the form connects its own check.
    QDialogButtonBox *MakeOkCancel(bool connectOk = true);
    // OK of that row asks check first: a field it returns refused what was
    // typed (its box already shown), and the form stays open on it; nullptr
    // lets OK close the form.
    void SetOkCheck(std::function<QWidget *()> check) { okCheck_ = std::move(check); }
    static QSpinBox *MakeSpin(int minimum, int maximum, QWidget *parent = nullptr);

private:
    void AcceptChecked();

    std::function<QWidget *()> okCheck_;
};

} // namespace pelagon
