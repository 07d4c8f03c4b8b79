/*
 * Builds the small modal dialogs used by the acoustic controllers. These are a plain OK/Cancel
 * shell that borrows a frame for one run, the shared MES count frame, and the receiver's Config
 * form. ShowFrameDialog moves the caller's frame into a TDisplayFrameForm, runs it modally, then
 * hands the frame back to its old parent, so the same frame object serves every run. The MES frame
 * and the Config form are each held in a static QPointer and built through ApplicationInstance, so
 * their fields keep whatever was last left in them between runs.
 */
#include "telemetry/widgets/acoustic_dialogs.h"

#include "core/groups/logger_group.h"
#include "core/services/message_box.h"
#include "core/util/application_lifetime.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace pelagon {

namespace {

// Returns the first top-level widget that inherits QMainWindow, or nullptr when there is none;
// dialogs given that null parent open as parentless windows.
QWidget *MainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QMainWindow"))
            return widget;
    return nullptr;
}

// The range is set before the value because a new QSpinBox allows only 0 to 99; in the other order
// a default of 1700 would be clamped to 99.
QSpinBox *Spin(QWidget *parent, const QString &name, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

} // namespace

TDisplayFrameForm::TDisplayFrameForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DisplayFrameForm"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The stretch ends up between the frame that ShowFrameDialog inserts at index 0 and the
    // buttons, keeping the buttons at the bottom when the dialog is taller than needed.
    layout->addStretch();
    layout->addWidget(buttons);
}

bool ShowFrameDialog(QWidget *frame, const QString &caption)
{
    TDisplayFrameForm dialog(MainWindow());
    dialog.setWindowTitle(caption);
    QWidget *oldParent = frame->parentWidget();
    // Reparenting makes the frame a child of the stack-allocated dialog, so it must be taken out
    // again before the dialog is destroyed at the end of this function, or it would be deleted
    // along with it.
    frame->setParent(&dialog);
    // The cast holds because the TDisplayFrameForm constructor installs a QVBoxLayout; index 0
    // puts the frame above the stretch and the buttons.
    static_cast<QVBoxLayout *>(dialog.layout())->insertWidget(0, frame);
    frame->show();
    // Width is the frame's hinted width plus 6 but at least 230, and height is its hinted height
    // plus 63: a frame hinting 200 by 100 gives 230 by 163, and one hinting 300 wide gives 306.
    dialog.resize(std::max(frame->sizeHint().width() + 6, 230), frame->sizeHint().height() + 63);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The frame outlives the dialog.
    dialog.layout()->removeWidget(frame);
    // With a null oldParent the frame ends up as a hidden parentless widget until the next call
    // borrows it again.
    frame->hide();
    frame->setParent(oldParent);
    return ok;
}

TTransmitMESInputFrame::TTransmitMESInputFrame()
{
    setObjectName(QStringLiteral("TransmitMESInputFrame"));
    auto *layout = new QFormLayout(this);
    // The range spans every int, so SetCount never clamps the count it is given.
    spinEdit1_ = Spin(this, QStringLiteral("SpinEdit1"), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max(), 0);
    layout->addRow(QStringLiteral("Number of MES packages to send"), spinEdit1_);
}

void TTransmitMESInputFrame::SetCount(int count)
{
    spinEdit1_->setValue(count);
}

int TTransmitMESInputFrame::Count() const
{
    return spinEdit1_->value();
}

TTransmitMESInputFrame *GetTransmitMESInputFrame()
{
    // Static, so the same pointer is kept across calls; as a QPointer it reads null if the frame
    // is destroyed.
    static QPointer<TTransmitMESInputFrame> frame;
    return &ApplicationInstance(frame, [] { return new TTransmitMESInputFrame; });
}

TTarnelConfigRxForm::TTarnelConfigRxForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TarnelConfigRxForm"));
    setWindowTitle(QStringLiteral("Config"));
    auto *form = new QFormLayout;
    // SpinEdit4 starts its range at 1, so the S-Pulse factor can never be set to 0.
    SpinEdit1 = Spin(this, QStringLiteral("SpinEdit1"), 0, 32767, 710);
    SpinEdit2 = Spin(this, QStringLiteral("SpinEdit2"), 0, 32767, 1700);
    SpinEdit3 = Spin(this, QStringLiteral("SpinEdit3"), 0, 255, 40);
    SpinEdit4 = Spin(this, QStringLiteral("SpinEdit4"), 1, 200, 50);
    CheckBox1 = new QCheckBox(QStringLiteral("Use clocking"), this);
    CheckBox1->setChecked(true);
    UseGroupChk = new QCheckBox(QStringLiteral("Use Group"), this);
    UseGroupChk->setObjectName(QStringLiteral("UseGroupChk"));
    form->addRow(QStringLiteral("Pulse"), SpinEdit1);
    form->addRow(QStringLiteral("Pulse Interval"), SpinEdit2);
    form->addRow(QStringLiteral("Package Interval"), SpinEdit3);
    form->addRow(QStringLiteral("S-Pulse factor"), SpinEdit4);
    form->addRow(CheckBox1);
    form->addRow(UseGroupChk);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Ticking "Use Group" with no current group makes CheckUseGroup uncheck the box, which fires
    // toggled once more; that second call finds the box clear and returns at once.
    connect(UseGroupChk, &QCheckBox::toggled, this, [this] { CheckUseGroup(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TTarnelConfigRxForm::CheckUseGroup()
{
    if (!UseGroupChk->isChecked() || TLoggerGroup::Current())
        return;
    ShowKelvaraMessage(QStringLiteral("No group selected"), QString(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    UseGroupChk->setChecked(false);
}

TTarnelRxConfig TTarnelConfigRxForm::Config() const
{
    TTarnelRxConfig config;
    config.Pulse = SpinEdit1->value();
    config.PulseInterval = SpinEdit2->value();
    config.PackageInterval = SpinEdit3->value();
    config.SPulseFactor = SpinEdit4->value();
    config.UseClocking = CheckBox1->isChecked();
    config.UseGroup = UseGroupChk->isChecked();
    return config;
}

bool ExecuteTarnelConfigRxForm(TTarnelRxConfig &config)
{
    // The form is kept across calls, so its fields open with whatever the previous run left in
    // them, Cancel included.
    static QPointer<TTarnelConfigRxForm> form;
    ApplicationInstance(form, [] { return new TTarnelConfigRxForm(MainWindow()); });
    // Run before exec so that a "Use Group" left ticked from an earlier run is cleared if there is
    // no current group by now.
    form->CheckUseGroup();
    if (form->exec() != QDialog::Accepted)
        return false;
    // config is written only on OK; on Cancel the caller's value is left untouched.
    config = form->Config();
    return true;
}

} // namespace pelagon
