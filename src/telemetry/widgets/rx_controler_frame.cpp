/*
 * Builds the acoustic receiver's docked controller around a TRxControler that it owns. The
 * buttons, the statistics spin boxes and the package-type combo forward to the controller through
 * Guarded and GuardedCall under the lead "Rx controller". The controller reports back through
 * callbacks. Changed and RowAdded are handled directly, refreshing the state display and adding
 * decoded rows to the chart. Packages, read failures and errors are instead posted as queued calls
 * that run on the controller again from the frame's event loop. One frame at a time is held in
 * TheFrame and opened through ShowAcousticControlerFrame.
 */
#include "telemetry/widgets/rx_controler_frame.h"

#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/widgets/acoustic_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// A QPointer, so it reads null once the frame has been deleted by any path.
QPointer<TRxControlerFrame> TheFrame;

} // namespace

TRxControlerFrame::TRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu,
                                     std::unique_ptr<TRxControler> controler)
    : TAcousticControlerFrame(mainWindow, recorderMenu, QStringLiteral("RxControlerFrame")),
      controler_(std::move(controler))
{

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    auto *commands = new QGroupBox(QStringLiteral("Commands"), body);
    auto *commandLayout = new QVBoxLayout(commands);
    const auto button = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, commands);
        // The frame's buttons run from the main window's own loop: what
        // they throw is told there.
        connect(b, &QPushButton::clicked, this, Guarded(QStringLiteral("Rx controller"), slot));
        commandLayout->addWidget(b);
    };
    button(QStringLiteral("Retrieve MES packages"), [this] { controler_->RetrieveMesPackages(); });
    button(QStringLiteral("Retrieve single byte"), [this] { controler_->RetrieveSingleByte(); });
    button(QStringLiteral("Config"), [this] { ConfigClicked(); });
    button(QStringLiteral("Close"), [this] { CloseClicked(); });

    auto *statistics = new QGroupBox(QStringLiteral("Statistics"), commands);
    auto *form = new QFormLayout(statistics);
    idSpn_ = new QSpinBox(statistics);
    idSpn_->setObjectName(QStringLiteral("IDSpn"));
    // The range is set before the value, so RxDefaultId and RxDefaultInterval are not clamped to
    // the spin box's initial 0 to 99.
    idSpn_->setRange(1, 15);
    idSpn_->setValue(RxDefaultId);
    intervalSpn_ = new QSpinBox(statistics);
    intervalSpn_->setObjectName(QStringLiteral("IntervalSpn"));
    intervalSpn_->setRange(1, 9000);
    intervalSpn_->setValue(RxDefaultInterval);
    comboBox1_ = new QComboBox(statistics);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    // addItems makes index 0 current, which emits currentIndexChanged; this happens before the
    // connects below, so filling the box does not reach the controller.
    comboBox1_->addItems(TarnelPackageTypeNames());
    memo2_ = NamedMemo(statistics, QStringLiteral("Memo2"));
    form->addRow(QStringLiteral("ID"), idSpn_);
    form->addRow(QStringLiteral("Interval"), intervalSpn_);
    form->addRow(QStringLiteral("Type"), comboBox1_);
    form->addRow(memo2_);
    commandLayout->addWidget(statistics);
    layout->addWidget(commands);
    const QString lead = QStringLiteral("Rx controller");
    // Connected only now, after the defaults are set, so the controller hears only later changes;
    // GuardedCall reports a throw under the same lead as the buttons.
    connect(idSpn_, &QSpinBox::valueChanged, this,
            [this, lead](int id) { GuardedCall(lead, [&] { controler_->IdChanged(id); }); });
    connect(intervalSpn_, &QSpinBox::valueChanged, this,
            [this, lead](int ms) { GuardedCall(lead, [&] { controler_->IntervalChanged(ms); }); });
    connect(comboBox1_, &QComboBox::currentIndexChanged, this,
            [this, lead](int type) { GuardedCall(lead, [&] { controler_->TypeChanged(type); }); });

    // The active box is handed controler_->Stop as its stop action.
    layout->addWidget(ActiveBox(body, [this] { controler_->Stop(); }));
    setWidget(body);

    chart_ = std::make_unique<TAcousticChart>(QStringLiteral("Rx"), AcousticMeasurementFile());
    // Changed and RowAdded call straight into the frame, unlike the three hooks below, which post
    // their calls.
    controler_->Changed = [this] { ShowState(); };
    QPointer<TRxControlerFrame> self(this);
    // self is both the context of the posted call and checked inside it, so a call that arrives
    // after the frame is gone does nothing.
    const auto queue = [self](auto call) {
        QMetaObject::invokeMethod(
            self.data(), [self, call] {
                if (self)
                    call(*self->controler_);
            },
            Qt::QueuedConnection);
    };
    // The package is copied into the posted call and added by the controller on the frame's
    // thread.
    controler_->PackageReceived = [queue](const TRxPackage &package) {
        queue([package](TRxControler &c) { c.AddPackage(package); });
    };
    controler_->ReadFailed = [queue](std::int32_t read, std::int32_t wanted) {
        queue([read, wanted](TRxControler &c) { c.ShowReadError(read, wanted); });
    };
    controler_->ErrorRaised = [queue](const QString &message) {
        queue([message](TRxControler &c) { c.ShowError(message); });
    };
    controler_->RowAdded = [this](const TRxPackage &package) {
        // Each received buffer is decoded into three values, charted against the package time in
        // Value1, Value2, Value3 order.
        const TTarnelPackage decoded = DecodeTarnelPackage(package.Buffer);
        chart_->AddRow(package.Time, {double(decoded.Value1), double(decoded.Value2), double(decoded.Value3)});
    };
    ShowState();
}

TRxControlerFrame::~TRxControlerFrame()
{
    // The posting hooks are cleared first, so the controller has nothing left to post through
    // while it is being destroyed.
    controler_->PackageReceived = nullptr;
    controler_->ReadFailed = nullptr;
    controler_->ErrorRaised = nullptr;
    controler_.reset();
}

void TRxControlerFrame::ShowState()
{
    ShowRunState(controler_->Memo(), controler_->Current(), controler_->StopEnabled());
    // The statistics text is rewritten whole on every change rather than appended.
    memo2_->setPlainText(controler_->StatisticsText());
}

void TRxControlerFrame::ConfigClicked()
{
    TTarnelRxConfig config;
    // The controller is configured only on OK; the form keeps its fields for the next run either
    // way.
    if (ExecuteTarnelConfigRxForm(config))
        controler_->Config(config);
}

void TRxControlerFrame::CloseClicked()
{
    // Stopped before Dismiss, so the run has ended before the frame is taken down.
    controler_->Stop();
    Dismiss();
}

TRxControlerFrame *ShowRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
{
    // The factory sets up a data table for the current logger under "Rx" with the acoustic
    // measurement file, moves it into a new TRxControler with the receiver's command and worker
    // links, and moves that into the frame, so the frame ends up owning the chain.
    return ShowAcousticControlerFrame(TheFrame, mainWindow, recorderMenu, [&] {
        auto table = std::make_unique<TData>();
        table->SetupForRecorder(Core().CurrentLogger, QStringLiteral("Rx"), AcousticMeasurementFile());
        auto controler = std::make_unique<TRxControler>(RecorderAcousticCommandLink(), RecorderRxWorkerLink(),
                                                        std::move(table), TelemetryWorkFolder());
        return new TRxControlerFrame(mainWindow, recorderMenu, std::move(controler));
    });
}

void FreeRxControlerFrame()
{
    // Does nothing when no frame is open, since deleting a null pointer is a no-op.
    delete TheFrame.data();
}

} // namespace pelagon
