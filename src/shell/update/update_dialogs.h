#pragma once

#include "shell/update/program_update.h"
#include "shell/update/settings_pages.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QListWidget;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace pelagon {

// "Select software and help updates": one group per source with a box per
// file, over a TUpdateCheckTree; the change log on the right when there is one.
class TUpdateGUI : public QDialog {
public:
    explicit TUpdateGUI(QWidget *parent = nullptr);
    bool Execute(TUpdateCheckTree &tree, const QStringList &changeLog);

    QLabel *FilesLbl = nullptr;
    QLabel *SizeLbl = nullptr;
    QPushButton *OkBtn = nullptr;
    QTextEdit *ChangeLogTxt = nullptr;

private:
    void Rebuild();
    void Refresh();

    TUpdateCheckTree *tree_ = nullptr;
    QWidget *treeBox_ = nullptr;
    QVBoxLayout *treeLayout_ = nullptr;
    std::vector<QCheckBox *> headers_;
    std::vector<std::vector<QCheckBox *>> boxes_;
};

// The progress window of one pass; not modal, closes itself at the pass's end.
class TMultiDownloaderGUI : public QDialog {
public:
    TMultiDownloaderGUI(TMultiDownloader &downloader, QWidget *parent = nullptr);

    QListWidget *JobsLst = nullptr;
    QLabel *StateLbl = nullptr;
    QLabel *FileLbl = nullptr;
    QLabel *TransferLbl = nullptr;
    QLabel *EtaLbl = nullptr;
    QLabel *SizeLbl = nullptr;
    QProgressBar *ProgressBar = nullptr;

protected:
    // Cancel, Escape or the window's close button: asks "Cancel operation?"
    // while the pass runs; once the pass has ended it just closes.
    void reject() override;

private:
    void Tick();
    void PassFinished();

    QPointer<TMultiDownloader> downloader_;
    // The pass reported its end: its worker may still be winding down, yet
    // there is nothing left to cancel.
    bool finished_ = false;
    // The open "Cancel operation?" question, closed when the pass ends meanwhile.
    QPointer<QMessageBox> question_;
    QTimer *timer_ = nullptr;
    std::int64_t rateBytes_ = 0;
    qint64 rateTimeMs_ = 0;
};

// "Settings": pages "Update", "Startup" and "Conversion", each saved only
// when the user changed it.
class TSettingsGUI : public QDialog {
public:
    explicit TSettingsGUI(QWidget *parent = nullptr);
    // Loads, shows modally, saves the changed pages on OK; true on OK.
    bool Execute(bool showConversion);

    QRadioButton *UpdateManuallyRdo = nullptr;
    QRadioButton *UpdateEveryXRdo = nullptr;
    QRadioButton *UpdateAlwaysRdo = nullptr;
    QSpinBox *UpdateEveryXSpn = nullptr;
    QLabel *UpdateLastLbl = nullptr;
    QCheckBox *Startup_RunSimpleWizard = nullptr;
    QCheckBox *ZeroPressureChk = nullptr;

private:
    TSettingsPages pages_;
    bool loading_ = false;
    QTabWidget *tabs_ = nullptr;
};

// The update's dialogs, as the running program shows them.
class TQtUpdateView : public IUpdateView {
public:
    explicit TQtUpdateView(QWidget *parent) : parent_(parent) {}
    void ShowMessage(const QString &text) override;
    bool SelectFiles(TUpdateCheckTree &tree, const QStringList &changeLog) override;
    void ShowProgress(TMultiDownloader &downloader) override;
    TDownloadDecision AskDownloadQuestion(const TDownloadQuestion &question) override;
    void ShowResult(const QString &caption, const QString &text, TIcon icon) override;
    bool AskRestart() override;
    void Restart() override;

private:
    QPointer<QWidget> parent_;
};

} // namespace pelagon
