/*
 * Builds the messages for a group record that could not be written, and wraps changes and closes
 * of the current group so that a failed write is told rather than thrown on. ChangeOpenGroup,
 * CloseOpenGroup and EndOpenGroup catch only EGroupSaveError; any other exception passes to their
 * caller. After a failed close, TLoggerGroup::Current() shows whether the group was closed all the
 * same, and the message and the return value follow from that.
 */
#include "shell/groups/group_record.h"

#include "core/groups/logger_group.h"
#include "core/util/menu_paths.h"

namespace pelagon {

int TellGroupRecordNotSaved(const QString &done, const QString &reason, const QString &after, int flags)
{
    // Example: a done of "Copied." makes the text begin with "Copied." and a carriage return
    // before the standard line; an empty done adds no leading line.
    QString text = done.isEmpty() ? QString() : done + u'\r';
    text += QStringLiteral("The group's record could not be written:\r") + reason + u'\r' + after;
    // The flags pass through unchanged, so a Yes/No box hands the user's answer back to the
    // caller, as EndOpenGroup relies on.
    return ShowLoggedFailure(text, QStringLiteral("File handle error"), flags, QStringLiteral("Group record not saved"));
}

QString RecordLacksText(const QString &lacks, bool open)
{
    QString text = QStringLiteral("The record does not hold ") + lacks + u'.';
    // The advice on how to write the record later applies only to the open group, which still
    // holds what the record lacks.
    if (open)
        text += QStringLiteral("\rThe group open in the program keeps what the record lacks and writes it there "
                               "with its next change, or at ") +
                CloseGroupMenuPath() + QStringLiteral(", once the record can be written.");
    return text;
}

bool ChangeOpenGroup(const QString &lacks, const std::function<void()> &change)
{
    try {
        // Only EGroupSaveError is caught here; any other exception from change propagates.
        change();
        return true;
    } catch (const EGroupSaveError &error) {
        TellGroupRecordNotSaved({}, error.Message(), RecordLacksText(lacks, true));
        return false;
    }
}

bool CloseOpenGroup(const QString &notDone)
{
    try {
        TLoggerGroup::CloseCurrent();
        return true;
    } catch (const EGroupSaveError &error) {
        // A group that is no longer current after the throw was closed anyway, so nothing it held
        // was lost and the close counts as done.
        if (!TLoggerGroup::Current()) {
            TellGroupRecordNotSaved({}, error.Message(),
                                    QStringLiteral("The group was closed: the record already held all it holds."));
            return true;
        }
        // Example: a notDone of "the group chosen was not opened" gives "The group was not closed,
        // so the group chosen was not opened: it stays open…".
        const QString notClosed = notDone.isEmpty() ? QStringLiteral("The group was not closed")
                                                    : QStringLiteral("The group was not closed, so ") + notDone;
        TellGroupRecordNotSaved({}, error.Message(),
                                notClosed + QStringLiteral(": it stays open in the program with all it holds.\r") +
                                    CloseGroupMenuPath() +
                                    QStringLiteral(" writes the record and closes the group once the record can be "
                                                   "written."));
        return false;
    }
}

bool LetOpenGroupGo(const QString &notDone)
{
    const TLoggerGroup *group = TLoggerGroup::Current();
    // Short-circuit: no group, or a record that is not behind, lets the other group take its place
    // without a close; only a group whose record is behind is closed here.
    return !group || !group->RecordBehind() || CloseOpenGroup(notDone);
}

bool EndOpenGroup()
{
    const TLoggerGroup *group = TLoggerGroup::Current();
    // With nothing unwritten there is nothing to lose, so the program may end without closing.
    if (!group || !group->RecordBehind())
        return true;
    try {
        TLoggerGroup::CloseCurrent();
        return true;
    } catch (const EGroupSaveError &error) {
        // Only a Yes answer lets the program end; any other answer keeps it open.
        return TellGroupRecordNotSaved({}, error.Message(),
                                       QStringLiteral("What the group open in the program holds and its record "
                                                      "lacks is lost when the program ends.\rEnd the program all "
                                                      "the same?"),
                                       MB_YESNO | MB_ICONWARNING) == IDYES;
    }
}

} // namespace pelagon
