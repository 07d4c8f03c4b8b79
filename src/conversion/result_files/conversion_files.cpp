/*
 * Runs the files of one conversion pass. It checks for and opens the download, creates the result
 * files in a map keyed by extension, and keeps tables and whole files in a second list. Both lists
 * end together: Commit hands every writer to CommitAllOrNone so they replace the older files as
 * one set, and CloseAll discards them all and closes the download. A failure while creating a file
 * closes the whole set before its logged error box is shown, so a pass that stops part way leaves
 * nothing open. Free functions derive result file names and the ordered list of family extensions
 * for a recorder.
 */
#include "conversion/result_files/conversion_files.h"

#include "core/model/type_families.h"
#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"
#include "core/util/menu_paths.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "platform/date_time.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

namespace pelagon {

namespace {

// Added after a carriage return to every box that ShowError shows, so each failure ends by saying
// the pass stops.
const QString Terminating = QStringLiteral("Terminating conversion!");

// Why a file could not be opened (error, the system's number), as the pass
// tells it.
QString OpenRefusal(const QString &path, int error)
{
    // An error that IsInUseError recognises gets its own wording without the system text; any
    // other goes through FileErrorText with the system's description.
    if (IsInUseError(error))
        return path + QStringLiteral(" is in use (by another program)");
    return FileErrorText(QStringLiteral("Cannot open file"), path, SystemErrorText(error));
}

void ShowError(const QString &text, const QString &caption)
{
    // Shown and logged. The caption comes from the caller.
    ShowLoggedFailure(text + u'\r' + Terminating, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

QString ResultFileName(const QString &fileName, const QString &ext)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // Only the last suffix is cut. "data/run.DAD" with "DAT" gives "data/run.DAT", and "run" gives
    // "run.DAT". For "run." the suffix is empty but the name ends in a dot, so one character is
    // dropped, giving "run.DAT".
    const QString base = suffix.isEmpty() && !fileName.endsWith(u'.') ? fileName
                                                                      : fileName.left(fileName.size() - suffix.size() - 1);
    return base + u'.' + ext;
}

bool SourceFound(const QString &sourceName, const QString &kind)
{
    // A name that leads to no file (a link to nothing too) is not found; any
    // other failure, a link that never ends, is told by the opening with the
    // system's reason.
    struct stat status {};
    // errno is read only when stat has failed, because of the short-circuit.
    if (::stat(QFile::encodeName(sourceName).constData(), &status) == 0 || errno != ENOENT)
        return true;
    ShowError(QStringLiteral("Not found: ") + sourceName, kind + QStringLiteral(" File Not Found"));
    return false;
}

QString GivenSourceKind(const QString &sourceName)
{
    // "x/run.DAR" gives ".DAR"; a name without an extension gives just ".".
    return u'.' + QFileInfo(sourceName).suffix();
}

QStringList FamilyFileExtensions(const TFamilyFileOptions &o)
{
    QStringList list;
    // A VostrelQVnr gets a .BTD only from firmware 2 on.
    if (o.Type == VostrelJXnr || o.Type == VostrelTDNr || (o.Type == VostrelQVnr && o.Firmware >= 2))
        list << QStringLiteral("BTD");
    if (o.Type == TesselCTDNr || o.Type == TesselLogicCTDNr || o.Type == VostrelCTDnr)
        list << QStringLiteral("BCD");
    // The list's order is the order in which the pass creates the files. Tilt families start with
    // .TNR and .ACC.
    if (TiltTypes[o.Type]) {
        list << QStringLiteral("TNR") << QStringLiteral("ACC");
        // The plain tilt recorder measures no magnetic field and has no
        // temperature-corrected outputs.
        if (o.Type == TesselTiltNr)
            return list;
        list << QStringLiteral("MNR") << QStringLiteral("MHN") << QStringLiteral("MAG");
        // A TesselGeoMagNr gets a .BMD even when BmdSwitch is off. Its .BAD, however, still needs
        // BadSwitch on, so with that switch off it gets .BMD but no .BAD.
        if ((o.SupportsBmd && o.BmdSwitch) || o.Type == TesselGeoMagNr)
            list << QStringLiteral("BMD");
        if ((o.SupportsBad || o.Type == TesselGeoMagNr) && o.BadSwitch)
            list << QStringLiteral("BAD");
    }
    return list;
}

TConversionFiles::TConversionFiles() = default;
TConversionFiles::~TConversionFiles() = default;

FileWriter *TConversionFiles::File(const QString &ext) const
{
    const auto it = files_.find(ext);
    // nullptr also after Commit or CloseAll, since both empty the map.
    return it == files_.end() ? nullptr : it->second.get();
}

// An older file that cannot be opened for writing stays as it is and the
// pass stops: one held by another program is "in use", any other failure
// has the system's reason. A name that leads nowhere (a link to no file) is
// free: the new file goes where the link leads.
QString TConversionFiles::Refusal(const QString &path)
{
    // O_RDWR without O_CREAT only tests whether the older file could be written; it never creates
    // one. The handle is closed at once.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (handle >= 0) {
        ::close(handle);
        return {};
    }
    // errno is saved before any QString work can change it.
    const int error = errno;
    return error == ENOENT ? QString() : OpenRefusal(path, error);
}

bool TConversionFiles::CreateResultFile(const QString &fileName, const QString &ext)
{
    const QString path = ResultFileName(fileName, ext);
    auto writer = std::make_unique<FileWriter>();
    QString refusal = Refusal(path);
    // The writer is opened only when Refusal passed. Either failure fills the same refusal text.
    if (refusal.isEmpty() && !writer->open(path))
        refusal = writer->errorText();
    if (!refusal.isEmpty()) {
        // The set's files go first: one that found no file handle left
        // leaves them to the box and the log.
        writer.reset();
        // This drops the files created earlier in the pass as well, so a later failure never
        // leaves part of a set open.
        CloseAll();
        ShowError(refusal, QStringLiteral("File handle error"));
        return false;
    }
    // Keyed by extension, so File(ext) finds it.
    files_[ext] = std::move(writer);
    return true;
}

bool TConversionFiles::SetupDataFiles(const QString &fileName, const QString &sourceName)
{
    // Starts from an empty set, so a repeated setup drops whatever an earlier pass left.
    CloseAll();
    if (!SourceFound(sourceName, SourceKind))
        return false;
    int error = 0;
    if (!source_.Open(sourceName, &error)) {
        CloseAll();
        ShowError(OpenRefusal(sourceName, error), SourceKind + QStringLiteral("File handle error"));
        return false;
    }
    if (source_.AtEnd()) {
        CloseAll();
        ShowError(QStringLiteral("No data in ") + sourceName, SourceKind + QStringLiteral(" File empty"));
        return false;
    }
    // Each file's failure has already closed the set inside CreateResultFile. The .DAC gets its
    // first line right after it is created.
    for (const char *ext : {"DAB", "DAT", "DAC", "OOR"}) {
        if (!CreateResultFile(fileName, QString::fromLatin1(ext)))
            return false;
        if (QLatin1StringView(ext) == QLatin1StringView("DAC"))
            File(QStringLiteral("DAC"))->appendLine("------------  1  -----------------------------------");
    }
    // Only heart-rate logger types get .HAT and .HAS, each headed from HeartBurst.
    if (HeartRateTypes[Core().CurrentLogger.GetLoggerType()]) {
        for (const char *ext : {"HAT", "HAS"}) {
            const QString name = QString::fromLatin1(ext);
            if (!CreateResultFile(fileName, name))
                return false;
            WriteHeartFileHeader(*File(name), HeartBurst);
        }
    }
    return true;
}

bool TConversionFiles::CreateTrendFile(const QString &fileName, const QString &ext, bool conductivity)
{
    if (!CreateResultFile(fileName, ext))
        return false;
    FileWriter &file = *File(ext);
    const CoreState &core = Core();
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    // A joined date-time gives file type 0 and 5 columns; a split one gives type 1 and 4 columns.
    const bool joined = core.DataFormat.JoinedDateTime;
    const QString tab = QStringLiteral("\t");
    file.appendLine(QStringLiteral("#B\tDate-time:\t") + FormatDateTime(u"ddddd tt", Now()));
    file.appendLine(QStringLiteral("#1\tRecorder:\t") + QString::number(core.CurrentLogger.SeqNumber)
                    + core.CurrentLogger.RecorderID);
    file.appendLine(QStringLiteral("#2\tFile type:\t") + (joined ? u'0' : u'1'));
    file.appendLine(QStringLiteral("#3\tColumns:\t") + (joined ? u'5' : u'4'));
    file.appendLine("#4\tChannels:\t2");
    file.appendLine(QStringLiteral("#5\tField separation:\t") + QString::number(prefs.FieldSeparationPref));
    file.appendLine(QStringLiteral("#6\tDecimal point:\t") + QString::number(prefs.DecimalPointPref));
    file.appendLine(QStringLiteral("#7\tDate def.:\t") + QString::number(prefs.DateOrderPref) + tab
                    + QString::number(prefs.DateSeparatorPref));
    file.appendLine(QStringLiteral("#8\tTime def.:\t") + QString::number(prefs.TimeSeparatorPref));
    // The flag picks the channel labels and the trend type number: 21 for conductivity, 24 for
    // temperature.
    if (conductivity) {
        file.appendLine("#9\tChannel 1:\tCcorbin\tCcor\t0\t1");
        file.appendLine("#10\tChannel 2:\tCcorbin-Cbin\tCdiff\t0\t1");
        file.appendLine("#30\tTrend Type Number:\t21");
    } else {
        file.appendLine("#9\tChannel 1:\tTcorbin\tTcbin\t0\t1");
        file.appendLine("#10\tChannel 2:\tTcorbin-Tbin\tTdiff\t0\t1");
        file.appendLine("#30\tTrend Type Number:\t24");
    }
    return true;
}

bool TConversionFiles::CreateBtdFile(const QString &fileName)
{
    return CreateTrendFile(fileName, QStringLiteral("BTD"), false);
}

bool TConversionFiles::CreateBcdFile(const QString &fileName)
{
    return CreateTrendFile(fileName, QStringLiteral("BCD"), true);
}

void TConversionFiles::SaveTable(const TData &table, const QString &separator, const TFormatSettings &settings)
{
    // The table's creation time is taken as now.
    SaveTable(table, separator, settings, Now());
}

void TConversionFiles::SaveTable(const TData &table, const QString &separator, const TFormatSettings &settings,
                                 TDateTime created)
{
    auto writer = std::make_unique<FileWriter>();
    // Unlike CreateResultFile, a failure here throws and leaves the rest of the set as it is; the
    // caller decides what follows.
    if (!writer->open(table.OutputFileName()))
        throw EKelvaraError(writer->errorText());
    table.WriteTo(*writer, separator, settings, created);
    tables_.push_back(std::move(writer));
}

FileWriter &TConversionFiles::AddWholeFile(const QString &path)
{
    auto writer = std::make_unique<FileWriter>();
    if (!writer->open(path))
        throw EKelvaraError(writer->errorText());
    tables_.push_back(std::move(writer));
    // The writer is held through a unique_ptr, so later additions do not move it. The reference
    // stays valid until Commit or CloseAll clear the list.
    return *tables_.back();
}

void TConversionFiles::AdoptWholeFile(std::unique_ptr<FileWriter> file)
{
    // A null file is ignored.
    if (file)
        tables_.push_back(std::move(file));
}

bool TConversionFiles::Finish(bool completed)
{
    // A failed conversion always returns true: dropping the files cannot fail.
    if (completed)
        return Commit();
    CloseAll();
    return true;
}

bool TConversionFiles::Commit()
{
    // Result files come first in map order (sorted by extension), then tables in the order they
    // were added.
    std::vector<FileWriter *> all;
    for (auto &[ext, file] : files_)
        all.push_back(file.get());
    for (auto &file : tables_)
        all.push_back(file.get());

    // The results of a conversion belong together: either every file is
    // replaced or none.
    const TSetCommit commit = CommitAllOrNone(all, Follows);
    errorText_ = commit.ErrorText;
    waitCancelled_ = commit.Cancelled;
    // The extra line is added only when the commit failed and the older files were restored.
    if (!commit.Ok && commit.Restored)
        errorText_ += QStringLiteral("\rNo result file was replaced.");
    // The set is emptied whether or not the commit succeeded, so a second Commit has nothing to
    // move. errorText_ keeps its value until the next Commit.
    files_.clear();
    tables_.clear();
    source_.Close();
    return commit.Ok;
}

void TConversionFiles::CloseAll()
{
    // errorText_ and waitCancelled_ are left as the last Commit set them.
    for (auto &[ext, file] : files_)
        file->discard();
    for (auto &file : tables_)
        file->discard();
    files_.clear();
    tables_.clear();
    source_.Close();
}

QString RetrievedDownloadKeptText(const QString &download)
{
    // Said after any failure to place the results (a held folder, a full
    // disk): the reason stands in the lines before it.
    return QStringLiteral("The download is kept as %1: once the result files can be replaced there, %2 converts "
                          "it.")
        .arg(QFileInfo(download).fileName(), ReconvertCurrentMenuPath());
}

void TellResultFilesFailure(const QString &text, const QString &retrievedDownload, bool cancelled)
{
    // Without a retrieved download, the text is shown as given.
    const QString told =
        retrievedDownload.isEmpty() ? text : text + u'\r' + RetrievedDownloadKeptText(retrievedDownload);
    TellFilesNotPlaced(told, cancelled, QStringLiteral("File handle error"), MB_OK | MB_ICONERROR,
                       QStringLiteral("Conversion failed"));
}

} // namespace pelagon
