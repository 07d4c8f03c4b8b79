/*
 * Builds the acoustic transmitter's docked controller around a TTxControler that it owns. A
 * two-column grid holds one button per TxModeButtons entry plus Transmit MES, Measure and
 * Transmit, Config and Close, each click guarded under the lead "Tx controller". Config and
 * Transmit MES borrow shared frames through ShowFrameDialog and pass their values on only after
 * OK. Polls from the controller are posted back to the frame's event loop, while Changed and
 * RowAdded run directly. One frame at a time is held in TheFrame.
 */
#include "telemetry/widgets/tx_controler_frame.h"

#include "core/frames/tx_pulse_setting.h"
#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/widgets/tarnel_tx_pulse_config_frame.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/widgets/acoustic_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace pelagon {

namespace {

// A QPointer, so it reads null once the frame has been deleted.
QPointer<TTxControlerFrame> TheFrame;

} // namespace

TTxControlerFrame::TTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu,
                                     std::unique_ptr<TTxControler> controler)
    : TAcousticControlerFrame(mainWindow, recorderMenu, QStringLiteral("TxControlerFrame")),
      controler_(std::move(controler))
{

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    auto *commands = new QGroupBox(QStringLiteral("Commands"), body);
    auto *grid = new QGridLayout(commands);
    int at = 0;
    // Fills the grid row by row, two to a row: the fifth button, at 4, goes to row 2, column 0.
    const auto place = [&](QPushButton *button) {
        grid->addWidget(button, at / 2, at % 2);
        ++at;
    };
    // The frame's buttons run from the main window's own loop: what they
    // throw is told there.
    const QString lead = QStringLiteral("Tx controller");
    for (const TTxModeButton &mode : TxModeButtons) {
        auto *button = new QPushButton(QString::fromLatin1(mode.Caption), commands);
        // mode is captured by reference, so ModeButton receives the TxModeButtons entry itself
        // rather than a copy.
        connect(button, &QPushButton::clicked, this, Guarded(lead, [this, &mode] { controler_->ModeButton(mode); }));
        place(button);
    }
    auto *transmit = new QPushButton(QStringLiteral("Transmit MES"), commands);
    connect(transmit, &QPushButton::clicked, this, Guarded(lead, [this] { TransmitMesClicked(); }));
    place(transmit);
    auto *measure = new QPushButton(QStringLiteral("Measure and Transmit"), commands);
    connect(measure, &QPushButton::clicked, this,
            Guarded(lead, [this] { controler_->MeasureAndTransmit(spinEdit1_->value()); }));
    place(measure);
    auto *config = new QPushButton(QStringLiteral("Config"), commands);
    connect(config, &QPushButton::clicked, this, Guarded(lead, [this] { ConfigClicked(); }));
    place(config);
    auto *close = new QPushButton(QStringLiteral("Close"), commands);
    connect(close, &QPushButton::clicked, this, Guarded(lead, [this] { CloseClicked(); }));
    place(close);
    // The label and spin box go one row past at/2: with nine buttons placed, at is 9, the last
    // button sits in row 4 and the Interval row is 5.
    grid->addWidget(new QLabel(QStringLiteral("Interval"), commands), at / 2 + 1, 0);
    spinEdit1_ = new QSpinBox(commands);
    spinEdit1_->setObjectName(QStringLiteral("SpinEdit1"));
    spinEdit1_->setToolTip(QStringLiteral("Pull Timer"));
    // Every int is allowed; the value is read only when Measure and Transmit is clicked.
    spinEdit1_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spinEdit1_->setValue(100);
    grid->addWidget(spinEdit1_, at / 2 + 1, 1);
    layout->addWidget(commands);

    layout->addWidget(ActiveBox(body, [this] { controler_->Stop(); }));
    setWidget(body);

    chart_ = std::make_unique<TAcousticChart>(QStringLiteral("Tx"), AcousticMeasurementFile());
    controler_->Changed = [this] { ShowState(); };
    QPointer<TTxControlerFrame> self(this);
    // Polls are posted as queued calls and added on the frame's thread; the self check turns a
    // poll that arrives after the frame is gone into a no-op.
    controler_->PollReceived = [self](const TTxPoll &poll) {
        QMetaObject::invokeMethod(
            self.data(), [self, poll] {
                if (self)
                    self->controler_->AddPoll(poll);
            },
            Qt::QueuedConnection);
    };
    controler_->RowAdded = [this](const TTxPoll &poll) {
        // Only Value1 of the decoded package is charted, next to the raw temperature and pressure
        // taken from the poll.
        const std::uint16_t number = DecodeTarnelPackage(poll.Package).Value1;
        chart_->AddRow(poll.Time, {double(number), double(poll.RawTemperature), double(poll.RawPressure)});
    };
}

TTxControlerFrame::~TTxControlerFrame()
{
    // Cleared before the controller is destroyed, so it posts nothing more to this frame.
    controler_->PollReceived = nullptr;
    controler_.reset();
}

void TTxControlerFrame::ShowState()
{
    ShowRunState(controler_->Memo(), controler_->Current(), controler_->StopEnabled());
}

void TTxControlerFrame::ConfigClicked()
{
    // The pulse frame is shared; ShowFrameDialog borrows it for the dialog and hands it back
    // afterwards.
    TTarnelTxPulseConfigFrame *pulse = GetTarnelTxPulseConfigFrame();
    if (!ShowFrameDialog(pulse, QStringLiteral("Tarnel-Tx Config")))
        return;
    TTarnelTxPulseSetting setting;
    // Settings are read from the frame only after OK; on Cancel nothing reaches the controller.
    pulse->GetSettings(setting);
    controler_->Config(setting.Pulse, setting.PulseInterval, setting.PackageInterval);
}

void TTxControlerFrame::TransmitMesClicked()
{
    TTransmitMESInputFrame *input = GetTransmitMESInputFrame();
    // Preset from the link's count each time the dialog opens, so a count typed in an earlier run
    // is replaced.
    input->SetCount(Link().MesPackageCount);
    if (ShowFrameDialog(input, QStringLiteral("MES")))
        controler_->TransmitMes(input->Count());
}

void TTxControlerFrame::CloseClicked()
{
    // Stops the controller before the frame is dismissed.
    controler_->Stop();
    Dismiss();
}

TTxControlerFrame *ShowTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
{
    return ShowAcousticControlerFrame(TheFrame, mainWindow, recorderMenu, [&] {
        auto table = std::make_unique<TData>();
        // Same ownership chain as the receiver: the "Tx" table goes into a TTxControler with the
        // transmitter's worker link, which in turn goes into the frame.
        table->SetupForRecorder(Core().CurrentLogger, QStringLiteral("Tx"), AcousticMeasurementFile());
        auto controler = std::make_unique<TTxControler>(RecorderAcousticCommandLink(), RecorderTxWorkerLink(),
                                                        std::move(table), TelemetryWorkFolder());
        return new TTxControlerFrame(mainWindow, recorderMenu, std::move(controler));
    });
}

void FreeTxControlerFrame()
{
    // Does nothing when no frame is open, since deleting a null pointer is a no-op.
    delete TheFrame.data();
}

} // namespace pelagon
