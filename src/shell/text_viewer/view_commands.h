#pragma once

#include "core/model/logger_type.h"
#include "shell/main_menu.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pelagon {

class IMainFormHost;

// The extension of the View > Measurement Data item with tag 1..17; empty
// outside.
QString MeasurementDataExtension(int tag);

// Whether the text browser shows a chosen file (by its extension).
bool IsBrowsableTextFile(const QString &fileName);

// The help files by edition and recorder type.
enum class THelpItem : std::uint8_t { UserManual, Troubleshooting, ReleaseNotes };
// Empty when the edition has none.
QString HelpFileName(THelpItem item, std::uint8_t edition, TLoggerType type);
// Where a help file is looked for: <data folder>/hlp, then the program
// folder's Hlp (the files are not shipped with the program).
QString FindHelpFile(const QString &name);
// Opens a help file in the desktop's viewer. Empty on success, else the
// text for the box: a missing file with its name and the folders searched,
// any other fault with the file's path.
QString OpenHelpFile(const QString &name);

// The folder screenshots are kept in.
QString ScreenshotsFolder();

// What the items of View > "&Measurement Data" depend on when it opens.
struct TMeasurementDataConditions {
    TDataTrendConditions Recorder;
    bool Production = false;
    bool BadOutput = false; // the conversion wrote acceleration/tilt temperature corrections
};
// The items of View > "&Measurement Data" that come and go, each shown (and
// enabled) or hidden.
std::vector<TPerTypeMenuItem> MeasurementDataMenuItems(const TMeasurementDataConditions &conditions);

// The items of "&Edit" > "&Reconvert Definitions" that come and go.
std::vector<TPerTypeMenuItem> ReconvertDefinitionItems(bool pressureType, bool variantWithoutPressure,
                                                       bool innerTemperature);

// Registers > "Current" and "Select ": writes the listings of a measurement's
// register files that are missing and gives the files to show, in order:
// .MET, .MRT, and with a .MDD also .MDR, and .DMD when the comparison found
// differences.
QStringList RegisterListingFiles(const QString &measurementFile);

// The file View > Online measurements > "Current" opens for kind (50 .ONL,
// 51 .ONB): the current measurement's own; when that does not exist, the one
// the online views of the open recorder write beside its .RID ("0" + the
// recorder's name); when neither exists, the first of the two there is a name
// for, so that the box names it. Empty when there is neither a measurement nor
// a recorder.
QString CurrentOnlineFile(const QString &measurementFile, const QString &recorderFile, int kind);

// Registers > "Current": the current measurement, or, when there is none,
// the one the open recorder's information image names in the recorder's
// folder (sequence 1 when the image holds 0). Empty without a recorder.
QString RegisterListingMeasurement(const QString &currentDataFile, const QString &recorderFile);

// "Sonic Sound Data file (SSD)" with a chosen file: into the recent sonic
// list (saved), then shown, or refused in a box when it is not an .SSD.
void ViewSonicSoundDataFile(IMainFormHost &form, const QString &fileName);
inline constexpr char WrongSsdText[] = "----------------------- Please try again --------------------";

// The View, File, Settings and Help commands of the main window that show
// files, print, and set the menu states.
void ConnectViewCommands(IMainFormHost &form);

} // namespace pelagon
