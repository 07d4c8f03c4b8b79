/*
 * Checks the shell's main-menu table and the helpers around it. Rows carry a name, parent,
 * caption, shortcut, tip and command kind; MainMenuRows walks them, FindMenuRow finds one by name
 * and MenuChildren lists the rows under a parent. Parent names link the rows into a tree, which
 * the tests climb and descend. Other tests cover showing rows by edition and production mode
 * through IsMenuRowShown, the per-logger-type items from PerTypeMenuItems, the numbered captions
 * of recent entries, and ShowsSonicFiles.
 */
#include "shell/main_menu.h"

#include "core/util/menu_paths.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <set>
#include <string>

using namespace pelagon;

namespace {

// Every Name must occur once. A non-empty Parent must name an existing row whose Command is
// Submenu. An empty Parent marks an entry on the menu bar itself.
TEST(MainMenuTable, NamesAreUniqueAndEveryParentIsASubmenu)
{
    // The set holds views into the table's own names. When insert reports second as false, the
    // name is repeated, and the streamed name says which one.
    std::set<std::string_view> names;
    for (const TMenuRow &row : MainMenuRows()) {
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        // Menu-bar entries have no parent to check.
        if (row.Parent.empty())
            continue;
        const TMenuRow *parent = FindMenuRow(row.Parent);
        // ASSERT ends the test here, so the dereference on the next line never sees a null row.
        ASSERT_NE(parent, nullptr) << row.Name;
        EXPECT_EQ(parent->Command, TMenuCommand::Submenu) << row.Name;
    }
}

// A path the program's texts send the user along is the one the menus
// show, from the menu bar down.
TEST(MainMenuTable, ThePathsInTheTextsAreTheMenus)
{
    // Item names the row and Path is what the program's helper returns. Shown is the literal text,
    // so the menu tree and the helper are both pinned to one string.
    struct Case {
        const char *Item;
        QString Path;
        const char *Shown;
    };
    const Case cases[] = {
        {"Current16", ReconvertCurrentMenuPath(), "File > Reconvert Data > Current"},
        {"CloseGrp", CloseGroupMenuPath(), "Group > Close Group"},
        {"Send2Pevo", SendToPevoMenuPath(), "Group > Send Group To > Send To Pevo"},
    };
    for (const Case &c : cases) {
        // Tags any failure in this iteration with the item name.
        SCOPED_TRACE(c.Item);
        QStringList path;
        // Climbs from the item to the menu bar, prepending so the bar entry ends up first. The
        // loop ends only when FindMenuRow of the top row's empty parent returns null. Captions are
        // read with an explicit size because a string_view need not end in a null. Accelerator '&'
        // marks are removed, so "&File", then the submenu, then the item join as "File > Reconvert
        // Data > Current".
        for (const TMenuRow *row = FindMenuRow(c.Item); row; row = FindMenuRow(row->Parent))
            path.prepend(
                QString::fromLatin1(row->Caption.data(), static_cast<qsizetype>(row->Caption.size())).remove(u'&'));
        // The caption chain must equal the helper's path.
        EXPECT_EQ(path.join(QStringLiteral(" > ")).toStdString(), c.Path.toStdString());
        // The helper's path must also equal the fixed text, so a caption change and a helper
        // change can't drift apart.
        EXPECT_EQ(c.Path.toStdString(), c.Shown);
    }
}

TEST(MainMenuTable, MenuBarInOrder)
{
    std::vector<std::string_view> captions;
    // An empty parent name gives the menu-bar entries. They are compared as a vector, so order
    // matters as well as membership.
    for (const TMenuRow *row : MenuChildren({}))
        captions.push_back(row->Caption);
    // Captions keep their '&', so the accelerators are checked too; "Group" and "Production" have
    // none.
    EXPECT_EQ(captions, (std::vector<std::string_view>{"&File", "Group", "&Edit", "&View", "&Recorder", "&Wizards",
                                                       "&Settings", "Production", "&Window", "&Help"}));
}

TEST(MainMenuTable, CaptionsAndShortcutsOfTheParts)
{
    // Each case pins one row's parent, caption and shortcut. An empty shortcut means the row must
    // have none. Captions are compared raw, with their '&' and spacing exactly as stored.
    struct Case {
        std::string_view name;
        std::string_view parent;
        std::string_view caption;
        std::string_view shortcut;
    };
    const Case cases[] = {
        {"RecorderConnectAndGetID", "Recorder1", "&Connect", "F10"},
        {"RecorderRetrieveAndConvertData", "Recorder1", "&Retrieve Data", ""},
        {"RecorderDisconnect1", "Recorder1", "&Disconnect", ""},
        {"MeasOnline", "Recorder1", "&Online Measurements", ""},
        {"RecorderF12Test", "Recorder1", "Production Test", "F9"},
        {"RecorderF8", "Recorder1", "Production Test, Keep Sequence Number", "F8"},
        {"SimpleWizard1", "Wizards1", "Connection Wizard", "F11"},
        {"SetStartTime1", "Edit1", "New Measurement Seq. Def.", ""},
        {"EditReconvertDataDefinition", "ReconvertDefinitions1", "Data Definition", ""},
        {"Position", "ReconvertDefinitions1", "Magnetic filed Definition", ""},
        {"SettingsOOR", "OOR1", "&UV and DV  definition", ""},
        {"SettingsDataFileFormat", "Preferences1", "Data File F&ormat", ""},
        {"SettingsCommPortDefinition", "Communication1", "Serial Ports", ""},
        {"MarluneLog1", "LogFiles1", "Application Log", ""},
        {"ViewSNMSLog", "LogFiles1", "SNMS Log File (LOG)", ""},
        {"TextFileBrowsing", "View1", "Text files (TXT,INI,DAD,CCT,LMT, FPS,CAT,NMS,CCD)", ""},
        {"WindowCloseAll1", "mmWin", "Close &All", ""},
        {"ZipSend1", "Help1", "Submit Ticket", ""},
        {"PUCalc1", "Help1", "PU-Calc", ""},
        {"NewRBD1", "ARC1", "New RBD", ""},
    };
    for (const Case &c : cases) {
        const TMenuRow *row = FindMenuRow(c.name);
        // Stops at the first name the table lacks, before the row is read.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->Parent, c.parent) << c.name;
        EXPECT_EQ(row->Caption, c.caption) << c.name;
        EXPECT_EQ(row->Shortcut, c.shortcut) << c.name;
    }
}

// The disconnect item must be a Frame command. Each of the four production rows is hidden at
// edition 3 without production mode and shown with it. ARC1 is left out of the Frame check: it is
// the parent of NewRBD1 in the caption cases, so the first test already requires it to be a
// Submenu.
TEST(MainMenuTable, SleepAndTheProductionToolsAreCommandsOfTheirOwn)
{
    EXPECT_EQ(FindMenuRow("RecorderDisconnect1")->Command, TMenuCommand::Frame);
    // ASSERT keeps a missing name from reaching the IsMenuRowShown calls.
    for (const char *name : {"TestConversion1", "ConductivityOptimization1", "ARC1", "NewRBD1"}) {
        const TMenuRow *row = FindMenuRow(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_FALSE(IsMenuRowShown(*row, 3, false)) << name;
        EXPECT_TRUE(IsMenuRowShown(*row, 3, true)) << name;
        if (std::string_view(name) != "ARC1") {
            EXPECT_EQ(row->Command, TMenuCommand::Frame) << name;
        }
    }
}

// The shorter caption goes on the menu, while Tip keeps the longer text, including its '&'
// accelerator mark.
TEST(MainMenuTable, RecorderCommandsKeepTheirLongTextsAsTips)
{
    EXPECT_EQ(FindMenuRow("RecorderConnectAndGetID")->Tip, "&Connect and get Recorder ID");
    EXPECT_EQ(FindMenuRow("RecorderDisconnect1")->Tip, "&Put Recorder in Sleep Mode");
    EXPECT_EQ(FindMenuRow("OpenGrp")->Tip, "Open Existing Group");
}

// Collects every row whose Command is Frame. Comparing whole sets means the table must match the
// list exactly: a new Frame row, or a listed row losing Frame, fails the test. Order plays no
// part.
TEST(MainMenuTable, OnlyTheBuiltCommandsWork)
{
    std::set<std::string_view> working;
    for (const TMenuRow &row : MainMenuRows())
        if (row.Command == TMenuCommand::Frame)
            working.insert(row.Name);
    EXPECT_EQ(working, (std::set<std::string_view>{"CloseAll1",
                                                   "Command11",
                                                   "Command21",
                                                   "MeasOnline",
                                                   "OnlineMeasurementTransmitandEcho1",
                                                   "OnlineSecondaryMeasurements",
                                                   "FileExit1",
                                                   "FileNewRecorderType",
                                                   "RecorderConnectAndGetID",
                                                   "RecorderStartNewMeasSeq",
                                                   "RecorderF12Test",
                                                   "RecorderF8",
                                                   "SettingsUploadDefinition",
                                                   "TestControler",
                                                   "RecorderRetrieveAndConvertData",
                                                   "SettingsMessageBar",
                                                   "SettingsMeasInterval",
                                                   "SetStartTime1",
                                                   "EditReconGPS",
                                                   "BrowseRBD",
                                                   "WindowClose1",
                                                   "WindowCloseAll1",
                                                   "EditReconvertDataDefinition",
                                                   "EditReconTemp",
                                                   "EditReconInnerTemp",
                                                   "EditReconPres",
                                                   "ReconLightDef",
                                                   "ReconSaltDef",
                                                   "EditRecon3D",
                                                   "EditRecon2D",
                                                   "Position",
                                                   "ReconHeartDef",
                                                   "SettingsOOR",
                                                   "SettingsOORCorrection",
                                                   "RecorderDisconnect1",
                                                   "RecorderStartNewMeasSeq",
                                                   "Update1",
                                                   "ZipSend1",
                                                   "CheckforUpdates1",
                                                   "TestConversion1",
                                                   "ConductivityOptimization1",
                                                   "NewRBD1",
                                                   "SimpleWizard1",
                                                   "Wizard_StartRecorder",
                                                   "Wizard_RetrieveandViewData",
                                                   "Wizard_QuickRetrieveandRestartRecorder",
                                                   "Wizard_ConvertAllFilesInDirectory",
                                                   "Wizard_ComBoxConnection",
                                                   "Wizard_ChangeBatteryLife",
                                                   "InsertNewConstants",
                                                   "WizardTelemetry",
                                                   "SettingsDirectories",
                                                   "SettingsCommPortDefinition",
                                                   "SettingsComParameters",
                                                   "SettingsConnectDefinition",
                                                   "SettingsPreferencesTemperatureFormat",
                                                   "SettingsDataFileFormat",
                                                   "SettingsBattcalc",
                                                   "SettingsPasteurisation",
                                                   "SettingsReconvertDefinition",
                                                   "PUCalc1",
                                                   "SettingsTSD",
                                                   "SettingsROC",
                                                   "IDI1",
                                                   "ViewRCI",
                                                   "Lastmeasurementsettings1",
                                                   "ViewRecorderDownloadSNMS",
                                                   "ViewUploadInfoReg",
                                                   "ViewUploadRAMReg",
                                                   "ViewDownloadInfoReg",
                                                   "ViewOOR",
                                                   "ViewDAC",
                                                   "ViewGPS",
                                                   "ViewPOS",
                                                   "ViewAGF",
                                                   "ViewDownloadDefinition",
                                                   "MarluneLog1",
                                                   "ViewSNMSLog",
                                                   "TextFileBrowsing",
                                                   "Screenshots1",
                                                   "FilePrint1",
                                                   "FilePrintPreview1",
                                                   "UserManual1",
                                                   "Troubleshooting1",
                                                   "ReleaseNotes1",
                                                   "ViewONLCurrent",
                                                   "ViewSelONL",
                                                   "ViewMETandMRT",
                                                   "ViewMEDSelect",
                                                   "ViewSSDList",
                                                   "BrowseSSC",
                                                   "KVtelemetry",
                                                   "BrowseforrecorderinformationfileRID1",
                                                   "FileOpenMID",
                                                   "FileOpenLatestMeasurement",
                                                   "Current16",
                                                   "Previous16",
                                                   "BrowseforImport",
                                                   "BrowseRBD",
                                                   "NewGrp",
                                                   "OpenGrp",
                                                   "Send2Quillane",
                                                   "Send2Pevo",
                                                   "CloseGrp",
                                                   "ShowGrp"}));
}

TEST(MainMenuTable, EditionAndProductionDecideWhatIsShown)
{
    // Dereferences the lookup directly, so every name passed here must exist in the table.
    const auto shown = [](std::string_view name, std::uint8_t edition, bool production) {
        return IsMenuRowShown(*FindMenuRow(name), edition, production);
    };
    // ProductionMenu depends on the production flag at edition 3.
    EXPECT_FALSE(shown("ProductionMenu", 3, false));
    EXPECT_TRUE(shown("ProductionMenu", 3, true));
    // RecorderF8 is hidden without production mode even at edition 3.
    EXPECT_FALSE(shown("RecorderF8", 3, false));
    EXPECT_TRUE(shown("Wizard_ConvertAllFilesInDirectory", 3, true));
    // KVtelemetry is shown at edition 3 but not at edition 2.
    EXPECT_TRUE(shown("KVtelemetry", 3, false));
    EXPECT_FALSE(shown("KVtelemetry", 2, false));
    // PUCalc1 goes the other way: it is hidden at edition 3 even in production mode, yet shown at
    // edition 2 without it.
    EXPECT_FALSE(shown("PUCalc1", 3, true));
    EXPECT_TRUE(shown("PUCalc1", 2, false));
    // ShowGrp stays hidden at edition 3 even with production on.
    EXPECT_FALSE(shown("ShowGrp", 3, true));
    EXPECT_TRUE(shown("RecorderConnectAndGetID", 3, false));
}

TEST(MainMenuTable, RecentItemCaptionsNumberTheEntries)
{
    // The index is zero-based, so the caption number is index plus one. Entries one to nine put
    // '&' before their digit.
    EXPECT_EQ(RecentItemCaption(0, "/d/U1234.RID"), "&1 /d/U1234.RID");
    EXPECT_EQ(RecentItemCaption(8, "a"), "&9 a");
    // The tenth entry puts '&' before its 0, giving "1&0". From the eleventh on, no accelerator is
    // added.
    EXPECT_EQ(RecentItemCaption(9, "a"), "1&0 a");
    EXPECT_EQ(RecentItemCaption(10, "a"), "11 a");
    // An '&' inside the path is doubled so the menu shows it literally instead of taking it as an
    // accelerator: "R&D" becomes "R&&D".
    EXPECT_EQ(RecentItemCaption(0, "/d/R&D/U1.RID"), "&1 /d/R&&D/U1.RID");
}

TEST(MainMenuTable, PerTypeItemsAtStartUpAndAtATypeChange)
{
    // Each case names a logger type, whether the call is at start-up or at a type change, the
    // expected Shown flag, and the expected Caption. An empty optional means the item must carry
    // no caption.
    struct Case {
        TLoggerType type;
        bool atStartUp;
        std::string_view name;
        bool shown;
        std::optional<QString> caption;
    };
    // The same type can differ between the two moments. VostrelCTDnr shows ReconSaltDef at
    // start-up but hides it on a change. TesselMagneticNr titles EditRecon2D "Compass-U,V" at
    // start-up and "Compass-U,V,W" on a change. TesselHulmaNr at start-up hides EditRecon2D yet
    // still gives it a caption.
    const Case cases[] = {
        {TesselBirdNr, false, "ReconLightDef", true, {}},
        {TesselHulmaNr, false, "ReconLightDef", false, {}},
        {VostrelCTDnr, true, "ReconSaltDef", true, {}},
        {VostrelCTDnr, false, "ReconSaltDef", false, {}},
        {TesselCTDNr, false, "ReconSaltDef", true, {}},
        {TesselHeartRFnr, false, "ReconHeartDef", true, {}},
        {TesselTiltNr, false, "EditRecon3D", true, QStringLiteral("Tilt Reconvert Definition")},
        {Vostrel3DNr, false, "EditRecon3D", true, QStringLiteral("3D Reconvert Definition")},
        {TesselHulmaNr, false, "EditRecon3D", false, {}},
        {TesselPRNr, false, "EditRecon2D", true, QStringLiteral("Pitch & Roll")},
        {TesselCompassNr, true, "EditRecon2D", true, QStringLiteral("Compass-X,Y")},
        {TesselMagneticNr, false, "EditRecon2D", true, QStringLiteral("Compass-U,V,W")},
        {TesselMagneticNr, true, "EditRecon2D", true, QStringLiteral("Compass-U,V")},
        {TesselCompTiltNr, false, "EditRecon2D", true, QStringLiteral("Compass-U,V")},
        {TesselHulmaNr, true, "EditRecon2D", false, QStringLiteral("Compass-U,V")},
        {TesselHulmaNr, false, "EditRecon2D", false, {}},
        {TesselGPSNr, false, "EditReconGPS", true, {}},
        {TesselGeoMagNr, false, "Position", true, {}},
        {TesselTiltNr, false, "Position", false, {}},
    };
    for (const Case &c : cases) {
        bool found = false;
        // Every item with the matching name is checked, not just the first. found records that at
        // least one was returned.
        for (const TPerTypeMenuItem &item : PerTypeMenuItems(c.type, c.atStartUp)) {
            if (item.Name != c.name)
                continue;
            found = true;
            // TypeNumber puts the numeric type in the message, so a failing case can be told apart
            // from others using the same item name.
            EXPECT_EQ(item.Shown, c.shown) << c.name << " " << TypeNumber(c.type);
            EXPECT_EQ(item.Caption, c.caption) << c.name << " " << TypeNumber(c.type);
        }
        EXPECT_TRUE(found) << c.name;
        // Each per-type name must also be a real row of the menu table.
        EXPECT_NE(FindMenuRow(c.name), nullptr) << c.name;
    }
}

TEST(MainMenuTable, SonicFilesOnlyForTheSoundTypes)
{
    // Only the two sound types are checked as true here; TesselHulmaNr stands for a type without
    // sonic files.
    EXPECT_TRUE(ShowsSonicFiles(TesselSonicNr));
    EXPECT_TRUE(ShowsSonicFiles(TesselKovraNr));
    EXPECT_FALSE(ShowsSonicFiles(TesselHulmaNr));
}

} // namespace
