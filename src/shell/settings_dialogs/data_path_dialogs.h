#pragma once

#include "core/util/text_format.h"
#include "platform/ini_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// "Data File Format": each pair of choices as 0 (first) or 1 (second).
struct TDatDefState {
    TDataFilePrefs Prefs;

    void Load();
    // Joined date and time goes with a tab; a blank between fields forces
    // separate columns.
    void ChooseJoined();
    void ChooseSpace();
    void Store() const;
};

// UserPath.INI: the list of user data paths, shared by all recorder types.
QString UserPathFileName();

// The "Path Definition" lists: paths and their descriptions, entry for entry.
struct TUserPaths {
    QStringList Paths;
    QStringList Descriptions;
    int Selected = 0;
};

// The lists as a path file gives them: entries with an empty path skipped,
// an empty description as "Path-" + its number, the current user path among
// them with its current description (selected), and the file's last path
// appended when it is not listed.
TUserPaths UserPathsFromIni(const IniFile &ini, const QString &userDataDir, const QString &identity);

// TSetDirDlg.LoadUserPaths: the file's entries with the current user path
// among them (with its current description), and the last path appended when
// the file does not list it. Sets UserPathIndex and UserPathCount; writes the
// file back as read (creating a missing one). A file that cannot be written
// is told in a box naming it and the reason, and logged.
TUserPaths LoadUserPaths();
// TSetDirDlg.SaveUserPaths: the lists and the current user path into the
// file, keeping its other keys. False when it cannot be written, told and
// logged as above.
bool SaveUserPaths(const TUserPaths &paths);

// The state of "Path Definition".
struct TSetDirState {
    bool UserDefined = false;
    bool CreateRecorderDirs = true;
    TUserPaths List;
    QString TypeDirectory;
    QString DataDirectoryExample;

    void Load();
    void Add(const QString &path, const QString &description);
    void EditDescription(const QString &description);
    // Only while two or more entries are listed.
    void Delete();
    // The folder "Add data path" starts in.
    QString AddStartFolder() const;
    // Stores the choice, sets the data path and saves the path file.
    void Store() const;
};

// "View Data Definition".
struct TConvDefState {
    bool VDAT = false;
    bool VTSD = false;
    bool VROC = false;
    bool VDT = false;
    bool VDAS = false;
    bool OnlBinShown = false;
    bool OnlBin = false;

    void Load();
    void Store() const;
};

bool ExecuteDatDefForm();
// TSetDirDlg.Execute.
bool ExecuteSetDirDlg();
// "Path description": true on OK with text the edit's text.
bool AskPathDescription(QString &text);
bool ExecuteConvDefForm();

} // namespace pelagon
