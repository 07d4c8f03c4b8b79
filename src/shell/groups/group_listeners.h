#pragma once

#include "core/groups/group_listener.h"

#include <functional>

namespace pelagon {

// Keeps the group file up to date: the file is rewritten whole after every
// change except the opening of the group. A file error propagates to the
// code that made the change.
class TFileGroupListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override;
    void MemberChanged(TGroupMember &member, TMemberEvent event) override;
};

// Writes a member's group, alias and description into its recorder's settings
// file, section "Sequence<n>", so the group hook finds the group of a sequence.
class TIniGroupListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override;
    void MemberChanged(TGroupMember &member, TMemberEvent event) override;
};

// Hands the current group to the radio program (program index 4) when a radio
// recorder of the group has been started.
class TRFLoggerAddedListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override;
    void MemberChanged(TGroupMember &member, TMemberEvent event) override;
    // The last start time's event handed the group to the radio program, and
    // the hand-off answered done.
    bool HandedOver() const { return handedOver_; }

private:
    bool handedOver_ = false;
};

// The listeners shared by every group that lists them.
TFileGroupListener &FileGroupListener();
TIniGroupListener &IniGroupListener();
TRFLoggerAddedListener &RFLoggerAddedListener();

// Sends a group to a sibling program (index into ProgramNames) and answers
// the result code: 0 done, 1 no group, 2 bad program path, 3 not started,
// 4 no window, 5 no answer.
using TGroupSender = std::function<int(TLoggerGroup *group, int program)>;
// Installs sender (an empty one restores the default) and returns the old one.
// The default sends nothing: it logs that the hand-off is not available and
// answers 4, never success.
TGroupSender SetGroupSender(TGroupSender sender);
// 1 without a group, else what the sender answers.
int SendGroupToProgram(TLoggerGroup *group, int program);

} // namespace pelagon
