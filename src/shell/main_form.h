#pragma once

#include "core/services/chart_services.h"
#include "core/services/gui_posting.h"
#include "core/model/logger_type.h"
#include "shell/main_form_host.h"
#include "shell/main_frame_state.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;

namespace pelagon {

class IRecorderOperationsHost;

// The program's MDI main window: the menus, the status bar and the child
// windows. Its state and decisions live in MainFrameState; the window only
// shows them. While it exists it is the program's IMainWindowServices and
// receives the status-bar posts of the workers; the menu commands reach it
// as their IMainFormHost.
class TMainForm : public QMainWindow, public IMainFormStatusReceiver, public IMainFormHost {
    Q_OBJECT

public:
    // The creation of the main window; shows it. arguments are the
    // command-line arguments without the program name. Throws EKelvaraError
    // ("Cannot create " + folder) when a data folder cannot be made.
    TMainForm(std::uint8_t edition, const QStringList &arguments);
    ~TMainForm() override;

    QMainWindow *Window() override { return this; }
    MainFrameState &State() override { return state_; }
    const MainFrameState &State() const { return state_; }

    // Menu items and menus by item name; null when there is none.
    QAction *MenuAction(const QString &name) const override;
    QMenu *Menu(const QString &name) const override;
    QMdiArea *MdiArea() const override { return mdiArea_; }
    // The text a status panel shows.
    QString PanelText(int panel) const;

    // The data path as the main-window services keep it.
    QString GetDataPath() const;
    void SetDataPath(const QString &path);
    void CalcMidStartDateTime(bool showErrors);
    void ShowLinkIndicator() override { state_.ShowLinkIndicator(); }
    void BatteryRemainingTimerTimer() { state_.BatteryRemainingTimerTick(); }
    // False while a recorder operation holds the link.
    bool OpenPortAndPowerOn() override { return state_.OpenPortAndPowerOn(); }

    // A worker's recorder-type change: closes the child windows and switches
    // the type; a folder that cannot be made is reported, not thrown.
    void SetRecorderType(TLoggerType type) override;
    // "New Recorder Type" (mode 0) and the wizards' "Recorder Type" step
    // (mode -1): 1 done or skipped, 0 cancelled.
    std::uint8_t SelectNewRecorderType(int mode) override;
    // Adds name to a recent list (unless showOnly) and shows the list in the
    // menu items prefix + 1 .. 20.
    void UpdateRecentList(QStringList &list, const QString &name, bool showOnly, const QString &prefix) override;
    // A text file in a child window; a missing file is named in a box.
    // Nothing when skip is set.
    void ShowTextFile(const QString &fileName, bool skip) override;
    // A click on a recent imported file (LI) or sonic file (LS1), by caption.
    void LI1Click(const QString &caption);
    void LS1Click(const QString &caption);
    // Opens a result file of kind (the extension; 99 counts as 1) in a chart
    // window; a file that cannot be read is named in a box.
    void ViewDataFile(const QString &name, int kind) override;
    // A "Current" item of View > Data Trend and Table: the measurement's file.
    void ViewDataTrendAndTableExecute(int kind);
    // Menu states when View > Data Trend and Table, and View, open.
    void DataTrend1Click();
    void View1Click();
    // Item states and captions of the Wizards menu when it opens.
    void Wizards1Click();

    // Reconversion of the measurement's download (empty: its .DAD) with the
    // reports and charts unless suppressReports; the import of data files
    // chosen in the open dialog.
    bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports) override;
    void ImportDATFileExecute() override;

    // The first message after the loop has started: run the connection
    // wizard or open the port, as the registry says or the user answers.
    void MainWizardPrompt();
    // The same, once the splash screen has closed when it is still up.
    void MainWizardPromptAfterSplash();

    // The recorder operations of the "&Recorder" menu and the wizards; mode -1
    // is the wizards' mode. See recorder_operations.h.
    bool ConnectRecorder(bool skipPort, int mode) override;
    bool RetrieveAndConvert(bool showReports, int mode) override;
    bool StartNewMeasSeqCommand(int mode) override;
    bool RunSnms();
    bool PutRecorderToSleep() override;
    bool OpenPortOrRunComPortWizard();
    IRecorderOperationsHost &OperationsHost() { return *operationsHost_; }
    // Menu states when the "&Recorder" menu opens.
    void Recorder1Click();
    // "&Online Measurements" and "Test Controller" for the current type.
    void MeasOnlineExecute();
    void TestControlerClick();
    // "Retrieve MES Data": the transmitter's package memory into files and a chart.
    void RetrieveMesDataClick();
    // The production test of production mode: F9 clears the sequence number, F8 keeps it.
    void ProductionTest(bool clearSequenceNumber);
    // View > Log Files > "F9 Log File (LF9)", added at start-up in production mode only.
    void AddF9LogMenuItem();
    void ShowF9LogFile();

    // Status-bar posts of the workers. Panel 3 refreshes the link indicator.
    void SetStatusText(std::unique_ptr<RMainForm_StatusBar> record) override;

signals:
    // The user's close was accepted: the program ends, whatever other
    // top-level window is still shown.
    void Closed();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenus(std::uint8_t edition, bool productionMode);
    void AddMenuRows(QMenu *menu, const QString &parent, std::uint8_t edition, bool productionMode);
    void BuildStatusBar();
    void ApplyPerTypeMenuItems(bool atStartUp);
    void RefreshRecentMenu(const QStringList &list, const QString &prefix);
    void RefreshRecentMenus();
    void RefreshWindowMenu();
    void CloseAllChildren();
    void ConnectFrameCommands();
    // "Connect and get Recorder ID" with the current port and type.
    void ConnectAndGetId();
    void RetrieveAndConvertData();
    // The online frame of the recorder menu's live commands; the link and
    // the "&Recorder" menu are held until the run ends.
    void StartOnline(TOnlineCommand command);

    MainFrameState state_;
    std::unique_ptr<IRecorderOperationsHost> operationsHost_;
    QMdiArea *mdiArea_ = nullptr;
    std::array<QLabel *, StatusPanelCount> panels_{};
    QTimer *BatteryRemainingTimer = nullptr;
    QHash<QString, QAction *> actions_;
    QHash<QString, QMenu *> menus_;
    QList<QAction *> windowListActions_;
    // Closing waits for the power-on at start-up to end.
    bool closeAfterPowerOn_ = false;
};

} // namespace pelagon
