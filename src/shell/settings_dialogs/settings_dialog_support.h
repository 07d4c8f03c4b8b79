#pragma once

#include <QDialog>
#include <QString>

class QBoxLayout;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace pelagon {

// A spin edit under its label; the value set is clamped into min..max as the
// control does. label, when given, gets the label.
QSpinBox *LabelledSpin(QBoxLayout *layout, QWidget *parent, const char *name, const QString &caption, int min,
                       int max, int value, QLabel **label = nullptr);
// "OK" (default) and "Cancel" at the bottom of a settings dialog.
QDialogButtonBox *AddOkCancel(QDialog *dialog, QBoxLayout *layout);
// The main window, which the settings dialogs are centred on; null before it exists.
QWidget *DialogParent();
// Shows the dialog modally, brought to the front; true when left with OK.
bool RunCentred(QDialog &dialog);

} // namespace pelagon
