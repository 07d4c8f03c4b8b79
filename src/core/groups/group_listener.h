#pragma once

#include <cstdint>

namespace pelagon {

class TLoggerGroup;
struct TGroupMember;

// What happened to a group; the codes travel to the listeners as they are.
enum class TGroupEvent : std::uint8_t {
    Opened = 0,
    Created = 1,
    DescriptionChanged = 2,
    Closed = 3,
};

// What happened to one member.
enum class TMemberEvent : std::uint8_t {
    Added = 0,
    AliasChanged = 1,
    DescriptionChanged = 2,
    StartTimeSet = 3,
    RetrievalTimeSet = 4,
    DabCopyChanged = 5,
    DatCopyChanged = 6,
    MddCopyChanged = 7,
};

// Told of every change of a group it was given at the group's creation. A
// listener may be called on the retrieval worker: one that touches a window
// must hand the event to the GUI thread. Groups neither own nor count their
// listeners; a listener outlives every group that lists it.
class IGroupListener {
public:
    virtual ~IGroupListener() = default;
    virtual void GroupChanged(TLoggerGroup &group, TGroupEvent event) = 0;
    virtual void MemberChanged(TGroupMember &member, TMemberEvent event) = 0;
};

} // namespace pelagon
