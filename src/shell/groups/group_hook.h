#pragma once

#include "core/groups/logger_group.h"
#include "core/model/logger_type.h"
#include "core/services/main_window_services.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

// Finds the group member of a recorder's measurement sequence and runs step
// on it. The group is named by the key "Group" of section "Sequence<n>" in
// the recorder's settings file: an empty name or the current group's name
// searches the current group (nothing without one); another name opens
// <GroupsFolder>/<name>.GRP for the step alone, with the file listener, and
// frees it afterwards. memberIndex -1 looks the member up by sequence
// (low 8 bits), serial and type; another index takes that position when the
// group has it. A name that is not a plain file name is refused with an event
// log line. Throws EGroupFileError for a corrupt group file.
void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
                             const TGroupMemberStep &step);

// The steps the retrieval, the conversion and the sequence start run on their
// member. Each copies a file of the current measurement into the group folder
// as <SequenceNr><recorder ID>.<ext> and then tells the group's listeners,
// whether or not there was a file to copy. A copy not made (its wait for the
// folder cancelled, past its deadline, a failed write) is told in a box and
// the log, the member left as it was; so is a group file that cannot be
// written after the copy was made, with what it lacks. Nothing is thrown,
// and the caller's road goes on: the recorder's own files are in place.

// The conversion's .DAT; asks before replacing an earlier copy. Member event
// DatCopyChanged.
void CopyConversionDatToGroup(TGroupMember &member);
// Stamps the retrieval time and copies the download's .DAB, replacing an
// earlier copy. Member events RetrievalTimeSet, then DabCopyChanged.
void CopyRetrievedDabToGroup(TGroupMember &member);
// Stamps the start time and copies the new sequence's image
// (sequenceFileBase + ".MDD"). Member events StartTimeSet, then MddCopyChanged.
void CopyStartedMddToGroup(TGroupMember &member, const QString &sequenceFileBase);

} // namespace pelagon
