#pragma once

#include <QString>

namespace pelagon {

// Applies a downloaded application archive lying in updatesFolder: unpacks it
// into updatesFolder/staging, moves the executable (at the archive's root,
// named exeName) over exeFile by rename with its exec bit set, and moves the
// other files into updatesFolder. The archive is removed afterwards. A
// refused archive applies nothing. restartNeeded is set when the executable
// was swapped.
bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText);

} // namespace pelagon
