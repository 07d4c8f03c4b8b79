#pragma once

#include <QString>

namespace pelagon {

// Where the program keeps its files. Writable files live in the user's
// folders; the executable's folder holds only read-only files.
//
//   ConfigFolder  $XDG_CONFIG_HOME/Kelvara          (default ~/.config/Kelvara)
//   DataFolder    $XDG_DATA_HOME/Kelvara/Pelagon    (default ~/.local/share/Kelvara/Pelagon)
//   LogFolder     <DataFolder>/log
//
// When PELAGON_HOME is set, everything writable moves below it instead:
// $PELAGON_HOME/config, $PELAGON_HOME/data and $PELAGON_HOME/data/log. Tests
// and portable installations use that to keep to one folder.
//
// These only name the folders; EnsureFolder creates one when it is needed.
inline constexpr char HomeVariable[] = "PELAGON_HOME";

QString ConfigFolder();
QString DataFolder();
QString LogFolder();

// The data folder without PELAGON_HOME and XDG_DATA_HOME:
// ~/.local/share/Kelvara/Pelagon.
QString DefaultDataFolder();
// False when HOME's bytes are not a file name as the program spells file
// names (UTF-8): the default data folder would then be another folder.
bool DefaultDataFolderUsable();
// The environment variable that moved the data folder ("PELAGON_HOME" or
// "XDG_DATA_HOME"), empty when it is the default.
QString DataFolderVariable();
// From now on (true) DataFolder, and so LogFolder, are the default folder
// whatever the environment says: the way on when the folder the
// environment names cannot be made. The configuration stays where it is.
void UseDefaultDataFolder(bool on);

// The first environment variable that places the program's folders
// (PELAGON_HOME; without it XDG_CONFIG_HOME and XDG_DATA_HOME, and HOME
// where one of those is not set) whose bytes
// are not a file name as the program spells file names (UTF-8): it would
// name another folder than the one meant. Empty when there is none.
QString UnusableFolderVariable();
// The refusal naming that variable and its bytes (those outside printable
// ASCII as \xHH); empty when there is none.
QString UnusableFolderVariableText();

// The folder of the running executable.
QString ProgramFolder();

// Creates path and any missing parents. False, with errorText (when given)
// naming the folder, when it does not exist afterwards.
bool EnsureFolder(const QString &path, QString *errorText = nullptr);

} // namespace pelagon
