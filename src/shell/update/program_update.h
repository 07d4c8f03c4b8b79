#pragma once

#include "shell/update/download_evaluation.h"
#include "shell/update/multi_downloader.h"
#include "shell/update/update_check_tree.h"
#include "shell/update/update_index.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace pelagon {

// What the update shows; the Qt dialogs implement it, tests record it.
class IUpdateView {
public:
    virtual ~IUpdateView() = default;
    virtual void ShowMessage(const QString &text) = 0;
    // The selection dialog, modal: true on OK with at least one file ticked.
    virtual bool SelectFiles(TUpdateCheckTree &tree, const QStringList &changeLog) = 0;
    // A progress window for the pass; not modal.
    virtual void ShowProgress(TMultiDownloader &downloader) = 0;
    virtual TDownloadDecision AskDownloadQuestion(const TDownloadQuestion &question) = 0;
    enum class TIcon { Information, Exclamation, Stop };
    virtual void ShowResult(const QString &caption, const QString &text, TIcon icon) = 0;
    // "Restart Application": true on OK.
    virtual bool AskRestart() = 0;
    virtual void Restart() = 0;
};

// One update source.
struct rUpdateInfo {
    QString Caption;
    QString IndexFile;
};

// The program's update: an index pass over its two sources (the application
// archive, the help manuals), the user's choice, then a pass that fetches,
// checks, stores and applies the chosen files.
class tMarluneUpdate : public QObject {
public:
    // The folders default to the data folder's "updates" and "hlp" and the
    // running executable.
    tMarluneUpdate(IUpdateView &view, QObject *parent = nullptr);
    ~tMarluneUpdate() override;

    int Count() const { return 2; }
    rUpdateInfo GetSource(int i) const;

    // "Update"/"Last" := today, then the index pass. A silent check says
    // nothing when it cannot run.
    void Check(bool silent);
    bool HasUpdateRights() const;
    bool Busy() const { return busy_; }
    bool RestartNeeded() const { return restartNeeded_; }

    QString ProgramName;
    QString OwnVersion;
    QString UpdatesFolder;
    QString HelpFolder;
    QString ExeFile;
    QString ExeName = QStringLiteral("pelagon");
    QString BaseUrl;          // empty: read from the settings on each check
    int ReadTimeoutMs = 2000; // (tests shorten it)

private:
    QString SourceBaseUrl() const;
    void OnIndexReceived(const QByteArray *data, const QString &name);
    void OnSelectDownloadFiles();
    void OnUpdateComplete(const QString &resultText);
    void StartPass(const QString &caption, bool silent, std::vector<TDownloadJob> jobs,
                   void (tMarluneUpdate::*done)(const QString &));
    void OnIndexPassDone(const QString &) { OnSelectDownloadFiles(); }

    IUpdateView &view_;
    bool busy_ = false;
    bool silent_ = false;
    bool restartNeeded_ = false;
    TUpdateCheckTree tree_;
    QStringList changeLog_;
    QStringList indexRefusals_;
    QString baseUrl_;
    QByteArray pendingSha256_;
    int ticked_ = 0;
    int applied_ = 0;
    std::unique_ptr<TMultiDownloader> downloader_;
};

// Called once at start-up: a silent check when "Check" and "Days" ask for one.
void StartAutomaticUpdateCheck(tMarluneUpdate &update);

} // namespace pelagon
