/*
 * Runs the logic of the template dialogs against views installed as std::function slots, so no
 * widget code lives here. AskTemplateDescription fills the NMS description from a prompt.
 * SelectTemplate loads the shared list and copies it into a TTemplateListState for the view to
 * edit. Only Accept writes that copy back into Sequences().Templates and saves it. An empty view,
 * or one that returns false, acts as Cancel.
 */
#include "sequences/templates/template_dialogs.h"

#include "core/services/message_box.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <utility>

namespace pelagon {

namespace {

TTemplateDescriptionView &DescriptionViewSlot()
{
    static TTemplateDescriptionView view;
    return view;
}

TTemplateListView &ListViewSlot()
{
    static TTemplateListView view;
    return view;
}

} // namespace

QString TemplateDescriptionOrDefault(const QString &text, const QString &whenEmpty)
{
    return text.isEmpty() ? whenEmpty : text;
}

int AskTemplateDescription(const TTemplateDescriptionView &view)
{
    TTemplateList &list = Sequences().Templates;
    // When the list was not read in this run, only Count and Index are taken from the file. The
    // default description then numbers the new template after the ones already listed, e.g. three
    // listed gives "3 - No description".
    if (!list.Read) {
        // The running number counts the templates already in the file.
        const TTemplateList fromFile = ReadTemplateList(IniFile(TemplateListPath()));
        list.Count = fromFile.Count;
        list.Index = fromFile.Index;
    }
    TTemplateDescriptionPrompt prompt{QStringLiteral("Save NMS as Template"), true, NmsTemplateName(), QString()};
    if (!view || !view(prompt))
        return 0;
    NmsFileDescription() =
        TemplateDescriptionOrDefault(prompt.Text, QString::number(list.Count) + QStringLiteral(" - No description"));
    return 1;
}

TTemplateListState::TTemplateListState(TTemplateList list) : list_(std::move(list))
{
    Select(list_.Index);
}

void TTemplateListState::Select(int index)
{
    // Keeps selected_ within 0..Count()-1, and at 0 for an empty list; e.g. with three entries
    // Select(5) picks 2 and Select(-1) picks 0.
    selected_ = std::clamp(index, 0, std::max(Count() - 1, 0));
}

bool TTemplateListState::EditDescription(const TTemplateDescriptionView &view)
{
    if (Count() == 0)
        return false;
    TTemplateDescriptionPrompt prompt{QStringLiteral("Edit Template Description"), false, QString(),
                                      list_.Descs.value(selected_)};
    if (!view || !view(prompt))
        return false;
    list_.Descs[selected_] = TemplateDescriptionOrDefault(prompt.Text, QString::number(selected_));
    return true;
}

void TTemplateListState::Delete()
{
    if (!CanDelete())
        return;
    // All four columns lose the same index, so Names, Descs, Types and Models stay in step.
    for (QStringList *column : {&list_.Names, &list_.Descs, &list_.Types, &list_.Models})
        column->removeAt(selected_);
    // Moves to the entry before the removed one; deleting entry 0 gives -1, which Select clamps
    // back to 0.
    Select(selected_ - 1);
}

bool TTemplateListState::Accept()
{
    TTemplateList &list = Sequences().Templates;
    // The edited copy replaces the shared list whole. Index, Count and Read are then set from the
    // state, so a list read from the file counts as read from here on.
    list = list_;
    list.Index = selected_;
    list.Count = Count();
    list.Read = true;
    NmsTemplateName() = list.Names.value(selected_);
    return SaveTemplateList(false);
}

bool SelectTemplate(const TTemplateListView &view)
{
    if (!LoadTemplateList())
        return false;
    if (Sequences().Templates.Count == 0) {
        ShowKelvaraMessage(QStringLiteral("There are no templates listed"), QStringLiteral("Select Template"),
                           MB_OK | MB_ICONWARNING);
        return false;
    }
    TTemplateListState state(Sequences().Templates);
    if (!view || !view(state))
        return false;
    return state.Accept();
}

void SetTemplateViews(TTemplateDescriptionView descriptionView, TTemplateListView listView)
{
    DescriptionViewSlot() = std::move(descriptionView);
    ListViewSlot() = std::move(listView);
}

const TTemplateDescriptionView &TemplateDescriptionView()
{
    return DescriptionViewSlot();
}

const TTemplateListView &TemplateListView()
{
    return ListViewSlot();
}

} // namespace pelagon
