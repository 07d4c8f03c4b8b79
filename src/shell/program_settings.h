#pragma once

#include "core/model/logger_type.h"
#include "platform/ini_file.h"
#include "shell/registry_values.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// The per-type program settings file: the type's settings-file key
// (ModelFileNames) + ".ini" in the config folder, since the program's own
// folder is read-only. Types that share a key share the file.
// The per-type files live in a folder of their own, as sibling programs of the
// same maker share the config folder and use the same file names.
QString ProgramSettingsFolder();
QString ProgramSettingsFile(TLoggerType type);

// How a conversion corrects with a temperature outside the temperature
// calibration range, key TemperatureCorrectionSetting of section
// "Conversion": normally, with the temperature limited to the range (the
// value of a type without the key), or not at all.
inline constexpr char TemperatureCorrectionSetting[] = "TempCorrOTCR";
inline constexpr int TemperatureCorrectionNormal = 0;
inline constexpr int TemperatureCorrectionLimit = 1;
inline constexpr int TemperatureCorrectionNone = 2;

// Reads the current type's settings file into the program-wide settings
// (Core(), Link(), SequenceSettings(), Shell()); a missing file is created
// (empty), an existing one is left as it is. A missing key takes its default, or keeps the
// setting's current value where the setting has no default of its own; a
// value that is not a number counts as missing; a number outside its setting's
// range is clamped into it, or for a choice among a few values, taken as
// missing. Ends by rebuilding the data-file format. False, with errorText,
// when the file exists but cannot be read (the settings then take their
// defaults and the file is left as it is) or a missing one cannot be created.
//
// An existing file with lines that are not settings, or values its settings
// cannot take as they stand, would lose them at the next save: it is first
// copied to DamagedSettingsCopy (unless such a copy exists), and the user is
// told with a box (and the event log) once a run.
bool LoadProgramSettings(QString *errorText = nullptr);
// The copy of a damaged settings file: its name + ".damaged".
QString DamagedSettingsCopy(const QString &fileName);
// Copies a damaged settings file to DamagedSettingsCopy (unless such a copy
// exists) and tells the user with a box (and the event log), once a run for
// each file; damage: one text per line the program cannot use.
void KeepDamagedSettings(const QString &fileName, const QStringList &damage);
// A text of a file as the damage list shows it: a long one cut, with its length.
QString ShortenedForMessage(const QString &text);
// The longest value a settings file may hold: far above any path or name.
inline constexpr qsizetype MaxSettingValueLength = 4096;
// The box telling of a damaged settings file: the file, up to 8 of the
// damaged lines, and where the original is kept.
QString DamagedSettingsText(const QString &fileName, const QStringList &damage, const QString &copy, bool earlierCopy,
                            bool copied);
// Writes the program-wide settings into the current type's settings file,
// keeping the keys it does not write; creates the config folder when needed.
// False, with errorText, when the file cannot be written, or exists but
// cannot be read (it is then left as it is).
bool SaveProgramSettings(QString *errorText = nullptr);

// The two halves of the above on an INI file in memory, for a given type.
// rejected gets each value present that the settings take otherwise (not a
// number, out of range, no port), as "[section] key=value".
void ReadProgramSettings(const IniFile &ini, TLoggerType type, QStringList *rejected = nullptr);
void WriteProgramSettings(IniFile &ini, TLoggerType type);

// The allowance in seconds a sequence start reckons with, from the duration in
// milliseconds that the last start measured (0: none measured).
std::uint8_t StartAllowanceFromMeasured(std::int32_t measuredMs, TLoggerType type);

// Sets up the current type's paths around reading its settings: the default
// data folder (the type's model name in the data folder) becomes the data
// directory and, unless user-defined paths are in use, the data path; then
// the settings file is read. A user-defined data path that cannot be created
// is named with its setting, and the default folder offered instead (Yes:
// user-defined paths off, the default folder is the data path). False with
// "Cannot create " + the folder in errorText when the data directory, or a
// data path the user kept, does not exist and cannot be created. A data
// directory that the environment (PELAGON_HOME, XDG_DATA_HOME) put where it
// cannot be made is named with its variable, and the default data folder
// offered for this run instead; with no alternative, or No, errorText says
// which variable sets or moves the folder. A settings file that could not be read or written back does not
// stop it: its error goes to settingsError and to the event log. The caller
// refreshes the recent-file menus.
bool InitRecorderTypeSettings(QString *errorText = nullptr, QString *settingsError = nullptr);
// The question for a user data folder that cannot be created.
QString UserDataFolderQuestion(const QString &folder, const QString &settingsFile, const QString &defaultFolder);
// Where the data folder comes from: the environment variable that sets it,
// or, for the default folder, the variable that moves it.
QString DataFolderOrigin();
// "Cannot create " + folder and where the data folder comes from.
QString CannotCreateDataFolder(const QString &folder);
// The question for a data folder from the environment that cannot be made:
// Yes takes defaultFolder for this run.
QString DataFolderQuestion(const QString &folder, const QString &defaultFolder);
// "Cannot create " + folder: the reason a data folder stops start-up or a type change.
QString CannotCreate(const QString &folder);

} // namespace pelagon
