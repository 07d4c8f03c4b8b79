#pragma once

#include "core/groups/group_listener.h"
#include "shell/groups/group_tree.h"

#include <QObject>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelagon {

// The group viewer: the "Group View" panel docked at the left of the main
// window with the current group as a tree, and the "Group" menu's commands.
// It listens to the groups it is given; a listener call may come from the
// retrieval worker, so each event is posted to the GUI thread and applied
// there, where it is dropped when its group or member is gone.
class TGroupViewerForm : public QObject, public IGroupListener {
    Q_OBJECT

public:
    explicit TGroupViewerForm(QMainWindow &window);
    // The current group goes with the viewer (freed without an event).
    ~TGroupViewerForm() override;

    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override;
    void MemberChanged(TGroupMember &member, TMemberEvent event) override;

    // The tree of the current group (or an empty one) and the panel shown.
    void ShowGroup();
    void AddMemberNode(const TGroupMember &member);
    // Applies a posted event (GUI thread).
    void HandleGroupEvent(const TGroupViewerEvent &event);
    void HandleMemberEvent(const TGroupViewerEvent &event);

    void OpenGrpExecute();
    void CloseGrpExecute();
    void ShowGrpExecute();
    void Group1Click();
    // Sends the current group and shows the result.
    void SendGroup(int program);
    static void ShowSendGroupResult(int code);

    // The edit short-cut F2, off while a line is being edited.
    void SetEditShortCut(bool on);
    // A finished in-place edit of item: renames the member or sets a
    // description; the line keeps its old text until the event arrives.
    void TreeView1Edited(QTreeWidgetItem *item, const QString &text);

    QDockWidget *GroupPnl = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QAction *Edit1 = nullptr;

private:
    QTreeWidgetItem *MembersItem() const;
    QTreeWidgetItem *MemberItem(int position) const;
    void Refresh();
    void Clear();
    QAction *Action(const char *name) const;

    QMainWindow &window_;
};

// Makes the viewer, docks its panel and connects the "Group" menu (its
// items found by name among the window's actions).
TGroupViewerForm *CreateGroupViewer(QMainWindow &window);

} // namespace pelagon
