/*
 * Holds the main window's menu as one fixed table of rows and answers questions about it: lookup
 * by name, the children of a parent, whether a row shows for an edition and production mode, and
 * the item names derived for the Current/Previous pairs. It also works out, from the recorder type
 * and the firmware and serial of the connected recorder, a flag and sometimes a caption for the
 * reconvert-definition and data-trend items. It also numbers recent-file captions with keyboard
 * accelerators. Rows() builds the table once on first use and every other function reads that same
 * table, so a pointer handed out into it stays valid for the rest of the run.
 */
#include "shell/main_menu.h"

#include "core/model/type_families.h"
#include "platform/utf8_text.h"

namespace pelagon {

namespace {

using enum TMenuCommand;
using enum TMenuShown;

// Caption given to every separator row; the separators are told apart by their names, not by this
// text.
constexpr std::string_view Sep = "-";

// The menu bar, then each menu in the order it appears. A row's name is the
// name of its item; separators carry names only to keep the rows distinct.
const std::vector<TMenuRow> &Rows()
{
    // A function-local static, so the table is built on the first call from any function here, and
    // that initialisation is thread-safe under C++11. Rows with an empty parent form the menu bar.
    // A row's position among its siblings sets the order MenuChildren returns them in. Names must
    // stay unique, because FindMenuRow stops at the first match and a duplicate would never be
    // found.
    static const std::vector<TMenuRow> rows{
        // Parent, name, caption, shortcut, command, shown, tip
        {"", "File1", "&File", {}, Submenu},
        {"", "Group1", "Group", {}, Submenu},
        {"", "Edit1", "&Edit", {}, Submenu},
        {"", "View1", "&View", {}, Submenu},
        {"", "Recorder1", "&Recorder", {}, Submenu},
        {"", "Wizards1", "&Wizards", {}, Submenu},
        {"", "Settings1", "&Settings", {}, Submenu},
        {"", "ProductionMenu", "Production", {}, Submenu, ProductionMode},
        {"", "mmWin", "&Window", {}, Submenu},
        {"", "Help1", "&Help", {}, Submenu},

        {"File1", "FileNewRecorderType", "New Recorder Type", {}, Frame},
        {"File1", "SelectRecorder1", "Select Recorder", {}, Submenu},
        {"SelectRecorder1", "BrowseforrecorderinformationfileRID1", "Browse for recorder information file (RID)", {}, Frame},
        {"SelectRecorder1", "SelectRecorderSep1", Sep, {}, Separator},
        {"SelectRecorder1", "LF", "", {}, RecentList},
        {"File1", "MID1", "Select Measurement", {}, Submenu},
        {"MID1", "FileOpenMID", "Browse for measurement file (MID)", {}, Frame},
        {"MID1", "FileOpenLatestMeasurement", "Latest Measurement", {}, Frame},
        {"MID1", "MID1Sep1", Sep, {}, Separator},
        {"MID1", "LM", "", {}, RecentList},
        {"File1", "ReconvertData1", "Reconvert Data", {}, Submenu},
        {"ReconvertData1", "Current16", "Current", {}, Frame},
        {"ReconvertData1", "Previous16", "Previous", {}, Frame},
        {"File1", "ImportDataFile1", "Import Data File", {}, Submenu},
        {"ImportDataFile1", "BrowseforImport", "Browse for Datafile to Import", {}, Frame},
        {"ImportDataFile1", "ImportDataFileSep1", Sep, {}, Separator},
        {"ImportDataFile1", "LI", "", {}, RecentList},
        {"File1", "FileSep1", Sep, {}, Separator},
        {"File1", "FilePrintPreview1", "Print Preview", {}, Frame},
        {"File1", "FilePrint1", "Print", {}, Frame},
        {"File1", "CloseAll1", "Close All", {}, Frame},
        {"File1", "FileSep2", Sep, {}, Separator},
        {"File1", "FileExit1", "E&xit", {}, Frame},

        {"Group1", "NewGrp", "New Group", {}, Frame, Always, "Create New Group"},
        {"Group1", "OpenGrp", "Open Group", {}, Frame, Always, "Open Existing Group"},
        {"Group1", "SendGrp", "Send Group To", {}, Submenu, Always, "Send Group To Another Application"},
        {"SendGrp", "Send2Quillane", "Send To Quillane", {}, Frame, Always, "Send Group To Quillane"},
        {"SendGrp", "Send2Pevo", "Send To Pevo", {}, Frame, Always, "Send Group To Pevo"},
        {"Group1", "CloseGrp", "Close Group", {}, Frame},
        {"Group1", "ShowGrp", "Show Group View", {}, Frame, Never},

        {"Edit1", "SetStartTime1", "New Measurement Seq. Def.", {}, Frame},
        {"Edit1", "ReconvertDefinitions1", "&Reconvert Definitions", {}, Submenu},
        {"ReconvertDefinitions1", "EditReconvertDataDefinition", "Data Definition", {}, Frame},
        {"ReconvertDefinitions1", "EditReconTemp", "Temperature Definition", {}, Frame},
        {"ReconvertDefinitions1", "EditReconInnerTemp", "Inner Temperature Definition", {}, Frame},
        {"ReconvertDefinitions1", "EditReconPres", "Pressure Definition", {}, Frame},
        {"ReconvertDefinitions1", "ReconLightDef", "Light Definition", {}, Frame},
        {"ReconvertDefinitions1", "ReconSaltDef", "Conductivity/Salinity Def.", {}, Frame},
        {"ReconvertDefinitions1", "EditRecon3D", "3D", {}, Frame},
        {"ReconvertDefinitions1", "EditRecon2D", "2D", {}, Frame},
        {"ReconvertDefinitions1", "EditReconGPS", "GPS Definition", {}, Frame},
        {"ReconvertDefinitions1", "Position", "Magnetic filed Definition", {}, Frame},
        {"ReconvertDefinitions1", "ReconHeartDef", "HR Definition", {}, Frame},

        {"View1", "IDI1", "Recorder Information (RIT)", {}, Frame},
        {"View1", "ViewRCI", "Recorder Calibration Information (RCI)", {}, Frame},
        {"View1", "Lastmeasurementsettings1", "Last measurement settings", {}, Frame},
        {"View1", "ViewSep1", Sep, {}, Separator},
        {"View1", "DataTrend1", "Data Trend and Table", {}, Submenu},
        {"DataTrend1", "ViewDAT", "Data (DAT)", {}, CurrentPrevious},
        {"DataTrend1", "ViewTSD", "Time Synchrone Data (TSD)", {}, CurrentPrevious},
        {"DataTrend1", "ViewROC", "Rate Of Change (ROC)", {}, CurrentPrevious},
        {"DataTrend1", "ViewDAB", "Data (DAB)", {}, CurrentPrevious},
        {"DataTrend1", "ViewTNR", "Tilt Normalized-Relative Data (TNR)", {}, CurrentPrevious},
        {"DataTrend1", "ViewMNR", "MNR", {}, CurrentPrevious},
        {"DataTrend1", "ViewMHN", "MHN", {}, CurrentPrevious},
        {"DataTrend1", "ViewAccel", "Acceleration (ACC)", {}, CurrentPrevious},
        {"DataTrend1", "ViewMag", "Magnetic (MAG)", {}, CurrentPrevious},
        {"DataTrend1", "ViewPressCorr", "Pressure bin Temp. Corr. (BPD)", {}, CurrentPrevious},
        {"DataTrend1", "ViewCondCorr", "Conductivity Correction (BCD)", {}, CurrentPrevious},
        {"DataTrend1", "ilt90A901", "Tilt 90° (A90)", {}, CurrentPrevious},
        {"DataTrend1", "ShowBMD", "Magnetic bin Temp. Corr (BMD) ", {}, CurrentPrevious},
        {"DataTrend1", "ShowBAD", "Acc/Tilt bin Temp. Corr (BAD)", {}, CurrentPrevious},
        {"DataTrend1", "Hat1", "Heart Meas.Buffer(HAT)", {}, CurrentPrevious},
        {"DataTrend1", "Has1", "HAS", {}, CurrentPrevious},
        {"DataTrend1", "ViewTempTiCorr", "Temp. bin Ti Correction (BTD)", {}, CurrentPrevious},
        {"DataTrend1", "ViewVOH", "VOH", {}, CurrentPrevious},
        {"DataTrend1", "PressurebinTempTiCorrBPI1", "Pressure bin Temp Ti Corr (BPI)", {}, CurrentPrevious},
        {"View1", "MeasurementData1", "&Measurement Data", {}, Submenu},
        {"MeasurementData1", "MeasCIT", "Conversion Information (CIT)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasDAB", "Data (DAB)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasDAT", "Data (DAT)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasTSD", "Time Synchrone Data (TSD)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasROC", "Rate Of Change (ROC)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasTNR", "Tilt Normalized-Relative Data (TNR)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasMNR", "MNR", {}, CurrentPrevious},
        {"MeasurementData1", "MeasMHN", "MHN", {}, CurrentPrevious},
        {"MeasurementData1", "MeasACC", "Acceleration (ACC)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasMAG", "Magnetic (MAG)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasBPD", "Pressure bin Temp. Corr. (BPD)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasBCD", "Conductivity Correction (BCD)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasA90", "Tilt 90° (A90)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasBMD", "Magnetic bin Temp. Corr (BMD) ", {}, CurrentPrevious},
        {"MeasurementData1", "MeasBAD", "Acc/Tilt bin Temp. Corr (BAD)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasHAT", "Heart Meas.Buffer(HAT)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasBTD", "Temp. bin Ti Correction (BTD)", {}, CurrentPrevious},
        {"MeasurementData1", "MeasurementDataSep1", Sep, {}, Separator},
        {"MeasurementData1", "ViewOOR", "Out Of Range  Data (OOR)", {}, Frame},
        {"MeasurementData1", "ViewDAC", "Raw Data (DAC)", {}, Frame, ProductionMode},
        {"MeasurementData1", "ViewGPS", "&Log and GPS codes (GPS)", {}, Frame},
        {"MeasurementData1", "ViewPOS", "&GPS Results / Position  (POS)", {}, Frame},
        {"MeasurementData1", "ViewAGF", "All GPS Formats (AGF)", {}, Frame},
        {"MeasurementData1", "Registers1", "Registers (MET, MRT)", {}, Submenu, ProductionMode},
        {"Registers1", "ViewMETandMRT", "Current", {}, Frame},
        {"Registers1", "ViewMEDSelect", "Select ", {}, Frame},
        {"View1", "ViewOnline", "Online measurements", {}, Submenu},
        {"ViewOnline", "ViewONLCurrent", "Current", {}, Frame},
        {"ViewOnline", "ViewSelONL", "Select", {}, Frame},
        {"View1", "TextFileBrowsing", "Text files (TXT,INI,DAD,CCT,LMT, FPS,CAT,NMS,CCD)", {}, Frame},
        {"View1", "ViewSonicData", "Sonic Sound Data Graphic files", {}, Submenu},
        {"ViewSonicData", "BrowseSSC", "Browse for *.SSC", {}, Frame},
        {"ViewSonicData", "ViewSonicDataSep1", Sep, {}, Separator},
        {"ViewSonicData", "LS", "", {}, RecentList},
        {"View1", "ViewSSDList", "Sonic Sound Data file (SSD)", {}, Frame},
        {"View1", "ViewSep2", Sep, {}, Separator},
        {"View1", "ViewRecorderDownloadSNMS", "Recorder Download SNMS (RDT)", {}, Frame},
        {"View1", "ViewDownloadDefinition", "Download Definition (MDT)", {}, Frame},
        {"View1", "ViewUploadInfoReg", "Upload Info Reg (UIR)", {}, Frame},
        {"View1", "ViewUploadRAMReg", "Upload RAM Reg (URR)", {}, Frame},
        {"View1", "ViewDownloadInfoReg", "Download Info Reg (DIR)", {}, Frame},
        {"View1", "ViewSep3", Sep, {}, Separator},
        {"View1", "LogFiles1", "Log Files", {}, Submenu},
        {"LogFiles1", "MarluneLog1", "Application Log", {}, Frame},
        {"LogFiles1", "ViewSNMSLog", "SNMS Log File (LOG)", {}, Frame},
        {"View1", "Screenshots1", "Screenshots", {}, Frame},

        {"Recorder1", "RecorderConnectAndGetID", "&Connect", "F10", Frame, Always, "&Connect and get Recorder ID"},
        {"Recorder1", "RecorderRetrieveAndConvertData", "&Retrieve Data", {}, Frame, Always,
         "&Retrieve and Convert Data"},
        {"Recorder1", "RecorderStartNewMeasSeq", "Start New Measurement Sequence", {}, Frame, Always,
         "&Start New Measurement Sequence"},
        {"Recorder1", "RecorderDisconnect1", "&Disconnect", {}, Frame, Always, "&Put Recorder in Sleep Mode"},
        {"Recorder1", "RecorderSep1", Sep, {}, Separator},
        {"Recorder1", "MeasOnline", "&Online Measurements", {}, Frame},
        {"Recorder1", "OnlineSecondaryMeasurements", "Online Secondary Measurements", {}, Frame},
        {"Recorder1", "OnlineMeasurementTransmitandEcho1", "Online Measurement Transmit and Echo", {}, Frame},
        {"Recorder1", "Command11", "Command 1", {}, Frame},
        {"Recorder1", "Command21", "Command 2", {}, Frame},
        {"Recorder1", "TestControler", "Test Controller", {}, Frame},
        {"Recorder1", "RetrieveMESData1", "Retrieve MES Data"},
        {"Recorder1", "RecorderSep2", Sep, {}, Separator},
        {"Recorder1", "BrowseRBD", "Restore Recorder Backup (RBD)", {}, Frame},
        {"Recorder1", "RecorderF12Test", "Production Test", "F9", Frame, ProductionMode},
        {"Recorder1", "RecorderF8", "Production Test, Keep Sequence Number", "F8", Frame, ProductionMode},

        {"Wizards1", "SimpleWizard1", "Connection Wizard", "F11", Frame},
        {"Wizards1", "WizardsSep1", Sep, {}, Separator},
        {"Wizards1", "Wizard_StartRecorder", "Start Recorder", {}, Frame},
        {"Wizards1", "Wizard_RetrieveandViewData", "Retrieve and View Data", {}, Frame},
        {"Wizards1", "Wizard_QuickRetrieveandRestartRecorder", "Quick Retrieve and Restart Recorder", {}, Frame},
        {"Wizards1", "Wizard_ConvertAllFilesInDirectory", "Convert All Files In Directory", {}, Frame, ProductionMode},
        {"Wizards1", "Wizard_ComBoxConnection", "Com Box Connection", {}, Frame},
        {"Wizards1", "Wizard_ChangeBatteryLife", "Change Battery Life", {}, Frame},
        {"Wizards1", "InsertNewConstants", "Insert New Calibration Constants", {}, Frame},
        {"Wizards1", "WizardTelemetry", "RF-Wizard", {}, Frame},

        {"Settings1", "SettingsDirectories", "&Directories", {}, Frame},
        {"Settings1", "Communication1", "Communication", {}, Submenu},
        {"Communication1", "SettingsCommPortDefinition", "Serial Ports", {}, Frame},
        {"Communication1", "SettingsComParameters", "Parameters", {}, Frame},
        {"Settings1", "SettingsConnectDefinition", "&Connection", {}, Frame},
        {"Settings1", "SettingsUploadDefinition", "&Retrieve Data", {}, Frame},
        {"Settings1", "Preferences1", "&Preferences", {}, Submenu},
        {"Preferences1", "SettingsPreferencesTemperatureFormat", "Units", {}, Frame},
        {"Preferences1", "SettingsDataFileFormat", "Data File F&ormat", {}, Frame},
        {"Preferences1", "SettingsBattcalc", "NMS Time and Energy calc.", {}, Frame},
        {"Preferences1", "SettingsPasteurisation", "Pasteurisation", {}, Frame, Edition2},
        {"Settings1", "SettingsMeasInterval", "Measurement Interval", {}, Frame},
        {"Settings1", "OOR1", "OOR", {}, Submenu},
        {"OOR1", "SettingsOOR", "&UV and DV  definition", {}, Frame},
        {"OOR1", "SettingsOORCorrection", "Co&rrection definition", {}, Frame},
        {"Settings1", "SettingsTSD", "&TSD", {}, Frame},
        {"Settings1", "SettingsROC", "ROC", {}, Frame},
        {"Settings1", "SettingsReconvertDefinition", "View Data", {}, Frame},
        {"Settings1", "SettingsSep1", Sep, {}, Separator},
        {"Settings1", "Update1", "Options", {}, Frame},
        {"Settings1", "SettingsMessageBar", "Message Bar", {}, Frame},

        {"ProductionMenu", "TestConversion1", "Test conversion", {}, Frame, ProductionMode},
        {"ProductionMenu", "ConductivityOptimization1", "Conductivity Optimization + Calculate New Constants", {},
         Frame, ProductionMode},
        {"ProductionMenu", "ARC1", "ARC", {}, Submenu, ProductionMode},
        {"ARC1", "NewRBD1", "New RBD", {}, Frame, ProductionMode},

        {"mmWin", "WindowClose1", "&Close", {}, Frame},
        {"mmWin", "WindowCloseAll1", "Close &All", {}, Frame},

        {"Help1", "UserManual1", "&User Manual", {}, Frame},
        {"Help1", "Troubleshooting1", "&Troubleshooting", {}, Frame},
        {"Help1", "ReleaseNotes1", "&Release Notes", {}, Frame},
        {"Help1", "HelpSep1", Sep, {}, Separator},
        {"Help1", "ZipSend1", "Submit Ticket", {}, Frame},
        {"Help1", "CheckforUpdates1", "Check for Updates", {}, Frame},
        {"Help1", "KVtelemetry", "KV Telemetry", {}, Frame, Edition3},
        {"Help1", "PUCalc1", "PU-Calc", {}, Frame, Edition2},
    };
    // Returns a reference to the const static, so callers share one copy and cannot change it.
    return rows;
}

} // namespace

// Public access to the whole table, in the same order as MenuChildren reads it: menu bar rows
// first, then each menu's rows.
const std::vector<TMenuRow> &MainMenuRows()
{
    return Rows();
}

// Linear scan in table order; returns the first row whose name matches, or nullptr when none does.
// For example, "LF" gives the recent-list row under "SelectRecorder1", and an unknown or empty
// name gives nullptr. The pointer is into the static table and never dangles.
const TMenuRow *FindMenuRow(std::string_view name)
{
    for (const TMenuRow &row : Rows())
        if (row.Name == name)
            return &row;
    return nullptr;
}

// Collects, in table order, pointers to every row naming parent as its parent. An empty parent
// gives the ten menu-bar rows from "File1" to "Help1". A name that is no row's parent, including
// any leaf item's name, gives an empty vector.
std::vector<const TMenuRow *> MenuChildren(std::string_view parent)
{
    std::vector<const TMenuRow *> children;
    for (const TMenuRow &row : Rows())
        if (row.Parent == parent)
            children.push_back(&row);
    return children;
}

// Applies the row's visibility rule. Edition2 and Edition3 each match one edition exactly, so for
// edition 4 both are hidden. Production-mode rows follow the flag alone, whatever the edition.
bool IsMenuRowShown(const TMenuRow &row, std::uint8_t edition, bool productionMode)
{
    switch (row.Shown) {
    case Always:
        return true;
    case ProductionMode:
        return productionMode;
    case Edition2:
        return edition == 2;
    case Edition3:
        return edition == 3;
    case Never:
        return false;
    }
    // Reached only when Shown holds a value outside the listed enumerators; such a row stays
    // hidden.
    return false;
}

// Name of the "current" child of a row whose command is CurrentPrevious: "ViewDAT" gives
// "ViewDATCurrent". PreviousItemName below builds the matching "Previous" name the same way.
QString CurrentItemName(const TMenuRow &row)
{
    return Utf8ToQString(row.Name) + QStringLiteral("Current");
}

QString PreviousItemName(const TMenuRow &row)
{
    return Utf8ToQString(row.Name) + QStringLiteral("Previous");
}

// Builds, for each reconvert-definition item that depends on the recorder type, its name, a flag
// worked out from the type, and a caption that stays empty unless a branch below sets one.
// atStartUp changes two results: the salinity item and the 2D caption.
std::vector<TPerTypeMenuItem> PerTypeMenuItems(TLoggerType type, bool atStartUp)
{
    const bool tiltFamily = TiltTypes[type];

    std::vector<TPerTypeMenuItem> items;
    items.push_back({"ReconLightDef", type == TesselBirdNr, {}});
    // Besides the Tessel CTD family, the Vostrel CTD type sets the flag only while atStartUp is
    // true.
    items.push_back({"ReconSaltDef",
                     TesselCtdTypes[type] || (atStartUp && type == VostrelCTDnr),
                     {}});
    items.push_back({"ReconHeartDef", HeartRateTypes[type], {}});

    // The tilt family is checked before Vostrel3DNr, so it wins when both hold. A type matching
    // neither leaves the caption empty and the flag false.
    TPerTypeMenuItem recon3D{"EditRecon3D", type == Vostrel3DNr || tiltFamily, {}};
    if (tiltFamily)
        recon3D.Caption = QStringLiteral("Tilt Reconvert Definition");
    else if (type == Vostrel3DNr)
        recon3D.Caption = QStringLiteral("3D Reconvert Definition");
    items.push_back(recon3D);

    // The 2D caption is chosen in a fixed order, and the chain does not look at the flag.
    // Pitch-and-roll types come first, then the Tessel compass. At start-up any other type gets
    // "Compass-U,V", even one whose flag is false. After start-up, a magnetic type gets
    // "Compass-U,V,W" and TesselCompTiltNr gets "Compass-U,V". For example, a type that is in both
    // HeadingTiltTypes and MagneticTypes but not in the pitch-and-roll family gets "Compass-U,V"
    // at start-up and "Compass-U,V,W" afterwards.
    TPerTypeMenuItem recon2D{
        "EditRecon2D", PitchRollTypes[type] || type == TesselCompassNr || HeadingTiltTypes[type], {}};
    if (PitchRollTypes[type])
        recon2D.Caption = QStringLiteral("Pitch & Roll");
    else if (type == TesselCompassNr)
        recon2D.Caption = QStringLiteral("Compass-X,Y");
    else if (atStartUp)
        recon2D.Caption = QStringLiteral("Compass-U,V");
    else if (MagneticTypes[type])
        recon2D.Caption = QStringLiteral("Compass-U,V,W");
    else if (type == TesselCompTiltNr)
        recon2D.Caption = QStringLiteral("Compass-U,V");
    // The item is added even when no branch set a caption; the caption then stays empty.
    items.push_back(recon2D);

    items.push_back({"EditReconGPS", type == TesselGPSNr, {}});
    items.push_back({"Position", HeadingTiltTypes[type], {}});
    return items;
}

// Works out the type-dependent flags for the Data Trend items from the type, firmware version,
// serial number, the pressure-bin file flag and the T-variant flag in c. None of these items gets
// a caption here.
std::vector<TPerTypeMenuItem> DataTrendMenuItems(const TDataTrendConditions &c)
{
    // The type is turned into an int so it can be compared with raw type numbers below, while the
    // family tables are still indexed with c.Type itself.
    const int type = static_cast<int>(c.Type);
    const bool tiltFamily = TiltTypes[c.Type];
    // Files the recorder writes from firmware 5 on (and some 4s).
    const bool firmware5 = c.FirmwareVersion >= 5;
    // Trace of "ShowBMD": type 18 or 19 with firmware 5 or later sets it; with firmware 4 it needs
    // a serial above 534, so serial 535 sets it and serial 534 does not; type 20 sets it whatever
    // the firmware or serial. "ShowBAD" needs type 17 and firmware 5 or later. "ViewTempTiCorr"
    // takes type 1 only from firmware 2 on. "ViewPressCorr" needs the pressure-bin file and no T
    // variant.
    return {
        {"ViewVOH", type == 30, {}},
        {"Hat1", HeartRateTypes[c.Type], {}},
        {"Has1", HeartRateTypes[c.Type], {}},
        {"ilt90A901", tiltFamily, {}},
        {"PressurebinTempTiCorrBPI1", InnerTemperatureTypes[c.Type], {}},
        {"ViewAccel", tiltFamily, {}},
        {"ViewTNR", tiltFamily, {}},
        {"ViewMag", HeadingTiltTypes[c.Type], {}},
        {"ViewMNR", HeadingTiltTypes[c.Type], {}},
        {"ViewMHN", HeadingTiltTypes[c.Type], {}},
        {"ShowBAD", type == 17 && firmware5, {}},
        {"ShowBMD", ((type == 18 || type == 19) && (firmware5 || (c.FirmwareVersion == 4 && c.Serial > 534))) ||
                        type == 20,
         {}},
        {"ViewPressCorr", c.PressureBinFile && !c.TVariant, {}},
        {"ViewCondCorr", ConductivityReportTypes[c.Type], {}},
        {"ViewTempTiCorr", type == 25 || type == 30 || type == 31 || (type == 1 && c.FirmwareVersion >= 2), {}},
    };
}

// Caption for recent-list entry index, counted from 0. Every '&' in the file name is doubled so Qt
// shows it as a literal ampersand instead of taking it as an accelerator marker.
QString RecentItemCaption(int index, const QString &fileName)
{
    QString name = fileName;
    name.replace(u'&', QStringLiteral("&&"));
    QString number;
    // Entries 0 to 8 become "&1" to "&9", so each has its digit as the accelerator. Entry 9
    // becomes "1&0", which puts the accelerator on the 0. From entry 10 on the number is plain,
    // for example "11 name", and has no accelerator at all.
    if (index < 9)
        number = u'&' + QString::number(index + 1);
    else if (index == 9)
        number = QStringLiteral("1&0");
    else
        number = QString::number(index + 1);
    // The number and the escaped name are joined by one space: index 2 with "a&b.mid" gives "&3
    // a&&b.mid", shown as "3 a&b.mid" with 3 as the accelerator.
    return number + u' ' + name;
}

// True for the types in SoundTypes; the recorder type is the only input.
bool ShowsSonicFiles(TLoggerType type)
{
    return SoundTypes[type];
}

} // namespace pelagon
