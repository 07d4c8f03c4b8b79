/*
 * Qt dialogs of the update flow: file selection, download progress, settings, and a view that
 * turns the update's questions and messages into message boxes. TUpdateGUI mirrors a
 * TUpdateCheckTree: each click goes to the tree, and Refresh then copies every tick, lock and
 * header state back, so the tree holds the only state. TMultiDownloaderGUI is modeless and deletes
 * itself when closed; it polls the downloader on a timer, closes when the downloader reports
 * Finished, and asks before it aborts a running pass. TSettingsGUI loads the settings pages on
 * each Execute and saves them only on OK.
 */
#include "shell/update/update_dialogs.h"

#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "shell/update/multi_downloader.h"
#include "shell/update/update_schedule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace pelagon {

TUpdateGUI::TUpdateGUI(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select software and help updates"));
    auto *splitter = new QSplitter(this);
    auto *panel = new QWidget(splitter);
    panel->setMinimumSize(200, 140);
    auto *panelLayout = new QVBoxLayout(panel);
    FilesLbl = new QLabel(QStringLiteral("Files Selected: 0"), panel);
    SizeLbl = new QLabel(QStringLiteral("Total Size: 0"), panel);
    auto *scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    treeBox_ = new QWidget(scroll);
    treeLayout_ = new QVBoxLayout(treeBox_);
    // The stretch stays last; Rebuild inserts the group panels before it, so they pack at the top.
    treeLayout_->addStretch();
    scroll->setWidget(treeBox_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, panel);
    OkBtn = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled; Refresh enables it only while at least one file is ticked.
    OkBtn->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    panelLayout->addWidget(FilesLbl);
    panelLayout->addWidget(SizeLbl);
    panelLayout->addWidget(scroll, 1);
    panelLayout->addWidget(buttons);
    ChangeLogTxt = new QTextEdit(splitter);
    ChangeLogTxt->setReadOnly(true);
    ChangeLogTxt->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

bool TUpdateGUI::Execute(TUpdateCheckTree &tree, const QStringList &changeLog)
{
    // The tree is borrowed only for the span of exec() and cleared afterwards; the click handlers
    // and Refresh dereference it.
    tree_ = &tree;
    Rebuild();
    ChangeLogTxt->clear();
    // The log from the version line on.
    const QStringList shown = changeLog.mid(1);
    ChangeLogTxt->setPlainText(shown.join(QLatin1Char('\n')));
    ChangeLogTxt->setVisible(!shown.isEmpty());
    // 211 wide with the file panel alone, 561 when the change log is shown beside it.
    resize(shown.isEmpty() ? 211 : 561, 360);
    const bool ok = exec() == QDialog::Accepted;
    tree_ = nullptr;
    return ok;
}

void TUpdateGUI::Rebuild()
{
    // Deleting each header's parent panel also deletes that group's file boxes, so the old tree is
    // gone before the new one is built.
    for (QCheckBox *header : headers_)
        delete header->parentWidget();
    headers_.clear();
    boxes_.clear();
    for (int g = 0; g < tree_->GroupCount(); ++g) {
        const TCheckGroup &group = tree_->GetGroup(g);
        auto *panel = new QWidget(treeBox_);
        auto *layout = new QVBoxLayout(panel);
        auto *header = new QCheckBox(group.Caption, panel);
        header->setTristate(true);
        layout->addWidget(header);
        // A group without files shows no panel but still gets a header and an empty row in boxes_,
        // so indices stay equal to the tree's group indices.
        panel->setVisible(group.FileCount() > 0);
        headers_.push_back(header);
        boxes_.emplace_back();
        for (int f = 0; f < group.FileCount(); ++f) {
            auto *box = new QCheckBox(group.Files[static_cast<std::size_t>(f)].Caption(), panel);
            box->setContentsMargins(10, 0, 0, 0);
            layout->addWidget(box);
            boxes_.back().push_back(box);
            // g and f map straight to the tree's group and file. Refresh redraws every group,
            // because dependencies can lock files in other groups.
            connect(box, &QCheckBox::clicked, this, [this, g, f](bool checked) {
                tree_->FileClick(g, f, checked);
                Refresh();
            });
        }
        connect(header, &QCheckBox::clicked, this, [this, g, header] {
            // A click on a tri-state box cycles through grayed; any click that
            // is not "untick" ticks every enabled file.
            tree_->HeaderClick(g, header->checkState() != Qt::Unchecked);
            Refresh();
        });
        // count() - 1 puts the panel just before the trailing stretch.
        treeLayout_->insertWidget(treeLayout_->count() - 1, panel);
    }
    Refresh();
}

void TUpdateGUI::Refresh()
{
    for (int g = 0; g < tree_->GroupCount(); ++g) {
        const TCheckGroup &group = tree_->GetGroup(g);
        // Signals are blocked while the model's header state is written, so the redraw is not
        // taken for a user change.
        const QSignalBlocker blocker(headers_[static_cast<std::size_t>(g)]);
        headers_[static_cast<std::size_t>(g)]->setCheckState(
            group.Header == TCheckState::Ticked ? Qt::Checked
                                                : (group.Header == TCheckState::Grayed ? Qt::PartiallyChecked : Qt::Unchecked));
        for (int f = 0; f < group.FileCount(); ++f) {
            QCheckBox *box = boxes_[static_cast<std::size_t>(g)][static_cast<std::size_t>(f)];
            box->setChecked(group.Files[static_cast<std::size_t>(f)].Checked);
            box->setEnabled(group.Files[static_cast<std::size_t>(f)].Enabled);
        }
    }
    FilesLbl->setText(QStringLiteral("Files Selected: ") + QString::number(tree_->CheckedCount()));
    SizeLbl->setText(QStringLiteral("Total Size: ") + FormatScaledValue(static_cast<double>(tree_->CheckedSize()))
                     + QStringLiteral("B"));
    OkBtn->setEnabled(tree_->CheckedCount() > 0);
}

TMultiDownloaderGUI::TMultiDownloaderGUI(TMultiDownloader &downloader, QWidget *parent)
    : QDialog(parent), downloader_(&downloader)
{
    // Deletes itself when closed and is modeless, so ShowProgress returns at once while the
    // download runs.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(downloader.Caption());
    auto *layout = new QVBoxLayout(this);
    JobsLst = new QListWidget(this);
    JobsLst->addItems(downloader.JobCaptions());
    StateLbl = new QLabel(QStringLiteral("Connecting"), this);
    FileLbl = new QLabel(this);
    TransferLbl = new QLabel(this);
    EtaLbl = new QLabel(this);
    SizeLbl = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &TMultiDownloaderGUI::reject);
    for (QWidget *widget : std::initializer_list<QWidget *>{JobsLst, StateLbl, FileLbl, TransferLbl, EtaLbl, SizeLbl,
                                                            ProgressBar, cancel})
        layout->addWidget(widget);
    // The downloader's Finished signal ends the window; the timer only redraws.
    connect(&downloader, &TMultiDownloader::Finished, this, &TMultiDownloaderGUI::PassFinished);
    timer_ = new QTimer(this);
    // Polls every 200 ms; downloader_ points to a downloader this window does not own.
    connect(timer_, &QTimer::timeout, this, Guarded(QStringLiteral("Program update"), [this] { Tick(); }));
    timer_->start(200);
}

void TMultiDownloaderGUI::Tick()
{
    if (!downloader_)
        return;
    const TDownloadProgress progress = downloader_->Progress();
    if (progress.Job < JobsLst->count())
        JobsLst->setCurrentRow(progress.Job);
    StateLbl->setText(progress.HeadersArrived
                          ? QStringLiteral("Downloading file %1 of %2").arg(progress.Done).arg(progress.Total)
                          : QStringLiteral("Connecting"));
    FileLbl->setText(QStringLiteral("File: ") + progress.File);
    // An Expected size of zero or less shows an empty bar and no size line.
    const std::int64_t total = progress.Expected > 0 ? progress.Expected : 0;
    // In permille, so that any size fits the bar's range.
    ProgressBar->setMaximum(1000);
    // 307200 bytes received of 1228800 expected gives 307200 * 1000 / 1228800 = 250 permille; min
    // holds the bar at 1000 if more arrives than expected.
    ProgressBar->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(progress.Received * 1000 / total, 1000)) : 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The rate baseline resets on the first tick and whenever Received falls, as when the next
    // file starts from zero, so a rate never spans two files.
    if (progress.Received < rateBytes_ || rateTimeMs_ == 0) {
        rateBytes_ = progress.Received;
        rateTimeMs_ = now;
    } else if (now - rateTimeMs_ >= 500) {
        const double rate = static_cast<double>(progress.Received - rateBytes_) * 1000.0 / static_cast<double>(now - rateTimeMs_);
        TransferLbl->setText(QStringLiteral("Transfer: ") + FormatScaledValue(rate) + QStringLiteral("B/s"));
        if (rate > 0 && total > progress.Received)
            EtaLbl->setText(QStringLiteral("ETA: ") + FormatScaledTime(static_cast<double>(total - progress.Received) / rate));
        rateBytes_ = progress.Received;
        rateTimeMs_ = now;
    }
    if (total > 0) {
        // One unit, chosen from the total alone, is used for both numbers so they read on one
        // scale: 5,000,000 falls below 1024 after two divisions, giving unit 2; the unit never
        // exceeds 4.
        int unit = 0;
        for (double scaled = static_cast<double>(total); scaled >= 1024.0 && unit < 4; scaled /= 1024.0)
            ++unit;
        SizeLbl->setText(FormatScaledValue(static_cast<double>(progress.Received), unit) + QStringLiteral("B of ")
                         + FormatScaledValue(static_cast<double>(total), unit) + QStringLiteral("B"));
    }
}

void TMultiDownloaderGUI::PassFinished()
{
    // Set first so that reject, which a close also reaches, goes straight to QDialog::reject
    // without asking.
    finished_ = true;
    if (question_) {
        // reject() closes the window when the question returns.
        question_->reject();
        return;
    }
    close();
}

void TMultiDownloaderGUI::reject()
{
    // While a pass runs, Cancel or closing the window asks first; another request while the
    // question is open is ignored.
    if (!finished_ && downloader_ && downloader_->IsRunning()) {
        if (question_)
            return;
        QMessageBox question(QMessageBox::Question, QStringLiteral("Cancel Operation"),
                             QStringLiteral("Cancel operation?"), QMessageBox::Yes | QMessageBox::No, this);
        question_ = &question;
        const int answer = question.exec();
        question_ = nullptr;
        // Finished can arrive inside the question's own event loop; PassFinished then rejected the
        // question, and the window now closes without aborting.
        if (finished_) {
            QDialog::reject();
            return;
        }
        // Yes only asks the downloader to abort; No leaves the pass running.
        if (answer == QMessageBox::Yes)
            downloader_->Abort();
        return; // closes when the pass reports its end
    }
    // Nothing is running or the pass has ended, so the window closes at once.
    QDialog::reject();
}

TSettingsGUI::TSettingsGUI(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    tabs_ = new QTabWidget(this);
    auto *update = new QWidget(tabs_);
    auto *group = new QGroupBox(QStringLiteral("Check for updates"), update);
    UpdateManuallyRdo = new QRadioButton(QStringLiteral("Manually"), group);
    UpdateEveryXRdo = new QRadioButton(QStringLiteral("Every"), group);
    UpdateEveryXSpn = new QSpinBox(group);
    // The day interval runs from 1 to 90; 30 holds only until Execute loads the stored value.
    UpdateEveryXSpn->setRange(1, 90);
    UpdateEveryXSpn->setValue(30);
    UpdateAlwaysRdo = new QRadioButton(group);
    UpdateLastLbl = new QLabel(update);
    auto *every = new QHBoxLayout;
    every->addWidget(UpdateEveryXRdo);
    every->addWidget(UpdateEveryXSpn);
    every->addWidget(new QLabel(QStringLiteral("days"), group));
    every->addStretch();
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(UpdateManuallyRdo);
    groupLayout->addLayout(every);
    groupLayout->addWidget(UpdateAlwaysRdo);
    auto *updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(group);
    updateLayout->addWidget(UpdateLastLbl);
    tabs_->addTab(update, QStringLiteral("Update"));
    auto *startup = new QWidget(tabs_);
    Startup_RunSimpleWizard = new QCheckBox(QStringLiteral("Launch connection wizard"), startup);
    // The partial state stands for the stored value 0 (see Execute).
    Startup_RunSimpleWizard->setTristate(true);
    (new QVBoxLayout(startup))->addWidget(Startup_RunSimpleWizard);
    tabs_->addTab(startup, QStringLiteral("Startup"));
    auto *conversion = new QWidget(tabs_);
    ZeroPressureChk = new QCheckBox(QStringLiteral("Set pressure to zero if negative"), conversion);
    (new QVBoxLayout(conversion))->addWidget(ZeroPressureChk);
    tabs_->addTab(conversion, QStringLiteral("Conversion"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    // Change flags are set only by user actions: loading_ is true while Execute fills the widgets,
    // so the spin box's valueChanged from setValue marks nothing.
    const auto updateChanged = [this] {
        if (!loading_)
            pages_.UpdateChanged = true;
    };
    for (QRadioButton *button : {UpdateManuallyRdo, UpdateEveryXRdo, UpdateAlwaysRdo})
        connect(button, &QRadioButton::clicked, this, updateChanged);
    connect(UpdateEveryXSpn, &QSpinBox::valueChanged, this, updateChanged);
    connect(Startup_RunSimpleWizard, &QCheckBox::clicked, this, [this] {
        if (!loading_)
            pages_.StartupChanged = true;
    });
    connect(ZeroPressureChk, &QCheckBox::clicked, this, [this] {
        if (!loading_)
            pages_.ConversionChanged = true;
    });
}

bool TSettingsGUI::Execute(bool showConversion)
{
    loading_ = true;
    // Each Execute reloads the stored pages, discarding whatever a cancelled run left in pages_.
    pages_ = LoadSettingsPages();
    UpdateAlwaysRdo->setText(QStringLiteral("Every time ") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                             + QStringLiteral(" is run"));
    UpdateLastLbl->setText(LastCheckText(pages_.Last, TodayDayNumber()));
    (pages_.Check == 0 ? UpdateManuallyRdo : (pages_.Check == 1 ? UpdateEveryXRdo : UpdateAlwaysRdo))->setChecked(true);
    UpdateEveryXSpn->setValue(pages_.Days);
    // WizardStartup 1 is unticked, 2 ticked, and any other value partial; after exec the partial
    // state is written back as 0.
    Startup_RunSimpleWizard->setCheckState(pages_.WizardStartup == 1 ? Qt::Unchecked
                                           : (pages_.WizardStartup == 2 ? Qt::Checked : Qt::PartiallyChecked));
    ZeroPressureChk->setChecked(pages_.ZeroPressure);
    // Index 2 is the Conversion tab, the third one added.
    tabs_->setTabVisible(2, showConversion);
    loading_ = false;
    if (exec() != QDialog::Accepted)
        return false;
    pages_.Check = UpdateManuallyRdo->isChecked() ? 0 : (UpdateEveryXRdo->isChecked() ? 1 : 2);
    pages_.Days = UpdateEveryXSpn->value();
    const Qt::CheckState startup = Startup_RunSimpleWizard->checkState();
    pages_.WizardStartup = startup == Qt::Unchecked ? 1 : (startup == Qt::Checked ? 2 : 0);
    pages_.ZeroPressure = ZeroPressureChk->isChecked();
    QString error;
    // A failed save is reported to the user, yet Execute still returns true because the user
    // accepted.
    if (!SaveSettingsPages(pages_, &error))
        ShowLoggedFailure(error, QStringLiteral("Settings"), MB_OK | MB_ICONWARNING);
    return true;
}

void TQtUpdateView::ShowMessage(const QString &text)
{
    // Each "\r" in the text becomes "\n" before it is shown.
    QMessageBox::information(parent_, QCoreApplication::applicationName(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

bool TQtUpdateView::SelectFiles(TUpdateCheckTree &tree, const QStringList &changeLog)
{
    // A new dialog for each selection, destroyed when this returns.
    TUpdateGUI dialog(parent_);
    return dialog.Execute(tree, changeLog);
}

void TQtUpdateView::ShowProgress(TMultiDownloader &downloader)
{
    // Not owned here: the window deletes itself when closed.
    auto *window = new TMultiDownloaderGUI(downloader, parent_);
    window->show();
}

TDownloadDecision TQtUpdateView::AskDownloadQuestion(const TDownloadQuestion &question)
{
    const auto answer = QMessageBox::critical(parent_, question.Caption, question.Text,
                                              QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    // Any answer other than Retry or Ignore counts as Abort.
    return answer == QMessageBox::Retry ? TDownloadDecision::Retry
                                        : (answer == QMessageBox::Ignore ? TDownloadDecision::Ignore : TDownloadDecision::Abort);
}

void TQtUpdateView::ShowResult(const QString &caption, const QString &text, TIcon icon)
{
    const QMessageBox::Icon shown = icon == TIcon::Information
                                        ? QMessageBox::Information
                                        : (icon == TIcon::Exclamation ? QMessageBox::Warning : QMessageBox::Critical);
    // Opened without blocking and deleted when closed, so the caller goes on at once; "\r" becomes
    // "\n" as in ShowMessage.
    auto *box = new QMessageBox(shown, caption, QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TQtUpdateView::AskRestart()
{
    return QMessageBox::question(parent_, QStringLiteral("Restart Application"),
                                 QStringLiteral("For the changes to take effect\nthe application must be restarted"),
                                 QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void TQtUpdateView::Restart()
{
    // The main window may refuse to close. processEvents lets the close finish first; a new copy
    // is started and the application quits only when the window is gone or hidden, or the
    // application is already closing down. Otherwise nothing more happens.
    if (parent_)
        parent_->close();
    QCoreApplication::processEvents();
    if (QCoreApplication::closingDown() || !parent_ || !parent_->isVisible()) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
        QCoreApplication::quit();
    }
}

} // namespace pelagon
