/*
 * Runs the program's update in two downloader passes started from the GUI thread. Check verifies
 * the server address and the rights to the executable's folder, records today as the last check,
 * and starts a pass that fetches one index file per source. OnIndexReceived turns each index into
 * one group of the check tree. When that pass ends, OnSelectDownloadFiles reports refused indexes,
 * lets the user tick files, and starts a second pass whose callback checks, stores and applies
 * each application archive or stores each help manual. OnUpdateComplete compares applied files
 * with ticked ones to choose the result shown, and busy_ blocks a new check until then.
 */
#include "shell/update/program_update.h"

#include "core/services/event_log.h"
#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "pelagon_version.h"
#include "platform/app_paths.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "shell/update/multi_downloader.h"
#include "shell/update/update_apply.h"
#include "shell/update/update_archive.h"
#include "shell/update/update_schedule.h"
#include "shell/update/update_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace pelagon {

namespace {

// Added to an application archive's name to get its checksum file, which is fetched just before
// the archive; the callback uses the same suffix to tell the two apart.
const QString Sha256Suffix = QStringLiteral(".sha256");

[[noreturn]] void Refuse(const QString &text)
{
    // Thrown from a download callback, so the downloader ends the pass with this text and
    // OnUpdateComplete reports it as an error.
    throw std::runtime_error(text.toStdString());
}

} // namespace

tMarluneUpdate::tMarluneUpdate(IUpdateView &view, QObject *parent) : QObject(parent), view_(view)
{
    ProgramName = pelagon::ProgramName();
    // The index lists versions as major.minor.
    OwnVersion = QStringLiteral("%1.%2").arg(PELAGON_VERSION_MAJOR).arg(PELAGON_VERSION_MINOR);
    UpdatesFolder = ProgramUpdatesFolder();
    HelpFolder = DataFolder() + QStringLiteral("/hlp");
    ExeFile = QCoreApplication::applicationFilePath();
}

tMarluneUpdate::~tMarluneUpdate() = default;

rUpdateInfo tMarluneUpdate::GetSource(int i) const
{
    // Source 0 is the application and any other index is the help source; with ProgramName P the
    // index files are P_Log.txt and P_hlp.txt.
    if (i == 0)
        return {QStringLiteral("Application - Recommended update"), ProgramName + QStringLiteral("_Log.txt")};
    return {QStringLiteral("Help - Optional updates"), ProgramName + QStringLiteral("_hlp.txt")};
}

QString tMarluneUpdate::SourceBaseUrl() const
{
    // The result is the same with or without a final slash on the base: base + "/updates/" +
    // ProgramName + "/", which keeps the trailing "/" that TDownloadJob.BaseUrl needs.
    QString base = baseUrl_;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("updates/") + ProgramName + QLatin1Char('/');
}

bool tMarluneUpdate::HasUpdateRights() const
{
    // The executable is replaced in its own folder, which must be writable.
    QFile probe(QFileInfo(ExeFile).absolutePath() + QStringLiteral("/tmp.exe"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The probe is removed again, so the folder is left as it was found.
    probe.close();
    probe.remove();
    return true;
}

void tMarluneUpdate::Check(bool silent)
{
    // A second check while a pass or the selection is still pending is dropped without a message,
    // even when it is not silent.
    if (busy_)
        return;
    // The resolved address is kept in baseUrl_, so both passes use the same server even if the
    // settings change in between.
    baseUrl_ = BaseUrl.isEmpty() ? UpdateBaseUrl() : BaseUrl;
    if (baseUrl_.isEmpty()) {
        if (!silent)
            view_.ShowMessage(QStringLiteral("No update server is set"));
        return;
    }
    if (!IsAllowedUpdateUrl(QUrl(SourceBaseUrl()))) {
        if (!silent)
            view_.ShowMessage(QStringLiteral("The update server must be reached over https"));
        return;
    }
    if (!HasUpdateRights()) {
        const QString text = QStringLiteral("Administrator rights are needed to update\rPlease follow update instructions at ")
                             + WebSite();
        if (silent)
            EventLog::Add(text);
        else
            view_.ShowMessage(text);
        return;
    }
    // The day is recorded before anything is fetched, so a check that fails or is cancelled still
    // counts for the automatic schedule.
    const std::int32_t today = TodayDayNumber();
    Shell().RegistryValues.UpdateLast = today;
    if (Registry().FileName().isEmpty())
        Registry().SetFileName(RegistryFileName());
    Registry().WriteInteger(QStringLiteral("Update"), QStringLiteral("Last"), today);
    if (EnsureFolder(ConfigFolder()))
        Registry().Save();

    busy_ = true;
    silent_ = silent;
    // A new check starts from empty state; groups are added as the indexes arrive, so group
    // numbers follow source numbers.
    tree_.Clear();
    changeLog_.clear();
    indexRefusals_.clear();
    std::vector<TDownloadJob> jobs;
    for (int i = 0; i < Count(); ++i) {
        TDownloadJob job;
        job.Caption = GetSource(i).Caption;
        job.BaseUrl = SourceBaseUrl();
        job.Files = {GetSource(i).IndexFile};
        job.Tags = {0.0};
        // The tag is not used for index files; the file name tells which source arrived.
        job.Callback = [this](const QByteArray *data, const QString &name, double) { OnIndexReceived(data, name); };
        jobs.push_back(std::move(job));
    }
    StartPass(QStringLiteral("Checking for Updates"), silent, std::move(jobs), &tMarluneUpdate::OnIndexPassDone);
}

void tMarluneUpdate::StartPass(const QString &caption, bool silent, std::vector<TDownloadJob> jobs,
                               void (tMarluneUpdate::*done)(const QString &))
{
    // Each pass gets a new downloader, and the downloader's questions are passed on to the view.
    downloader_ = std::make_unique<TMultiDownloader>(
        caption, silent, std::move(jobs),
        [this](const TDownloadQuestion &question) { return view_.AskDownloadQuestion(question); });
    downloader_->ReadTimeoutMs = ReadTimeoutMs;
    connect(downloader_.get(), &TMultiDownloader::Finished, this, [this, done](const QString &text) {
        // Freed once its signal has returned; the next pass may start meanwhile.
        if (TMultiDownloader *finished = downloader_.release())
            finished->deleteLater();
        // After the progress window has closed on the same signal.
        QTimer::singleShot(0, this, Guarded(QStringLiteral("Program update"), [this, done, text] { (this->*done)(text); }));
    });
    view_.ShowProgress(*downloader_);
    downloader_->Start();
}

void tMarluneUpdate::OnIndexReceived(const QByteArray *data, const QString &name)
{
    // One group is added per arriving index, in job order, so the group count before adding is
    // this source's number. The group is added even when no data came, which keeps the help group
    // at index 1.
    const int source = tree_.GroupCount();
    tree_.AddGroup(GetSource(source).Caption);
    if (!data)
        return;
    const QStringList lines = SplitIndexLines(*data);
    RArrayOfFile files;
    // The application index also gives the change log and a possible refusal; the help index is
    // compared with the manuals already in HelpFolder.
    if (name == GetSource(0).IndexFile) {
        TApplicationOffer offer = ApplicationList(lines, OwnVersion, ProgramName);
        files = offer.Files;
        changeLog_ = offer.ChangeLog;
        if (!offer.Refusal.isEmpty())
            indexRefusals_.append(offer.Refusal);
    } else {
        files = HelpFileList(lines, ListLocalFiles(HelpFolder, QStringLiteral("*.pdf")));
    }
    for (const TFile &file : files)
        tree_.AddFile(file.Name, file.Date, file.Extra, file.Size);
}

void tMarluneUpdate::OnSelectDownloadFiles()
{
    // A refused index is told before anything else is offered; a silent
    // check keeps it for the log.
    for (const QString &refusal : std::as_const(indexRefusals_)) {
        EventLog::Add(refusal);
        if (!silent_)
            view_.ShowMessage(refusal);
    }
    // "No updates available" is shown only when no refusal was reported, so the user does not get
    // two messages for the same check.
    if (tree_.FileCount() == 0) {
        busy_ = false;
        if (!silent_ && indexRefusals_.isEmpty())
            view_.ShowMessage(QStringLiteral("No updates available"));
        return;
    }
    // A cancelled dialog or a selection with nothing ticked ends the update and clears busy_.
    if (!view_.SelectFiles(tree_, changeLog_) || tree_.CheckedCount() == 0) {
        busy_ = false;
        return;
    }
    // ticked_ counts only ticked files, not the added checksum files; applied_ counts files stored
    // or applied, and the two are compared when the pass ends.
    ticked_ = tree_.CheckedCount();
    applied_ = 0;
    pendingSha256_.clear();
    std::vector<TDownloadJob> jobs;
    for (int g = 0; g < tree_.GroupCount(); ++g) {
        const TCheckGroup &group = tree_.GetGroup(g);
        if (!group.HasChecked())
            continue;
        TDownloadJob job;
        job.Caption = group.Caption;
        job.BaseUrl = SourceBaseUrl();
        // Group 0 is the application because the groups follow the source order.
        const bool application = g == 0;
        for (const tFileCheckBox &box : group.Files) {
            if (!box.Checked)
                continue;
            if (application) {
                // The archive's checksum comes first, so the archive is
                // judged as soon as it has arrived.
                job.Files.append(box.FileName + Sha256Suffix);
                job.Tags.push_back(0.0);
                job.Sizes.push_back(-1);
            }
            // For a ticked archive named A the job holds A.sha256 (tag 0, size -1) and then A (its
            // date, its listed size).
            job.Files.append(box.FileName);
            job.Tags.push_back(box.Date);
            // Every offered file has a listed size (an archive of 0 bytes is
            // refused by the index); a manual listed with 0 must arrive empty.
            job.Sizes.push_back(box.Size);
        }
        job.Callback = [this, application](const QByteArray *data, const QString &name, double tag) {
            // The checksum is kept for the archive that follows; a checksum file that was ignored
            // leaves an empty value.
            if (application && name.endsWith(Sha256Suffix)) {
                pendingSha256_ = data ? *data : QByteArray();
                return;
            }
            // An ignored file is neither stored nor counted, so applied_ stays below ticked_ and
            // the result reads as incomplete.
            if (!data)
                return;
            if (application) {
                // A mismatch throws, which ends the pass with this text before the archive is
                // stored.
                if (!Sha256Matches(*data, pendingSha256_))
                    Refuse(QStringLiteral("The checksum of %1 does not match").arg(name));
                QString error;
                // The archive is stored with tag 0 and then applied; the apply sets restartNeeded_
                // when it replaces the executable.
                if (!StoreDownloadedFile(UpdatesFolder, *data, name, 0.0, &error)
                    || !ApplyApplicationArchive(UpdatesFolder, name, ExeName, ExeFile, restartNeeded_, &error))
                    Refuse(error);
            } else {
                QString error;
                // A manual is stored with its listed date as the tag.
                if (!StoreDownloadedFile(HelpFolder, *data, name, tag, &error))
                    Refuse(error);
            }
            ++applied_;
        };
        jobs.push_back(std::move(job));
    }
    StartPass(QStringLiteral("Receiving Updates"), false, std::move(jobs), &tMarluneUpdate::OnUpdateComplete);
}

void tMarluneUpdate::OnUpdateComplete(const QString &resultText)
{
    busy_ = false;
    // All ticked files applied means complete. A normal end with fewer files, or a cancel, means
    // incomplete. Any other text is an error.
    if (resultText.isEmpty() && applied_ == ticked_)
        view_.ShowResult(QStringLiteral("Update complete"), QStringLiteral("Selected files have been updated "),
                         IUpdateView::TIcon::Information);
    else if (resultText.isEmpty() || resultText == QStringLiteral("Update canceled"))
        view_.ShowResult(QStringLiteral("Update incomplete"), QStringLiteral("Not all files were updated "),
                         IUpdateView::TIcon::Exclamation);
    else {
        const QString text = QStringLiteral("An error occured\r") + resultText;
        // The update window's own box tells it; the log keeps it as well.
        LogFailure(text, QStringLiteral("Update error"));
        view_.ShowResult(QStringLiteral("Update error"), text, IUpdateView::TIcon::Stop);
    }
    // The restart question is asked after every outcome, because an archive applied earlier in the
    // pass may have set restartNeeded_ before a later file failed.
    if (restartNeeded_ && view_.AskRestart())
        view_.Restart();
}

void StartAutomaticUpdateCheck(tMarluneUpdate &update)
{
    const TRegistryValues &values = Shell().RegistryValues;
    // The "Check" mode, the "Days" interval, the last check day and today decide whether a silent
    // check runs now.
    if (IsAutomaticCheckDue(values.UpdateCheck, values.UpdateDays, values.UpdateLast, TodayDayNumber()))
        update.Check(true);
}

} // namespace pelagon
