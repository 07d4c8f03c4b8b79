#pragma once

#include "sequences/files/nms_definition_file.h"

#include <QString>

#include <functional>

namespace pelagon {

// The two template dialogs without their widgets: asking for or editing a
// template's description, and picking a template from the list.

// What the description dialog shows, and its edit box; the view returns true
// on OK with the text the user left in the box.
struct TTemplateDescriptionPrompt {
    QString Caption;
    bool ShowName = true;
    QString TemplateName;
    QString Text;
};
using TTemplateDescriptionView = std::function<bool(TTemplateDescriptionPrompt &prompt)>;

// The description an empty box stands for.
QString TemplateDescriptionOrDefault(const QString &text, const QString &whenEmpty);

// "Save NMS as Template": on OK NmsFileDescription() becomes the text, or
// "<count> - No description" when empty (the count read from Templets.INI
// when the list was not read in this run). Non-zero on OK.
int AskTemplateDescription(const TTemplateDescriptionView &view);

// The list in the "Select Template" dialog: four lists kept in step and the
// selected entry. Nothing reaches Templets.INI before Accept.
class TTemplateListState {
public:
    explicit TTemplateListState(TTemplateList list);

    const TTemplateList &List() const { return list_; }
    int Selected() const { return selected_; }
    int Count() const { return static_cast<int>(list_.Names.size()); }
    void Select(int index);

    // "Edit Template Description" for the selected entry: an empty text
    // stores the entry's index. False when the view was cancelled.
    bool EditDescription(const TTemplateDescriptionView &view);
    // Removes the selected entry when at least two are listed and selects the
    // one before it; the template's file stays on disk.
    bool CanDelete() const { return Count() >= 2; }
    void Delete();

    // OK: the list becomes the program's, Templets.INI is rewritten and the
    // selected template becomes NmsTemplateName().
    bool Accept();

private:
    TTemplateList list_;
    int selected_ = 0;
};

// "Use Template": loads the list, warns "There are no templates listed" when
// it is empty, else runs the view (true on OK) and accepts. True when a
// template was chosen.
using TTemplateListView = std::function<bool(TTemplateListState &state)>;
bool SelectTemplate(const TTemplateListView &view);

// The views the running program installs (its Qt dialogs); without them the
// dialogs answer Cancel.
void SetTemplateViews(TTemplateDescriptionView descriptionView, TTemplateListView listView);
const TTemplateDescriptionView &TemplateDescriptionView();
const TTemplateListView &TemplateListView();

} // namespace pelagon
