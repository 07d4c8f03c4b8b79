#pragma once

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
// words (reason: the file and why), then what that leaves (after).
void TellGroupRecordNotSaved(const QString &done, const QString &reason, const QString &after);

// "The record does not hold <lacks>." and, for the group open in the program
// (open), how that group writes what its record lacks.
QString RecordLacksText(const QString &lacks, bool open);

// Runs change, a change of the group open in the program that its listeners
// are told of; a record it could not write is told with what it lacks
// (RecordLacksText) and is not thrown. True when the record was written.
bool ChangeOpenGroup(const QString &lacks, const std::function<void()> &change);

// Group > Close Group: closes the group open in the program. One whose record
// cannot be written stays open with all it holds (closed, it would lose what
// the record lacks), told with how to close it. True when no group is open
// any more.
bool CloseOpenGroup();

} // namespace pelagon
