#include "telemetry/widgets/rx_controler_frame.h"

#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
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

QPointer<TRxControlerFrame> TheFrame;

QString MeasurementFile()
{
    return Link().MeasurementBaseName + QStringLiteral(".MID");
}

QPlainTextEdit *Memo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    return memo;
}

} // namespace

TRxControlerFrame::TRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu,
                                     std::unique_ptr<TRxControler> controler)
    : QDockWidget(mainWindow), recorderMenu_(recorderMenu), controler_(std::move(controler))
{
    setObjectName(QStringLiteral("RxControlerFrame"));
    setWindowTitle(QStringLiteral("Test Controller"));
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    auto *commands = new QGroupBox(QStringLiteral("Commands"), body);
    auto *commandLayout = new QVBoxLayout(commands);
    const auto button = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, commands);
        connect(b, &QPushButton::clicked, this, slot);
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
    idSpn_->setRange(1, 15);
    idSpn_->setValue(RxDefaultId);
    intervalSpn_ = new QSpinBox(statistics);
    intervalSpn_->setObjectName(QStringLiteral("IntervalSpn"));
    intervalSpn_->setRange(1, 9000);
    intervalSpn_->setValue(RxDefaultInterval);
    comboBox1_ = new QComboBox(statistics);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1_->addItems(TarnelPackageTypeNames());
    memo2_ = Memo(statistics, QStringLiteral("Memo2"));
    form->addRow(QStringLiteral("ID"), idSpn_);
    form->addRow(QStringLiteral("Interval"), intervalSpn_);
    form->addRow(QStringLiteral("Type"), comboBox1_);
    form->addRow(memo2_);
    commandLayout->addWidget(statistics);
    layout->addWidget(commands);
    connect(idSpn_, &QSpinBox::valueChanged, this, [this](int id) { controler_->IdChanged(id); });
    connect(intervalSpn_, &QSpinBox::valueChanged, this, [this](int ms) { controler_->IntervalChanged(ms); });
    connect(comboBox1_, &QComboBox::currentIndexChanged, this, [this](int type) { controler_->TypeChanged(type); });

    auto *active = new QGroupBox(QStringLiteral("Active"), body);
    auto *activeLayout = new QVBoxLayout(active);
    currentLbl_ = new QLabel(active);
    currentLbl_->setObjectName(QStringLiteral("CurrentLbl"));
    stop_ = new QPushButton(QStringLiteral("Stop"), active);
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, [this] { controler_->Stop(); });
    memo1_ = Memo(active, QStringLiteral("Memo1"));
    activeLayout->addWidget(currentLbl_);
    activeLayout->addWidget(stop_);
    activeLayout->addWidget(memo1_);
    layout->addWidget(active);
    setWidget(body);

    chart_ = std::make_unique<TAcousticChart>(QStringLiteral("Rx"), MeasurementFile());
    controler_->Changed = [this] { ShowState(); };
    QPointer<TRxControlerFrame> self(this);
    const auto queue = [self](auto call) {
        QMetaObject::invokeMethod(
            self.data(), [self, call] {
                if (self)
                    call(*self->controler_);
            },
            Qt::QueuedConnection);
    };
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
        const TTarnelPackage decoded = DecodeTarnelPackage(package.Buffer);
        chart_->AddRow(package.Time, {double(decoded.Value1), double(decoded.Value2), double(decoded.Value3)});
    };
    ShowState();
}

TRxControlerFrame::~TRxControlerFrame()
{
    controler_->PackageReceived = nullptr;
    controler_->ReadFailed = nullptr;
    controler_->ErrorRaised = nullptr;
    controler_.reset();
    if (recorderMenu_)
        recorderMenu_->setEnabled(true);
}

QPushButton *TRxControlerFrame::Button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TRxControlerFrame::ShowState()
{
    memo1_->setPlainText(controler_->Memo().join(u'\n'));
    memo2_->setPlainText(controler_->StatisticsText());
    currentLbl_->setText(controler_->Current());
    stop_->setEnabled(controler_->StopEnabled());
}

void TRxControlerFrame::ConfigClicked()
{
    TTarnelRxConfig config;
    if (ExecuteTarnelConfigRxForm(config))
        controler_->Config(config);
}

void TRxControlerFrame::CloseClicked()
{
    controler_->Stop();
    hide();
    deleteLater();
}

TRxControlerFrame *ShowRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
{
    if (!TheFrame) {
        auto table = std::make_unique<TData>();
        table->SetupForRecorder(Core().CurrentLogger, QStringLiteral("Rx"), MeasurementFile());
        auto controler = std::make_unique<TRxControler>(RecorderAcousticCommandLink(), RecorderRxWorkerLink(),
                                                        std::move(table), TelemetryWorkFolder());
        TheFrame = new TRxControlerFrame(mainWindow, recorderMenu, std::move(controler));
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, TheFrame);
    }
    if (recorderMenu)
        recorderMenu->setEnabled(false);
    TheFrame->show();
    return TheFrame;
}

void FreeRxControlerFrame()
{
    delete TheFrame.data();
}

} // namespace pelagon
