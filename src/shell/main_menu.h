#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelagon {

// What choosing a menu row does.
enum class TMenuCommand : std::uint8_t {
    Submenu,         // opens the rows whose parent it is
    Separator,       // a line between groups of items
    Later,           // a command not in this build yet: shown, never enabled
    Frame,           // a command of the main window frame itself, working
    RecentList,      // 20 hidden items Name + "1" .. Name + "20" for a recent-file list
    CurrentPrevious, // a submenu of the two items "Current" and "Previous" (Later commands)
};

// When a row is part of the menu at all.
enum class TMenuShown : std::uint8_t {
    Always,
    ProductionMode, // only while production mode is on
    Edition2,
    Edition3,
    Never, // an item that exists but is not visible in the menu
};

// One row of the main menu, in menu order. Parent "" is the menu bar.
// Captions keep their "&" accelerators; shortcuts are key names ("F10").
struct TMenuRow {
    std::string_view Parent;
    std::string_view Name;
    std::string_view Caption;
    std::string_view Shortcut = {};
    TMenuCommand Command = TMenuCommand::Later;
    TMenuShown Shown = TMenuShown::Always;
    // The long text shown in the hint panel while the item is highlighted.
    std::string_view Tip = {};
};

inline constexpr int RecentListLength = 20;

// The main menu of the running program, menu by menu.
const std::vector<TMenuRow> &MainMenuRows();
const TMenuRow *FindMenuRow(std::string_view name);
// The rows hanging directly in parent ("" for the menu bar), in order.
std::vector<const TMenuRow *> MenuChildren(std::string_view parent);
bool IsMenuRowShown(const TMenuRow &row, std::uint8_t edition, bool productionMode);

// Names of the two items of a CurrentPrevious row.
QString CurrentItemName(const TMenuRow &row);
QString PreviousItemName(const TMenuRow &row);

// Visibility and caption of the reconversion-definition items that depend on
// the recorder type, as a type change sets them (and, atStartUp, as the main
// window's creation sets them).
struct TPerTypeMenuItem {
    std::string_view Name;
    bool Shown = false;
    std::optional<QString> Caption; // unchanged when empty

    bool operator==(const TPerTypeMenuItem &) const = default;
};
std::vector<TPerTypeMenuItem> PerTypeMenuItems(TLoggerType type, bool atStartUp);

// What the items of View > Data Trend and Table depend on when it opens.
struct TDataTrendConditions {
    TLoggerType Type = VostrelOrviNr;
    std::uint8_t FirmwareVersion = 1;
    std::int32_t Serial = 0;
    bool TVariant = false;        // the -T variant applies
    bool PressureBinFile = false; // the recorder-files setup lists a .BPD for the type
};
// The items of View > Data Trend and Table that come and go with the
// recorder, each shown (and enabled) or hidden.
std::vector<TPerTypeMenuItem> DataTrendMenuItems(const TDataTrendConditions &conditions);

// Caption of entry i (from 0) of a recent-file list: "&1 name" .. "&9 name",
// "1&0 name", then "11 name" and on; every "&" of the name doubled.
QString RecentItemCaption(int index, const QString &fileName);

// Whether the sonic-file menu of the View menu is shown for a type.
bool ShowsSonicFiles(TLoggerType type);

// Name of the menu item that the production log item is added to.
inline constexpr char LogFilesMenuName[] = "LogFiles1";
inline constexpr char F9LogFileCaption[] = "F9 Log File (LF9)";
inline constexpr char F9LogItemName[] = "F9LogFile1";
inline constexpr char HelpMenuName[] = "Help1";
inline constexpr char AboutCaption[] = "About...";
inline constexpr char ConnectionWizardItemName[] = "SimpleWizard1";
inline constexpr char BrowseForImportItemName[] = "BrowseforImport";

} // namespace pelagon
