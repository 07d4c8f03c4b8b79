/*
 * Connects the main window to the routines that open stored recorder and measurement files and
 * that reconvert data. TFormReconversionSteps and TFormRecorderFilesView hold a reference to the
 * host and pass each view call on to it. Every menu handler builds a fresh adapter around the host
 * for that one call, so the adapters keep no state between clicks. ConnectStoredFileCommands
 * enables and connects each File item and "Previous" item the host's menus actually hold.
 */
#include "shell/open_files/stored_file_commands.h"

#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/menu_command.h"
#include "platform/utf8_text.h"
#include "shell/data_files/view_data_file.h"
#include "shell/main_form_host.h"
#include "shell/main_frame_state.h"
#include "shell/main_menu.h"
#include "shell/open_files/browse_backup.h"
#include "shell/open_files/open_dialog.h"
#include "shell/recent_files/recent_lists.h"
#include "shell/reconversion/previous_items.h"
#include "shell/shell_state.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>

#include <exception>

namespace pelagon {

void TFormReconversionSteps::ShowTextFile(const QString &fileName, bool skip)
{
    form_.ShowTextFile(fileName, skip);
}

void TFormReconversionSteps::ViewDataFile(const QString &fileName, int kind)
{
    form_.ViewDataFile(fileName, kind);
}

void TFormRecorderFilesView::ShowTextFile(const QString &fileName, bool skip)
{
    form_.ShowTextFile(fileName, skip);
}

void TFormRecorderFilesView::ViewDataFile(const QString &fileName, int kind)
{
    form_.ViewDataFile(fileName, kind);
}

void TFormRecorderFilesView::ChangeRecorderType(TLoggerType type, bool closeChildren)
{
    // The type change of the main window always closes its child windows.
    (void)closeChildren;
    // Only the type reaches the host; the child windows close inside SetRecorderType.
    form_.SetRecorderType(type);
}

void TFormRecorderFilesView::RecorderShown()
{
    ShellState &shell = Shell();
    // Both recent menus are rebuilt from the lists kept in ShellState, under the action-name
    // prefixes the click handlers below look up.
    form_.UpdateRecentList(shell.RecentRecorders, QString(), true, QStringLiteral("LF"));
    form_.UpdateRecentList(shell.RecentMeasurements, QString(), true, QStringLiteral("LM"));
    form_.Window()->setWindowTitle(RecorderCaption());
    // The panel shows the number only when it is positive: 12 gives "Meas.seq.no: 12", while 0
    // empties the panel.
    form_.State().SetPanelText(SequencePanel, Core().CurrentLogger.StatusSeqNumber() > 0
                                                  ? QStringLiteral("Meas.seq.no: ") +
                                                        QString::number(Core().CurrentLogger.StatusSeqNumber())
                                                  : QString());
}

void TFormRecorderFilesView::EnableReconvertData()
{
    // A host without this action leaves the call doing nothing.
    if (QAction *reconvert = form_.MenuAction(QStringLiteral("ReconvertData1")))
        reconvert->setEnabled(true);
}

QString RecorderCaption()
{
    // For example "<title> - <display name> - <recorder ID> - <data path>", with the data path
    // taken from the main-window services at the moment of the call.
    return ApplicationTitle() + QStringLiteral(" - ") + Core().CurrentLogger.GetDisplayName() + QStringLiteral(" - ") +
           Core().CurrentLogger.RecorderID + QStringLiteral(" - ") + MainWindow().GetDataPath();
}

void ConnectStoredFileCommands(IMainFormHost &form)
{
    // A file the routines below cannot take (an image too short for what is
    // read from it, a file that cannot be written) is told by the command's
    // guard under the program's title.
    const auto on = [&form](const QString &name, auto handler) {
        // An item name the host's menus lack is skipped without error; a found item is enabled
        // before its handler is connected.
        if (QAction *action = form.MenuAction(name)) {
            action->setEnabled(true);
            ConnectMenuCommand(action, form.Window(), handler);
        }
    };
    // The handlers outlive this call and keep a pointer to the host, so the host must outlive its
    // menu actions; `on` itself captures `form` by reference and is used only during this
    // function.
    IMainFormHost *f = &form;
    on(QStringLiteral("BrowseforrecorderinformationfileRID1"), [f] {
        TFormRecorderFilesView view(*f);
        BrowseForRecorderFile(view);
    });
    on(QStringLiteral("FileOpenMID"), [f] {
        TFormRecorderFilesView view(*f);
        ChooseMeasurement(false, view);
    });
    on(QStringLiteral("FileOpenLatestMeasurement"), [f] {
        TFormRecorderFilesView view(*f);
        OpenLatestMeasurement(view);
    });
    on(QStringLiteral("Current16"), [f] { f->FileReconvertDataExecute(QString(), false); });
    on(QStringLiteral("Previous16"), [f] {
        TFormReconversionSteps steps(*f);
        Previous16Click(steps);
    });
    on(QStringLiteral("BrowseforImport"), [f] { f->ImportDATFileExecute(); });
    on(QStringLiteral("BrowseRBD"), [] { BrowseRBDExecute(); });

    // Names LF1..LFn and LM1..LMn for n = RecentListLength; each handler keeps its own index.
    for (int i = 1; i <= RecentListLength; ++i) {
        on(QStringLiteral("LF") + QString::number(i), [f, i] {
            // The caption is read at click time, so the handler opens whatever file the entry
            // shows after the list was last rebuilt.
            const QAction *entry = f->MenuAction(QStringLiteral("LF") + QString::number(i));
            TFormRecorderFilesView view(*f);
            OpenRecentRecorder(RecentFileFromCaption(entry->text()), view);
        });
        on(QStringLiteral("LM") + QString::number(i), [f, i] {
            const QAction *entry = f->MenuAction(QStringLiteral("LM") + QString::number(i));
            TFormRecorderFilesView view(*f);
            OpenRecentMeasurement(RecentFileFromCaption(entry->text()), view);
        });
    }

    // The "Previous" items of View: the reports by their tag, the data files
    // by their kind.
    for (const TMenuRow *row : MenuChildren("MeasurementData1")) {
        // Only rows whose name gives a positive report tag get a handler; the other rows stay as
        // they are.
        const QString name = Utf8ToQString(row->Name);
        if (const int tag = PreviousReportTag(name); tag > 0)
            on(PreviousItemName(*row), [f, tag] {
                TFormReconversionSteps steps(*f);
                Previous15Click(tag, steps);
            });
    }
    for (const TMenuRow *row : MenuChildren("DataTrend1")) {
        // Only rows with a positive data-file kind are connected, each to the trend table of that
        // kind.
        if (const int kind = DataTrendItemKind(Utf8ToQString(row->Name)); kind > 0)
            on(PreviousItemName(*row), [f, kind] {
                TFormReconversionSteps steps(*f);
                PreviousDataTrendTable(kind, steps);
            });
    }
}

} // namespace pelagon
