/*
 * Connects the main window's view, file-print and help menu items to their handlers, and on each
 * opening of a menu decides which items are shown or enabled. Most view items open a text file
 * named after the current measurement or the open recorder by changing its extension. The name is
 * worked out at click time, and a missing current file is reported in a message box. The helpers
 * that choose extensions, help file names, menu visibility, register listings and online files
 * take plain inputs and are kept apart from the Qt wiring. Items the form does not return are
 * skipped.
 */
#include "shell/text_viewer/view_commands.h"

#include "core/model/program_names.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/recorder_files_setup.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/menu_command.h"
#include "link/registers/register_listings.h"
#include "link/registers/register_map.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/utf8_text.h"
#include "shell/data_files/missing_file_text.h"
#include "shell/data_files/sonic_files.h"
#include "shell/data_files/view_data_file.h"
#include "shell/main_form_host.h"
#include "shell/shell_state.h"
#include "shell/text_viewer/general_printing.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace pelagon {

namespace {

// In the order of the items' tags.
constexpr std::array<const char *, 17> MeasurementDataExtensions{
    ".CIT", ".DAB", ".DAT", ".TSD", ".ROC", ".TNR", ".MNR", ".MHN", ".ACC",
    ".MAG", ".BPD", ".BCD", ".A90", ".BMD", ".BAD", ".HAT", ".BTD",
};
// Runs parallel to MeasurementDataExtensions: the item at index i opens the file with the
// extension at index i, so both arrays must keep the same order and length.
constexpr std::array<const char *, 17> MeasurementDataItems{
    "MeasCIT", "MeasDAB", "MeasDAT", "MeasTSD", "MeasROC", "MeasTNR", "MeasMNR", "MeasMHN", "MeasACC",
    "MeasMAG", "MeasBPD", "MeasBCD", "MeasA90", "MeasBMD", "MeasBAD", "MeasHAT", "MeasBTD",
};

// Example: current data file /d/5AB.MID with ".DAT" gives /d/5AB.DAT, because completeBaseName
// keeps everything before the last dot; no current file gives an empty name.
QString CurrentDataFileWith(const QString &extension)
{
    const QString current = MainWindow().DataFileName();
    if (current.isEmpty())
        return QString();
    const QFileInfo info(current);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// The recorder's own files are named after its stored .RID.
QString RecorderFileWith(const QString &extension)
{
    const QString recorder = Shell().RecorderFile;
    return recorder.isEmpty() ? QString() : ChangeFileExt(recorder, extension);
}

// The file is chosen by edition and current recorder type. An item with no file for this edition
// does nothing, while a file that cannot be found or opened is reported in a logged message box.
void ShowHelp(THelpItem item)
{
    const CoreState &core = Core();
    const QString name = HelpFileName(item, core.Edition, core.CurrentLogger.GetLoggerType());
    if (name.isEmpty())
        return;
    const QString error = OpenHelpFile(name);
    if (!error.isEmpty())
        ShowLoggedFailure(error, QString(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

} // namespace

// Tags start at 1: tag 1 gives ".CIT" and tag 17 ".BTD", while 0, negatives and anything past the
// table's size give an empty string.
QString MeasurementDataExtension(int tag)
{
    if (tag < 1 || tag > int(MeasurementDataExtensions.size()))
        return QString();
    return QString::fromLatin1(MeasurementDataExtensions[std::size_t(tag - 1)]);
}

bool IsBrowsableTextFile(const QString &fileName)
{
    // The suffix is compared upper-cased, so "a.txt" and "A.TXT" both pass; a name without a
    // suffix never does.
    static const QStringList shown{"INI", "TXT", "DAD", "CCT", "FPS", "LMT", "CAT", "NMS", "CCD", "NCT"};
    return shown.contains(QFileInfo(fileName).suffix().toUpper());
}

QString HelpFileName(THelpItem item, std::uint8_t edition, TLoggerType type)
{
    // The size check keeps an edition past the end of the name table from reading outside it; such
    // an edition gets an empty name.
    const QString programName = edition < ProgramNames.size() ? Utf8ToQString(ProgramNames[edition]) : QString();
    switch (item) {
    case THelpItem::UserManual:
        if (edition == 1)
            return Utf8ToQString(ManualNames[type]) + QStringLiteral(".pdf");
        if (edition == 2 || edition == 7)
            return programName + QStringLiteral(".pdf");
        if (edition == 3) {
            const std::string_view own = ManualNamesEdition3[type];
            // Edition 3 has its own manual table, and an empty entry there falls back to the
            // common manual name for the type.
            return Utf8ToQString(own.empty() ? ManualNames[type] : own) + QStringLiteral(".pdf");
        }
        return QString();
    case THelpItem::Troubleshooting:
        if (edition == 2)
            return QStringLiteral("Brisolt_Tsh.pdf");
        if (edition == 3)
            return QStringLiteral("Pelagon_Tsh.pdf");
        // Editions other than 2 and 3 choose by recorder family: CTD types first, then line types,
        // and every remaining type gets Cab_Tsh.pdf.
        if (TesselCtdTypes[type])
            return QStringLiteral("CTD_Tsh.pdf");
        return TesselLineTypes[type] ? QStringLiteral("Box_Tsh.pdf") : QStringLiteral("Cab_Tsh.pdf");
    case THelpItem::ReleaseNotes:
        switch (edition) {
        case 1:
            return QStringLiteral("Marlune_Notes.pdf");
        case 2:
            return QStringLiteral("Brisolt_Notes.pdf");
        case 3:
            return QStringLiteral("Pelagon_Notes.pdf");
        default:
            return QString();
        }
    }
    // Reached only by an item value outside the three enumerators handled above.
    return QString();
}

// Each entry pairs a menu item name with whether it is shown; when the measurement data menu
// opens, each found item is made visible and enabled alike.
std::vector<TPerTypeMenuItem> MeasurementDataMenuItems(const TMeasurementDataConditions &c)
{
    const TLoggerType type = c.Recorder.Type;
    const int t = static_cast<int>(type);
    const bool tilt = TiltTypes[type];
    // The magnetic-field files follow the data trend's rule.
    bool bmd = false;
    // If several DataTrendMenuItems entries are named ShowBMD, the last one decides; with none,
    // the BMD item stays hidden.
    for (const TPerTypeMenuItem &item : DataTrendMenuItems(c.Recorder))
        if (item.Name == "ShowBMD")
            bmd = item.Shown;
    // Production is filled from the core's debug mode when the menu opens, so the register and DAC
    // views appear only in that mode.
    return {
        {"Registers1", c.Production, {}},
        {"ViewDAC", c.Production, {}},
        {"ViewGPS", type == TesselGPSNr, {}},
        {"ViewPOS", type == TesselGPSNr, {}},
        {"ViewAGF", type == TesselGPSNr, {}},
        {"MeasTNR", tilt, {}},
        {"MeasACC", tilt, {}},
        {"MeasMNR", HeadingTiltTypes[type], {}},
        {"MeasMHN", HeadingTiltTypes[type], {}},
        {"MeasMAG", HeadingTiltTypes[type], {}},
        {"MeasBAD", t == 17 && (c.BadOutput || t == 20), {}},
        {"MeasBMD", HeadingTiltTypes[type] && bmd, {}},
        {"MeasBPD", c.Recorder.PressureBinFile && !c.Recorder.TVariant, {}},
        {"MeasBCD", TesselCtdTypes[type], {}},
        {"MeasHAT", HeartRateTypes[type], {}},
        {"MeasA90", tilt, {}},
        {"MeasBTD", t == 30 || (t == 1 && c.Recorder.FirmwareVersion >= 2), {}},
    };
}

// Pressure re-conversion needs a pressure type that is not a variant without pressure; the inner
// temperature item depends only on its own flag.
std::vector<TPerTypeMenuItem> ReconvertDefinitionItems(bool pressureType, bool variantWithoutPressure,
                                                       bool innerTemperature)
{
    return {
        {"EditReconPres", pressureType && !variantWithoutPressure, {}},
        {"EditReconInnerTemp", innerTemperature, {}},
    };
}

QStringList RegisterListingFiles(const QString &measurementFile)
{
    const QFileInfo info(measurementFile);
    const auto with = [&info](const char *extension) {
        return info.dir().filePath(info.completeBaseName() + QString::fromLatin1(extension));
    };
    if (!QFileInfo::exists(with(".MET")))
        WriteMetListing(with(".MET"));
    if (!QFileInfo::exists(with(".MRT")))
        WriteMrtListing(with(".MRT"));
    QStringList shown{with(".MET"), with(".MRT")};
    if (QFileInfo::exists(with(".MDD"))) {
        if (!QFileInfo::exists(with(".MDR")))
            WriteMdrListing(with(".MDR"));
        WriteDmdComparison(with(".DMD"));
        shown.append(with(".MDR"));
        // The comparison is shown only when its file exists and writing it left at least one
        // mismatch counted.
        if (QFileInfo::exists(with(".DMD")) && RegisterListings().MedMddMismatchCount > 0)
            shown.append(with(".DMD"));
    }
    return shown;
}

// Candidates are tried measurement first, and the first that exists is returned. When none exists
// the first candidate is still returned, so the caller has a name to open; only with both inputs
// empty is the result empty.
QString CurrentOnlineFile(const QString &measurementFile, const QString &recorderFile, int kind)
{
    QStringList candidates;
    if (!measurementFile.isEmpty())
        candidates.append(DataFileForView(measurementFile, kind));
    // The online views name their files after the recorder, not after a
    // measurement: what was just measured on line is found there.
    if (!recorderFile.isEmpty()) {
        const QFileInfo recorder(recorderFile);
        candidates.append(DataFileForView(recorder.dir().filePath(OnlineRecorderFileName(recorderFile)), kind));
    }
    for (const QString &candidate : candidates)
        if (QFileInfo::exists(candidate))
            return candidate;
    return candidates.isEmpty() ? QString() : candidates.first();
}

// Without a data file but with a recorder, the name is built in the recorder's folder from a
// sequence, the recorder ID and .MID. Example: word 43 holding 7 and ID "AB12" give 7AB12.MID; an
// image shorter than 44 words, or a zero there, gives 1AB12.MID.
QString RegisterListingMeasurement(const QString &currentDataFile, const QString &recorderFile)
{
    if (!currentDataFile.isEmpty() || recorderFile.isEmpty())
        return currentDataFile;
    const RegisterImage &rid = Core().RidImage;
    const std::int32_t sequence = rid.size() >= 44 ? rid.Word(43) : 0;
    return QFileInfo(recorderFile).dir().filePath(QString::number(sequence == 0 ? 1 : sequence) +
                                                  Core().CurrentLogger.RecorderID + QStringLiteral(".MID"));
}

void ViewSonicSoundDataFile(IMainFormHost &form, const QString &fileName)
{
    // A cancelled file dialog passes an empty name, and nothing is done.
    if (fileName.isEmpty())
        return;
    // The recent list and the saved settings are updated before the extension is checked.
    form.UpdateRecentList(Shell().RecentSonicFiles, fileName, false, QStringLiteral("LS"));
    MainWindow().SaveProgramSettings();
    const QString extension = QStringLiteral(".") + QFileInfo(fileName).suffix();
    // The comparison ignores case, so ".ssd" passes as well.
    if (extension.compare(QStringLiteral(".SSD"), Qt::CaseInsensitive) != 0) {
        ShowKelvaraMessage(QString::fromLatin1(WrongSsdText), QStringLiteral("Wrong file extension: ") + extension,
                           MB_OK | MB_SETFOREGROUND);
        return;
    }
    form.ShowTextFile(fileName, false);
}

// The data folder's hlp subfolder is tried first; otherwise the program folder's path is returned
// whether it exists or not, and the caller checks it.
QString FindHelpFile(const QString &name)
{
    const QString inData = QDir(DataFolder()).filePath(QStringLiteral("hlp/") + name);
    if (QFileInfo::exists(inData))
        return inData;
    return QDir(ProgramFolder()).filePath(QStringLiteral("Hlp/") + name);
}

QString OpenHelpFile(const QString &name)
{
    const QString file = FindHelpFile(name);
    // The message names the file and both folders searched, one per line, separated by carriage
    // returns.
    if (!QFileInfo::exists(file))
        return QStringLiteral("The help file ") + name + QStringLiteral(" was not found in\r") +
               QDir(DataFolder()).filePath(QStringLiteral("hlp")) + QStringLiteral("\r") +
               QDir(ProgramFolder()).filePath(QStringLiteral("Hlp"));
    const QString error = OpenWithShell(file);
    // An empty string means the shell opened the file; otherwise the shell's error is followed by
    // the file it tried.
    return error.isEmpty() ? error : error + QStringLiteral("\r") + file;
}

QString ScreenshotsFolder()
{
    return QDir(DataFolder()).filePath(QStringLiteral("Screenshots"));
}

void ConnectViewCommands(IMainFormHost &form)
{
    // Each action found is enabled and connected here; the menu-opening handlers below may later
    // hide or disable it.
    const auto on = [&form](const QString &name, std::function<void()> handler) {
        if (QAction *action = form.MenuAction(name)) {
            action->setEnabled(true);
            ConnectMenuCommand(action, form.Window(), handler);
        }
    };
    const auto show = [&form](const QString &fileName) { form.ShowTextFile(fileName, false); };
    // A file named after the open recorder or the current measurement; without
    // one the box says so, instead of naming the file by its extension alone.
    // False when there is no name.
    const auto showOwn = [show](TFileOwner owner, const QString &extension) {
        const QString file =
            owner == TFileOwner::Recorder ? RecorderFileWith(extension) : CurrentDataFileWith(extension);
        if (file.isEmpty()) {
            ShowNoCurrentFile(extension, owner);
            return false;
        }
        show(file);
        return true;
    };

    on(QStringLiteral("Lastmeasurementsettings1"),
       [showOwn] { showOwn(TFileOwner::Measurement, QStringLiteral(".MIT")); });
    // Each measurement-data item has a twin whose name ends in "Current", which opens the current
    // measurement's file with that item's extension.
    for (std::size_t i = 0; i < MeasurementDataItems.size(); ++i) {
        const QString extension = QString::fromLatin1(MeasurementDataExtensions[i]);
        on(QString::fromLatin1(MeasurementDataItems[i]) + QStringLiteral("Current"),
           [showOwn, extension] { showOwn(TFileOwner::Measurement, extension); });
    }
    for (const auto &[item, extension] : {std::pair{"IDI1", ".RIT"}, std::pair{"ViewRCI", ".RCI"},
                                          std::pair{"ViewUploadInfoReg", ".UIR"},
                                          std::pair{"ViewUploadRAMReg", ".URR"},
                                          std::pair{"ViewDownloadInfoReg", ".DIR"}}) {
        const QString ext = QString::fromLatin1(extension);
        on(QString::fromLatin1(item), [showOwn, ext] { showOwn(TFileOwner::Recorder, ext); });
    }
    // The .RDT file is always tried first. In debug mode the .RDR listing is shown after it,
    // written first when absent from the current sequence number, with a negative number taken as
    // 0.
    on(QStringLiteral("ViewRecorderDownloadSNMS"), [show, showOwn] {
        if (!showOwn(TFileOwner::Recorder, QStringLiteral(".RDT")) || !Core().DebugMode)
            return;
        const QString listing = RecorderFileWith(QStringLiteral(".RDR"));
        if (!QFileInfo::exists(listing))
            WriteRdrListing(listing, std::uint16_t(std::max(Core().CurrentLogger.SeqNumber, 0)), false);
        show(listing);
    });
    for (const char *extension : {".OOR", ".DAC", ".GPS", ".POS", ".AGF"}) {
        const QString ext = QString::fromLatin1(extension);
        static const QHash<QString, QString> items{{".OOR", "ViewOOR"}, {".DAC", "ViewDAC"},
                                                   {".GPS", "ViewGPS"}, {".POS", "ViewPOS"},
                                                   {".AGF", "ViewAGF"}};
        on(items.value(ext), [showOwn, ext] { showOwn(TFileOwner::Measurement, ext); });
    }
    // The start's report; in production mode with the listing of the image
    // it wrote, made first when missing.
    on(QStringLiteral("ViewDownloadDefinition"), [show, showOwn] {
        if (!showOwn(TFileOwner::Measurement, QStringLiteral(".MDT")) || !Core().DebugMode)
            return;
        const QString listing = CurrentDataFileWith(QStringLiteral(".MDR"));
        if (!QFileInfo::exists(listing))
            WriteMdrListing(listing);
        show(listing);
    });
    // Online results: the binary file for the Vostrel CTD when asked for.
    const auto onlineKind = [] {
        // This is evaluated on each click, so a change of recorder or of the binary setting
        // applies without reconnecting.
        const CoreState &core = Core();
        return core.CurrentLogger.GetLoggerType() == VostrelCTDnr && core.ViewOnlineAsBin ? 51 : 50;
    };
    on(QStringLiteral("ViewONLCurrent"), [&form, onlineKind] {
        const int kind = onlineKind();
        const QString file = CurrentOnlineFile(CurrentMeasurementFileName(), Shell().RecorderFile, kind);
        if (file.isEmpty())
            ShowNoCurrentFile(QStringLiteral(".") + DataFileKindName(kind), TFileOwner::Measurement);
        else
            form.ViewDataFile(file, kind);
    });
    on(QStringLiteral("ViewSelONL"), [&form, onlineKind] {
        const int kind = onlineKind();
        // Kind 51 goes with .ONB and 50 with .ONL; the filter lists only files ending in the
        // current recorder's ID followed by that extension.
        const QString extension = kind == 51 ? QStringLiteral(".ONB") : QStringLiteral(".ONL");
        const QString id = Core().CurrentLogger.RecorderID;
        const QString chosen = QFileDialog::getOpenFileName(
            form.Window(), QStringLiteral("Select a *") + extension + QStringLiteral(" file"), MainWindow().GetDataPath(),
            extension.mid(1) + QStringLiteral(" file(*") + id + extension + QStringLiteral(")"));
        if (!chosen.isEmpty())
            form.ViewDataFile(chosen, kind);
    });
    const auto showListings = [show](const QString &measurementFile) {
        for (const QString &file : RegisterListingFiles(measurementFile))
            show(file);
    };
    on(QStringLiteral("ViewMETandMRT"), [showListings] {
        const QString measurement = RegisterListingMeasurement(MainWindow().DataFileName(), Shell().RecorderFile);
        if (measurement.isEmpty())
            ShowNoCurrentFile(QStringLiteral(".MET"), TFileOwner::Measurement);
        else
            showListings(measurement);
    });
    on(QStringLiteral("ViewMEDSelect"), [&form, showListings] {
        const TCurrentLogger &logger = Core().CurrentLogger;
        const QString id = logger.RecorderID;
        // The dialog starts in the data path when the recorder uses a user directory, and in the
        // core's data directory otherwise.
        const QString start = logger.UserDirectory ? MainWindow().GetDataPath() : Core().DataDirectory;
        const QString chosen = QFileDialog::getOpenFileName(form.Window(), QStringLiteral("Select a *.MED file"),
                                                            start, QStringLiteral("MED file(*") + id +
                                                                       QStringLiteral(".MED)"));
        if (!chosen.isEmpty())
            showListings(chosen);
    });
    on(QStringLiteral("ViewSSDList"), [&form] {
        // The data path, the sequence number and "/SSD" are joined by plain concatenation, with no
        // separator added between the first two.
        const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber) +
                               QStringLiteral("/SSD");
        ViewSonicSoundDataFile(form, QFileDialog::getOpenFileName(
                                         form.Window(), QStringLiteral("Select a Sonic Sound Data file"),
                                         QDir(folder).filePath(QStringLiteral("*.SSD")),
                                         QStringLiteral("Sonic Sound Data (*.SSC *.SSD *.ssc *.ssd)")));
    });
    on(QStringLiteral("BrowseSSC"), [&form] {
        const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber) +
                               QStringLiteral("/SSD");
        const QString chosen = QFileDialog::getOpenFileName(form.Window(), QStringLiteral("Select a Sonic Sound Data file"),
                                                            QDir(folder).filePath(QStringLiteral("*.SSC")),
                                                            QStringLiteral("Sonic sound data file (*.ssc *.SSC)"));
        if (chosen.isEmpty())
            return;
        // Only the chosen .SSC file is remembered; each file OpenSonicSoundFiles passes to the
        // callback opens as a data view of SoundFileKind.
        form.UpdateRecentList(Shell().RecentSonicFiles, chosen, false, QStringLiteral("LS"));
        MainWindow().SaveProgramSettings();
        OpenSonicSoundFiles(chosen, false,
                            [&form](const QString &soundFile) { form.ViewDataFile(soundFile, SoundFileKind); });
    });
    on(QStringLiteral("MarluneLog1"), [show] { show(EventLog::LogPath()); });
    on(QStringLiteral("ViewSNMSLog"), [show] { show(EventLog::TypeLogPath(Core().CurrentLogger.GetLoggerType())); });
    on(QStringLiteral("TextFileBrowsing"), [&form, show] {
        // The current directory is saved and restored around the dialog, because a file dialog may
        // change it.
        const QString previous = QDir::currentPath();
        const QString chosen = QFileDialog::getOpenFileName(
            form.Window(), QStringLiteral("View a TXT, INI, NMS, CCT, LMT, DAD, CAT, NCT, FPS or CCD file"), QString(),
            QStringLiteral("Text file(*.txt *.ini *.cct *.nct *.lmt *.dad *.fps *.nms *.cat *.ccd) "
                           "(*.INI *.TXT *.CCT *.LMT *.DAD *.FPS *.NMS *.CAT *.CCD *.ini *.txt *.cct *.nct "
                           "*.NCT *.lmt *.dad *.fps *.nms *.cat *.ccd)"));
        QDir::setCurrent(previous);
        // A name typed into the dialog can bypass its filter, so the suffix is checked again
        // against the same list of types.
        if (!chosen.isEmpty() && IsBrowsableTextFile(chosen))
            show(chosen);
    });
    on(QStringLiteral("Screenshots1"), [&form] {
        // The folder is created first so that the dialog can open inside it.
        EnsureFolder(ScreenshotsFolder());
        const QString chosen = QFileDialog::getOpenFileName(form.Window(), QStringLiteral("Select screenshots to view"),
                                                            ScreenshotsFolder(),
                                                            QStringLiteral("Screenshots (*.JPG *.jpg)"));
        if (!chosen.isEmpty())
            OpenWithShell(chosen);
    });
    on(QStringLiteral("FilePrint1"),
       [&form] { FilePrintActiveChild(form.MdiArea()->activeSubWindow(), form.Window()); });
    on(QStringLiteral("FilePrintPreview1"),
       [&form] { FilePrintPreviewActiveChild(form.MdiArea()->activeSubWindow(), form.Window()); });
    on(QStringLiteral("UserManual1"), [] { ShowHelp(THelpItem::UserManual); });
    on(QStringLiteral("Troubleshooting1"), [] { ShowHelp(THelpItem::Troubleshooting); });
    on(QStringLiteral("ReleaseNotes1"), [] { ShowHelp(THelpItem::ReleaseNotes); });
    on(QStringLiteral("KVtelemetry"), [] {
        const QString error = OpenHelpFile(QStringLiteral("KVTele.pdf"));
        if (!error.isEmpty())
            ShowLoggedFailure(error, QString(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
    });

    // The print items need at least one child window. MID1 needs a connected recorder that is not
    // on line, and re-conversion needs a connected recorder or a known sequence number.
    ConnectMenuOpening(form.Menu(QStringLiteral("File1")), form.Window(), [&form] {
        const bool children = !form.MdiArea()->subWindowList().isEmpty();
        const TCurrentLogger &logger = Core().CurrentLogger;
        const auto enable = [&form](const char *name, bool enabled) {
            if (QAction *action = form.MenuAction(QString::fromLatin1(name)))
                action->setEnabled(enabled);
        };
        enable("FilePrint1", children);
        enable("FilePrintPreview1", children);
        enable("MID1", !logger.NotConnected && !Core().RecorderOnLine);
        enable("ReconvertData1", !logger.NotConnected || logger.HasSeqNumber());
    });
    const auto apply = [&form](const std::vector<TPerTypeMenuItem> &items) {
        for (const TPerTypeMenuItem &item : items)
            if (QAction *action = form.MenuAction(Utf8ToQString(item.Name))) {
                action->setVisible(item.Shown);
                action->setEnabled(item.Shown);
            }
    };
    // The conditions are gathered afresh at each opening, so the items follow the recorder and
    // mode current at that moment.
    ConnectMenuOpening(form.Menu(QStringLiteral("MeasurementData1")), form.Window(), [apply] {
        const CoreState &core = Core();
        const TCurrentLogger &recorder = core.CurrentLogger;
        TMeasurementDataConditions conditions;
        conditions.Recorder.Type = recorder.GetLoggerType();
        conditions.Recorder.FirmwareVersion = recorder.FirmwareVersion;
        conditions.Recorder.Serial = recorder.Serial;
        conditions.Recorder.TVariant = recorder.IsTVariant();
        conditions.Recorder.PressureBinFile =
            RecorderFilesSetup().ValueExists(RecorderFilesSetupSection(recorder), QStringLiteral("BPD"));
        conditions.Production = core.DebugMode;
        conditions.BadOutput = core.BadOutputEnabled;
        apply(MeasurementDataMenuItems(conditions));
    });
    ConnectMenuOpening(form.Menu(QStringLiteral("Edit1")), form.Window(), [&form] {
        if (QAction *recon = form.MenuAction(QStringLiteral("ReconvertDefinitions1")))
            recon->setEnabled(!Core().CurrentLogger.NotConnected);
    });
    // Only visibility changes here, unlike the measurement data menu, which sets visibility and
    // enabled state together.
    ConnectMenuOpening(form.Menu(QStringLiteral("ReconvertDefinitions1")), form.Window(), [&form] {
        const TCurrentLogger &recorder = Core().CurrentLogger;
        for (const TPerTypeMenuItem &item : ReconvertDefinitionItems(
                 PressureTypes[recorder.GetLoggerType()], recorder.IsVariantWithoutPressure(),
                 recorder.HasInnerTemperature()))
            if (QAction *action = form.MenuAction(Utf8ToQString(item.Name)))
                action->setVisible(item.Shown);
    });
    // Directory settings are disabled while a recorder is on line, and the communication item is
    // hidden for USB types unless debug mode is on.
    ConnectMenuOpening(form.Menu(QStringLiteral("Settings1")), form.Window(), [&form] {
        const CoreState &core = Core();
        if (QAction *directories = form.MenuAction(QStringLiteral("SettingsDirectories")))
            directories->setEnabled(!core.RecorderOnLine);
        if (QAction *communication = form.MenuAction(QStringLiteral("Communication1")))
            communication->setVisible(!UsbTypes[core.CurrentLogger.GetLoggerType()] || core.DebugMode);
    });
}

} // namespace pelagon
