/*
 * Connects the sequence-definition menu commands on the main window: it installs the
 * multi-interval, GPS, single-interval and template dialogs, then ties three menu actions to the
 * GPS code-format editor, the measurement-interval command and the new-sequence definition. A new
 * sequence flows from the interval-mode question, through DefineModeFromAnswer, into
 * DefineNmsAndReport, and ends with a reminder when a recorder is on-line. The mode question is
 * passed in as a view, so the menu command can use RunIntervalModeDialog while other callers
 * supply their own answer.
 */
#include "shell/sequence_definition/new_sequence_command.h"

#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/widgets/menu_command.h"
#include "sequences/dialogs/multi_interval_form.h"
#include "sequences/widgets/gps_dialogs.h"
#include "sequences/widgets/multi_interval_dialogs.h"
#include "sequences/widgets/single_interval_dialogs.h"
#include "sequences/widgets/template_forms.h"
#include "shell/main_form_host.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelagon {

bool NewMeasurementSequenceDefinition(const TIntervalModeView &askMode)
{
    // The view answers 0 when cancelled, 1 for a single interval and 2 for multiple intervals. The
    // model is passed on so that the view can depend on the current logger.
    const int answer = AskIntervalMode(Core().CurrentLogger.Model, askMode);
    // Any answer other than 1 or 2, including the 0 of a cancelled dialog, ends here without
    // defining anything.
    if (answer != 1 && answer != 2)
        return false;
    if (!DefineNmsAndReport(DefineModeFromAnswer(answer), true))
        return false;
    // The reminder is shown only after a sequence has actually been defined, and only when a
    // recorder is connected to start it.
    if (Core().RecorderOnLine)
        ShowKelvaraMessage(QStringLiteral("To start the recorder choose: <Recorder\\Start New Measurement Sequence>"),
                           QStringLiteral("Remember!"), MB_OK | MB_ICONINFORMATION);
    return true;
}

int RunIntervalModeDialog(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Interval Definition"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(&dialog);
    auto *groupLayout = new QVBoxLayout(group);
    auto *single = new QRadioButton(QStringLiteral("Single recording interval (default)"), group);
    auto *multiple = new QRadioButton(QStringLiteral("Multiple recording intervals"), group);
    // Single is preselected, so accepting without touching the buttons answers 1.
    single->setChecked(true);
    groupLayout->addWidget(single);
    groupLayout->addWidget(multiple);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel, Esc and closing the window all give 0.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The two buttons share a group box and so are mutually exclusive; exactly one is checked
    // here, so the answer is 1 or 2.
    return multiple->isChecked() ? 2 : 1;
}

void ConnectNewSequenceCommand(IMainFormHost &form)
{
    InstallMultiIntervalDialogs(form.Window());
    InstallGpsDialogs(form.Window());
    InstallSingleIntervalDialogs(form.Window());
    InstallTemplateDialogs(form.Window());
    ConnectMenuCommand(form.MenuAction(QStringLiteral("EditReconGPS")), form.Window(),
                       [] { SequenceServices().EditGpsReceiveCodeFormats(); });
    // The lambdas capture form by reference, so the host must outlive these menu connections.
    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsMeasInterval")), form.Window(), [&form] {
        MeasurementIntervalCommand([&form](bool &multiple) { return RunMeasIntervalModeForm(form.Window(), multiple); });
    });
    ConnectMenuCommand(form.MenuAction(QStringLiteral("SetStartTime1")), form.Window(), [&form] {
        // The mode question the menu uses is RunIntervalModeDialog shown over the main window.
        NewMeasurementSequenceDefinition([&form] { return RunIntervalModeDialog(form.Window()); });
    });
}

} // namespace pelagon
