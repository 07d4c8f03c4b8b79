/*
 * Builds the "Select Recorder Type" dialog as a single combo box, and ExecuteNewRecForm runs the
 * full round trip. TNewRecState loads the names and the preselection, and the form shows them. On
 * OK the combo's index goes back into the state, is checked against the type list, and becomes the
 * chosen type.
 */
#include "shell/type_change/new_rec_form.h"

#include "shell/registry_values.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace pelagon {

TNewRecForm::TNewRecForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewRecForm"));
    setWindowTitle(ProgramName() + QStringLiteral(" - Select Recorder Type"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available Recorders:"), this));
    RecorderCombo = new QComboBox(this);
    RecorderCombo->setObjectName(QStringLiteral("RecorderCombo"));
    // Lists longer than ten entries scroll.
    RecorderCombo->setMaxVisibleItems(10);
    layout->addWidget(RecorderCombo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TNewRecForm::Load(const TNewRecState &state)
{
    RecorderCombo->clear();
    RecorderCombo->addItems(state.Names);
    // TNewRecState::Load has already mapped a missing current type to entry 0.
    RecorderCombo->setCurrentIndex(state.Selected);
}

void TNewRecForm::StoreInto(TNewRecState &state) const
{
    state.Selected = RecorderCombo->currentIndex();
}

bool ExecuteNewRecForm(const std::vector<TLoggerType> &types, TLoggerType &type, QWidget *parent)
{
    TNewRecState state;
    state.Load(types, type);
    TNewRecForm form(parent);
    form.Load(state);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.StoreInto(state);
    // For example, an empty list leaves the index at -1 and fails here; type is then left
    // unchanged and false is returned.
    if (!state.Validate())
        return false;
    type = state.Store();
    return true;
}

} // namespace pelagon
