/*
 * Finds a recorder's sequence in its group through the main window's WithSequenceGroupMember. The
 * callback copies the member's group name, position, alias and radio timing into a
 * TRitGroupMember.
 */
#include "shell/groups/rit_group_lookup.h"

#include "core/groups/logger_group.h"
#include "core/model/current_logger.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"

namespace pelagon {

std::optional<TRitGroupMember> FindRitGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type)
{
    std::optional<TRitGroupMember> found;
    try {
        MainWindow().WithSequenceGroupMember(seqNumber, serial, type, -1,
                                             [&](TLoggerGroup &group, TGroupMember &member) {
                                                 TRitGroupMember lines;
                                                 lines.GroupName = MainWindow().GetGroupName(group);
                                                 lines.MemberIndex = group.PositionOf(member);
                                                 lines.Alias = member.Alias;
                                                 lines.RfIntervalMinutes = member.RfInterval;
                                                 // MinuteShiftOn is stored as a number, and any
                                                 // nonzero value counts as on.
                                                 lines.MinuteShiftOn = group.MinuteShiftOn != 0;
                                                 lines.MinuteShift = member.MinuteShift;
                                                 lines.SecondShift = member.SecondShift;
                                                 found = lines;
                                             });
    } catch (const EGroupFileError &error) {
        EventLog::Add(QStringLiteral("Group of sequence ") + QString::number(seqNumber) + QStringLiteral(" of ") +
                      TCurrentLogger::MakeRecorderID(type, serial) + QStringLiteral(": ") + error.Message());
    }
    return found;
}

} // namespace pelagon
