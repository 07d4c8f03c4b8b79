#include "shell/start_application.h"

#include "core/state/core_state.h"
#include "core/services/event_log.h"
#include "core/util/application_lifetime.h"
#include "core/util/kelvara_utils.h"
#include "core/services/message_box.h"
#include "core/services/restored_sets.h"
#include "core/widgets/message_box_qt.h"
#include "core/widgets/progress_window.h"
#include "core/results/recorder_files_setup.h"
#include "link/device/link_object.h"
#include "platform/app_paths.h"
#include "platform/open_file_limit.h"
#include "sequences/sequence_services.h"
#include "shell/about_form.h"
#include "shell/companion/open_quillane_form.h"
#include "shell/companion/program_server.h"
#include "shell/conversion_services.h"
#include "shell/edition.h"
#include "shell/folder_wait_window.h"
#include "shell/settings_dialogs/units_dialogs.h"
#include "shell/main_form.h"
#include "shell/main_frame_state.h"
#include "shell/main_menu.h"
#include "shell/registry_values.h"
#include "shell/usb_select_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMetaObject>

#include <exception>

namespace pelagon {

std::unique_ptr<TMainForm> StartApplication(const RArrayOfLoggerType &allowedTypes, std::uint8_t edition)
{
    if (!CheckByteOrder()) {
        ShowKelvaraMessage(QString::fromLatin1(BigEndianRefusalText), QString(), MB_OK);
        // Start-up goes on; the loop ends as soon as it starts.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    InstallScreenMessageBox();
    // From here on a set of files restored after an interrupted replacement
    // is told.
    InstallRestoredSetTeller();
    // And a replacement that finds its folder held waits with a word.
    InstallFolderWaitWindow();
    // Before anything is read or written in a folder the variable misnames.
    if (const QString refusal = UnusableFolderVariableText(); !refusal.isEmpty())
        throw EKelvaraError(refusal);
    // While the working folder is still the one the program was started in
    // (it becomes the program's folder below).
    if (const QString refusal = AnchorHomeVariable(); !refusal.isEmpty())
        throw EKelvaraError(refusal);
    // Below this limit a retrieval could take the last file handles and
    // leave no box to tell why (it would wait for ever): said before any
    // window or file of the program is open.
    if (const QString refusal = OpenFileLimitRefusal(); !refusal.isEmpty()) {
        LogFailure(refusal, QStringLiteral("Start-up stopped"));
        throw EKelvaraError(refusal);
    }
    // The program-wide tables and windows the units create at start-up.
    if (!InitRecorderFilesSetup())
        EventLog::Add(QStringLiteral("The recorder-files setup table could not be read"));
    CreateProgressWindow();
    // The link object is made here, before a worker or the battery timer can
    // reach it: its creation on first use is not safe from two threads.
    ComForm();
    InstallUsbDevicePicker();

    // The edition first, so that the registry key is named after its program.
    ApplyEdition(edition);
    QDir::setCurrent(ProgramFolder());

    // The registry values, read once here, serve the main window's creation.
    LogFailure(LoadRegistryValues);
    LogFailure(RegisterProgramDirectory);

    CoreState &core = Core();
    core.CurrentLogger = TCurrentLogger(allowedTypes);
    // Before the settings are read: a file without "PU" then shows bar.
    ResetPressureUnit(edition);

    const QString versionText = GetFileVersionText(QString());
    SetApplicationTitle(ApplicationTitleText(edition, versionText));
    QCoreApplication::setApplicationName(ProgramName(edition));
    QCoreApplication::setApplicationVersion(versionText);
    ServeProgramName();
    InstallQuillaneForm();

    auto mainForm = std::make_unique<TMainForm>(edition, QCoreApplication::arguments().mid(1));

    auto *about = new TPelagonAboutForm(ProgramName(edition), QStringLiteral("Version ") + versionText,
                                        mainForm->Menu(QString::fromLatin1(HelpMenuName)), mainForm.get(),
                                        !qEnvironmentVariableIsSet(NoSplashVariable));
    SetPelagonAboutForm(about);

    mainForm->AddF9LogMenuItem();
    return mainForm;
}

int RunMainBlock(QApplication &app)
{
    // What the lower layers ask of the sequence programming is answered from
    // here on, before anything can ask.
    InstallSequenceServices();
    InstallConversionServices();
    std::unique_ptr<TMainForm> mainForm;
    // A refusal before the edition set the title has the program's name as
    // its box's title: an empty one is filled in by the window system.
    const auto caption = [] {
        const QString title = ApplicationTitle();
        return title.isEmpty() ? ProgramName(BuildEdition) : title;
    };
    int exitCode = 1;
    try {
        mainForm = StartApplication(EditionAllowedTypes(), BuildEdition);
    } catch (const EKelvaraError &error) {
        ShowKelvaraMessage(error.Message(), caption(), MB_OK | MB_ICONERROR);
    } catch (const std::exception &error) {
        ShowKelvaraMessage(QString::fromLocal8Bit(error.what()), caption(), MB_OK | MB_ICONERROR);
    }
    if (mainForm) {
        // A window of its own (an online window, a viewer) must not keep the
        // program running once the main window has closed.
        QObject::connect(mainForm.get(), &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        exitCode = app.exec();
    }
    // A refused start-up too may have made windows kept for the application.
    EndMainBlock(std::move(mainForm));
    return exitCode;
}

void EndMainBlock(std::unique_ptr<TMainForm> mainForm)
{
    mainForm.reset();
    // The forms kept for the application's life, the progress window among
    // them, go while the application object is still there.
    EndApplicationLifetime();
}

} // namespace pelagon
