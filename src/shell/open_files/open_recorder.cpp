/*
 * Opens recorders and their measurements from files: an INI or RID file becomes the current
 * recorder, and a MID file becomes the current measurement. The reports and listings derived from
 * each image are then written and shown. OpenRecorderFile and OpenRecentRecorder save the recorder
 * context first. They then call OpenRecorderRid, which loads and checks the register image and
 * sets the shell's paths, and then FinishRecorderOpening, which loads the calibration and shows
 * the RIT and RCI reports. When the RID cannot be opened, the saved context is put back.
 * Measurements pass through SelectMeasurement and OpenMeasurement, which check the file name
 * against the recorder ID before loading. Results reach the screen only through a
 * TRecorderFilesView.
 */
#include "shell/open_files/open_recorder.h"

#include "conversion/calibration/calibration_loaders.h"
#include "core/images/calibration_values.h"
#include "core/images/image_timing.h"
#include "core/images/register_image_crc.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/results/conversion_helpers.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/decoding/calibration_check.h"
#include "link/download/memory_used.h"
#include "link/registers/register_listings.h"
#include "link/reports/calibration_report.h"
#include "link/reports/clock_files.h"
#include "platform/utf8_text.h"
#include "sequences/files/nms_definition_file.h"
#include "shell/main_frame_state.h"
#include "shell/on_line_refusal.h"
#include "shell/open_files/open_dialog.h"
#include "shell/recent_files/recent_lists.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/shell_state.h"

#include <QDir>

#include <algorithm>
#include <QFileInfo>

namespace pelagon {

namespace {

// One saved context is shared by every caller; each SaveRecorderContext overwrites it, so only the
// latest save can be restored.
TRecorderContext &SavedContext()
{
    static TRecorderContext context;
    return context;
}

QString BaseNameOf(const QString &file)
{
    return QFileInfo(file).completeBaseName();
}

QString WithoutExtension(const QString &file)
{
    return ChangeFileExt(file, QString());
}

QString FolderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

// Paine calibration applies to VostrelJX, and to VostrelQV from firmware 2 on; the same test picks
// the calibration loader and the RCI report writer.
bool UsesPaineCalibration()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    return logger.GetLoggerType() == VostrelJXnr ||
           (logger.GetLoggerType() == VostrelQVnr && logger.FirmwareVersion > 1);
}

// The recorder's backup beside the other backups, and whether it loaded.
void LoadRecorderBackup()
{
    ShellState &shell = Shell();
    // The path is built from the current recorder ID, so the ID must be set first; ID "ABC12"
    // looks for "ABC12.RBD" in the RBD folder.
    shell.RbdFile = RbdFolder() + u'/' + Core().CurrentLogger.RecorderID + QStringLiteral(".RBD");
    RidDecoding().BackupImageLoaded = MainWindow().LoadRbdFile(shell.RbdFile);
}

void SetRecorderID(const QString &id)
{
    Core().CurrentLogger.RecorderID = id;
}

// The serial number after the type letters of an ID; false when the rest
// is not a number.
bool SerialOfId(const QString &id, const QString &letters, std::int32_t &serial)
{
    bool ok = false;
    // With letters "ABC", ID "ABC123" gives 123 and true; "ABCX1" fails the conversion, and
    // "ABC-5" is refused for being negative.
    serial = id.mid(letters.size()).toInt(&ok);
    return ok && serial >= 0;
}

std::int32_t RidSequenceNumber()
{
    const RegisterImage &rid = Core().RidImage;
    if (rid.size() < 44)
        return 0;
    // Byte 43 is the low half and byte 44 the high half, so 0x34 and 0x12 give 0x1234, which is
    // 4660.
    return rid[43] | (rid[44] << 8);
}

} // namespace

void TRecorderFilesView::ShowTextFile(const QString &fileName, bool skip)
{
    MainWindow().ShowTextFile(fileName, skip);
}

void TRecorderFilesView::ViewDataFile(const QString &fileName, int kind)
{
    // Viewing a data file only logs the request as not available, with the file and kind as
    // arguments.
    LogNotAvailable("ViewDataFile", {fileName, QString::number(kind)});
}

// The close-children flag is not used here; only the main window's type is changed.
void TRecorderFilesView::ChangeRecorderType(TLoggerType type, bool)
{
    MainWindow().SetRecorderType(type);
}

// Copies the fields that opening another recorder overwrites, including the data path held by the
// main window, so RestoreRecorderContext can undo a failed or temporary switch.
void SaveRecorderContext()
{
    const ShellState &shell = Shell();
    const CoreState &core = Core();
    TRecorderContext &c = SavedContext();
    c.PreviousRecorderID = shell.PreviousRecorderID;
    c.RecorderID = core.CurrentLogger.RecorderID;
    c.Serial = core.CurrentLogger.Serial;
    c.RecorderFile = shell.RecorderFile;
    c.LatestMeasurementNr = shell.LatestMeasurementNr;
    c.DefaultDataDir = shell.DefaultDataDir;
    c.DataDirectory = core.DataDirectory;
    c.DataPath = MainWindow().GetDataPath();
    c.UserDataDir = shell.UserDataDir;
    c.RecentMeasurements = shell.RecentMeasurements;
}

// Restores whatever the last SaveRecorderContext stored; without an earlier save it writes the
// default values of TRecorderContext.
void RestoreRecorderContext()
{
    ShellState &shell = Shell();
    CoreState &core = Core();
    const TRecorderContext &c = SavedContext();
    shell.PreviousRecorderID = c.PreviousRecorderID;
    core.CurrentLogger.Serial = c.Serial;
    core.CurrentLogger.RecorderID = c.RecorderID;
    shell.RecorderFile = c.RecorderFile;
    shell.LatestMeasurementNr = c.LatestMeasurementNr;
    shell.DefaultDataDir = c.DefaultDataDir;
    core.DataDirectory = c.DataDirectory;
    MainWindow().SetDataPath(c.DataPath);
    shell.UserDataDir = c.UserDataDir;
    shell.RecentMeasurements = c.RecentMeasurements;
}

QString FileTypeLetters(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName().toUpper();
    // The first character is kept whatever it is, and up to two more follow while they are letters
    // A-Z. "ABC12.RID" gives "ABC", "AB1.INI" gives "AB", and "12ABC.MID" gives "1".
    QString letters = name.left(1);
    for (qsizetype i = 1; i < 3 && i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c < u'A' || c > u'Z')
            break;
        letters.append(c);
    }
    return letters;
}

int TypeOfFileLetters(const QString &letters, TLoggerType current)
{
    // A lone "V" counts as TesselHeart only while TesselHeart is the current type.
    if (current == TesselHeartNr && letters == QStringLiteral("V"))
        return int(current);
    // Otherwise the first type whose FileID equals the letters, ignoring case, is taken; -1 when
    // none does.
    for (std::size_t type = 0; type < LoggerTypeCount; ++type)
        if (letters.compare(Utf8ToQString(RecorderTypes[TLoggerType(type)].FileID), Qt::CaseInsensitive) == 0)
            return int(type);
    return -1;
}

int TypeOfFileName(const QString &fileName, TLoggerType current, QString &letters)
{
    const QString name = QFileInfo(fileName).fileName();
    for (std::size_t type = 0; type < LoggerTypeCount; ++type) {
        const QString id = Utf8ToQString(RecorderTypes[TLoggerType(type)].FileID);
        // FileTypeLetters stops at the first non-letter after the first character, so FileIDs that
        // hold a digit are matched here as a name prefix instead.
        const bool holdsDigit = std::any_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
        if (holdsDigit && name.startsWith(id, Qt::CaseInsensitive)) {
            letters = id.toUpper();
            return int(type);
        }
    }
    letters = FileTypeLetters(fileName);
    return TypeOfFileLetters(letters, current);
}

bool OpenRecorderRid(const QString &file, bool withSettings)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    // Cleared first, so the data-path check after LoadRecorderSettings sees only what this load
    // set.
    shell.RecorderSettings.DataPath.clear();

    // Read aside first: a refused file must not replace the open recorder's image.
    RegisterImage image = core.RidImage;
    if (!LoadRegisterImageFile(file, type, image)) {
        ShowKelvaraMessage(QStringLiteral("Unable to read from the RID file"), QStringLiteral("File Error"),
                           MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return false;
    }
    const std::uint8_t code = image.size() >= 2 ? image[2] : 0;
    // Byte 2 must equal one of the two codes the table gives for the current type; otherwise the
    // file is refused before the open image is replaced.
    if (code != EpIdTypeCodes[0][type] && code != EpIdTypeCodes[1][type]) {
        ShowKelvaraMessage(QStringLiteral("The RID file belongs to a different type"),
                           QStringLiteral("Recorder Type Error"), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return false;
    }
    core.RidImage = std::move(image);
    DeriveRecorderFlagsFromRid();

    shell.RecorderFile = file;
    // The ID being replaced becomes the previous ID before SetRecorderID overwrites it.
    shell.PreviousRecorderID = core.CurrentLogger.RecorderID;
    SetRecorderID(BaseNameOf(file));
    LoadRecorderBackup();
    shell.RecorderFilesBase = WithoutExtension(file);
    // The image writers and reports name their files after these.
    ConnectState().RecorderBaseName = shell.RecorderFilesBase;
    ConnectState().RidPath = file;

    // The image is patched before it is written and copied into the MID image, so both of those
    // get the patched registers.
    PatchRegisters16And17(core.RidImage);
    WriteRidFile();
    CopyRidImageToMid();
    SaveImageNmsDefinition(1, false);

    if (withSettings) {
        // Recent measurements are cleared, and the data path is the RID's folder unless the
        // recorder's settings name another one.
        shell.RecentMeasurements.clear();
        const QString folder = FolderOf(file);
        QDir().mkpath(folder);
        MainWindow().SetDataPath(folder);
        // The INI's existence is checked before loading. Only an existing INI that has a data path
        // sets the latest measurement number and the data path; otherwise the number comes from
        // the RID image.
        const bool hasSettings = QFileInfo::exists(core.CurrentLogger.GetIniFileName());
        LoadRecorderSettings();
        if (hasSettings && !shell.RecorderSettings.DataPath.isEmpty()) {
            shell.LatestMeasurementNr = shell.RecorderSettings.LastUplSeqNr;
            MainWindow().SetDataPath(shell.RecorderSettings.DataPath);
        } else {
            shell.LatestMeasurementNr = RidSequenceNumber();
        }
    }

    // After the file joins the recent recorders and the program settings are saved, the three
    // linear corrections and the measurement times are reset for this recorder.
    AddRecentFile(shell.RecentRecorders, file);
    MainWindow().SaveProgramSettings();
    ResetConductivityLinearCorrection();
    ResetPressureLinearCorrection();
    ResetTimeLinearCorrection();
    SetMeasurementTimesToOneDay();
    return true;
}

void ApplyRidImage()
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    DecodeRidDates();
    // Byte 9 of the RID image gives the firmware version; OrviGen22 is set for VostrelOrvi from
    // firmware 22 on.
    if (core.RidImage.size() >= 9)
        logger.FirmwareVersion = core.RidImage[9];
    core.OrviGen22 = logger.GetLoggerType() == VostrelOrviNr && logger.FirmwareVersion >= 22;
    SetRecorderNumberFromRid();
    // The option block is read from the RID image only for TesselGPS.
    if (logger.GetLoggerType() == TesselGPSNr)
        LoadOptionBlockFromRid();
    SequenceServices().CalcBatteryAndMemoryUsage(1);
    // The RIT report gets the RID's sequence number; the other facts keep their defaults.
    TRitConnectionFacts facts;
    facts.SequenceNumberText = QString::number(RidSequenceNumber());
    WriteRitFile(true, facts);
    CheckCalibrationRangeFlags();
}

void FinishRecorderOpening(const QString &file, bool quiet, bool chooseMeasurement, TRecorderFilesView &view)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    TCurrentLogger &logger = core.CurrentLogger;
    SetRecorderID(BaseNameOf(file));
    shell.RecorderFile = file;
    ResetExtraMeasurements();
    shell.RecorderFilesBase = WithoutExtension(file);
    ConnectState().RecorderBaseName = shell.RecorderFilesBase;

    // Calibration depends on the type: Paine, load cell for VostrelLC, or the RID's own constants
    // for the rest; the RCI writer below follows the same split.
    if (UsesPaineCalibration())
        LoadPaineCalibration(core.RidImage, QStringLiteral("RID"));
    else if (logger.GetLoggerType() == VostrelLCnr)
        LoadLoadCellCalibration(core.RidImage, QStringLiteral("RID"));
    else
        CheckRidCalibrationConstants();

    // The recorder counts as known, and the read sequence starts at 0 until a measurement is
    // chosen.
    logger.NotConnected = false;
    logger.SetReadSeqNumber(0);
    shell.NumberedCopyMade = false;
    ComputeMemoryUsedFromImage(core.RidImage);

    const QString rit = ChangeFileExt(file, QStringLiteral(".RIT"));
    // An existing RIT is only shown, and ApplyRidImage is skipped. When it is missing and quiet is
    // set, it is rebuilt without being shown. Otherwise the user is asked, and on OK it is rebuilt
    // and shown; on Cancel it stays missing.
    if (QFileInfo::exists(rit)) {
        view.ShowTextFile(rit, quiet);
    } else if (quiet) {
        ApplyRidImage();
    } else if (ShowKelvaraMessage(QStringLiteral("Make a new RIT file"), QStringLiteral("*.RIT File Not Found"),
                                  MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) == IDOK) {
        ApplyRidImage();
        view.ShowTextFile(rit, false);
    }

    const QString rci = ChangeFileExt(file, QStringLiteral(".RCI"));
    bool written = false;
    if (UsesPaineCalibration())
        written = WriteCalibrationReportTiPaine(rci);
    else if (logger.GetLoggerType() == VostrelLCnr)
        written = WriteCalibrationReportLoadCell(rci);
    else
        written = WriteCalibrationReport(rci);
    if (written)
        view.ShowTextFile(rci, quiet);

    // The CCT file is written only when the RID clock file could be read.
    if (ReadRidClkFile())
        WriteRidCctFile();
    view.RecorderShown();
    // With latest set, the first recent measurement opens; with none recent, the measurement
    // dialog opens.
    if (chooseMeasurement)
        ChooseMeasurement(true, view);
}

void OpenRecentRecorder(const QString &file, TRecorderFilesView &view)
{
    // Refused while on-line. A missing file only shows the box, before any context is saved.
    if (RefuseRecorderChangeWhileOnLine())
        return;
    if (!QFileInfo::exists(file)) {
        ShowKelvaraMessage(file + QStringLiteral("\rPlease use the browser"), QStringLiteral("RID file not found"),
                           MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
        return;
    }
    // Saving first lets a refused RID leave the previous recorder in place.
    SaveRecorderContext();
    if (!OpenRecorderRid(file, true)) {
        RestoreRecorderContext();
        return;
    }
    FinishRecorderOpening(file, false, true, view);
}

bool OpenRecorderFile(const QString &file, bool chooseMeasurement, bool changeType, bool quiet, bool closeChildren,
                      TRecorderFilesView &view)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    SaveRecorderContext();

    QString letters;
    const TLoggerType current = core.CurrentLogger.GetLoggerType();
    // "ABC12.INI" gives letters "ABC" and the index of the type whose FileID is "ABC", or -1 when
    // there is none.
    const int type = TypeOfFileName(file, current, letters);
    const bool ownLetters = type == int(current);
    // A type the edition does not offer would become its first type instead.
    const bool offered = type >= 0 && core.CurrentLogger.IsAllowedType(TLoggerType(type));
    // Refused when the type is unknown or not allowed, or when it is another type and the caller
    // does not allow a change of type.
    if (!offered || (!changeType && !ownLetters)) {
        ShowKelvaraMessage(QStringLiteral("The selected file is not the right recorder type!\rPlease try again"),
                           QString(), MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
        return false;
    }
    if (!ownLetters) {
        view.ChangeRecorderType(TLoggerType(type), closeChildren);
        // Saved again after the type change, so a later restore returns to the state under the new
        // type.
        SaveRecorderContext();
    }

    const QString extension = QFileInfo(file).suffix().toUpper();
    if (extension == QStringLiteral("INI")) {
        // For an INI file the base name is the recorder ID, and its digits after the type letters
        // are the serial.
        const QString id = BaseNameOf(file).toUpper();
        std::int32_t serial = 0;
        if (!SerialOfId(id, letters, serial)) {
            ShowLoggedFailure(QStringLiteral("Error occured while reading the INI file\rPlease try again"),
                              QStringLiteral("INI file error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return false;
        }
        core.CurrentLogger.Serial = serial;
        SetRecorderID(id);
        LoadRecorderSettings();
        const TRecorderSettings &settings = shell.RecorderSettings;
        // An empty DataPath after loading is taken to mean the INI could not be read.
        if (settings.DataPath.isEmpty()) {
            RestoreRecorderContext();
            ShowLoggedFailure(QStringLiteral("Error occured while reading the INI file\rPlease try again"),
                              QStringLiteral("INI file error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return false;
        }
        shell.LatestMeasurementNr = settings.LastUplSeqNr;
        MainWindow().SetDataPath(settings.DataPath);
        // The RID is looked for beside the data the INI points to, and is named after the ID.
        const QString rid = MainWindow().GetDataPath() + id + QStringLiteral(".RID");
        shell.RecorderFile = rid;
        // The backup is looked up before the RID's existence is checked, so BackupImageLoaded is
        // for this ID even when the RID is missing.
        LoadRecorderBackup();
        if (!QFileInfo::exists(rid)) {
            RestoreRecorderContext();
            ShowLoggedFailure(QStringLiteral("Found the INI file but not the RID file!\rPlease try again"), QString(),
                              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return false;
        }
        if (!OpenRecorderRid(rid, true)) {
            RestoreRecorderContext();
            ShowKelvaraMessage(QStringLiteral("Read INI file OK, but an error occured while reading the RID file\r") +
                                   rid + QStringLiteral("\rPlease try to locate the RID file"),
                               QStringLiteral("RID file error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return false;
        }
        // FinishRecorderOpening does not choose a measurement here; that choice waits until the
        // recorder settings are saved.
        FinishRecorderOpening(rid, quiet, false, view);
        MainWindow().SaveRecorderSettings();
        if (chooseMeasurement)
            ChooseMeasurement(true, view);
        return true;
    }
    if (extension == QStringLiteral("RID")) {
        if (!OpenRecorderRid(file, true)) {
            RestoreRecorderContext();
            ShowKelvaraMessage(QStringLiteral("Error occured while reading the RID file\r") + file +
                                   QStringLiteral("\rPlease select a different INI/RID file"),
                               QStringLiteral("RID File Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return false;
        }
        FinishRecorderOpening(file, quiet, chooseMeasurement, view);
        return true;
    }
    // Extensions other than INI and RID are refused as the wrong type.
    ShowKelvaraMessage(QStringLiteral("The selected file is not the right recorder type!\rPlease try again"),
                       QString(), MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    return false;
}

bool OpenMeasurement(const QString &file, TRecorderFilesView &view)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    const QString name = BaseNameOf(file).toUpper();
    // The name is expected as sequence number, then recorder ID. If the letters are "ABC", then
    // "7ABC12" has them at position 1, which gives number 7 and ID part "ABC12"; that part must
    // equal the recorder ID.
    qsizetype p = name.indexOf(TCurrentLogger::FileIDLetters(type, logger.Serial), 0, Qt::CaseInsensitive);
    if (p < 0 && type == TesselHeartNr)
        p = name.indexOf(u'V');
    std::int32_t number = 0;
    bool numberOk = true;
    QString idPart = name;
    // With no letters found, the whole name must equal the ID, and the number stays 0.
    if (p >= 0) {
        number = name.left(p).toInt(&numberOk);
        idPart = name.mid(p, 10);
    }
    if (!numberOk || number < 0 || idPart != logger.RecorderID.toUpper()) {
        ShowKelvaraMessage(QStringLiteral("MID-file does not belong to recorder: ") + logger.RecorderID, QString(),
                           MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return false;
    }
    if (!LoadRegisterImageFile(file, type, core.MidImage)) {
        ShowKelvaraMessage(QStringLiteral("Error reading ") + file, QString(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return false;
    }
    MainWindow().SetDataFileName(file);
    Link().MeasurementBaseName = WithoutExtension(file);
    ConnectState().MidPath = file;
    logger.SetReadSeqNumber(number);
    MainWindow().SetDataPath(FolderOf(file));
    AddRecentFile(shell.RecentMeasurements, file);
    MainWindow().SaveRecorderSettings();
    shell.NumberedCopyMade = false;

    DeriveRecorderFlagsFromMid();
    // The flags come from the image; the sequence and the files' names stay
    // the ones of the file the user opened.
    logger.SetSeqNumber(number);
    Link().MeasurementBaseName = WithoutExtension(file);
    ComputeMemoryUsedFromImage(core.MidImage);
    DecodeMidTiming();
    MainWindow().CalcMidStartDateTime();
    PatchRegisters16And17(core.MidImage);
    WriteMidFile();
    SaveImageNmsDefinition(2, false);
    ResetExtraMeasurements();

    // The MRD file is loaded only when byte 57 of the MID image is zero. Which extra measurement
    // it feeds then depends on type and variant, tested in this order.
    if (core.MidImage.size() >= 57 && core.MidImage[57] == 0) {
        const QString mrd = ChangeFileExt(file, QStringLiteral(".MRD"));
        if (MainWindow().LoadMrdFile(mrd)) {
            const bool tVariant = logger.IsTVariant();
            if (type == VostrelOrviNr || (tVariant && core.ModelNameSuffixIndex == 1))
                LoadExtraMeasurement1();
            else if (logger.IsPressureOnlyVariant())
                LoadExtraMeasurement2();
            else if ((type == TesselCTDNr && !tVariant) || type == TesselLogicCTDNr)
                LoadExtraMeasurement3();
        }
    }
    MainWindow().LoadSeqReconNr();
    view.RecorderShown();
    return true;
}

bool SelectMeasurement(const QString &file, bool quiet, TRecorderFilesView &view)
{
    CoreState &core = Core();
    // Only the file's own name is the program's upper case; the folder keeps
    // its case, or the file would not be found on a case-sensitive system.
    const QString name = FolderOf(file) + u'/' + QFileInfo(file).fileName().toUpper();
    if (!OpenMeasurement(name, view))
        return false;
    // Reconversion becomes available once a measurement is open.
    view.EnableReconvertData();
    const TCurrentLogger &logger = core.CurrentLogger;
    // Battery and memory use are computed for every MID except TesselSonic firmware 8.
    if (!(logger.GetLoggerType() == TesselSonicNr && logger.FirmwareVersion == 8))
        SequenceServices().CalcBatteryAndMemoryUsage(2);
    // With a MID clock file, the CCT and drift files are written; without one, the drift is
    // cleared, so an earlier measurement's drift does not stay.
    if (ReadMidClkFile()) {
        WriteMidCctFile();
        SequenceServices().CalcRecorderClockDrift();
        WriteMcdFile();
    } else {
        SequenceServices().ClearClockDrift();
    }
    view.ShowTextFile(ChangeFileExt(name, QStringLiteral(".MIT")), quiet);
    if (logger.GetLoggerType() == TesselGPSNr) {
        view.ShowTextFile(ChangeFileExt(name, QStringLiteral(".GPS")), quiet);
        view.ShowTextFile(ChangeFileExt(name, QStringLiteral(".POS")), quiet);
        LoadOptionBlockFromMid();
    }
    // The DAT view opens only when that setting is on and the call is not quiet.
    if (core.ViewDatAfterSequenceSelection && !quiet)
        view.ViewDataFile(ChangeFileExt(name, QStringLiteral(".DAT")), 1);
    // Debug listings are written only when they are absent; the MDR also needs an MDD beside the
    // MID.
    if (core.DebugMode) {
        const QString met = ChangeFileExt(name, QStringLiteral(".MET"));
        if (!QFileInfo::exists(met))
            WriteMetListing(met);
        const QString mrt = ChangeFileExt(name, QStringLiteral(".MRT"));
        if (!QFileInfo::exists(mrt))
            WriteMrtListing(mrt);
        const QString mdr = ChangeFileExt(name, QStringLiteral(".MDR"));
        if (!QFileInfo::exists(mdr) && QFileInfo::exists(ChangeFileExt(name, QStringLiteral(".MDD"))))
            WriteMdrListing(mdr);
    }
    return true;
}

void ChooseMeasurement(bool latest, TRecorderFilesView &view)
{
    const ShellState &shell = Shell();
    if (latest && !shell.RecentMeasurements.isEmpty()) {
        SelectMeasurement(shell.RecentMeasurements.first(), false, view);
        return;
    }
    QString chosen;
    // Entry 2 limits the dialog to MID files, and the wildcard name suggests this recorder's files
    // without preselecting one.
    if (ExecuteOpenDialog(QStringLiteral("Select a measurement file (*.MID)"), MainWindow().GetDataPath(), 2,
                          QStringLiteral("*") + Core().CurrentLogger.RecorderID + QStringLiteral(".mid"), chosen))
        SelectMeasurement(chosen, false, view);
}

void OpenRecentMeasurement(const QString &file, TRecorderFilesView &view)
{
    if (!QFileInfo::exists(file)) {
        ShowKelvaraMessage(file + QStringLiteral("\rPlease use the browser"), QStringLiteral("MID File Not Found"),
                           MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
        return;
    }
    SelectMeasurement(file, false, view);
}

void OpenLatestMeasurement(TRecorderFilesView &view)
{
    // No dialog and no existence check: the name joins the data path, the latest number and the
    // ID, so 12 and "ABC12" give "12ABC12.MID".
    OpenMeasurement(MainWindow().GetDataPath() + QString::number(Shell().LatestMeasurementNr) +
                        Core().CurrentLogger.RecorderID + QStringLiteral(".MID"),
                    view);
}

void BrowseForRecorderFile(TRecorderFilesView &view)
{
    if (RefuseRecorderChangeWhileOnLine())
        return;
    const CoreState &core = Core();
    // The main window's data path is used only when UserDirectory is set and a user data folder is
    // known; otherwise the shared data directory is used.
    const QString directory = core.CurrentLogger.UserDirectory && !Shell().UserDataDir.isEmpty()
                                  ? MainWindow().GetDataPath()
                                  : core.DataDirectory;
    QString chosen;
    // Entry 5 shows INI and RID files together.
    if (!ExecuteOpenDialog(QStringLiteral("Select a recorder *.INI or *.RID file"), directory, 5, QString(), chosen))
        return;
    // Browsing closes the child windows, so a file of another type switches
    // to that type.
    OpenRecorderFile(chosen, true, true, false, true, view);
}

} // namespace pelagon
