/*
 * Carries out Reconvert Data. It checks the download, may load a backup calibration image,
 * converts the .DAD into the measurement's result files, builds derived files, and files a
 * numbered copy of the results in a folder named by the recorder's sequence number.
 * TReconversionSteps supplies the steps that run conversions or touch windows, and
 * FileReconvertDataExecute calls them in a fixed order. The copy number is fixed before the
 * conversion because the report states it. The copy is made after the TSD, ROC and spike passes.
 * The shell fields NumberedCopyFolder, NumberedCopyFile, NumberedCopyMade and SeqReconNr are set
 * here.
 */
#include "shell/reconversion/reconvert_data.h"

#include "conversion/derived/roc_file.h"
#include "conversion/derived/tsd_file.h"
#include "conversion/files/correction_tables.h"
#include "conversion/gps/gps_driver.h"
#include "conversion/pass/conversion_driver.h"
#include "conversion/reconversion/last_conversion_statistics.h"
#include "conversion/spikes/spike_filter.h"
#include "conversion/spikes/spike_table.h"
#include "conversion/state/conversion_state.h"
#include "conversion/widgets/conversion_progress_view.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/conversion_helpers.h"
#include "core/results/recorder_files_setup.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/progress_window.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "shell/data_files/missing_file_text.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/retrieval/retrieve_command.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {

bool UsesGpsConversion()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // The GPS recorder takes its own conversion only from firmware version 10 on; version 9 and
    // below take the general path.
    return logger.GetLoggerType() == TesselGPSNr && logger.FirmwareVersion > 9;
}

// Step 1 of a reconversion from the backup image: the recorder's own backup
// in the RBD folder, else the one beside its .RID; neither: the MID image.
void LoadBackupForCalibration(TReconversionSteps &steps, const QString &rbdFolder)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    const QString id = core.CurrentLogger.RecorderID;
    bool loaded = steps.LoadRbdFile(rbdFolder + u'/' + id + QStringLiteral(".RBD"));
    // The second attempt needs a recorder file name; with none, only the RBD-folder backup is
    // tried.
    if (!loaded && !shell.RecorderFile.isEmpty())
        loaded = steps.LoadRbdFile(ChangeFileExt(shell.RecorderFile, QStringLiteral(".RBD")));
    // Set on every call, so a failed load clears an earlier success.
    RidDecoding().BackupImageLoaded = loaded;
    if (loaded)
        return;
    // CalibrationSource drops from 2 to 0, so later reconversions skip the backup lookup in
    // FileReconvertDataExecute.
    core.CalibrationSource = 0;
    ShowKelvaraMessage(QString::fromLatin1(RbdNotFoundText), QStringLiteral("RBD-file"),
                       MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}


} // namespace

bool TReconversionSteps::LoadRbdFile(const QString &path)
{
    return MainWindow().LoadRbdFile(path);
}

bool TReconversionSteps::Convert(const QString &dataFile, const QString &dadFile, const TConversionRunFacts &report,
                                 const TCompanionFiles &companions)
{
    TConversionReportOrder order;
    order.Facts = report;
    // Stored so that ShowOutOfRangeSummary reads the matching totals, which means Convert must run
    // before it.
    gps_ = UsesGpsConversion();
    if (gps_)
        return ConvertGPSData(true, dadFile, order, companions);
    TConvertDataRequest request;
    request.FileName = dataFile;
    request.Reconversion = true;
    request.SourceFileName = dadFile;
    request.Report = order;
    request.Companions = companions;
    // Out-of-range results gathered in oors are dropped when ConvertData returns; the summary
    // reads Conversion()'s totals instead.
    TConversionOORs oors;
    TConversionProgressView progress;
    return ConvertData(request, oors, &progress);
}

void TReconversionSteps::KeepConversionStatistics()
{
    KeepLastConversionStatistics(Core().CurrentLogger.GetLoggerType());
    MainWindow().SaveConversionStatistics();
}

void TReconversionSteps::ShowOutOfRangeSummary()
{
    const ConversionState &conversion = Conversion();
    // Uses GpsTotals when the last Convert took the GPS path, otherwise Totals.
    const TConversionTotals &totals = gps_ ? conversion.GpsTotals : conversion.Totals;
    pelagon::ShowOutOfRangeSummary(totals.DvOorsDetected, totals.UvOorsDetected);
}

void TReconversionSteps::MakeTsdFile(const QString &dataFile)
{
    ConvertDatToTsd(dataFile);
}

void TReconversionSteps::MakeRocFile(const QString &dataFile)
{
    ConvertDatToRoc(dataFile);
}

void TReconversionSteps::CorrectSingleSpikes(const QString &dataFile)
{
    const TSpikeFilterResult result = SingleSpikeCorrection(dataFile);
    // A failed correction is shown as a warning, but the reconversion goes on because this method
    // reports nothing back.
    if (!result.Ok)
        ShowLoggedFailure(result.Error, QStringLiteral("Single spike correction"), MB_OK | MB_ICONWARNING);
}

void TReconversionSteps::ShowConverting(const QString &text)
{
    // Without a main form window the progress text is skipped.
    if (TMF *window = MF())
        window->ShowConverting(text);
}

void TReconversionSteps::CloseConverting()
{
    if (TMF *window = MF())
        window->CloseWindow();
}

void TReconversionSteps::ShowTextFile(const QString &fileName, bool skip)
{
    MainWindow().ShowTextFile(fileName, skip);
}

void TReconversionSteps::ViewDataFile(const QString &fileName, int kind)
{
    LogNotAvailable("ViewDataFile", {fileName, QString::number(kind)});
}

QStringList NumberedCopyExtensions()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    // The four base extensions come first. removeDuplicates at the end keeps each first
    // occurrence, so this order holds even when a setup key repeats one of them.
    QStringList extensions{QStringLiteral(".DAT"), QStringLiteral(".CIT"), QStringLiteral(".DAB"),
                           QStringLiteral(".OOR")};
    // Each key of the recorder's setup section becomes an upper-case extension: a key "gps" adds
    // ".GPS".
    for (const QString &key : RecorderFilesSetup().ReadSection(RecorderFilesSetupSection(logger)))
        extensions.append(u'.' + key.toUpper());
    if (PressureTypes[type] && !logger.IsTVariant())
        extensions.append(QStringLiteral(".BPD"));
    if (ConductivityReportTypes[type])
        extensions.append(QStringLiteral(".BCD"));
    extensions.append(QStringLiteral(".A90"));
    if (core.MakeTsdFile)
        extensions.append(QStringLiteral(".TSD"));
    if (core.MakeRocFile)
        extensions.append(QStringLiteral(".ROC"));
    if (TiltTypes[type]) {
        extensions << QStringLiteral(".TNR") << QStringLiteral(".ACC");
        // TesselTiltNr gets only .TNR and .ACC. Other tilt types add the magnetic files, plus .BMD
        // when BMD output is enabled or the type is TesselGeoMagNr.
        if (type != TesselTiltNr) {
            extensions << QStringLiteral(".MNR") << QStringLiteral(".MHN") << QStringLiteral(".MAG");
            if (core.BmdOutputEnabled || type == TesselGeoMagNr)
                extensions.append(QStringLiteral(".BMD"));
        }
    }
    extensions << QStringLiteral(".HAT") << QStringLiteral(".HAS");
    if (type == VostrelJXnr || (type == VostrelQVnr && logger.FirmwareVersion > 1))
        extensions.append(QStringLiteral(".BTD"));
    extensions.removeDuplicates();
    return extensions;
}

namespace {

QString NumberedCopyFolderName()
{
    // No separator is added here, because NumberedCopyName inserts the slash. Sequence number 7
    // gives the data path followed by "7".
    return MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber);
}

QString NumberedCopyName(const QString &folder, std::int32_t number)
{
    const QString baseName = QFileInfo(ChangeFileExt(MainWindow().DataFileName(), QStringLiteral(".DAT"))).fileName();
    // Copy number 3 for a measurement MEAS gives <folder>/3-MEAS.DAT; each copied extension is
    // later swapped onto this name.
    return folder + u'/' + QString::number(number) + u'-' + baseName;
}

// The first number from number on whose copy name is not in use (an older
// copy, or one of another program run).
std::int32_t FreeNumberFrom(const QString &folder, std::int32_t number)
{
    // Only the .DAT name is tested, so a number counts as used when its .DAT copy exists.
    while (QFileInfo::exists(NumberedCopyName(folder, number)))
        ++number;
    return number;
}

} // namespace

std::int32_t NextNumberedCopyNumber()
{
    // Starts one past the saved counter: with SeqReconNr 4, number 5 is tried first, and the
    // search moves on while 5-<name>.DAT exists.
    return FreeNumberFrom(NumberedCopyFolderName(), Shell().SeqReconNr + 1);
}

bool MakeNumberedCopy(std::int32_t number, QString &errorText, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    ShellState &shell = Shell();
    const QString dataFile = MainWindow().DataFileName();
    // The folder and copy-name fields are set before any copying, so they hold the new names even
    // when this call returns false.
    shell.NumberedCopyFolder = NumberedCopyFolderName();
    if (!QDir().mkpath(shell.NumberedCopyFolder)) {
        errorText = QStringLiteral("Cannot create ") + shell.NumberedCopyFolder;
        return false;
    }
    // The number is searched again because a copy may have taken it since NextNumberedCopyNumber
    // ran; the result is stored in the 16-bit counter.
    shell.SeqReconNr = static_cast<std::int16_t>(FreeNumberFrom(shell.NumberedCopyFolder, number));
    shell.NumberedCopyFile = NumberedCopyName(shell.NumberedCopyFolder, shell.SeqReconNr);

    // A copy set is whole or not there.
    std::vector<TFileCopy> copies;
    for (const QString &extension : NumberedCopyExtensions())
        copies.push_back({ChangeFileExt(dataFile, extension), ChangeFileExt(shell.NumberedCopyFile, extension)});
    if (!CopyFilesForceDir(copies, &errorText, cancelled)) {
        // This reconversion has replaced the result files all the same.
        errorText += ResultFilesWrittenText(copies);
        return false;
    }
    // The copies stand; only the count is lost, and the next run skips the
    // names in use, so the user is told and the run goes on.
    QString saveError;
    if (!SaveSeqReconNr(&saveError)) {
        const QString text = QStringLiteral("The reconversion number ") + QString::number(shell.SeqReconNr) +
                             QStringLiteral(" could not be saved:\r") + saveError;
        ShowLoggedFailure(text, QString::fromLatin1(ReconversionCaption), MB_OK | MB_ICONWARNING, QString());
    }
    // Set only on success; it decides which name the reports and charts are later opened from.
    shell.NumberedCopyMade = true;
    return true;
}

bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports, TReconversionSteps &steps,
                              const std::optional<QByteArray> &measurementReport)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    const QString dataFile = MainWindow().DataFileName();
    const QString download = dadFile.isEmpty() ? ChangeFileExt(dataFile, QStringLiteral(".DAD")) : dadFile;
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    // Without a current measurement there is no download to name, nor files
    // for the results to take their names from.
    if (!HasFileName(download) || !HasFileName(dataFile)) {
        ShowNoCurrentFile(QStringLiteral(".DAD"), TFileOwner::Measurement);
        return false;
    }
    // The conversion's own box, before anything is loaded, changed or
    // written for a download that is not there.
    if (!SourceFound(download, GivenSourceKind(download)))
        return false;

    // Value 2 makes the backup image the calibration source, and it has to be loaded before
    // Convert reads the constants.
    if (core.CalibrationSource == 2)
        LoadBackupForCalibration(steps, RbdFolder());

    // The report names the copy it goes into, and is written with the results.
    const std::int32_t copyNumber = NextNumberedCopyNumber();
    TConversionRunFacts report;
    report.Description = Conversion().Recon.ReconComment;
    report.ConversionNumber = copyNumber;
    const QString measurementReportFile = ChangeFileExt(dataFile, QStringLiteral(".MIT"));
    // Written once the conversion has loaded its constants, and kept only
    // with the results they belong to.
    const TCompanionFiles companions = [&](TConversionFiles &files) {
        // Only a given report is added to the files; without one, no .MIT is added.
        if (measurementReport)
            files.AddWholeFile(measurementReportFile).append(*measurementReport);
        WriteCorrectionTables(files, dataFile);
    };
    steps.ShowConverting(QStringLiteral("Converting data(DAD->DAT)"));
    const bool converted = steps.Convert(dataFile, download, report, companions);
    // Runs before the result check, so the progress window closes when the conversion fails too.
    steps.CloseConverting();
    // A failed conversion returns at once, with no statistics, derived files or numbered copy.
    if (!converted)
        return false;

    steps.KeepConversionStatistics();
    steps.ShowOutOfRangeSummary();

    if (core.MakeTsdFile) {
        steps.ShowConverting(QStringLiteral("Converting data(DAT->TSD)"));
        steps.MakeTsdFile(dataFile);
        steps.CloseConverting();
    }
    if (core.MakeRocFile) {
        steps.ShowConverting(QStringLiteral("Converting data(DAT->ROC)"));
        steps.MakeRocFile(dataFile);
        steps.CloseConverting();
    }
    if (TSingleSpikeCorrection::AnyEnabled()) {
        steps.ShowConverting(QStringLiteral("Single spike correction"));
        steps.CorrectSingleSpikes(dataFile);
        steps.CloseConverting();
    }

    QString errorText;
    bool cancelled = false;
    // Comes after the derived passes so that their files exist to be copied.
    if (!MakeNumberedCopy(copyNumber, errorText, &cancelled)) {
        const QString caption = QString::fromLatin1(ReconversionCaption);
        TellFilesNotPlaced(errorText, cancelled, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND, caption);
        return false;
    }

    // Reports and charts open from the numbered copy when one was made, otherwise from the
    // measurement's own files. The .MIT, .GPS and .POS are always taken from the measurement.
    const QString shown = shell.NumberedCopyMade ? shell.NumberedCopyFile : dataFile;
    if (measurementReport)
        steps.ShowTextFile(measurementReportFile, suppressReports);
    steps.ShowTextFile(ChangeFileExt(shown, QStringLiteral(".CIT")), suppressReports);
    if (type == TesselGPSNr) {
        steps.ShowTextFile(ChangeFileExt(dataFile, QStringLiteral(".GPS")), suppressReports);
        steps.ShowTextFile(ChangeFileExt(dataFile, QStringLiteral(".POS")), suppressReports);
    }
    if (core.ViewDatAfterReconversion)
        steps.ViewDataFile(ChangeFileExt(shown, QStringLiteral(".DAT")), 1);
    if (core.ViewTsdAfterReconversion && core.MakeTsdFile)
        steps.ViewDataFile(ChangeFileExt(shown, QStringLiteral(".TSD")), 2);
    if (core.ViewRocAfterReconversion && core.MakeRocFile)
        steps.ViewDataFile(ChangeFileExt(shown, QStringLiteral(".ROC")), 3);
    return true;
}

bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports)
{
    TReconversionSteps steps;
    // Uses the base steps and no measurement report.
    return FileReconvertDataExecute(dadFile, suppressReports, steps);
}

} // namespace pelagon
