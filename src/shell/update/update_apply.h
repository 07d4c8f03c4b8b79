#pragma once

#include <QString>

#include <functional>

namespace pelagon {

// Gives a file or folder another name on the same file system, as
// RenameFile (platform/file_writer.h) does. False with the system's reason.
using TMoveEntry = std::function<bool(const QString &from, const QString &to, QString *reason)>;

// Applies a downloaded application archive lying in updatesFolder, all of it
// or nothing. Everything is first made ready beside its target: the archive
// is unpacked into updatesFolder/staging, and the executable (at the
// archive's root, named exeName) is copied whole, runnable and synced, to
// exeFile + ".new" (so the updates folder may lie on another file system).
// Only then is each entry put in place in updatesFolder, the executable last,
// each old one kept aside meanwhile (a plain file as a second link, so its
// name never stands empty). When any step fails, whatever was replaced is
// put back, and errorText names the archive, the entry and the reason; what
// cannot be put back is kept (in updatesFolder/replaced, or exeFile + ".old")
// and named. While such kept copies exist no update is applied: errorText
// names them, and nothing is touched. The archive is removed afterwards. restartNeeded is set when the executable
// was swapped. move serves every rename (tests fail a chosen one); empty:
// RenameFile.
bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText,
                             const TMoveEntry &move = {});

} // namespace pelagon
