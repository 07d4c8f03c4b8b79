#pragma once

#include <QString>

namespace pelagon {

// The box text for a file the user asked to see that is not there: the
// file + " does not exist.", and for the files that only some commands
// write, which command writes them and the setting it needs (makeTsd,
// makeRoc: the "Make" options of Settings > TSD and Settings > ROC).
QString MissingFileText(const QString &file, bool makeTsd, bool makeRoc);
// The same with the program's current options.
QString MissingFileText(const QString &file);

} // namespace pelagon
