#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace pelagon {

// The one instance of a settings form: made hidden on first use, kept so
// that it reopens as the user left it, deleted when the application quits.
template <class Form>
Form &FormInstance()
{
    static QPointer<Form> form;
    if (!form) {
        form = new Form;
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, form.data(), &QObject::deleteLater);
    }
    return *form;
}

// Runs a settings form: show the stored settings, and store what the user
// set only when the form is left with OK.
template <class Form>
bool RunSettingsForm()
{
    Form &form = FormInstance<Form>();
    form.LoadSettings();
    if (form.ShowModal() != QDialog::Accepted)
        return false;
    form.StoreSettings();
    return true;
}

} // namespace pelagon
