#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pelagon {

class IniFile;
class TCurrentLogger;

// The recorder-files setup table: per recorder model (section) and file kind
// (key) the "##" chart lines of that file, joined by "\". It is carried in
// the program's resources and read into memory once.

// The table; the first call loads it. A resource that cannot be read leaves
// it empty.
const IniFile &RecorderFilesSetup();
// Loads the table at start-up; false when the resource could not be read.
bool InitRecorderFilesSetup();
// The table's text as carried in the resources; empty when it is missing.
QByteArray RecorderFilesSetupText();

// Section of a recorder: the -T variant's name when the variant applies,
// else the model name ("Tessel sarvo PU" reads "Tessel sarvo").
QString RecorderFilesSetupSection(const TCurrentLogger &recorder);
// The chart lines of one file kind, placeholders expanded; none when the key
// is missing or its value holds "<New>". Empty parts are dropped.
QStringList RecorderFilesSetupLines(const IniFile &setup, const QString &section, const QString &kind);

// Replaces, in any letter case, every %Tu, %Tiu (temperature units), %Td,
// %Tid (their decimals), %Pc, %Ps, %Pu (pressure caption, short caption,
// unit), %Pd, %LuS, %LuL (light unit short and long), %Ld and %Ad (light and
// angle decimals) with the current unit settings.
QString ExpandUnitPlaceholders(const QString &text);

// The online views that write under the recorder's name name their files
// "0" + the name of the recorder's <ID>.RID, beside it: the file name
// 0<ID>.RID, whose extension each view replaces.
QString OnlineRecorderFileName(const QString &recorderFile);

} // namespace pelagon
