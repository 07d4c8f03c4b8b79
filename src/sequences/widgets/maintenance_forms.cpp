/*
 * Runs recorder maintenance sequences on a worker thread while a modal step-log form stays
 * responsive on the GUI thread, and provides the sequence-number and battery-life dialog.
 * RunBehind starts the worker and lets it log through a queued view. When the body ends, the
 * worker posts a close to the form. The GUI thread then leaves exec, joins the worker and reports
 * any escaped exception. During a restore, the worker asks for sequence-number values by running
 * RunDefSeqNrForm on the GUI thread and blocking until it returns.
 */
#include "sequences/widgets/maintenance_forms.h"

#include "core/services/guarded_call.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "link/widgets/sleep_mode_form.h"
#include "sequences/maintenance/backup_restore.h"
#include "sequences/maintenance/sleep_activation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <functional>
#include <thread>

namespace pelagon {

namespace {

// Runs body on a worker while the form shows its log; what the body throws
// is reported and counts as failure.
bool RunBehind(TStepLogForm &form, const QString &caption, const std::function<bool(IStepLogView &)> &body)
{
    bool result = false;
    std::exception_ptr error;
    // The lambda captures result, error and form by reference; the join below, before returning,
    // keeps them alive for as long as the worker runs.
    std::thread worker([&] {
        try {
            TQueuedStepLog view(&form);
            result = body(view);
        } catch (...) {
            // An exception cannot cross the thread boundary, so it is stored here and reported on
            // the GUI thread after the join; result then stays false.
            error = std::current_exception();
        }
        // This is outside the try, so the form closes even when the body throws. It is queued so
        // that done() runs on the GUI thread inside exec's loop; if the body finishes before exec
        // starts, the event waits for that loop.
        QMetaObject::invokeMethod(&form, [&form] { form.done(QDialog::Accepted); }, Qt::QueuedConnection);
    });
    // Blocks in the form's event loop, which also delivers the queued log updates from the worker,
    // until the worker posts done().
    form.exec();
    worker.join();
    if (error)
        TellEscapedError(error, QString(), caption);
    return result;
}

} // namespace

bool RunActivateSleepMode(QWidget *parent, bool clockTest, bool clearSequenceNumber, std::uint8_t stateValue,
                          std::uint16_t batteryFraction, bool writeBatteryFraction)
{
    TStepLogForm form(parent, QStringLiteral("Sleep Mode"), QColor(255, 255, 128), QSize(243, 303));
    form.setObjectName(QStringLiteral("ESMForm"));
    return RunBehind(form, QStringLiteral("Sleep mode activation"), [&](IStepLogView &view) {
        return ActivateSleepMode(clockTest, clearSequenceNumber, stateValue, batteryFraction, writeBatteryFraction,
                                 view);
    });
}

bool RunRestoreRecorderBackup(QWidget *parent)
{
    TStepLogForm form(parent, QStringLiteral("Restore Recorder Backup Data "), QColor(128, 128, 0), QSize(389, 353));
    form.setObjectName(QStringLiteral("RBDf"));
    // The worker waits on the GUI thread's answer.
    const TSeqNrView dialog = [&form](TDefSeqNrForm &values) {
        bool ok = false;
        QMetaObject::invokeMethod(
            &form, [&] { ok = RunDefSeqNrForm(&form, values); }, Qt::BlockingQueuedConnection);
        return ok;
    };
    return RunBehind(form, QStringLiteral("Backup operation"),
                     [&](IStepLogView &view) { return RestoreRecorderBackup(view, dialog); });
}

// On OK, the spin-box and check-box values are copied into values. Cancel skips that copy, but
// ChangePLRef and whatever ChangePLRefClick sets may already have been changed by clicks.
bool RunDefSeqNrForm(QWidget *parent, TDefSeqNrForm &values)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("DefSeqNrForm"));
    dialog.setWindowTitle(QStringLiteral("Set Sequence Number and battery life"));
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(QStringLiteral("Number from RBD file:"), &dialog));
    auto *lrbd = new QLabel(values.Lrbd, &dialog);
    lrbd->setObjectName(QStringLiteral("Lrbd"));
    auto *snr = new QSpinBox(&dialog);
    snr->setObjectName(QStringLiteral("Snr"));
    // QSpinBox clamps out-of-range values on setValue, so an Snr above MaxBackupSequenceNumber
    // shows as the maximum and is written back as such on OK.
    snr->setRange(0, MaxBackupSequenceNumber);
    snr->setValue(values.Snr);
    layout->addRow(lrbd, snr);
    auto *bl = new QSpinBox(&dialog);
    bl->setObjectName(QStringLiteral("Bl"));
    bl->setRange(1, 100);
    bl->setValue(values.Bl);
    layout->addRow(QStringLiteral("Set battery life remaining (%)"), bl);
    auto *change = new QCheckBox(QStringLiteral("Change Pressure Limit Referance"), &dialog);
    change->setObjectName(QStringLiteral("ChangePLRef"));
    change->setChecked(values.ChangePLRef);
    change->setEnabled(values.ChangePLRefEnabled);
    change->setVisible(values.ChangePLRefVisible);
    auto *limit = new QSpinBox(&dialog);
    limit->setObjectName(QStringLiteral("PLimit"));
    limit->setRange(0, 4095);
    limit->setValue(values.PLimit);
    limit->setEnabled(values.PLimitEnabled);
    limit->setVisible(values.PLimitVisible);
    layout->addRow(change, limit);
    // clicked fires only on user clicks, not on setChecked. The state is updated first so
    // ChangePLRefClick can recompute PLimitEnabled and PLimitVisible, which are then applied to
    // the limit box.
    QObject::connect(change, &QCheckBox::clicked, &dialog, [&] {
        values.ChangePLRef = change->isChecked();
        values.ChangePLRefClick();
        limit->setEnabled(values.PLimitEnabled);
        limit->setVisible(values.PLimitVisible);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values.Snr = snr->value();
    values.Bl = bl->value();
    values.ChangePLRef = change->isChecked();
    values.PLimit = limit->value();
    return true;
}

} // namespace pelagon
