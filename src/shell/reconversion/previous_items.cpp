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

constexpr std::array<const char *, 18> ReportItemNames{
    "",        "MeasCIT", "MeasDAB", "MeasDAT", "MeasTSD", "MeasROC", "MeasTNR", "MeasMNR", "MeasMHN",
    "MeasACC", "MeasMAG", "MeasBPD", "MeasBCD", "MeasA90", "MeasBMD", "MeasBAD", "MeasHAT", "MeasBTD"};

// Replaces target by a copy of source through the file writer: the old
// target stays until the copy is completely written and synced. False with
// *error naming the file and the reason; the old target is then kept.
bool ReplaceFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = FileErrorText(QStringLiteral("Cannot read file"), source, in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *error = FileErrorText(QStringLiteral("Cannot read file"), source, in.errorString());
        return false;
    }
    return WriteWholeFile(target, bytes, error);
}

} // namespace

int PreviousReportTag(const QString &itemName)
{
    for (std::size_t tag = 1; tag < ReportItemNames.size(); ++tag)
        if (itemName == QLatin1String(ReportItemNames[tag]))
            return int(tag);
    return 0;
}

QString PreviousSequenceFolder()
{
    const TDataFileName name = ParseDataFileName(MainWindow().DataFileName());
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
    const QString mask = QStringLiteral("*#") + QFileInfo(ChangeFileExt(dataFile, QStringLiteral(".DAD"))).fileName();
    QString chosen;
    if (!SelectPreviousFile(folder, mask, chosen))
        return false;
    const QString download = folder + chosen;
    const QString report = ChangeFileExt(dataFile, QStringLiteral(".MIT"));
    // The report describes the download that is reconverted: without it in
    // place the older results would stand beside the newer download's report.
    QString error;
    if (!ReplaceFile(ChangeFileExt(download, QStringLiteral(".MIT")), report, &error)) {
        ShowLoggedFailure(error + QStringLiteral("\rNothing was reconverted."), QString(),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return false;
    }
    steps.ShowTextFile(report, false);
    return FileReconvertDataExecute(download, false, steps);
}

void ImportDataFile(const QString &fileName, TReconversionSteps &steps)
{
    AddRecentFile(Shell().RecentImports, fileName);
    MainWindow().SaveProgramSettings();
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
