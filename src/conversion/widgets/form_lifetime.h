#pragma once

#include "core/util/application_lifetime.h"

#include <QDialog>
#include <QPointer>

namespace pelagon {

// The one instance of a settings form: made hidden on first use, kept so
// that it reopens as the user left it, deleted when the application ends.
template <class Form>
Form &FormInstance()
{
    static QPointer<Form> form;
    return ApplicationInstance(form, [] { return new Form; });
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
