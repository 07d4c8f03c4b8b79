/*
 * Normalises and stores the data file format, view and path settings behind several dialogs.
 * Format and view choices are copied between the core state and plain structs. User data paths
 * with their descriptions live in an INI file in the program settings folder: UserPathsFromIni
 * reads it and SaveUserPaths writes it. TSetDirState::Store saves that file only when user paths
 * are chosen.
 */
#include "shell/settings_dialogs/data_path_dialogs.h"

#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"

#include <QDir>

namespace pelagon {

namespace {

const QString CountSection = QStringLiteral("Count");
const QString LastSection = QStringLiteral("Last");
const QString PathsSection = QStringLiteral("UserPaths");

// Keys are numbered from 1, so the first entry uses "1 Path" and "1 DeSc".
QString PathKey(int n)
{
    return QString::number(n) + QStringLiteral(" Path");
}

QString DescriptionKey(int n)
{
    return QString::number(n) + QStringLiteral(" DeSc");
}

} // namespace

void TDatDefState::Load()
{
    Prefs = Core().DataFilePrefs;
    // Any nonzero value counts as the second choice, so 5 becomes 1 and 0 stays 0, giving each
    // pair a valid button index.
    const auto pair = [](std::uint8_t &value) { value = value == 0 ? 0 : 1; };
    pair(Prefs.DecimalPointPref);
    pair(Prefs.DateOrderPref);
    pair(Prefs.TimeSeparatorPref);
    pair(Prefs.FieldSeparationPref);
    pair(Prefs.SeparateDateTimePref);
    if (Prefs.DateSeparatorPref > 2)
        Prefs.DateSeparatorPref = 0;
}

void TDatDefState::ChooseJoined()
{
    Prefs.SeparateDateTimePref = 0;
    Prefs.FieldSeparationPref = 0;
}

void TDatDefState::ChooseSpace()
{
    Prefs.FieldSeparationPref = 1;
    Prefs.SeparateDateTimePref = 1;
}

void TDatDefState::Store() const
{
    TDataFilePrefs prefs = Prefs;
    // The form already enforces this, and Store repeats it so a state set any other way keeps the
    // rule too.
    if (prefs.FieldSeparationPref == 1)
        prefs.SeparateDateTimePref = 1;
    Core().DataFilePrefs = prefs;
}

QString UserPathFileName()
{
    return QDir(ProgramSettingsFolder()).filePath(QStringLiteral("UserPath.INI"));
}

TUserPaths UserPathsFromIni(const IniFile &ini, const QString &userDataDir, const QString &identity)
{
    TUserPaths list;
    // With no Number key, one entry is read. The loop stops at Number, so numbered keys beyond it
    // are ignored.
    const int count = ini.ReadInteger(CountSection, QStringLiteral("Number"), 1);
    const QString lastPath = ini.ReadString(LastSection, QStringLiteral("LastPath"), userDataDir).trimmed();
    const QString lastIdent = ini.ReadString(LastSection, QStringLiteral("LastIdent"), identity).trimmed();

    bool matched = false;
    bool lastFound = false;
    const auto append = [&list](const QString &path, const QString &description) {
        list.Paths.append(path);
        list.Descriptions.append(description);
    };
    for (int n = 1; n <= count; ++n) {
        const QString path = ini.ReadString(PathsSection, PathKey(n), QString()).trimmed();
        const QString description = ini.ReadString(PathsSection, DescriptionKey(n), QString()).trimmed();
        // Only the first entry equal to the current path takes the current description and the
        // selection; later duplicates keep the file's descriptions. For example, "/a" with no
        // description, then "/u" as the current path, gives "/a" as "Path-1", then "/u" with the
        // identity and Selected 1.
        if (path == userDataDir && !matched) {
            append(userDataDir, identity);
            list.Selected = int(list.Paths.size()) - 1;
            matched = true;
        } else if (!path.isEmpty()) {
            append(path, description.isEmpty() ? QStringLiteral("Path-") + QString::number(n) : description);
        }
        if (path == lastPath)
            lastFound = true;
    }
    // A current path missing from the file is appended last and selected, so the returned list
    // holds it.
    if (!matched) {
        append(userDataDir, identity);
        list.Selected = int(list.Paths.size()) - 1;
    }
    // A last path already listed (as the current one, say) is not listed twice.
    if (!lastFound && !list.Paths.contains(lastPath))
        append(lastPath, lastIdent);
    return list;
}

namespace {

// Writes the user paths file; a failure is told in a box naming the file (or
// its folder) and the reason, and logged.
bool SaveUserPathFile(IniFile &ini)
{
    QString error;
    // A folder that cannot be made keeps EnsureFolder's reason; a failed save takes the file's own
    // error text.
    if (EnsureFolder(ProgramSettingsFolder(), &error)) {
        if (ini.Save())
            return true;
        error = ini.ErrorString();
    }
    ShowLoggedFailure(error, QStringLiteral("File Error"));
    return false;
}

} // namespace

TUserPaths LoadUserPaths()
{
    ShellState &shell = Shell();
    // The values are trimmed in place because the file's values are trimmed before comparison; an
    // untrimmed path would never match its entry.
    shell.UserDataDir = shell.UserDataDir.trimmed();
    shell.UserDataDirIdentity = shell.UserDataDirIdentity.trimmed();

    IniFile ini;
    ini.LoadFile(UserPathFileName());
    const TUserPaths list = UserPathsFromIni(ini, shell.UserDataDir, shell.UserDataDirIdentity);
    shell.UserPathIndex = list.Selected;
    shell.UserPathCount = std::int16_t(list.Paths.size());
    // Saving the loaded file back creates it when it was missing. A failure is told and logged
    // there and does not stop the load.
    SaveUserPathFile(ini);
    return list;
}

bool SaveUserPaths(const TUserPaths &paths)
{
    const ShellState &shell = Shell();
    IniFile ini;
    ini.LoadFile(UserPathFileName());
    ini.WriteInteger(CountSection, QStringLiteral("Number"), shell.UserPathCount);
    ini.WriteString(LastSection, QStringLiteral("LastPath"), shell.UserDataDir);
    ini.WriteString(LastSection, QStringLiteral("LastIdent"), shell.UserDataDirIdentity);
    // Only min(UserPathCount, list size) entries are written. For example, saving 3 entries over a
    // file of 5 leaves keys 4 and 5 in the file, but Number is 3, so they are not read.
    for (int n = 1; n <= shell.UserPathCount && n <= paths.Paths.size(); ++n) {
        ini.WriteString(PathsSection, PathKey(n), paths.Paths.at(n - 1));
        ini.WriteString(PathsSection, DescriptionKey(n), paths.Descriptions.at(n - 1));
    }
    return SaveUserPathFile(ini);
}

void TSetDirState::Load()
{
    const CoreState &core = Core();
    List = LoadUserPaths();
    UserDefined = core.CurrentLogger.UserDirectory;
    CreateRecorderDirs = core.UserSubDir;
    TypeDirectory = core.DataDirectory;
    DataDirectoryExample =
        core.DataDirectory + QStringLiteral("/") +
        TCurrentLogger::FileIDLetters(core.CurrentLogger.GetLoggerType(), core.CurrentLogger.Serial) +
        QStringLiteral("nnnn");
}

void TSetDirState::Add(const QString &path, const QString &description)
{
    List.Paths.append(path);
    List.Descriptions.append(description);
    List.Selected = int(List.Paths.size()) - 1;
}

void TSetDirState::EditDescription(const QString &description)
{
    if (List.Selected >= 0 && List.Selected < List.Descriptions.size())
        List.Descriptions[List.Selected] = description;
}

void TSetDirState::Delete()
{
    if (List.Paths.size() < 2 || List.Selected < 0 || List.Selected >= List.Paths.size())
        return;
    List.Paths.removeAt(List.Selected);
    List.Descriptions.removeAt(List.Selected);
    // The selection moves to the entry before the removed one, or stays at 0. Removing index 2 of
    // 3 selects 1; removing index 0 selects the entry that was second.
    List.Selected = std::max(0, List.Selected - 1);
}

QString TSetDirState::AddStartFolder() const
{
    // Falls back to the home folder when nothing valid is selected or the selected folder is empty
    // or no longer exists.
    if (List.Selected >= 0 && List.Selected < List.Paths.size() && !List.Paths.at(List.Selected).isEmpty() &&
        QDir(List.Paths.at(List.Selected)).exists())
        return List.Paths.at(List.Selected);
    return QDir::homePath();
}

void TSetDirState::Store() const
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    core.CurrentLogger.SetUserDirectory(UserDefined);
    shell.UserPathIndex = List.Selected;
    if (List.Selected >= 0 && List.Selected < List.Paths.size())
        shell.UserDataDir = List.Paths.at(List.Selected);
    core.UserSubDir = CreateRecorderDirs;
    // The data directory is reset to the default one in both cases; only the main window's path
    // and the file differ.
    core.DataDirectory = shell.DefaultDataDir;
    if (!UserDefined) {
        // With the default structure, the main window's path changes only while no recorder is
        // connected, and the path file is not saved.
        if (core.CurrentLogger.NotConnected)
            MainWindow().SetDataPath(core.DataDirectory);
        return;
    }
    // UserPathCount is set before SaveUserPaths because it bounds the entries written.
    shell.UserPathCount = std::int16_t(List.Paths.size());
    if (List.Selected >= 0 && List.Selected < List.Descriptions.size())
        shell.UserDataDirIdentity = List.Descriptions.at(List.Selected);
    MainWindow().SetDataPath(shell.UserDataDir);
    SaveUserPaths(List);
}

void TConvDefState::Load()
{
    const CoreState &core = Core();
    VDAT = core.ViewDatAfterReconversion;
    VTSD = core.ViewTsdAfterReconversion;
    VROC = core.ViewRocAfterReconversion;
    VDT = core.ViewDatAfterConversion;
    VDAS = core.ViewDatAfterSequenceSelection;
    // The online-as-binary choice is offered only for recorder types the OnlineBinaryTypes table
    // marks.
    OnlBinShown = OnlineBinaryTypes[core.CurrentLogger.GetLoggerType()];
    OnlBin = OnlBinShown && core.ViewOnlineAsBin;
}

void TConvDefState::Store() const
{
    CoreState &core = Core();
    core.ViewDatAfterReconversion = VDAT;
    core.ViewTsdAfterReconversion = VTSD;
    core.ViewRocAfterReconversion = VROC;
    core.ViewDatAfterConversion = VDT;
    core.ViewDatAfterSequenceSelection = VDAS;
    // A hidden choice leaves the stored setting as it was.
    if (OnlBinShown)
        core.ViewOnlineAsBin = OnlBin;
}

} // namespace pelagon
