/*
 * Builds and runs the "Source path" dialog that edits TConvertDirectoryOptions. Load copies the
 * options into the widgets, and StoreInto copies them back only after an accepted exec, so a
 * cancelled dialog leaves the caller's options as they were. The OK path first checks the folder
 * and keeps the dialog open while it is not an existing directory.
 */
#include "shell/wizards/convert_directory_form.h"

#include "core/util/application_lifetime.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace pelagon {

TWizardConvertDirectoryForm::TWizardConvertDirectoryForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardConvertDirectoryForm"));
    setWindowTitle(QStringLiteral("Source path"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Directory"), this), 0, 0, 1, 2);
    PathTxt = new QLineEdit(this);
    PathTxt->setObjectName(QStringLiteral("PathTxt"));
    PathTxt->setMinimumWidth(320);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(PathTxt, 1, 0);
    grid->addWidget(BrowseBtn, 1, 1);
    ViewOld = new QCheckBox(QStringLiteral("View previously converted"), this);
    ViewDAT = new QCheckBox(QStringLiteral("View DAT after conversion"), this);
    ViewDAB = new QCheckBox(QStringLiteral("View DAB after conversion"), this);
    grid->addWidget(ViewOld, 2, 0, 1, 2);
    grid->addWidget(ViewDAT, 3, 0, 1, 2);
    grid->addWidget(ViewDAB, 4, 0, 1, 2);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    grid->addWidget(OkBtn, 5, 1);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The directory picker opens at the typed path; a cancelled picker returns an empty string and
    // leaves the text as it was.
    connect(BrowseBtn, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Select a directory"), PathTxt->text());
        if (!folder.isEmpty())
            PathTxt->setText(folder);
    });
}

void TWizardConvertDirectoryForm::Load(const TConvertDirectoryOptions &options)
{
    PathTxt->setText(options.Path);
    ViewOld->setChecked(options.ViewOld);
    ViewDAT->setChecked(options.ViewDAT);
    ViewDAB->setChecked(options.ViewDAB);
}

void TWizardConvertDirectoryForm::StoreInto(TConvertDirectoryOptions &options) const
{
    options.Path = PathTxt->text();
    options.ViewOld = ViewOld->isChecked();
    options.ViewDAT = ViewDAT->isChecked();
    options.ViewDAB = ViewDAB->isChecked();
}

// Both the OK button and Enter, OK being the default button, come through this check; a failed
// check has shown its message box and the dialog stays open.
void TWizardConvertDirectoryForm::accept()
{
    if (!ValidateConvertSourcePath(PathTxt->text()))
        return;
    QDialog::accept();
}

bool ExecuteConvertDirectoryForm(TConvertDirectoryOptions &options)
{
    // The QPointer becomes null if the form is destroyed, and ApplicationInstance is given a
    // factory that makes it with the active window as parent.
    static QPointer<TWizardConvertDirectoryForm> form;
    ApplicationInstance(form, [] { return new TWizardConvertDirectoryForm(QApplication::activeWindow()); });
    // Loading on every call discards edits left from a cancelled run, so the form always starts
    // from the stored options.
    form->Load(options);
    if (form->exec() != QDialog::Accepted)
        return false;
    form->StoreInto(options);
    return true;
}

} // namespace pelagon
