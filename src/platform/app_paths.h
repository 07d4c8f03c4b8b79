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
// and portable installations use that to keep to one folder. A relative
// PELAGON_HOME is taken from the folder the program was started in
// (AnchorHomeVariable); a relative XDG folder is ignored.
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

// A relative PELAGON_HOME names a folder below the one the program was
// started in, as a shell user means it. Called once at start-up, before the
// program changes its working folder, this writes it back into the
// environment as a full path, so that every later reading, and every
// program this one starts (its restart after an update, a sibling), names
// that same folder. Empty when done or when there was nothing to do; else
// the refusal, when the folder the program was started in cannot be told
// or its name is not UTF-8 text. (A relative XDG_CONFIG_HOME or
// XDG_DATA_HOME is ignored instead, as the XDG rules ask.)
QString AnchorHomeVariable();

// The folder of the running executable.
QString ProgramFolder();

// Creates path and any missing parents. False, with errorText (when given)
// naming the folder, when it does not exist afterwards.
bool EnsureFolder(const QString &path, QString *errorText = nullptr);

} // namespace pelagon
