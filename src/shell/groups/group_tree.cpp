/*
 * Turns a group into the plain line tree the viewer shows, and checks whether a posted viewer
 * event still applies. GroupTree builds four top lines; the last of them holds one node per member
 * from MemberNode, whose eight children come from MemberChildText by index. The viewer also calls
 * MemberChildText on its own to refresh a single line. Image 0 marks the lines that may be edited
 * and -1 all the others.
 */
#include "shell/groups/group_tree.h"

#include "core/groups/logger_group.h"
#include "core/model/current_logger.h"

namespace pelagon {

QString GroupTimeText(TDateTime time)
{
    return FormatDateTime(u"yyyy.mm.dd hh:nn:ss", time);
}

QString MemberChildText(const TGroupMember &member, int index)
{
    const auto time = [](const char *label, TDateTime value) {
        // A time of zero or less shows N/A, so a member that has not been started reads "Started:
        // N/A".
        return QLatin1String(label) + (value.value > 0 ? GroupTimeText(value) : QStringLiteral("N/A"));
    };
    switch (index) {
    case 0: {
        const std::optional<TLoggerType> type = member.Type();
        // An unknown type leaves the label with an empty recorder ID.
        return QStringLiteral("Recorder: ") +
               (type ? TCurrentLogger::MakeRecorderID(*type, member.SerialNr) : QString());
    }
    case 1:
        return QStringLiteral("Sequence: ") + QString::number(member.SequenceNr);
    case 2:
        // The cut counts the prefix too: the 13 prefix characters leave 50 for the description.
        return (QLatin1String(DescriptionPrefix) + member.Description).left(MemberDescriptionLineLength);
    case 3:
        return time("Started: ", member.StartTime);
    case 4:
        return time("Retrieved: ", member.RetrievalTime);
    case 5:
        return QStringLiteral("DAB: ") + GetMemberDabFileStatus(member);
    case 6:
        return QStringLiteral("DAT: ") + GetMemberDatFileStatus(member);
    case 7:
        return QStringLiteral("MDD: ") + GetMemberMddFileStatus(member);
    // An index outside 0..7 gives an empty string.
    default:
        return {};
    }
}

TGroupTreeLine MemberNode(const TGroupMember &member)
{
    // The alias line gets image 0, so a member can be renamed in place.
    TGroupTreeLine node{member.Alias, 0, {}};
    node.Children.reserve(8);
    for (int i = 0; i < 8; ++i)
        node.Children.push_back({MemberChildText(member, i), i == MemberDescriptionChild ? 0 : -1, {}});
    return node;
}

std::vector<TGroupTreeLine> GroupTree(const TLoggerGroup &group)
{
    std::vector<TGroupTreeLine> lines;
    lines.push_back({QStringLiteral("Name: ") + group.GetName(), -1, {}});
    lines.push_back({QLatin1String(DescriptionPrefix) + group.Description(), 0, {}});
    lines.push_back({QStringLiteral("Created: ") + GroupTimeText(group.CreationTime), -1, {}});
    TGroupTreeLine members{QStringLiteral("Members"), -1, {}};
    members.Children.reserve(std::size_t(group.Count()));
    for (int i = 0; i < group.Count(); ++i)
        members.Children.push_back(MemberNode(group.GetMember(i)));
    lines.push_back(std::move(members));
    return lines;
}

TLoggerGroup *LiveGroupOf(const TGroupViewerEvent &event)
{
    TLoggerGroup *current = TLoggerGroup::Current();
    // The event's group pointer is only compared, never followed, so a group freed since the post
    // is not touched.
    if (!current || current != event.Group)
        return nullptr;
    // Group events carry position -1 and pass this check; a member position at or past the current
    // count is stale.
    if (event.Position >= current->Count())
        return nullptr;
    return current;
}

} // namespace pelagon
