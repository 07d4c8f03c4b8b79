#pragma once

#include <QString>

namespace pelagon {

// The box text for a file the user asked to see that is not there: the
// file + " does not exist.", and for the files that only some commands
// write, which command writes them and the setting it needs (makeTsd,
// makeRoc: the "Make" options of Settings > TSD and Settings > ROC). A name
// without a file name before its extension (no recorder or measurement to
// name it after) gets NoCurrentFileText instead: a box never names a file
// by its extension alone.
QString MissingFileText(const QString &file, bool makeTsd, bool makeRoc);
// The same with the program's current options.
QString MissingFileText(const QString &file);

// Whose name a command's file takes: the open recorder's (.RID, .RIT, .RDT,
// ...), the current measurement's (.MID, .DAT, .MIT, ...), or not known.
enum class TFileOwner { Recorder, Measurement, Either };

// The box text for a command whose file is named after the open recorder or
// the current measurement while there is none: names the file the command
// looks for by its extension and says how to get one.
QString NoCurrentFileText(const QString &extension, TFileOwner owner);
// Shows NoCurrentFileText in the program's stop box (no caption, stop icon,
// brought to the front): what every command that finds no current file does.
void ShowNoCurrentFile(const QString &extension, TFileOwner owner);

// Whether file has a file name before its extension, so that a box can name it.
bool HasFileName(const QString &file);

} // namespace pelagon
