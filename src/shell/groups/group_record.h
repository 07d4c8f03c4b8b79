#pragma once

#include "core/services/message_box.h"

#include <QString>

#include <functional>

namespace pelagon {

// A group's record (<group>.GRP) that cannot be written is secondary to the
// change the user or a road made: the change stays in the group (the group
// open in the program keeps it), the record keeps its older bytes, and the
// record not written is told in a box under "File handle error" with the
// error icon and in the log under "Group record not saved", never thrown on.
// A record that cannot be read is told as "Invalid or corrupt data file!".

// Tells a record not written: what the step did first (done; nothing when
// empty), then "The group's record could not be written:" with the writer's
// words (reason: the file and why), then what that leaves (after); a box
// with other buttons (flags) returns the answer.
int TellGroupRecordNotSaved(const QString &done, const QString &reason, const QString &after,
                            int flags = MB_OK | MB_ICONERROR);

// "The record does not hold <lacks>." and, for the group open in the program
// (open), how that group writes what its record lacks.
QString RecordLacksText(const QString &lacks, bool open);

// Runs change, a change of the group open in the program that its listeners
// are told of; a record it could not write is told with what it lacks
// (RecordLacksText) and is not thrown. True when the record was written.
bool ChangeOpenGroup(const QString &lacks, const std::function<void()> &change);

// Group > Close Group: closes the group open in the program. One whose record
// cannot be written stays open with all it holds (closed, it would lose what
// the record lacks), told with how to close it, and with notDone, what did
// not happen for that, where a step other than the close itself asked for
// it; one whose record already held all it holds is closed, the write's
// failure told. True when no group is open any more.
bool CloseOpenGroup(const QString &notDone = QString());

// Before another group takes the place of the group open in the program
// (Group > Open Group, New Group): one whose record lacks what it holds is
// closed first, which writes the record. False, told (CloseOpenGroup with
// notDone), when the record still cannot be written: the group stays open
// and the other does not take its place. True otherwise.
bool LetOpenGroupGo(const QString &notDone);

// At the program's end, the same close; where the record still cannot be
// written, the user is asked whether to end all the same, losing what the
// record lacks. False: the program stays open.
bool EndOpenGroup();

} // namespace pelagon
