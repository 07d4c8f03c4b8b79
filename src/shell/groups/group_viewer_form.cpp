/*
 * Builds the docked group viewer with its tree and Edit action, and wires the Group menu commands
 * to it. As a group listener it never changes the tree during a notification: GroupChanged and
 * MemberChanged post a TGroupViewerEvent as a queued call, and the handlers check it with
 * LiveGroupOf before they update any line. In-place edits go through a delegate that strips the
 * description prefix and passes the text to TreeView1Edited. TreeView1Edited changes the current
 * group inside ChangeOpenGroup, and the tree then follows from the listener event that comes back.
 * CreateGroupViewer finds the menu actions by object name, so they must exist before it runs.
 */
#include "shell/groups/group_viewer_form.h"

#include "core/groups/logger_group.h"
#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "core/widgets/menu_command.h"
#include "shell/companion/sibling_programs.h"
#include "shell/groups/group_listeners.h"
#include "shell/groups/group_record.h"
#include "shell/groups/new_group_input.h"
#include "shell/open_files/open_dialog.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace pelagon {

namespace {

// Each item stores its line's image under this role; the Edit action and the popup read it back so
// that only image-0 lines are edited.
constexpr int ImageRole = Qt::UserRole + 1;

bool IsDescriptionLine(const QTreeWidgetItem *item)
{
    if (!item)
        return false;
    const QTreeWidgetItem *parent = item->parent();
    // Among the top lines, only the one at GroupDescriptionLine is a description.
    if (!parent)
        return item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == GroupDescriptionLine;
    // A member's description sits two levels down, under the member under Members; a member node's
    // parent is top-level and has no parent, so it is never taken for a description.
    return parent->parent() && parent->indexOfChild(const_cast<QTreeWidgetItem *>(item)) == MemberDescriptionChild;
}

QTreeWidgetItem *MakeItem(const TGroupTreeLine &line)
{
    // Built recursively; each item belongs to the parent item or tree it is added to.
    auto *item = new QTreeWidgetItem(QStringList{line.Text});
    item->setData(0, ImageRole, line.Image);
    // The editable flag mirrors Editable(), but edit triggers are off, so an edit starts only
    // through editItem.
    if (line.Editable())
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (const TGroupTreeLine &child : line.Children)
        item->addChild(MakeItem(child));
    return item;
}

// Edits a line's text in place: a description line without its prefix, and
// the result handed to the viewer instead of written into the line.
class TGroupLineDelegate : public QStyledItemDelegate {
public:
    TGroupLineDelegate(TGroupViewerForm &viewer, QObject *parent) : QStyledItemDelegate(parent), viewer_(viewer) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // F2 is taken off the Edit action while an editor is open and put back in destroyEditor,
        // so the key does not trigger Edit during an edit.
        viewer_.SetEditShortCut(false);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        viewer_.SetEditShortCut(true);
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        QTreeWidgetItem *item = viewer_.TreeView1->itemFromIndex(index);
        // Example: "Description: Tank 4" opens the editor with "Tank 4"; the 13-character prefix
        // cannot be edited.
        if (IsDescriptionLine(item))
            editor->setProperty("text", item->text(0).mid(DescriptionPrefixLength));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The model is not written here; the line changes only when the group's event comes back,
        // so a refused change leaves the old text.
        viewer_.TreeView1Edited(viewer_.TreeView1->itemFromIndex(index), editor->property("text").toString());
    }

private:
    TGroupViewerForm &viewer_;
};

} // namespace

TGroupViewerForm::TGroupViewerForm(QMainWindow &window) : QObject(&window), window_(window)
{
    GroupPnl = new QDockWidget(QStringLiteral("Group View"), &window);
    GroupPnl->setObjectName(QStringLiteral("GroupPnl"));
    TreeView1 = new QTreeWidget(GroupPnl);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // No click or key starts an edit by itself; only the Edit action, by F2 or from the popup,
    // calls editItem.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setItemDelegate(new TGroupLineDelegate(*this, TreeView1));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    GroupPnl->setWidget(TreeView1);
    window.addDockWidget(Qt::LeftDockWidgetArea, GroupPnl);
    // The panel stays hidden until ShowGrpExecute shows it.
    GroupPnl->hide();

    Edit1 = new QAction(QStringLiteral("Edit"), TreeView1);
    Edit1->setObjectName(QStringLiteral("GroupViewEdit"));
    Edit1->setShortcut(QKeySequence(Qt::Key_F2));
    // WidgetShortcut makes F2 act only while the tree has focus.
    Edit1->setShortcutContext(Qt::WidgetShortcut);
    TreeView1->addAction(Edit1);
    ConnectMenuCommand(
        Edit1, this,
        [this] {
            // Only lines whose stored image is 0 open an editor.
            if (QTreeWidgetItem *item = TreeView1->currentItem(); item && item->data(0, ImageRole).toInt() == 0)
                TreeView1->editItem(item);
        },
        GroupPnl->windowTitle());
    ConnectContextMenu(
        TreeView1, this,
        [this](const QPoint &at) {
            QTreeWidgetItem *item = TreeView1->itemAt(at);
            if (!item)
                return;
            // The clicked line becomes current so that Edit, which reads currentItem, acts on it.
            TreeView1->setCurrentItem(item);
            QMenu popup;
            QAction *edit = popup.addAction(Edit1->text());
            // On a line that cannot be edited, the popup's Edit entry is hidden.
            edit->setVisible(item->data(0, ImageRole).toInt() == 0);
            if (popup.exec(TreeView1->viewport()->mapToGlobal(at)) == edit)
                Edit1->trigger();
        },
        GroupPnl->windowTitle());
}

TGroupViewerForm::~TGroupViewerForm()
{
    // The form stops listening before the current group is reset.
    SetGroupViewerListener(nullptr);
    TLoggerGroup::SetCurrent(nullptr);
}

void TGroupViewerForm::GroupChanged(TLoggerGroup &group, TGroupEvent event)
{
    const TGroupViewerEvent posted{&group, -1, std::uint8_t(event)};
    // Queued, so the tree changes only after the group's notification has returned; the call runs
    // inside Guarded under the name Group.
    QMetaObject::invokeMethod(this, Guarded(QStringLiteral("Group"), [this, posted] { HandleGroupEvent(posted); }),
                              Qt::QueuedConnection);
}

void TGroupViewerForm::MemberChanged(TGroupMember &member, TMemberEvent event)
{
    // A member without a group has no position to post.
    if (!member.Group)
        return;
    // The position is read now; when the post runs, LiveGroupOf checks that it still lies within
    // the group.
    const TGroupViewerEvent posted{member.Group, member.Group->PositionOf(member), std::uint8_t(event)};
    QMetaObject::invokeMethod(this, Guarded(QStringLiteral("Group"), [this, posted] { HandleMemberEvent(posted); }),
                              Qt::QueuedConnection);
}

void TGroupViewerForm::HandleGroupEvent(const TGroupViewerEvent &event)
{
    switch (TGroupEvent(event.Code)) {
    case TGroupEvent::Opened:
    case TGroupEvent::Created:
        // Opened and Created rebuild the whole tree and show the panel through Refresh.
        if (LiveGroupOf(event))
            Refresh();
        break;
    case TGroupEvent::DescriptionChanged:
        // Only the description line's text is replaced; the rest of the tree stays.
        if (const TLoggerGroup *group = LiveGroupOf(event))
            if (QTreeWidgetItem *line = TreeView1->topLevelItem(GroupDescriptionLine))
                line->setText(0, QLatin1String(DescriptionPrefix) + group->Description());
        break;
    case TGroupEvent::Closed:
        // A group still current was not closed (its record not written).
        if (LiveGroupOf(event))
            break;
        // The group is gone by now: nothing of it is read.
        if (QAction *send = Action("SendGrp"))
            send->setEnabled(false);
        // Clear reads nothing from the event's group.
        Clear();
        break;
    }
}

void TGroupViewerForm::HandleMemberEvent(const TGroupViewerEvent &event)
{
    TLoggerGroup *group = LiveGroupOf(event);
    // Position -1 belongs to a group event, not a member event.
    if (!group || event.Position < 0)
        return;
    const TGroupMember &member = group->GetMember(event.Position);
    const auto code = TMemberEvent(event.Code);
    if (code == TMemberEvent::Added) {
        // A node already at that position means the tree was built after the member was added, so
        // no second node is made.
        if (!MemberItem(event.Position))
            AddMemberNode(member);
        return;
    }
    QTreeWidgetItem *node = MemberItem(event.Position);
    if (!node)
        return;
    if (code == TMemberEvent::AliasChanged) {
        node->setText(0, member.Alias);
        return;
    }
    // The member event's numeric value serves as the child index, so each of these TMemberEvent
    // values must equal the index of the line it changes in MemberChildText.
    const int child = int(code);
    QString text = MemberChildText(member, child);
    // The start and retrieval lines always show the formatted time here, even where
    // MemberChildText would show N/A.
    if (code == TMemberEvent::StartTimeSet)
        text = QStringLiteral("Started: ") + GroupTimeText(member.StartTime);
    else if (code == TMemberEvent::RetrievalTimeSet)
        text = QStringLiteral("Retrieved: ") + GroupTimeText(member.RetrievalTime);
    // An event value past the last child finds no line and changes nothing.
    if (QTreeWidgetItem *line = node->child(child))
        line->setText(0, text);
}

void TGroupViewerForm::ShowGroup()
{
    // Updates are off while the tree is rebuilt, so it is drawn once at the end.
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    if (const TLoggerGroup *group = TLoggerGroup::Current()) {
        QList<QTreeWidgetItem *> items;
        for (const TGroupTreeLine &line : GroupTree(*group))
            items.append(MakeItem(line));
        TreeView1->addTopLevelItems(items);
        // The Members line is expanded so that the member nodes show at once.
        if (QTreeWidgetItem *members = MembersItem())
            members->setExpanded(true);
    }
    TreeView1->setUpdatesEnabled(true);
}

void TGroupViewerForm::AddMemberNode(const TGroupMember &member)
{
    // Appending assumes the new member's position is the next child index, which is how MemberItem
    // finds it.
    if (QTreeWidgetItem *members = MembersItem())
        members->addChild(MakeItem(MemberNode(member)));
}

void TGroupViewerForm::Refresh()
{
    if (QAction *send = Action("SendGrp"))
        send->setEnabled(true);
    ShowGroup();
    // Refresh also shows the panel and sets the Show and Close commands.
    ShowGrpExecute();
}

void TGroupViewerForm::Clear()
{
    TreeView1->clear();
}

QTreeWidgetItem *TGroupViewerForm::MembersItem() const
{
    return TreeView1->topLevelItem(MembersLine);
}

QTreeWidgetItem *TGroupViewerForm::MemberItem(int position) const
{
    QTreeWidgetItem *members = MembersItem();
    // The position is checked against the tree's own children, which can lag behind the group
    // until a queued event arrives.
    return members && position >= 0 && position < members->childCount() ? members->child(position) : nullptr;
}

QAction *TGroupViewerForm::Action(const char *name) const
{
    // Actions are looked up by object name on each call; a missing one gives nullptr, which every
    // caller skips.
    return window_.findChild<QAction *>(QString::fromLatin1(name));
}

void TGroupViewerForm::SetEditShortCut(bool on)
{
    Edit1->setShortcut(on ? QKeySequence(Qt::Key_F2) : QKeySequence());
}

void TGroupViewerForm::TreeView1Edited(QTreeWidgetItem *item, const QString &text)
{
    TLoggerGroup *group = TLoggerGroup::Current();
    if (!item || !group)
        return;
    try {
        QTreeWidgetItem *parent = item->parent();
        if (!parent) {
            // Among the top lines, only the description is changed; edits to any other top line
            // are dropped.
            if (TreeView1->indexOfTopLevelItem(item) == GroupDescriptionLine)
                ChangeOpenGroup(QStringLiteral("the group's new description"), [&] { group->SetDescription(text); });
        } else if (parent == MembersItem()) {
            const int position = parent->indexOfChild(item);
            // The tree can differ from the group until a queued event arrives, so the position is
            // checked against the group's count.
            if (position < group->Count())
                ChangeOpenGroup(QStringLiteral("the member's new alias"),
                                [&] { RenameMember(group->GetMember(position), text); });
        } else if (parent->parent() == MembersItem() && IsDescriptionLine(item)) {
            // The member's position is that of its node under Members, the parent of the edited
            // line.
            const int position = MembersItem()->indexOfChild(parent);
            if (position < group->Count())
                ChangeOpenGroup(QStringLiteral("the member's new description"),
                                [&] { SetMemberDescription(group->GetMember(position), text); });
        }
    } catch (...) {
        // Anything other than a save error is told under the panel's title and does not pass back
        // into the delegate.
        TellEscapedError(std::current_exception(), GroupPnl->windowTitle());
    }
}

void TGroupViewerForm::OpenGrpExecute()
{
    // The folder is created first so the dialog can open in it even before any group exists.
    QDir().mkpath(GroupsFolder());
    TOpenDialogRequest request;
    request.Directory = GroupsFolder();
    request.Filter = QStringLiteral("Groups|*.GRP");
    const QStringList files = RunOpenDialog(request, &window_);
    // The current group is let go only after a file has been chosen; a cancelled dialog leaves it
    // open.
    if (files.isEmpty() || !LetOpenGroupGo(QStringLiteral("the group chosen was not opened")))
        return;
    // What the opening throws is told by the command's guard, under its path.
    TLoggerGroup::OpenCurrent(files.first(), {this, &IniGroupListener(), &FileGroupListener()});
}

void TGroupViewerForm::CloseGrpExecute()
{
    // A group that stays open (its record not written, told) stays shown as
    // it is; so does one whose close threw anything else, which the
    // command's guard tells.
    if (!CloseOpenGroup())
        return;
    // After a successful close, Show can be used again and Close cannot.
    if (QAction *show = Action("ShowGrp"))
        show->setEnabled(true);
    if (QAction *close = Action("CloseGrp"))
        close->setEnabled(false);
    GroupPnl->hide();
}

void TGroupViewerForm::ShowGrpExecute()
{
    GroupPnl->show();
    if (QAction *show = Action("ShowGrp"))
        show->setEnabled(false);
    if (QAction *close = Action("CloseGrp"))
        close->setEnabled(true);
}

void TGroupViewerForm::Group1Click()
{
    // Runs as the Group menu opens: sending is enabled only while a group is current.
    if (QAction *send = Action("SendGrp"))
        send->setEnabled(TLoggerGroup::Current() != nullptr);
}

void TGroupViewerForm::SendGroup(int program)
{
    ShowSendGroupResult(SendGroupToProgram(TLoggerGroup::Current(), program));
}

void TGroupViewerForm::ShowSendGroupResult(int code)
{
    ShowKelvaraMessage(SendGroupResultText(code), QString(), MB_OK);
}

TGroupViewerForm *CreateGroupViewer(QMainWindow &window)
{
    auto *viewer = new TGroupViewerForm(window);
    // The form becomes the group viewer listener, and the sibling sender is installed before any
    // command can send.
    SetGroupViewerListener(viewer);
    InstallSiblingGroupSender();
    const auto find = [&window](const char *name) { return window.findChild<QAction *>(QString::fromLatin1(name)); };
    // Each named action that is found is enabled, has its menu icon hidden and is connected to its
    // handler; a missing action is skipped.
    const auto on = [&find, viewer](const char *name, auto handler) {
        if (QAction *action = find(name)) {
            action->setEnabled(true);
            action->setIconVisibleInMenu(false);
            ConnectMenuCommand(action, viewer, handler);
        }
    };
    on("NewGrp", [] { NewGroup(); });
    on("OpenGrp", [viewer] { viewer->OpenGrpExecute(); });
    on("CloseGrp", [viewer] { viewer->CloseGrpExecute(); });
    on("ShowGrp", [viewer] { viewer->ShowGrpExecute(); });
    on("Send2Quillane", [viewer] { viewer->SendGroup(QuillaneProgram); });
    on("Send2Pevo", [viewer] { viewer->SendGroup(PevoProgram); });
    // CloseGrp is disabled again after on() enabled it, because no group is shown yet.
    if (QAction *close = find("CloseGrp"))
        close->setEnabled(false);
    ConnectMenuOpening(window.findChild<QMenu *>(QStringLiteral("Group1")), viewer, [viewer] { viewer->Group1Click(); });
    return viewer;
}

} // namespace pelagon
