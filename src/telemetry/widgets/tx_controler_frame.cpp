#include "telemetry/widgets/tx_controler_frame.h"

#include "core/frames/tx_pulse_setting.h"
#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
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

QPointer<TTxControlerFrame> TheFrame;

QString MeasurementFile()
{
    return Link().MeasurementBaseName + QStringLiteral(".MID");
}

} // namespace

TTxControlerFrame::TTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu,
                                     std::unique_ptr<TTxControler> controler)
    : QDockWidget(mainWindow), recorderMenu_(recorderMenu), controler_(std::move(controler))
{
    setObjectName(QStringLiteral("TxControlerFrame"));
    setWindowTitle(QStringLiteral("Test Controller"));
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    auto *commands = new QGroupBox(QStringLiteral("Commands"), body);
    auto *grid = new QGridLayout(commands);
    int at = 0;
    const auto place = [&](QPushButton *button) {
        grid->addWidget(button, at / 2, at % 2);
        ++at;
    };
    for (const TTxModeButton &mode : TxModeButtons) {
        auto *button = new QPushButton(QString::fromLatin1(mode.Caption), commands);
        connect(button, &QPushButton::clicked, this, [this, &mode] { controler_->ModeButton(mode); });
        place(button);
    }
    auto *transmit = new QPushButton(QStringLiteral("Transmit MES"), commands);
    connect(transmit, &QPushButton::clicked, this, &TTxControlerFrame::TransmitMesClicked);
    place(transmit);
    auto *measure = new QPushButton(QStringLiteral("Measure and Transmit"), commands);
    connect(measure, &QPushButton::clicked, this, [this] { controler_->MeasureAndTransmit(spinEdit1_->value()); });
    place(measure);
    auto *config = new QPushButton(QStringLiteral("Config"), commands);
    connect(config, &QPushButton::clicked, this, &TTxControlerFrame::ConfigClicked);
    place(config);
    auto *close = new QPushButton(QStringLiteral("Close"), commands);
    connect(close, &QPushButton::clicked, this, &TTxControlerFrame::CloseClicked);
    place(close);
    grid->addWidget(new QLabel(QStringLiteral("Interval"), commands), at / 2 + 1, 0);
    spinEdit1_ = new QSpinBox(commands);
    spinEdit1_->setObjectName(QStringLiteral("SpinEdit1"));
    spinEdit1_->setToolTip(QStringLiteral("Pull Timer"));
    spinEdit1_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spinEdit1_->setValue(100);
    grid->addWidget(spinEdit1_, at / 2 + 1, 1);
    layout->addWidget(commands);

    auto *active = new QGroupBox(QStringLiteral("Active"), body);
    auto *activeLayout = new QVBoxLayout(active);
    currentLbl_ = new QLabel(active);
    currentLbl_->setObjectName(QStringLiteral("CurrentLbl"));
    stop_ = new QPushButton(QStringLiteral("Stop"), active);
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, [this] { controler_->Stop(); });
    memo1_ = new QPlainTextEdit(active);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    activeLayout->addWidget(currentLbl_);
    activeLayout->addWidget(stop_);
    activeLayout->addWidget(memo1_);
    layout->addWidget(active);
    setWidget(body);

    chart_ = std::make_unique<TAcousticChart>(QStringLiteral("Tx"), MeasurementFile());
    controler_->Changed = [this] { ShowState(); };
    QPointer<TTxControlerFrame> self(this);
    controler_->PollReceived = [self](const TTxPoll &poll) {
        QMetaObject::invokeMethod(
            self.data(), [self, poll] {
                if (self)
                    self->controler_->AddPoll(poll);
            },
            Qt::QueuedConnection);
    };
    controler_->RowAdded = [this](const TTxPoll &poll) {
        const std::uint16_t number = DecodeTarnelPackage(poll.Package).Value1;
        chart_->AddRow(poll.Time, {double(number), double(poll.RawTemperature), double(poll.RawPressure)});
    };
}

TTxControlerFrame::~TTxControlerFrame()
{
    controler_->PollReceived = nullptr;
    controler_.reset();
    if (recorderMenu_)
        recorderMenu_->setEnabled(true);
}

QPushButton *TTxControlerFrame::Button(const QString &caption) const
{
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

void TTxControlerFrame::ShowState()
{
    memo1_->setPlainText(controler_->Memo().join(u'\n'));
    currentLbl_->setText(controler_->Current());
    stop_->setEnabled(controler_->StopEnabled());
}

void TTxControlerFrame::ConfigClicked()
{
    TTarnelTxPulseConfigFrame *pulse = GetTarnelTxPulseConfigFrame();
    if (!ShowFrameDialog(pulse, QStringLiteral("Tarnel-Tx Config")))
        return;
    TTarnelTxPulseSetting setting;
    pulse->GetSettings(setting);
    controler_->Config(setting.Pulse, setting.PulseInterval, setting.PackageInterval);
}

void TTxControlerFrame::TransmitMesClicked()
{
    TTransmitMESInputFrame *input = GetTransmitMESInputFrame();
    input->SetCount(Link().MesPackageCount);
    if (ShowFrameDialog(input, QStringLiteral("MES")))
        controler_->TransmitMes(input->Count());
}

void TTxControlerFrame::CloseClicked()
{
    controler_->Stop();
    hide();
    deleteLater();
}

TTxControlerFrame *ShowTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
{
    if (!TheFrame) {
        auto table = std::make_unique<TData>();
        table->SetupForRecorder(Core().CurrentLogger, QStringLiteral("Tx"), MeasurementFile());
        auto controler = std::make_unique<TTxControler>(RecorderAcousticCommandLink(), RecorderTxWorkerLink(),
                                                        std::move(table), TelemetryWorkFolder());
        TheFrame = new TTxControlerFrame(mainWindow, recorderMenu, std::move(controler));
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, TheFrame);
    }
    if (recorderMenu)
        recorderMenu->setEnabled(false);
    TheFrame->show();
    return TheFrame;
}

void FreeTxControlerFrame()
{
    delete TheFrame.data();
}

} // namespace pelagon
