#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

class TLoggerGroup;
struct TGroupMember;

// One line of the group viewer's tree. Lines with image 0 (the group's
// description, the members and their descriptions) may be edited in place.
struct TGroupTreeLine {
    QString Text;
    int Image = -1;
    std::vector<TGroupTreeLine> Children;

    bool Editable() const { return Image == 0; }
};

inline constexpr char DescriptionPrefix[] = "Description: ";
inline constexpr int DescriptionPrefixLength = 13;
// A member's description line is cut to this many characters in all.
inline constexpr int MemberDescriptionLineLength = 63;
// Position of the "Members" line among the top lines, and of a member's
// description line among its children.
inline constexpr int MembersLine = 3;
inline constexpr int GroupDescriptionLine = 1;
inline constexpr int MemberDescriptionChild = 2;

// "yyyy.mm.dd hh:nn:ss".
QString GroupTimeText(TDateTime time);
// Child `index` (0..7) of a member's node: recorder, sequence, description,
// started, retrieved, and the states of the .DAB, .DAT and .MDD copies.
QString MemberChildText(const TGroupMember &member, int index);
// The member's node: its alias with the eight child lines.
TGroupTreeLine MemberNode(const TGroupMember &member);
// The four top lines: name, description, creation time, and the members
// under "Members" in member order.
std::vector<TGroupTreeLine> GroupTree(const TLoggerGroup &group);

// A listener's event as the viewer posts it to itself: which group (only
// compared with the current group, never followed), which member by
// position, and the event code. The viewer drops an event whose group is no
// longer the current one, or whose member is past the group's count.
struct TGroupViewerEvent {
    const TLoggerGroup *Group = nullptr;
    int Position = -1; // -1: a group event
    std::uint8_t Code = 0;
};
// The group an event may be applied to, or nullptr when it is stale.
TLoggerGroup *LiveGroupOf(const TGroupViewerEvent &event);

} // namespace pelagon
