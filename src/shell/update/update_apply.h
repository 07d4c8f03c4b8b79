#pragma once

#include "platform/step_engine.h"

#include <QString>

#include <functional>
#include <optional>

namespace pelagon {

// The folder an update is downloaded to, unpacked in and applied in (its
// entries other than the executable stay there).
QString ProgramUpdatesFolder();

// Gives a file or folder another name on the same file system, as
// RenameFile (platform/file_writer.h) does. False with the system's reason.
using TMoveEntry = TRenameStep;

// Applies a downloaded application archive lying in updatesFolder, all of it
// or nothing, through the step engine (platform/step_engine.h), holding the
// updates folder while it works so that no other copy of the program applies
// or restores there meanwhile. Everything is first made ready beside its
// target: the archive is unpacked into updatesFolder/staging, and the
// executable (at the archive's root, named exeName) is copied whole,
// runnable and synced, to exeFile + ".new" (so the updates folder may lie on
// another file system). Only then is each older entry kept aside (in
// updatesFolder/replaced, or exeFile + ".old"; a plain file as a second
// link, so its name never stands empty) and each new one put in place, the
// executable last. Meanwhile it keeps a record of the apply
// (update_record.h), so that one the program's end interrupts is restored
// whole by RecoverInterruptedUpdate (below), which runs here first. When any
// step fails, whatever was replaced is put back, and errorText names the
// archive, the entry and the reason; what cannot be put back is named where
// it is kept, and the record stays so that the next start puts it back.
// While kept copies exist that no record names, no update is applied:
// errorText names them, and nothing is touched. The archive is removed
// afterwards. restartNeeded is set when the executable was swapped. move
// serves every rename (tests fail a chosen one); empty: RenameFile.
bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText,
                             const TMoveEntry &move = {});

// Restores the program's files when updatesFolder holds the record of an
// apply that the program's end interrupted (or whose put-back failed): the
// older entries are put back (or, once the record says every new one stood
// in place, the older ones kept aside are dropped), and the record, the kept
// copies and the work folders go. Tells the recovery listener
// (platform/step_engine.h) what it did; a record that names files outside
// updatesFolder other than exeFile and the two names beside it as an apply
// names them is settled, every file left as it was. Without a
// record, what an apply leaves before it writes one (the staging folder,
// exeFile + ".new") is removed, untold: nothing had been replaced. An
// updates folder another copy of the program holds (its apply is going on)
// is left alone.
std::optional<TRecoveredSet> RecoverInterruptedUpdate(const QString &updatesFolder, const QString &exeFile);

} // namespace pelagon
