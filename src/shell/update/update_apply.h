#pragma once

#include <QString>

namespace pelagon {

// Applies a downloaded application archive lying in updatesFolder: unpacks it
// into updatesFolder/staging, copies the executable (at the archive's root,
// named exeName) to a temporary file beside exeFile, runnable and synced, and
// renames it over exeFile there (so the updates folder may lie on another
// file system), and moves the other files into updatesFolder. The archive is
// removed afterwards. A refused archive applies nothing, and an executable
// that cannot be written whole leaves the old one. restartNeeded is set when
// the executable was swapped.
bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText);

} // namespace pelagon
