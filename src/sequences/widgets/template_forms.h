#pragma once

#include "sequences/templates/template_dialogs.h"

class QWidget;

namespace pelagon {

// "Template description": the view of AskTemplateDescription and of the
// description edit; true on OK with prompt.Text as typed.
bool RunTemplateDescriptionForm(QWidget *parent, TTemplateDescriptionPrompt &prompt);

// "Select Template": the four lists kept in step over the state; true on OK.
bool RunSelectTemplateForm(QWidget *parent, TTemplateListState &state);

// Makes these forms the program's template views.
void InstallTemplateDialogs(QWidget *parent);

} // namespace pelagon
