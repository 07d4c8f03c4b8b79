/*
 * Gives the settings dialogs a modal base with an OK and Cancel row. OK first runs the form's
 * check, and on a refusal the form stays open with the focus on the refused field.
 */
#include "core/widgets/master_form.h"

#include <QDialogButtonBox>
#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace pelagon {

TMasterForm::TMasterForm(QWidget *parent) : QDialog(parent)
{
    setModal(true);
}

int TMasterForm::ShowModal()
{
    // Sizes the form to its layout first, then caps it at the primary screen's available area,
    // before exec runs the modal loop.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setMaximumSize(screen->availableGeometry().size());
    return exec();
}

QDialogButtonBox *TMasterForm::MakeOkCancel(bool connectOk)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    // Without connectOk, the accepted signal stays unconnected, for a form that wires OK itself.
    if (connectOk)
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { AcceptChecked(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void TMasterForm::AcceptChecked()
{
    if (okCheck_)
        if (QWidget *refused = okCheck_()) {
            FocusRefusedField(refused);
            return;
        }
    accept();
}

void TMasterForm::FocusRefusedField(QWidget *field)
{
    field->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the next keystroke replace what was refused.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
}

QSpinBox *TMasterForm::MakeSpin(int minimum, int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace pelagon
