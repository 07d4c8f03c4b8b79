/*
 * Supplies the shared pieces of the settings dialogs: a labelled spin row, the OK/Cancel box, the
 * main window as parent, and a modal run. A dialog is laid out with LabelledSpin and AddOkCancel,
 * then parented on DialogParent() and shown with RunCentred.
 */
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace pelagon {

QSpinBox *LabelledSpin(QBoxLayout *layout, QWidget *parent, const char *name, const QString &caption, int min,
                       int max, int value, QLabel **label)
{
    auto *text = new QLabel(caption, parent);
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setValue(value);
    // As the buddy, the spin gets the focus when the label's mnemonic is used.
    text->setBuddy(spin);
    auto *row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(spin);
    row->addStretch();
    layout->addLayout(row);
    // The label is handed out only when the caller passes a pointer; null leaves it unreported.
    if (label)
        *label = text;
    return spin;
}

QDialogButtonBox *AddOkCancel(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("BottomPnl"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The stretch sits between the content and the buttons, so spare height goes above the buttons
    // and they stay at the bottom.
    layout->addStretch();
    layout->addWidget(buttons);
    return buttons;
}

QWidget *DialogParent()
{
    // Scans the top-level widgets and returns the first one named "MainForm"; with none, the
    // dialogs open without a parent.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("MainForm"))
            return widget;
    return nullptr;
}

bool RunCentred(QDialog &dialog)
{
    // Sizes the dialog to its shown frames before exec, because hidden panels take no space.
    dialog.adjustSize();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace pelagon
