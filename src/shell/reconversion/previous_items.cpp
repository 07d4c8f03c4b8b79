/*
 * Serves the Previous menu items and data-file import. It maps item names to tags, finds the
 * measurement's sequence folder, lets the user pick an earlier file there through
 * SelectPreviousFile, and passes the choice to a TReconversionSteps to show, chart or reconvert.
 * Previous16Click reads the chosen download's .MIT before calling FileReconvertDataExecute.
 * ImportDataFile records the file in the shell's recent imports before dispatching on its
 * extension.
 */
#include "shell/reconversion/previous_items.h"

#include "core/results/sound_files.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"
#include "shell/data_files/data_file_format.h"
#include "shell/data_files/missing_file_text.h"
#include "shell/recent_files/recent_lists.h"
#include "shell/reconversion/reconvert_data.h"
#include "shell/reconversion/select_previous_dat.h"
#include "shell/shell_state.h"

#include <QFile>
#include <QFileInfo>

namespace pelagon {

namespace {

// Indexed in step with PreviousFileMasks, so the name at a tag pairs with the mask at the same
// tag. The search starts at 1, so the empty entry at index 0 is never matched.
constexpr std::array<const char *, 18> ReportItemNames{
    "",        "MeasCIT", "MeasDAB", "MeasDAT", "MeasTSD", "MeasROC", "MeasTNR", "MeasMNR", "MeasMHN",
    "MeasACC", "MeasMAG", "MeasBPD", "MeasBCD", "MeasA90", "MeasBMD", "MeasBAD", "MeasHAT", "MeasBTD"};

// The whole of a file; false with *error naming it and the reason.
bool ReadFileBytes(const QString &path, QByteArray &bytes, QString *error)
{
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        bytes = in.readAll();
        // readAll can stop short on a read error, so the device error is checked after the read as
        // well as the open.
        if (in.error() == QFileDevice::NoError)
            return true;
    }
    *error = FileErrorText(QStringLiteral("Cannot read file"), path, in.errorString());
    return false;
}

} // namespace

int PreviousReportTag(const QString &itemName)
{
    // A linear scan from tag 1: "MeasROC" returns 5, while an empty or unknown name falls through
    // to 0.
    for (std::size_t tag = 1; tag < ReportItemNames.size(); ++tag)
        if (itemName == QLatin1String(ReportItemNames[tag]))
            return int(tag);
    return 0;
}

QString PreviousSequenceFolder()
{
    const TDataFileName name = ParseDataFileName(MainWindow().DataFileName());
    // The folder is named by the number parsed from the measurement file's name: number 12 gives
    // the data path with "12/" appended.
    return MainWindow().GetDataPath() + QString::number(name.Number) + u'/';
}

bool Previous15Click(int tag, TReconversionSteps &steps)
{
    if (tag < 1 || tag >= int(PreviousFileMasks.size()))
        return false;
    const QString folder = PreviousSequenceFolder();
    QString chosen;
    if (!SelectPreviousFile(folder, QString::fromLatin1(PreviousFileMasks[std::size_t(tag)]), chosen))
        return false;
    steps.ShowTextFile(folder + chosen, false);
    return true;
}

bool PreviousDataTrendTable(int kind, TReconversionSteps &steps)
{
    const QString folder = PreviousSequenceFolder();
    QString chosen;
    if (!SelectPreviousFile(folder, QStringLiteral("*.") + DataFileKindName(kind), chosen))
        return false;
    steps.ViewDataFile(folder + chosen, kind);
    return true;
}

bool Previous16Click(TReconversionSteps &steps)
{
    const QString dataFile = MainWindow().DataFileName();
    if (dataFile.isEmpty()) {
        ShowNoCurrentFile(QStringLiteral(".DAD"), TFileOwner::Measurement);
        return false;
    }
    const QString folder = MainWindow().GetDataPath();
    // Only the file-name part is used, so the mask matches names ending in '#' plus the
    // measurement's .DAD name. For a measurement MEAS.DAT, 3#MEAS.DAD matches.
    const QString mask = QStringLiteral("*#") + QFileInfo(ChangeFileExt(dataFile, QStringLiteral(".DAD"))).fileName();
    QString chosen;
    if (!SelectPreviousFile(folder, mask, chosen))
        return false;
    const QString download = folder + chosen;
    // The report describes the download that is reconverted: it replaces the
    // measurement's with the results, all or none, so that neither stands
    // beside the other download's.
    QByteArray report;
    QString error;
    if (!ReadFileBytes(ChangeFileExt(download, QStringLiteral(".MIT")), report, &error)) {
        ShowLoggedFailure(error + QStringLiteral("\rNothing was reconverted."), QString::fromLatin1(ReconversionCaption),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return false;
    }
    // The bytes travel as measurementReport, so FileReconvertDataExecute writes them as the
    // measurement's .MIT only together with the results.
    return FileReconvertDataExecute(download, false, steps, report);
}

void ImportDataFile(const QString &fileName, TReconversionSteps &steps)
{
    AddRecentFile(Shell().RecentImports, fileName);
    MainWindow().SaveProgramSettings();
    // The suffix is upper-cased with a dot in front, so file.sfs and FILE.SFS take the same
    // branch.
    const QString extension = QStringLiteral(".") + QFileInfo(fileName).suffix().toUpper();
    if (extension == QStringLiteral(".SFS")) {
        if (FixSoundFileCount(fileName))
            steps.ViewDataFile(fileName, 18);
        return;
    }
    if (extension == QStringLiteral(".WAV"))
        return;
    const int kind = DataFileKind(extension);
    const QString report = ChangeFileExt(fileName, QStringLiteral(".CIT"));
    // The .CIT report is shown only if it exists beside the imported file, but the data view opens
    // either way.
    if (QFileInfo::exists(report))
        steps.ShowTextFile(report, false);
    steps.ViewDataFile(fileName, kind);
}

QString ImportFilter(std::uint8_t edition, const QString &ownFilter)
{
    if (edition == 3)
        return QStringLiteral("(*.dat *.dab *.hat *.has)|*.DAT;*.DAB;*.HAT;*.HAS");
    if (edition == 2)
        return QStringLiteral("(*.dat *.dab )|*.DAT;*.DAB;*.HAT;*.HAS");
    return ownFilter;
}

} // namespace pelagon
