/*
 * Builds and runs the program's main window: menus from the MainMenuRows table, the status bar
 * panels, the MDI work space for text windows, and the group viewer. The constructor installs
 * TMainFormServices as the main-window services that other layers call, and keeps
 * TMainFormOperationsHost. Through that host, recorder commands run their work on a thread while
 * the window waits. Menu items are stored by object name in actions_ and menus_, and later changes
 * of visibility, text or enabling are made through MenuAction and Menu lookups. Several menus are
 * brought up to date when they open rather than kept current.
 */
#include "shell/main_form.h"

#include "shell/data_files/missing_file_text.h"

#include "conversion/state/conversion_state.h"

#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/widgets/menu_command.h"
#include "platform/utf8_text.h"
#include "sequences/files/nms_definition_file.h"
#include "shell/about_form.h"
#include "shell/ask_remember.h"
#include "shell/child_placement.h"
#include "shell/edition.h"
#include "shell/groups/group_hook.h"
#include "shell/groups/rit_group_lookup.h"
#include "shell/main_menu.h"
#include "shell/groups/group_viewer_form.h"
#include "shell/open_files/open_dialog.h"
#include "shell/open_files/stored_file_commands.h"
#include "shell/reconversion/previous_items.h"
#include "shell/settings_dialogs/settings_commands.h"
#include "shell/text_viewer/view_commands.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "core/services/event_log.h"
#include "conversion/calibration/calibration_loaders.h"
#include "conversion/spikes/spike_table.h"
#include "link/widgets/connect_form.h"
#include "core/services/not_available.h"
#include "shell/recent_files/recent_lists.h"
#include "shell/retrieval/retrieve_command.h"
#include "shell/retrieval/retrieve_options.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/reconversion/reconversion_commands.h"
#include "shell/recorder_commands/recorder_commands.h"
#include "shell/update/update_commands.h"
#include "shell/recorder_commands/put_to_sleep.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "link/widgets/flash_erase_form.h"
#include "link/widgets/retrieve_form.h"
#include "link/widgets/sleep_mode_form.h"
#include "shell/sequence_definition/new_sequence_command.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/text_viewer/table_child.h"
#include "core/results/sound_files.h"
#include "shell/data_files/sonic_files.h"
#include "shell/data_files/view_data_file.h"
#include "core/services/chart_services.h"
#include "core/results/data_table.h"
#include "core/results/recorder_files_setup.h"
#include "core/widgets/dialog_placement.h"
#include "core/widgets/message_box_qt.h"
#include "core/widgets/progress_window.h"
#include "shell/type_change/new_rec_form.h"
#include "shell/type_change/select_recorder_type.h"
#include "shell/wizards/wizard_commands.h"
#include "telemetry/acoustic/mes_retrieval.h"
#include "telemetry/widgets/argos_controller_frame.h"
#include "telemetry/widgets/rx_controler_frame.h"
#include "telemetry/widgets/tx_controler_frame.h"
#include <QFileInfo>
#include <QGuiApplication>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QEventLoop>
#include <QTimer>

namespace pelagon {

namespace {

// Keeps the work space's windows inside it when it shrinks: a docked panel
// (the group view) takes its share, or the main window is made smaller.
class TKeepChildrenInside : public QObject {
public:
    // Parented to the area, so it is deleted with it. The filter watches the viewport, whose size
    // is the room the children must fit in.
    explicit TKeepChildrenInside(QMdiArea &area) : QObject(&area), area_(area), viewport_(area.viewport())
    {
        viewport_->installEventFilter(this);
    }

    // Events come while the work space is being taken down too: the area is
    // asked nothing before a resize of its viewport.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            const QSize room = static_cast<QResizeEvent *>(event)->size();
            // Maximised windows follow the work space by themselves, and
            // minimised ones lie where the work space lines them up.
            for (QMdiSubWindow *child : area_.subWindowList())
                if (!child->isMaximized() && !child->isMinimized())
                    child->setGeometry(FitInside(child->geometry(), room));
        }
        // The event is never consumed, so the viewport still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiArea &area_;
    QWidget *viewport_;
};

// Removes every '&', so "&File" becomes "File" for use as a status tip.
QString WithoutAccelerators(std::string_view caption)
{
    QString text = Utf8ToQString(caption);
    text.remove(u'&');
    return text;
}

// The main window as the core, the link and the conversion see it. The data
// path and the measurement file stay with the defaults, for the workers and
// the frame alike.
class TMainFormServices : public TDefaultMainWindow {
public:
    // form_ is a QPointer, so the overrides below test it and fall back to TDefaultMainWindow once
    // the window has been destroyed.
    explicit TMainFormServices(TMainForm *form) : form_(form) {}

    void SetRecorderType(TLoggerType type) override
    {
        // Read once into a raw pointer, so the test and the call use the same object. From another
        // thread the call is queued with BlockingQueuedConnection, and the sender waits until it
        // ran. That connection would deadlock on the form's own thread, which is why the thread is
        // tested first.
        TMainForm *form = form_.data();
        if (!form) {
            TDefaultMainWindow::SetRecorderType(type);
            return;
        }
        // The sender waits until the type has changed, from any thread.
        if (QThread::currentThread() == form->thread())
            form->SetRecorderType(type);
        else
            QMetaObject::invokeMethod(form,
                                      Guarded(QStringLiteral("Recorder type change"),
                                              [form, type] { form->SetRecorderType(type); }),
                                      Qt::BlockingQueuedConnection);
    }

    void CalcMidStartDateTime() override
    {
        // Errors are not shown on this path: showErrors is false.
        if (form_)
            form_->CalcMidStartDateTime(false);
        else
            TDefaultMainWindow::CalcMidStartDateTime();
    }
    // Every present caller wants the replacements of bad fields kept quiet.
    void SaveImageNmsDefinition(int kind) override { pelagon::SaveImageNmsDefinition(kind, false); }
    // Written on the GUI thread only, while no connection runs.
    QString UserDataDirectory() const override { return Shell().UserDataDir; }
    // A load failure is logged. Saves go through TellSaveFailure together with the file name that
    // failed.
    void LoadRecorderSettings() override { LogFailure(pelagon::LoadRecorderSettings); }
    void SaveRecorderSettings() override
    {
        // The failure text names the current recorder's ini file.
        TellSaveFailure(pelagon::SaveRecorderSettings, Core().CurrentLogger.GetIniFileName());
    }
    void SaveConversionStatistics() override
    {
        TellSaveFailure(pelagon::SaveConversionStatistics, Core().CurrentLogger.GetIniFileName());
    }
    std::int32_t LoadSeqReconNr() override { return pelagon::LoadSeqReconNr(); }
    bool LoadRbdFile(const QString &path) override
    {
        // The register image is read for the current recorder type into the core's RbdImage; the
        // listing image uses the same loader with ListingImage.
        return LoadRegisterImageFile(path, Core().CurrentLogger.GetLoggerType(), Core().RbdImage);
    }
    bool LoadListingImage(const QString &fileName) override
    {
        return LoadRegisterImageFile(fileName, Core().CurrentLogger.GetLoggerType(), Core().ListingImage);
    }
    bool LoadMrdFile(const QString &fileName) override
    {
        return pelagon::LoadMrdFile(fileName, Core().CurrentLogger.GetLoggerType());
    }
    void ShowTextFile(const QString &fileName, bool skip) override
    {
        if (form_)
            form_->ShowTextFile(fileName, skip);
        else
            TDefaultMainWindow::ShowTextFile(fileName, skip);
    }
    bool DetectDataFileFormat(const QString &dataLine) override
    {
        return pelagon::DetectDataFileFormat(Shell().DataFileReading, dataLine);
    }
    void LoadProgramSettings() override { LogFailure(pelagon::LoadProgramSettings); }
    void SaveProgramSettings() override
    {
        TellSaveFailure(pelagon::SaveProgramSettings, ProgramSettingsFile(Core().CurrentLogger.GetLoggerType()));
    }
    bool LoadSpecialCalibrationFromRid() override
    {
        // The VostrelLCnr type reads a load-cell calibration from the RID image; every other type
        // reads the Paine calibration.
        const TLoggerType type = Core().CurrentLogger.GetLoggerType();
        if (type == VostrelLCnr)
            return LoadLoadCellCalibration(Core().RidImage, QStringLiteral("RID"));
        return LoadPaineCalibration(Core().RidImage, QStringLiteral("RID"));
    }
    void SetSpikeFilterDefaults() override { TSingleSpikeCorrection::SetDefaults(); }
    void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
                                 const TGroupMemberStep &step) override
    {
        pelagon::WithSequenceGroupMember(seqNumber, serial, type, memberIndex, step);
    }
    void CopyConversionDatToGroup(TGroupMember &member) override { pelagon::CopyConversionDatToGroup(member); }
    void CopyRetrievedDabToGroup(TGroupMember &member) override { pelagon::CopyRetrievedDabToGroup(member); }
    QString GetGroupName(const TLoggerGroup &group) const override { return group.GetName(); }
    void FileReconvertDataExecute() override
    {
        // Passes no file name and does not suppress reports.
        if (form_)
            form_->FileReconvertDataExecute(QString(), false);
        else
            TDefaultMainWindow::FileReconvertDataExecute();
    }
    // The link may close on a worker; the menu items change on the GUI thread.
    void EnableLinkMenuItems() override
    {
        // Nothing to enable once the window is gone.
        if (!form_)
            return;
        // With the default connection, invokeMethod runs the lambda at once on the GUI thread and
        // queues it from any other thread. The QPointer copy is tested again because the window
        // may close before a queued call runs.
        QMetaObject::invokeMethod(form_.data(), [form = form_] {
            if (!form)
                return;
            // Only these three items are enabled here; this method never disables anything.
            for (const char *name : {"RecorderConnectAndGetID", "FileNewRecorderType", "SelectRecorder1"})
                if (QAction *action = form->MenuAction(QString::fromLatin1(name)))
                    action->setEnabled(true);
        });
    }
    // The date-and-time layout lives in the core's data format; the window keeps no copy.
    void SetDateTimeInOneColumn(bool) override {}

private:
    QPointer<TMainForm> form_;
};

// A raw pointer to the services object whose ownership went to SetMainWindowServices. The
// destructor compares it with MainWindow() so that it uninstalls only these services.
TMainFormServices *&InstalledServices()
{
    static TMainFormServices *services = nullptr;
    return services;
}

// The main window as the recorder operations see it: each worker behind its
// own progress window, the status bar, the recent lists and the menus.
class TMainFormOperationsHost : public IRecorderOperationsHost {
public:
    explicit TMainFormOperationsHost(TMainForm &form) : form_(form) {}

    QWidget *Parent() override { return &form_; }
    // The work runs on a new thread while this call waits in a local event loop, so the window
    // keeps repainting but the command does not return early.
    void RunInWorker(const std::function<void()> &work) override
    {
        QEventLoop loop;
        // What the work throws is thrown again here, on the command's own
        // thread, whose guard tells it: nothing leaves the thread's body.
        std::exception_ptr error;
        // work and error are captured by reference, which holds because this function does not
        // return before thread->wait().
        QThread *thread = QThread::create([&work, &error] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        });
        // finished is connected before start, so a thread that ends at once still stops the loop.
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        // The window repaints meanwhile but takes no command.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // wait makes sure the thread has fully ended before it is deleted.
        thread->wait();
        delete thread;
        // Rethrown only after the thread object is deleted, so a failure does not leave it behind.
        if (error)
            std::rethrow_exception(error);
    }
    // The quiet flag is passed as 1 or 0. A result of exactly 1 counts as success; any other value
    // is failure.
    bool ConnectAndRetrieveId(bool quiet) override { return RunConnectAndRetrieveId(quiet ? 1 : 0, &form_) == 1; }
    std::int32_t RetrieveData(bool userByteCount, bool testRetrieval) override
    {
        return RetrieveDataWithProgress(userByteCount ? 1 : 0, testRetrieval ? 1 : 0, &form_);
    }
    bool EraseTotalFlash() override { return EraseTotalFlashWithProgress(&form_); }
    bool RunOldSleepSequence() override { return RunSleepModeSequence(&form_); }
    // Panel texts go through the state, whose PanelChanged callback redraws the label.
    void SetSequencePanel(const QString &text) override { form_.State().SetPanelText(SequencePanel, text); }
    void SetPowerPanel(const QString &text) override { form_.State().SetPanelText(PowerPanel, text); }
    void ShowLinkIndicator() override { form_.ShowLinkIndicator(); }
    void SetCaption(const QString &caption) override { form_.setWindowTitle(caption); }
    void AddRecentRecorder(const QString &fileName) override
    {
        // The recent recorders list is added to and redrawn under the "LF" entries.
        form_.UpdateRecentList(Shell().RecentRecorders, fileName, false, QStringLiteral("LF"));
    }
    void AddRecentMeasurement(const QString &fileName) override
    {
        form_.UpdateRecentList(Shell().RecentMeasurements, fileName, false, QStringLiteral("LM"));
    }
    void RefreshRecentMeasurements() override
    {
        // showOnly is true: the list is left as it is and only its "LM" entries are redrawn.
        form_.UpdateRecentList(Shell().RecentMeasurements, QString(), true, QStringLiteral("LM"));
    }
    void EnableNewRecorderType(bool enabled) override
    {
        if (QAction *newType = form_.MenuAction(QStringLiteral("FileNewRecorderType")))
            newType->setEnabled(enabled);
    }
    void ViewDataFile(const QString &fileName, int kind) override { form_.ViewDataFile(fileName, kind); }
    void Repaint() override { form_.repaint(); }

private:
    TMainForm &form_;
};

} // namespace

// The order matters. The operations host and the message-box owner exist before anything can show
// a box. The menus are built before the status bar and before ConnectFrameCommands, which finds
// actions by name.
TMainForm::TMainForm(std::uint8_t edition, const QStringList &arguments)
{
    setObjectName(QStringLiteral("MainForm"));
    operationsHost_ = std::make_unique<TMainFormOperationsHost>(*this);
    SetMessageBoxOwner(this);
    // Dialogs open over this window, whichever part of the program makes them.
    InstallDialogPlacement();
    mdiArea_ = new QMdiArea(this);
    new TKeepChildrenInside(*mdiArea_);
    setCentralWidget(mdiArea_);
    BuildMenus(edition, false);
    BuildStatusBar();
    ConnectFrameCommands();
    // The viewer finds its menu items by name, so it has to come after BuildMenus.
    CreateGroupViewer(*this);

    // The raw pointer is kept before ownership moves into SetMainWindowServices.
    auto services = std::make_unique<TMainFormServices>(this);
    InstalledServices() = services.get();
    SetMainWindowServices(std::move(services));
    SetRitGroupLookup(FindRitGroupMember);
    TGuiReceivers::Attach(this, static_cast<IMainFormStatusReceiver *>(this));

    // Anything from here may throw. The handler undoes the registrations made above before
    // rethrowing, so no global hook is left pointing at a window that was never finished.
    try {
        // Edition 3 gets its own work-space colour.
        if (edition == 3)
            mdiArea_->setBackground(QColor(Edition3WorkspaceColor));
        if (QAction *browse = MenuAction(QString::fromLatin1(BrowseForImportItemName)))
            browse->setText(BrowseForImportCaption(edition));

        state_.CreateBeforeShow(arguments);

        const TLoggerType type = Core().CurrentLogger.GetLoggerType();
        RefreshRecentMenus();
        const bool production = Core().DebugMode;
        // Visibility is applied again for every table row except the recent-list rows. Those
        // entries were just set by RefreshRecentMenus, and their visibility depends on the list
        // lengths.
        for (const TMenuRow &row : MainMenuRows())
            if (row.Command != TMenuCommand::RecentList)
                if (QAction *action = MenuAction(Utf8ToQString(row.Name)))
                    action->setVisible(IsMenuRowShown(row, edition, production));
        if (QAction *sonic = MenuAction(QStringLiteral("ViewSonicData")))
            sonic->setVisible(ShowsSonicFiles(type));

        // The menu bar's height is added, so the area below it keeps MainClientHeight.
        resize(MainClientWidth, MainClientHeight + menuBar()->sizeHint().height());
        show();

        state_.CreateAfterShow();
        // The per-type items are applied with atStartUp true, once the window is shown.
        ApplyPerTypeMenuItems(true);
        setWindowTitle(state_.Caption());
    } catch (...) {
        TGuiReceivers::Detach(static_cast<IMainFormStatusReceiver *>(this));
        SetMainWindowServices(nullptr);
        SetRitGroupLookup({});
        InstalledServices() = nullptr;
        throw;
    }

    // When a close was refused during the port power-on, this closes the window once the power-on
    // ends.
    state_.PortPowerOnEnded = [this] {
        if (!closeAfterPowerOn_)
            return;
        closeAfterPowerOn_ = false;
        // Queued rather than calling close directly, so closeEvent runs from the event loop after
        // this callback returns.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };

    ConnectWizardCommands(*this);

    // The timer is owned by the form. Each timeout runs inside Guarded under its own label.
    BatteryRemainingTimer = new QTimer(this);
    BatteryRemainingTimer->setInterval(BatteryTimerInterval);
    connect(BatteryRemainingTimer, &QTimer::timeout, this,
            Guarded(QStringLiteral("Battery remaining"), [this] { BatteryRemainingTimerTimer(); }));
    BatteryRemainingTimer->start();

    // Posted only now that every box of the start-up (a restore's) has been
    // answered: posted earlier, it would run in such a box's own loop, and
    // the question would open on top of the box.
    QMetaObject::invokeMethod(this, Guarded(QStringLiteral("Start-up"), [this] { MainWizardPromptAfterSplash(); }),
                              Qt::QueuedConnection);
}

TMainForm::~TMainForm()
{
    ReleaseWizardCommands();
    TGuiReceivers::Detach(static_cast<IMainFormStatusReceiver *>(this));
    // Services are uninstalled only while MainWindow() still returns this form's object; services
    // installed by anything else are left in place.
    if (InstalledServices() && &MainWindow() == InstalledServices()) {
        SetMainWindowServices(nullptr);
        SetRitGroupLookup({});
    }
    InstalledServices() = nullptr;
}

// An unknown name gives nullptr, so callers test the result.
QAction *TMainForm::MenuAction(const QString &name) const
{
    return actions_.value(name, nullptr);
}

QMenu *TMainForm::Menu(const QString &name) const
{
    return menus_.value(name, nullptr);
}

QString TMainForm::PanelText(int panel) const
{
    // A panel index outside 0 to StatusPanelCount-1 gives an empty string instead of indexing
    // panels_.
    if (panel < 0 || panel >= StatusPanelCount)
        return {};
    return panels_[static_cast<std::size_t>(panel)]->text();
}

QString TMainForm::GetDataPath() const
{
    // The data path lives in the services object, not in the form.
    return MainWindow().GetDataPath();
}

void TMainForm::SetDataPath(const QString &path)
{
    MainWindow().SetDataPath(path);
}

void TMainForm::CalcMidStartDateTime(bool showErrors)
{
    const CoreState &core = Core();
    const TMeasurementStart start = pelagon::CalcMidStartDateTime(
        core.MidImage, core.CurrentLogger.GetLoggerType(), core.CurrentLogger.FirmwareVersion, showErrors);
    // The start date and time are written to both the shell state and the reconversion settings,
    // which keeps them in step.
    state_.MeasStartDate = start.Date;
    state_.MeasStartTime = start.Time;
    Conversion().Recon.ReconStartDate = start.Date;
    Conversion().Recon.ReconStartTime = start.Time;
}

void TMainForm::SetRecorderType(TLoggerType type)
{
    // Nothing happens when the type does not change, so the open windows stay open.
    if (type == Core().CurrentLogger.GetLoggerType())
        return;
    // All child windows close before the change, even if the change then fails.
    mdiArea_->closeAllSubWindows();
    bool changed = true;
    try {
        state_.ChangeRecorderType(type);
    } catch (const EKelvaraError &error) {
        changed = false;
        ShowLoggedFailure(error.Message(), ApplicationTitle(), MB_OK | MB_ICONERROR);
    }
    // The type is read back after the attempt, so when the change fails the wizard caption follows
    // the type still in force.
    const TLoggerType current = Core().CurrentLogger.GetLoggerType();
    if (QAction *comPortWizard = MenuAction(QStringLiteral("Wizard_ComBoxConnection")))
        comPortWizard->setText(CableTypes[current] ? QStringLiteral("Cable Connection")
                                                   : QStringLiteral("Com Box Connection"));
    // A failed change stops here, leaving the recent menus, title and per-type items as they were.
    if (!changed)
        return;
    RefreshRecentMenus();
    setWindowTitle(state_.Caption());
    ApplyPerTypeMenuItems(false);
}

std::uint8_t TMainForm::SelectNewRecorderType(int mode)
{
    // The new type is picked in ExecuteNewRecForm over this window and applied through
    // SetRecorderType.
    return pelagon::SelectNewRecorderType(
        mode,
        [this](const std::vector<TLoggerType> &types, TLoggerType &type) {
            return ExecuteNewRecForm(types, type, this);
        },
        [this](TLoggerType type) { SetRecorderType(type); });
}

void TMainForm::UpdateRecentList(QStringList &list, const QString &name, bool showOnly, const QString &prefix)
{
    // The name is added only when showOnly is false; the menu is redrawn either way.
    if (!showOnly)
        AddRecentFile(list, name);
    RefreshRecentMenu(list, prefix);
}

void TMainForm::ShowTextFile(const QString &fileName, bool skip)
{
    // With skip true nothing is shown at all.
    if (skip)
        return;
    // A missing file is told, and no window is made.
    if (!QFileInfo::exists(fileName)) {
        ShowKelvaraMessage(MissingFileText(fileName), QString(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return;
    }
    auto *child = new TTableChild;
    // The child has no parent yet, so it is deleted by hand when its lines cannot be loaded.
    if (!child->LoadLines(fileName)) {
        delete child;
        ShowLoggedFailure(fileName + QStringLiteral(" does not exist."), QString(),
                          MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return;
    }
    child->setWindowTitle(fileName);
    // Sized to its text before the work space places it, so that the window
    // shows its longest line and goes where it overlaps the others least. In
    // the work space from the start, so that its title bar counts.
    auto *window = new QMdiSubWindow(mdiArea_->viewport());
    // Closing the window deletes it, and the child with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWidget(child);
    const QSize room = mdiArea_->viewport()->size();
    // The frame size is the window's size hint less the child's. TextChildSize combines it with
    // the text size, the scroll bar width and the available room.
    const QSize frame = window->sizeHint() - child->sizeHint();
    window->resize(TextChildSize(child->TextSize(), frame,
                                 child->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, child), room));
    mdiArea_->addSubWindow(window);
    // After addSubWindow has placed it, the geometry is pulled back inside the viewport.
    window->setGeometry(FitInside(window->geometry(), room));
    window->show();
}

void TMainForm::LI1Click(const QString &caption)
{
    // An empty name from the caption ends the click without any message.
    const QString name = RecentFileFromCaption(caption);
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        ShowKelvaraMessage(name + QStringLiteral("\rPlease use the browser"), QStringLiteral("File not found"),
                           MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
        return;
    }
    // Upper-cased, so ".wav" and ".WAV" are both ignored.
    const QString extension = QFileInfo(name).suffix().toUpper();
    if (extension == QStringLiteral("WAV"))
        return;
    if (extension == QStringLiteral("SFS")) {
        // A sound file set is shown only when FixSoundFileCount succeeds.
        if (FixSoundFileCount(name))
            ViewDataFile(name, SoundFileKind);
        return;
    }
    // Other files get their kind from the suffix with a dot in front, for example ".dat".
    ViewDataFile(name, DataFileKind(QStringLiteral(".") + QFileInfo(name).suffix()));
}

void TMainForm::ViewDataFile(const QString &name, int kind)
{
    const CoreState &core = Core();
    // The context carries the current recorder and callbacks, so the reader can open text windows
    // through this form.
    TDataFileViewContext context;
    context.Prefs = core.DataFilePrefs;
    context.CurrentType = core.CurrentLogger.GetLoggerType();
    context.SequenceNumber = core.CurrentLogger.SeqNumber;
    context.Serial = core.CurrentLogger.Serial;
    context.CurrentDataFile = MainWindow().DataFileName();
    context.ShowTextFile = [this](const QString &file) { ShowTextFile(file, false); };
    // Not before the file is found: a box about a missing file stands alone.
    context.ShowLoading = [] {
        if (TMF *loading = MF())
            loading->ShowLoading();
    };

    // The wait cursor covers the read. It is restored, and the window from MF() closed, before any
    // chart is made, also when the read returns no table.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TData> table = ReadDataFileForView(name, kind, Shell().DataFileReading, context);
    if (TMF *loading = MF())
        loading->CloseWindow();
    QGuiApplication::restoreOverrideCursor();
    // Kind 99 is looked up under kind 1's name. Only the HAT kind sets the chart's second argument
    // to true.
    if (table)
        ChartServices().CreateDataChart(std::move(table), DataFileKindName(kind == 99 ? 1 : kind) == u"HAT");
}

// Runs as the Data Trend menu opens. Each listed item is shown and enabled together, so an item
// that is hidden is also disabled.
void TMainForm::DataTrend1Click()
{
    const TCurrentLogger &recorder = Core().CurrentLogger;
    TDataTrendConditions conditions;
    conditions.Type = recorder.GetLoggerType();
    conditions.FirmwareVersion = recorder.FirmwareVersion;
    conditions.Serial = recorder.Serial;
    conditions.TVariant = recorder.IsTVariant();
    // Whether the recorder's section of the setup holds a BPD value.
    conditions.PressureBinFile =
        RecorderFilesSetup().ValueExists(RecorderFilesSetupSection(recorder), QStringLiteral("BPD"));
    for (const TPerTypeMenuItem &item : DataTrendMenuItems(conditions)) {
        const QString name = Utf8ToQString(item.Name);
        if (QAction *submenu = MenuAction(name)) {
            submenu->setVisible(item.Shown);
            submenu->setEnabled(item.Shown);
        }
    }
}

void TMainForm::Wizards1Click()
{
    ShowWizardMenuItems(*this);
}

void TMainForm::View1Click()
{
    const TCurrentLogger &recorder = Core().CurrentLogger;
    // The sonic items are shown only for sound types. The next loop enables the items that need a
    // connection.
    const bool sonic = SoundTypes[recorder.GetLoggerType()];
    for (const char *name : {"ViewSonicData", "ViewSSDList"})
        if (QAction *action = MenuAction(QString::fromLatin1(name)))
            action->setVisible(sonic);
    for (const char *name : {"IDI1", "ViewRCI", "Lastmeasurementsettings1"})
        if (QAction *action = MenuAction(QString::fromLatin1(name)))
            action->setEnabled(!recorder.NotConnected);
    // A recorder that is not connected but has a sequence number, say 5, still enables the data
    // items.
    const bool chosen = !recorder.NotConnected || recorder.SeqNumber != 0;
    for (const char *name : {"DataTrend1", "ViewSonicData", "MeasurementData1"})
        if (QAction *action = MenuAction(QString::fromLatin1(name)))
            action->setEnabled(chosen);
    // Only a type that measures on line has online files to show.
    if (QAction *online = MenuAction(QStringLiteral("ViewOnline"))) {
        const bool measuresOnline = HasOnlineMeasurement[recorder.GetLoggerType()];
        online->setVisible(measuresOnline);
        online->setEnabled(measuresOnline);
    }
}

void TMainForm::ViewDataTrendAndTableExecute(int kind)
{
    // After a reconversion the numbered copy is what the user just made.
    const ShellState &shell = Shell();
    // The numbered copy wins over the current data file while one has been made.
    const QString name = shell.NumberedCopyMade ? shell.NumberedCopyFile : MainWindow().DataFileName();
    if (name.isEmpty()) {
        ShowNoCurrentFile(QStringLiteral(".") + DataFileKindName(kind), TFileOwner::Measurement);
        return;
    }
    // A chart of the file as it is stays the one chart of it.
    if (ChartServices().ShowOpenDataChart(DataFileForView(name, kind)))
        return;
    // Reached only when no chart of this file is open already.
    ViewDataFile(name, kind);
}

bool TMainForm::FileReconvertDataExecute(const QString &dadFile, bool suppressReports)
{
    // The steps object lets the reconversion report through this form.
    TFormReconversionSteps steps(*this);
    return pelagon::FileReconvertDataExecute(dadFile, suppressReports, steps);
}

void TMainForm::ImportDATFileExecute()
{
    ShellState &shell = Shell();
    TOpenDialogRequest request;
    request.Title = QStringLiteral("Select a Data file");
    request.Filter = ImportFilter(Core().Edition, OpenDialogFilter());
    request.Directory = shell.LastImportFolder;
    request.MultiSelect = true;
    const QStringList files = RunOpenDialog(request, this);
    // An empty list means the dialog was cancelled.
    if (files.isEmpty())
        return;
    // The folder of the first file chosen is remembered for the next import.
    shell.LastImportFolder = QFileInfo(files.first()).absolutePath();
    TFormReconversionSteps steps(*this);
    // The files are imported one by one, and the recent imports menu is redrawn once afterwards.
    for (const QString &file : files)
        ImportDataFile(file, steps);
    RefreshRecentMenu(shell.RecentImports, QStringLiteral("LI"));
}

void TMainForm::LS1Click(const QString &caption)
{
    const QString name = RecentFileFromCaption(caption);
    if (name.isEmpty())
        return;
    // Each sound file found for the set is shown through ViewDataFile as a sound file.
    OpenSonicSoundFiles(name, true, [this](const QString &soundFile) { ViewDataFile(soundFile, SoundFileKind); });
}

void TMainForm::MainWizardPrompt()
{
    std::int32_t &startup = Shell().RegistryValues.WizardStartup;
    const std::int32_t before = startup;
    const TStartupAction action = StartupPromptAction(
        startup, [this](const QString &text, bool &remember) { return AskUserRemember(text, remember, this); });
    // The registry values are saved only if the prompt changed the startup setting.
    if (startup != before)
        LogFailure(SaveRegistryValues);
    switch (action) {
    case TStartupAction::RunConnectionWizard:
        // The connection wizard runs through its menu action, exactly as a menu click would.
        if (QAction *wizard = MenuAction(QString::fromLatin1(ConnectionWizardItemName)))
            wizard->trigger();
        break;
    case TStartupAction::OpenPortAndPowerOn:
        OpenPortAndPowerOn();
        break;
    case TStartupAction::None:
        break;
    }
}

void TMainForm::MainWizardPromptAfterSplash()
{
    // The question would otherwise sit on top of the splash, or under it.
    TAboutForm *about = PelagonAboutForm();
    // The prompt waits for the about form only while it is visible and its timer runs.
    // SingleShotConnection drops the connection after the first finished signal.
    if (about && about->isVisible() && about->Timer1->isActive()) {
        connect(about, &QDialog::finished, this, &TMainForm::MainWizardPrompt, Qt::SingleShotConnection);
        return;
    }
    MainWizardPrompt();
}

void TMainForm::SetStatusText(std::unique_ptr<RMainForm_StatusBar> record)
{
    // A null record is ignored.
    if (!record)
        return;
    // The link panel ignores the record's text and redraws the link indicator instead.
    if (record->Panel == LinkPanel)
        ShowLinkIndicator();
    else
        state_.SetPanelText(record->Panel, record->Text);
}

bool TMainForm::event(QEvent *event)
{
    // Hints go to panel 0 only; the other panels stay in view.
    if (event->type() == QEvent::StatusTip) {
        state_.SetPanelText(HintPanel, static_cast<QStatusTipEvent *>(event)->tip());
        // The tip is consumed, so QMainWindow does not show it in the status bar in place of the
        // panels.
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The close is refused for now. PortPowerOnEnded closes the window again once the power-on has
    // ended.
    if (state_.PortPowerOnRunning()) {
        // The quit question comes once the port is settled; the pause is cut
        // short so that this takes no time.
        closeAfterPowerOn_ = true;
        state_.CutPortPowerOnShort();
        event->ignore();
        return;
    }
    // The close runs from the event loop: what it throws is told. A question
    // that failed keeps the program open; settings that could not be saved
    // are told, and the program still closes.
    const QString lead = QStringLiteral("Closing the program");
    bool close = false;
    // A question that throws counts the same as a refusal, and the window stays open.
    if (!GuardedCall(lead, [&close] { close = MainFormCloseQuery(); }) || !close) {
        event->ignore();
        return;
    }
    // Save errors are only told; the close is accepted either way.
    GuardedCall(lead, [this] { state_.SaveOnClose(); });
    event->accept();
    // Closed is emitted only when the close is accepted.
    emit Closed();
}

void TMainForm::BuildMenus(std::uint8_t edition, bool productionMode)
{
    // Top-level rows become menu bar menus. The menu's own action is stored under the same name,
    // so MenuAction also finds menus.
    for (const TMenuRow *row : MenuChildren({})) {
        const QString name = Utf8ToQString(row->Name);
        QMenu *menu = menuBar()->addMenu(Utf8ToQString(row->Caption));
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        menus_.insert(name, menu);
        actions_.insert(name, menu->menuAction());
        AddMenuRows(menu, name, edition, productionMode);
    }
}

void TMainForm::AddMenuRows(QMenu *menu, const QString &parent, std::uint8_t edition, bool productionMode)
{
    // Submenu rows recurse with their own name as the parent, so the whole tree is built from
    // MenuChildren.
    for (const TMenuRow *row : MenuChildren(parent.toStdString())) {
        const QString name = Utf8ToQString(row->Name);
        QAction *action = nullptr;
        switch (row->Command) {
        case TMenuCommand::Separator:
            action = menu->addSeparator();
            break;
        case TMenuCommand::Submenu: {
            QMenu *submenu = menu->addMenu(Utf8ToQString(row->Caption));
            submenu->setObjectName(name);
            menus_.insert(name, submenu);
            action = submenu->menuAction();
            AddMenuRows(submenu, name, edition, productionMode);
            break;
        }
        // The submenu gets Current and Previous items, both disabled. ConnectFrameCommands enables
        // the Current items it can open.
        case TMenuCommand::CurrentPrevious: {
            QMenu *submenu = menu->addMenu(Utf8ToQString(row->Caption));
            submenu->setObjectName(name);
            menus_.insert(name, submenu);
            action = submenu->menuAction();
            QAction *current = submenu->addAction(QStringLiteral("Current"));
            current->setObjectName(CurrentItemName(*row));
            current->setEnabled(false);
            actions_.insert(current->objectName(), current);
            QAction *previous = submenu->addAction(QStringLiteral("Previous"));
            previous->setObjectName(PreviousItemName(*row));
            previous->setEnabled(false);
            actions_.insert(previous->objectName(), previous);
            break;
        }
        case TMenuCommand::RecentList:
            // Makes RecentListLength hidden entries named prefix plus a number; with a length of 4
            // and prefix "LI" that is LI1 to LI4. RefreshRecentMenu later shows the entries that
            // hold a file.
            for (int i = 1; i <= RecentListLength; ++i) {
                QAction *entry = menu->addAction(QString());
                entry->setObjectName(name + QString::number(i));
                entry->setVisible(false);
                // Opening recorder and measurement files comes with the file
                // commands; imported and sonic files open here.
                entry->setEnabled(name == QStringLiteral("LI") || name == QStringLiteral("LS"));
                if (name == QStringLiteral("LI"))
                    ConnectMenuCommand(entry, this, [this, entry] { LI1Click(entry->text()); });
                else if (name == QStringLiteral("LS"))
                    ConnectMenuCommand(entry, this, [this, entry] { LS1Click(entry->text()); });
                actions_.insert(entry->objectName(), entry);
            }
            // continue skips the common steps below, which would rename the entries to the row
            // name and make them visible.
            continue;
        case TMenuCommand::Later:
            // Later rows appear in the menu but stay disabled.
            action = menu->addAction(Utf8ToQString(row->Caption));
            action->setEnabled(false);
            break;
        case TMenuCommand::Frame:
            action = menu->addAction(Utf8ToQString(row->Caption));
            break;
        }
        action->setObjectName(name);
        if (!row->Shortcut.empty())
            action->setShortcut(QKeySequence(Utf8ToQString(row->Shortcut)));
        // The tips lose their & marks before becoming status tips, which event() routes to the
        // hint panel.
        if (!row->Tip.empty())
            action->setStatusTip(WithoutAccelerators(row->Tip));
        action->setVisible(IsMenuRowShown(*row, edition, productionMode));
        actions_.insert(name, action);
    }
}

void TMainForm::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    for (int i = 0; i < StatusPanelCount; ++i) {
        // Each label starts with the state's current text for its panel.
        auto *label = new QLabel(state_.PanelText(i), bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        const int width = StatusPanelWidths[static_cast<std::size_t>(i)];
        // The last panel takes the rest of the bar.
        if (i + 1 < StatusPanelCount) {
            // Every panel but the last gets a fixed width from StatusPanelWidths.
            label->setFixedWidth(width);
            bar->addWidget(label);
        } else {
            label->setMinimumWidth(width);
            // Stretch factor 1 lets the last panel take whatever width is left.
            bar->addWidget(label, 1);
        }
        panels_[static_cast<std::size_t>(i)] = label;
    }
    // From here on, each SetPanelText redraws only the panel it names.
    state_.PanelChanged = [this](int panel) {
        panels_[static_cast<std::size_t>(panel)]->setText(state_.PanelText(panel));
    };
}

void TMainForm::ApplyPerTypeMenuItems(bool atStartUp)
{
    for (const TPerTypeMenuItem &item : PerTypeMenuItems(Core().CurrentLogger.GetLoggerType(), atStartUp)) {
        QAction *action = MenuAction(Utf8ToQString(item.Name));
        // Items without a menu action are skipped.
        if (!action)
            continue;
        action->setVisible(item.Shown);
        // The text changes only when the item carries a caption.
        if (item.Caption)
            action->setText(*item.Caption);
    }
}

void TMainForm::RefreshRecentMenu(const QStringList &list, const QString &prefix)
{
    for (int i = 0; i < RecentListLength; ++i) {
        QAction *entry = MenuAction(prefix + QString::number(i + 1));
        if (!entry)
            continue;
        // Entries beyond the list are hidden; a list longer than RecentListLength shows only its
        // first RecentListLength files.
        if (i < list.size()) {
            entry->setText(RecentItemCaption(i, list.at(i)));
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
}

void TMainForm::RefreshRecentMenus()
{
    const ShellState &shell = Shell();
    RefreshRecentMenu(shell.RecentRecorders, QStringLiteral("LF"));
    RefreshRecentMenu(shell.RecentImports, QStringLiteral("LI"));
    RefreshRecentMenu(shell.RecentSonicFiles, QStringLiteral("LS"));
    RefreshRecentMenu(shell.RecentMeasurements, QStringLiteral("LM"));
}

void TMainForm::RefreshWindowMenu()
{
    // Runs each time the Window menu opens: the entries of the last opening are removed and
    // rebuilt from the current child list.
    const QList<QMdiSubWindow *> children = mdiArea_->subWindowList();
    for (const char *name : {"WindowClose1", "WindowCloseAll1"})
        if (QAction *action = MenuAction(QString::fromLatin1(name)))
            action->setEnabled(!children.isEmpty());
    QMenu *windowMenu = Menu(QStringLiteral("mmWin"));
    // Deleting a QAction also removes it from the menu it was in.
    qDeleteAll(windowListActions_);
    windowListActions_.clear();
    if (children.isEmpty())
        return;
    windowListActions_.append(windowMenu->addSeparator());
    int number = 1;
    for (QMdiSubWindow *child : children) {
        // Entries are numbered from 1 with an accelerator, and the active child's entry is
        // checked.
        QAction *entry = windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(child == mdiArea_->activeSubWindow());
        // The child is held by QPointer, so an entry clicked after its window closed does nothing.
        ConnectMenuCommand(entry, this, [this, child = QPointer<QMdiSubWindow>(child)] {
            if (child)
                mdiArea_->setActiveSubWindow(child);
        });
        windowListActions_.append(entry);
    }
}

void TMainForm::CloseAllChildren()
{
    mdiArea_->closeAllSubWindows();
    // After closing all windows, the sequence panel shows the current status sequence number.
    state_.SetPanelText(SequencePanel,
                        QStringLiteral("Meas.seq.no: ") + QString::number(Core().CurrentLogger.StatusSeqNumber()));
}

void TMainForm::ConnectAndGetId()
{
    // Refused while the port's power-on or another operation holds the link.
    if (Shell().OnlineRunning)
        return;
    // A command from the menu always lets the user pick the port.
    Shell().SkipPortChoice = false;
    ConnectRecorder(false, 0);
}

bool TMainForm::ConnectRecorder(bool skipPort, int mode)
{
    // These commands all run through the operations host, so their work runs on a worker while the
    // window waits.
    return pelagon::ConnectRecorder(*operationsHost_, skipPort, mode);
}

bool TMainForm::RetrieveAndConvert(bool showReports, int mode)
{
    return pelagon::RetrieveAndConvert(*operationsHost_, showReports, mode);
}

bool TMainForm::StartNewMeasSeqCommand(int mode)
{
    return pelagon::StartNewMeasSeqCommand(*operationsHost_, mode);
}

bool TMainForm::RunSnms()
{
    return pelagon::RunSnms(*operationsHost_);
}

bool TMainForm::PutRecorderToSleep()
{
    return pelagon::PutRecorderToSleep(MainWindowSleepActions(*operationsHost_));
}

bool TMainForm::OpenPortOrRunComPortWizard()
{
    return pelagon::OpenPortOrRunComPortWizard(*operationsHost_);
}

void TMainForm::Recorder1Click()
{
    const CoreState &core = Core();
    // The visible and enabled flags are worked out from the recorder type, whether it is on line,
    // and whether an online run holds the link.
    for (const TMenuItemState &item :
         RecorderMenuStates(core.CurrentLogger.GetLoggerType(), core.RecorderOnLine, Shell().OnlineRunning)) {
        if (QAction *action = MenuAction(Utf8ToQString(item.Name))) {
            action->setVisible(item.Visible);
            action->setEnabled(item.Enabled);
        }
    }
}

void TMainForm::MeasOnlineExecute()
{
    const CoreState &core = Core();
    const TOnlineWindowChoice choice =
        OnlineWindowFor(core.CurrentLogger.GetLoggerType(), core.CurrentLogger.IsTVariant(), core.Edition);
    // A window that is not built is only logged, under its class name.
    if (!OnlineWindowBuilt(choice)) {
        LogNotAvailable(std::string(choice.ClassName).c_str());
        return;
    }
    // The frame kind goes through StartOnline, which keeps its own running flag.
    if (choice.Kind == TOnlineChoiceKind::Frame) {
        StartOnline(TOnlineCommand::Measurement);
        return;
    }
    if (Shell().OnlineRunning)
        return;
    // The window waits in its own event loop; the menu may be gone when it returns.
    const QPointer<QMenu> recorder = Menu(QStringLiteral("Recorder1"));
    if (recorder)
        recorder->setEnabled(false);
    // The Recorder menu stays disabled while the window runs and is enabled again only if it still
    // exists.
    RunOnlineMeasurementWindow(*operationsHost_);
    if (recorder)
        recorder->setEnabled(true);
}

void TMainForm::TestControlerClick()
{
    const std::optional<std::string_view> controller = TestControllerFor(Core().CurrentLogger.GetLoggerType());
    if (!controller)
        return;
    if (!TestControllerBuilt(*controller)) {
        LogNotAvailable(std::string(*controller).c_str());
        return;
    }
    // The frame enables the menu again when it closes.
    QMenu *recorder = Menu(QStringLiteral("Recorder1"));
    // The controller name picks the frame; any name other than the Tx and Rx ones opens the Argos
    // controller frame.
    if (*controller == "ShowTxControlerFrame")
        ShowTxControlerFrame(this, recorder);
    else if (*controller == "ShowRxControlerFrame")
        ShowRxControlerFrame(this, recorder);
    else
        CreateArgosControllerFrame(this, recorder);
}

void TMainForm::RetrieveMesDataClick()
{
    QString text;
    try {
        // Any std::exception is logged and shown; the retrieved text is shown only on success.
        text = RetrieveMesData();
    } catch (const std::exception &error) {
        ShowLoggedFailure(QString::fromLocal8Bit(error.what()), ApplicationTitle(),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return;
    }
    ShowKelvaraMessage(text, ApplicationTitle(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void TMainForm::ProductionTest(bool clearSequenceNumber)
{
    RunProductionTest(*operationsHost_, clearSequenceNumber);
}

void TMainForm::AddF9LogMenuItem()
{
    QMenu *logFiles = Menu(QString::fromLatin1(LogFilesMenuName));
    // Nothing is added outside debug mode, without the log files menu, or when the item already
    // exists, so repeated calls add it once.
    if (!Core().DebugMode || !logFiles || MenuAction(QString::fromLatin1(F9LogItemName)))
        return;
    QAction *item = logFiles->addAction(QString::fromLatin1(F9LogFileCaption));
    item->setObjectName(QString::fromLatin1(F9LogItemName));
    // Stored in actions_ like the table items, so the existence test above finds it next time.
    actions_.insert(item->objectName(), item);
    ConnectMenuCommand(item, this, [this] { ShowF9LogFile(); });
}

void TMainForm::ShowF9LogFile()
{
    ShowTextFile(ProductionTestLogFile(), false);
}

void TMainForm::RetrieveAndConvertData()
{
    // Refused while the port's power-on or another operation holds the link.
    if (Shell().OnlineRunning)
        return;
    RetrieveAndConvert(true, 0);
}

void TMainForm::StartOnline(TOnlineCommand command)
{
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return;
    // OnlineRunning blocks a second run and the other link commands until the finish callback
    // clears it.
    shell.OnlineRunning = true;
    // Line errors of the run are reported until it ends.
    Link().ComErrorReporting = true;
    QMenu *recorder = Menu(QStringLiteral("Recorder1"));
    if (recorder)
        recorder->setEnabled(false);
    // The form and the menu are held by QPointer, because the run may end after either is gone.
    ChartServices().StartOnlineMeasurement(command, [form = QPointer<TMainForm>(this), recorder = QPointer<QMenu>(recorder)] {
        Shell().OnlineRunning = false;
        Link().ComErrorReporting = false;
        if (recorder)
            recorder->setEnabled(true);
        // A line lost during the run has taken the recorder off line. Queued:
        // the run may end while the window goes, and then the call with it.
        if (!Core().RecorderOnLine && form)
            QMetaObject::invokeMethod(
                form.data(), [form, text = LinkStatePanelText()] { form->State().SetPanelText(PowerPanel, text); },
                Qt::QueuedConnection);
    });
}

void TMainForm::ConnectFrameCommands()
{
    // Each handler is connected to the action found by that name in actions_.
    const auto on = [this](const char *name, auto handler) {
        ConnectMenuCommand(MenuAction(QString::fromLatin1(name)), this, handler);
    };
    on("FileExit1", [this] { close(); });
    on("FileNewRecorderType", [this] { SelectNewRecorderType(FileMenuMode); });
    on("CloseAll1", [this] { CloseAllChildren(); });
    on("WindowCloseAll1", [this] { CloseAllChildren(); });
    on("WindowClose1", [this] { mdiArea_->closeActiveSubWindow(); });
    on("RecorderConnectAndGetID", [this] { ConnectAndGetId(); });
    on("TestControler", [this] { TestControlerClick(); });
    on("RecorderRetrieveAndConvertData", [this] { RetrieveAndConvertData(); });
    // A sequence start is ignored while an online run holds the link.
    on("RecorderStartNewMeasSeq", [this] {
        if (!Shell().OnlineRunning)
            StartNewMeasSeqCommand(0);
    });
    on("MeasOnline", [this] { MeasOnlineExecute(); });
    on("OnlineSecondaryMeasurements", [this] { StartOnline(TOnlineCommand::SecondaryMeasurement); });
    on("OnlineMeasurementTransmitandEcho1", [this] { StartOnline(TOnlineCommand::TransmitAndEcho); });
    on("Command11", [this] { StartOnline(TOnlineCommand::Command1); });
    on("Command21", [this] { StartOnline(TOnlineCommand::Command2); });
    on("RetrieveMESData1", [this] { RetrieveMesDataClick(); });
    on("RecorderF12Test", [this] { ProductionTest(true); });
    on("RecorderF8", [this] { ProductionTest(false); });
    on("SettingsUploadDefinition", [this] { ExecuteUplDefForm(this); });
    ConnectMenuOpening(Menu(QStringLiteral("Recorder1")), this, [this] { Recorder1Click(); });
    ConnectReconversionCommands(*this);
    ConnectNewSequenceCommand(*this);
    ConnectMenuOpening(Menu(QStringLiteral("DataTrend1")), this, [this] { DataTrend1Click(); });
    ConnectMenuOpening(Menu(QStringLiteral("View1")), this, [this] { View1Click(); });
    // Every "Current" item of View > Data Trend and Table opens its kind.
    for (const TMenuRow *row : MenuChildren("DataTrend1")) {
        const QString name = Utf8ToQString(row->Name);
        const int kind = DataTrendItemKind(name);
        // Only rows with a kind above 0 and an existing Current item get a command; the others
        // stay disabled, as AddMenuRows left them.
        if (QAction *current = MenuAction(name + QStringLiteral("Current")); current && kind > 0) {
            current->setEnabled(true);
            ConnectMenuCommand(current, this, [this, kind] { ViewDataTrendAndTableExecute(kind); });
        }
    }
    ConnectRecorderCommands(*this);
    ConnectSettingsCommands(*this);
    ConnectViewCommands(*this);
    ConnectStoredFileCommands(*this);
    ConnectUpdateAndTicketCommands(*this);

    if (QAction *messageBar = MenuAction(QStringLiteral("SettingsMessageBar"))) {
        messageBar->setCheckable(true);
        // Checked at start because the status bar starts visible; each toggle shows or hides the
        // bar to match the check.
        messageBar->setChecked(true);
        ConnectMenuCommand(messageBar, this, [this, messageBar] { statusBar()->setVisible(messageBar->isChecked()); });
    }
    // Close All is enabled only while a child window is open, tested each time the File menu
    // opens.
    ConnectMenuOpening(Menu(QStringLiteral("File1")), this, [this] {
        if (QAction *closeAll = MenuAction(QStringLiteral("CloseAll1")))
            closeAll->setEnabled(!mdiArea_->subWindowList().isEmpty());
    });
    // The Window menu's list of children is rebuilt on every opening.
    ConnectMenuOpening(Menu(QStringLiteral("mmWin")), this, [this] { RefreshWindowMenu(); });
}

} // namespace pelagon
