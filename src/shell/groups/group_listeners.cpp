/*
 * Implements the three shared group listeners and the replaceable hand-off of a group to a sibling
 * program. The file listener rewrites the group's record after each change except the opening. The
 * settings-file listener copies a member's group name, alias and description into its recorder's
 * settings file. The radio listener calls SendGroupToProgram when a member's start time is set.
 * SendGroupToProgram checks for a group, then calls whatever sender SetGroupSender installed, kept
 * in a function-local static that starts as SendNothing.
 */
#include "shell/groups/group_listeners.h"

#include "core/groups/logger_group.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "platform/ini_file.h"

#include <utility>

namespace pelagon {

namespace {

// Pevo, the radio program.
constexpr int RadioProgram = 4;
// Result codes from the hand-off contract in the header: 1 means no group, 4 means no window.
constexpr int NoGroupResult = 1;
constexpr int NoWindowResult = 4;

// The default sender logs the program index as not available and answers NoWindowResult, so a
// caller testing for 0 never sees success from it.
int SendNothing(TLoggerGroup *, int program)
{
    LogNotAvailable("SendGroupToProgram", {QString::number(program)});
    return NoWindowResult;
}

// A function-local static, so the default is in place at the first SetGroupSender or
// SendGroupToProgram call, whatever the order of static initialisation.
TGroupSender &InstalledSender()
{
    static TGroupSender sender = SendNothing;
    return sender;
}

} // namespace

void TFileGroupListener::GroupChanged(TLoggerGroup &group, TGroupEvent event)
{
    // The opening is the one group event that does not rewrite the record; a save error goes to
    // whoever made the change.
    if (event != TGroupEvent::Opened)
        group.SaveToFile();
}

void TFileGroupListener::MemberChanged(TGroupMember &member, TMemberEvent)
{
    // The member must belong to a group; its change rewrites that whole group's record.
    member.Group->SaveToFile();
}

void TIniGroupListener::GroupChanged(TLoggerGroup &, TGroupEvent) {}

void TIniGroupListener::MemberChanged(TGroupMember &member, TMemberEvent)
{
    // A LoggerType that maps to no known type gives no settings file name, so the member is logged
    // and skipped.
    const std::optional<TLoggerType> type = member.Type();
    if (!type) {
        EventLog::Add(QStringLiteral("Group member of unknown recorder type ") + QString::number(member.LoggerType) +
                      QStringLiteral(" not written to a recorder settings file"));
        return;
    }
    IniFile ini;
    const QString fileName = TCurrentLogger::IniFileNameOf(*type, member.SerialNr);
    // What the member did not get into its recorder's settings file is told
    // and logged: the group and the file would disagree unseen otherwise.
    const QString notSaved = QStringLiteral("\rThe group, alias and description of the group member were not saved.");
    if (!ini.LoadFile(fileName)) {
        // Rewriting an unreadable file would lose the recorder's settings.
        ShowLoggedFailure(ini.ErrorString() + notSaved, QString());
        return;
    }
    // Example: SequenceNr 3 writes the keys Group, Alias and Description into section Sequence3,
    // the section from which the group hook reads the Group key.
    const QString section = QStringLiteral("Sequence") + QString::number(member.SequenceNr);
    ini.WriteString(section, QStringLiteral("Group"), member.Group->GetName());
    ini.WriteString(section, QStringLiteral("Alias"), member.Alias);
    ini.WriteString(section, QStringLiteral("Description"), member.Description);
    if (!ini.Save())
        ShowLoggedFailure(ini.ErrorString() + notSaved, QString());
}

void TRFLoggerAddedListener::GroupChanged(TLoggerGroup &, TGroupEvent) {}

void TRFLoggerAddedListener::MemberChanged(TGroupMember &member, TMemberEvent event)
{
    // Only a start time's event can hand the group over; any other event leaves handedOver_ as it
    // was.
    if (event != TMemberEvent::StartTimeSet)
        return;
    const std::optional<TLoggerType> type = member.Type();
    // Short-circuit: an unknown type or a type that is not a radio type sets handedOver_ to false
    // without calling the sender; otherwise only an answer of 0 sets it to true.
    handedOver_ = type && RFTypes[*type] && SendGroupToProgram(TLoggerGroup::Current(), RadioProgram) == 0;
}

TFileGroupListener &FileGroupListener()
{
    // A single static instance, so every group that lists this listener shares the same object.
    static TFileGroupListener listener;
    return listener;
}

TIniGroupListener &IniGroupListener()
{
    static TIniGroupListener listener;
    return listener;
}

TRFLoggerAddedListener &RFLoggerAddedListener()
{
    static TRFLoggerAddedListener listener;
    return listener;
}

TGroupSender SetGroupSender(TGroupSender sender)
{
    // Calling an empty std::function throws bad_function_call, so an empty sender is replaced by
    // the default.
    if (!sender)
        sender = SendNothing;
    // std::exchange stores the new sender and returns the previous one, so a caller can put it
    // back later.
    return std::exchange(InstalledSender(), std::move(sender));
}

int SendGroupToProgram(TLoggerGroup *group, int program)
{
    // A null group never reaches the sender.
    if (!group)
        return NoGroupResult;
    return InstalledSender()(group, program);
}

} // namespace pelagon
