/*
 * A wizard dialog with two pages switched only from code: one shows a tile per USB device and
 * serial port, the other shows the online recorder's details and actions. TConnectionTiles holds
 * the tiles and the selection, and TForm1 mirrors them in TWizSimpleDevice widgets keyed by
 * caption for USB and by device path for serial ports. Timer1 ticks the tiles and repaints
 * readiness and status text; portPoll_ refreshes serial tiles while the connect page shows, and a
 * hotplug watch queues USB refreshes. Next hands the selected device to the link, connects, and
 * switches page by whether the recorder is on line.
 */
#include "shell/wizards/connection/connection_wizard_form.h"

#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "link/device/link_object.h"
#include "shell/wizards/wizard_operations.h"
#include "shell/wizards/wizard_pictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// Tile index 5 lands in row 1, column 1.
constexpr int TileColumns = 4;
const QColor Green(0, 128, 0);
const QColor Maroon(128, 0, 0);

void Fill(QWidget *widget, const QColor &colour)
{
    // Without auto fill the Window colour of the palette is not painted.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QLabel *Picture(const QString &resource, const QString &hint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(WizardPicture(resource));
    label->setToolTip(hint);
    return label;
}

} // namespace

// A fixed-size tile: a bar above that shows only while selected, a panel whose colour gives the
// status, and the caption below.
TWizSimpleDevice::TWizSimpleDevice(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setFixedSize(120, 96);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    Shape1 = new QFrame(this);
    Shape1->setFixedHeight(4);
    Fill(Shape1, QColor(0, 0, 255));
    Shape1->hide();
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(50);
    // Tiles start in maroon, the not-ready colour.
    Fill(Panel1, Maroon);
    auto *inside = new QVBoxLayout(Panel1);
    inside->setContentsMargins(2, 2, 2, 2);
    inside->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(caption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    column->addWidget(Shape1);
    column->addWidget(Panel1, 1);
    column->addWidget(Label1);
}

void TWizSimpleDevice::SetSelected(bool selected)
{
    selected_ = selected;
    Shape1->setVisible(selected);
}

void TWizSimpleDevice::SetReady(bool ready)
{
    // Compared first so the timer's repeated calls do not reset the palette when the colour
    // already matches.
    if (StatusColour() != (ready ? Green : Maroon))
        Fill(Panel1, ready ? Green : Maroon);
}

QColor TWizSimpleDevice::StatusColour() const
{
    // The ready state is kept only as this colour.
    return Panel1->palette().color(QPalette::Window);
}

void TWizSimpleDevice::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    // The base class still gets each press, including those of other buttons.
    QFrame::mousePressEvent(event);
}

void TWizSimpleDevice::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
    QFrame::mouseDoubleClickEvent(event);
}

TForm1::TForm1(QWidget *parent, TConnectionWizardProviders providers)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      providers_(std::move(providers)), tiles_(providers_.Scanners)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Connection Wizard"));
    resize(640, 440);
    auto *column = new QVBoxLayout(this);

    PageControl1 = new QTabWidget(this);
    // With the tab bar hidden the page changes only through ShowConnectPage and ShowRecorderPage.
    PageControl1->tabBar()->hide();
    ConnectSht = new QWidget;
    ActionsSht = new QWidget;
    PageControl1->addTab(ConnectSht, QStringLiteral("Connect"));
    PageControl1->addTab(ActionsSht, QStringLiteral("Recorder"));
    column->addWidget(PageControl1, 1);

    auto *connectColumn = new QVBoxLayout(ConnectSht);
    // Carriage returns become line feeds so the label breaks lines.
    ConnectStatusLbl = new QLabel(QString::fromLatin1(ConnectBoxText).replace(u'\r', u'\n'), ConnectSht);
    ConnectStatusLbl->setObjectName(QStringLiteral("ConnectStatusLbl"));
    connectColumn->addWidget(ConnectStatusLbl);
    Devices = new QWidget(ConnectSht);
    Devices->setObjectName(QStringLiteral("Devices"));
    // Tiles flow from the bottom right.
    Devices->setLayoutDirection(Qt::RightToLeft);
    deviceGrid_ = new QGridLayout(Devices);
    deviceGrid_->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    connectColumn->addWidget(Devices, 1);

    auto *actionsRow = new QHBoxLayout(ActionsSht);
    auto *info = new QFrame(ActionsSht);
    info->setObjectName(QStringLiteral("InfoPnl"));
    auto *infoColumn = new QVBoxLayout(info);
    RecorderTypeLbl = new QLabel(info);
    RecorderSerialLbl = new QLabel(info);
    BatteryBar = new QProgressBar(info);
    BatteryLbl = new QLabel(info);
    MemoryBar = new QProgressBar(info);
    MemoryLbl = new QLabel(info);
    auto *images = new QHBoxLayout;
    RecorderMode_Measuring = Picture(QStringLiteral("measuring.png"), QString::fromLatin1(MeasuringHint), info);
    RecorderMode_Slumber = Picture(QStringLiteral("slumber.png"), QString::fromLatin1(SlumberHint), info);
    RecorderStatus_OK = Picture(QStringLiteral("status_ok.png"), QString(), info);
    RecorderStatus_Error = Picture(QStringLiteral("status_error.png"), QString(), info);
    for (QLabel *image : {RecorderMode_Measuring, RecorderMode_Slumber, RecorderStatus_OK, RecorderStatus_Error})
        images->addWidget(image);
    LogMemo = new QPlainTextEdit(info);
    LogMemo->setReadOnly(true);
    for (QWidget *widget : std::initializer_list<QWidget *>{RecorderTypeLbl, RecorderSerialLbl, BatteryBar, BatteryLbl,
                                                            MemoryBar, MemoryLbl})
        infoColumn->addWidget(widget);
    infoColumn->addLayout(images);
    infoColumn->addWidget(LogMemo, 1);
    actionsRow->addWidget(info, 1);
    auto *actions = new QVBoxLayout;
    actions->addWidget(ActionPanel(QStringLiteral("Disconnect recorder"), QStringLiteral("disconnect.png"),
                                   &TForm1::DisconnectAction));
    actions->addWidget(ActionPanel(QStringLiteral("Retrieve recorder data"), QStringLiteral("retrieve.png"),
                                   &TForm1::RetrieveAction));
    actions->addWidget(ActionPanel(QStringLiteral("Program and start recorder"),
                                   QStringLiteral("start.png"), &TForm1::ProgramAndStartAction));
    RestartPnl = ActionPanel(QStringLiteral("Restart recorder with the same sampling interval"),
                             QStringLiteral("restart.png"), &TForm1::RestartAction);
    actions->addWidget(RestartPnl);
    actions->addStretch(1);
    actionsRow->addLayout(actions);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    NextBtn = new QPushButton(QStringLiteral("Next"), this);
    // Stays disabled until the tiles report a selection.
    NextBtn->setEnabled(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(NextBtn);
    bottom->addWidget(CloseBtn);
    column->addLayout(bottom);
    connect(NextBtn, &QPushButton::clicked, this, &TForm1::UseSelectedDevice);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = new QTimer(this);
    Timer1->setInterval(ConnectionTimerMs);
    const QString lead = QStringLiteral("Connection wizard");
    connect(Timer1, &QTimer::timeout, this, Guarded(lead, [this] { Timer1Timer(); }));
    Timer1->start();
    portPoll_ = new QTimer(this);
    portPoll_->setInterval(PortPollMs);
    // Started only by ShowConnectPage, and stopped on the recorder page and while connecting.
    connect(portPoll_, &QTimer::timeout, this, Guarded(lead, [this] { RefreshComTiles(); }));

    // Without this watch the USB tiles are listed again only when the connect page is shown.
    if (providers_.UsbAllowed && providers_.Watch) {
        QPointer<TForm1> self(this);
        // Events arrive on the library's thread; the list is read here.
        watch_ = providers_.Watch(Link().UsbVendorId, Link().UsbProductId, [self] {
            // self is checked on both threads: the queued call may run after the form has gone,
            // and it refreshes only while the connect page shows.
            if (self)
                QMetaObject::invokeMethod(self.data(), Guarded(QStringLiteral("Connection wizard"), [self] {
                    if (self && self->PageControl1->currentWidget() == self->ConnectSht)
                        self->RefreshDevices();
                }), Qt::QueuedConnection);
        });
    }
}

TForm1::~TForm1()
{
    // Dropped first so no more change reports are queued while the form is torn down.
    watch_.reset();
    // Tiles go before their widgets; each scanner is stopped before its port closes.
    tileWidgets_.clear();
}

// Builds a framed row of a picture and a flat button that runs action on the form.
QFrame *TForm1::ActionPanel(const QString &text, const QString &picture, void (TForm1::*action)())
{
    auto *panel = new QFrame(ActionsSht);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->addWidget(Picture(picture, QString(), panel));
    auto *button = new QPushButton(text, panel);
    button->setFlat(true);
    row->addWidget(button, 1);
    // After each action the page follows the link: a recorder that went off line brings back the
    // connect page.
    connect(button, &QPushButton::clicked, this, [this, action] {
        (this->*action)();
        FollowLink();
    });
    return panel;
}

void TForm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing picks the page from whether the recorder is on line.
    if (!Core().RecorderOnLine)
        ShowConnectPage();
    else
        ShowRecorderPage();
}

void TForm1::ShowConnectPage()
{
    PageControl1->setCurrentWidget(ConnectSht);
    setWindowTitle(QStringLiteral("Connection Wizard"));
    NextBtn->setVisible(true);
    // The scanners and the link never share a port.
    CloseRecorderPort();
    // Listed at once, before the poll's first timeout.
    RefreshDevices();
    portPoll_->start();
}

void TForm1::ShowRecorderPage()
{
    // Stopped first so no serial tile is refreshed while the recorder page shows.
    portPoll_->stop();
    PageControl1->setCurrentWidget(ActionsSht);
    setWindowTitle(QStringLiteral("Recorder Wizard"));
    NextBtn->setVisible(false);
    // Restart is offered only when the current logger has a sequence number above 0.
    RestartPnl->setVisible(Core().CurrentLogger.SeqNumber > 0);
    ShowRecorderInfo();
}

void TForm1::FollowLink()
{
    if (Core().RecorderOnLine)
        ShowRecorderPage();
    else
        ShowConnectPage();
}

void TForm1::RefreshDevices()
{
    RefreshUsbTiles();
    RefreshComTiles();
}

void TForm1::RefreshUsbTiles()
{
    // Nothing is listed without USB permission or a USB lister.
    if (!providers_.UsbAllowed || !providers_.Usb)
        return;
    // The layout is rebuilt only when the tiles report a change.
    if (tiles_.RefreshUsbTiles(providers_.Usb(Link().UsbVendorId, Link().UsbProductId)))
        RebuildTileLayout();
}

void TForm1::RefreshComTiles()
{
    if (providers_.Ports && tiles_.RefreshComTiles(providers_.Ports()))
        RebuildTileLayout();
}

void TForm1::RebuildTileLayout()
{
    // Widgets of tiles that went are dropped; new tiles get one.
    QHash<QString, TWizSimpleDevice *> kept;
    // An existing widget is moved from tileWidgets_ into kept; a key with none gets a new widget
    // with its signal links.
    const auto take = [&](const QString &key, const QString &caption, TConnectionTiles::TKind kind, bool usb) {
        TWizSimpleDevice *tile = tileWidgets_.take(key);
        if (!tile) {
            tile = new TWizSimpleDevice(caption, Devices);
            tile->setObjectName(caption);
            if (usb) {
                // USB tiles are ready at once; serial tiles turn green only through Timer1Timer.
                tile->SetReady(true);
                auto *label2 = new QLabel(QStringLiteral("Vostrel TD"), tile->Panel1);
                label2->setObjectName(QStringLiteral("Label2"));
                label2->setStyleSheet(QStringLiteral("color: white;"));
                tile->Panel1->layout()->addWidget(label2);
            } else {
                auto *image2 = new QLabel(tile->Panel1);
                image2->setObjectName(QStringLiteral("Image2"));
                image2->setPixmap(WizardPicture(QStringLiteral("port.png")));
                tile->Panel1->layout()->addWidget(image2);
            }
            connect(tile, &TWizSimpleDevice::Clicked, this, [this, key, kind] { DeviceSelected({kind, key}); });
            connect(tile, &TWizSimpleDevice::DoubleClicked, this, [this, key, kind] {
                DeviceSelected({kind, key});
                // Queued so the tile, which UseSelectedDevice may delete in its layout rebuild, is
                // not destroyed while it is still emitting this signal.
                QMetaObject::invokeMethod(this, Guarded(QStringLiteral("Connection wizard"), [this] { UseSelectedDevice(); }),
                                          Qt::QueuedConnection);
            });
        }
        kept.insert(key, tile);
    };
    for (const auto &tile : tiles_.UsbTiles())
        take(tile.Caption, tile.Caption, TConnectionTiles::TKind::Usb, true);
    for (const auto &tile : tiles_.ComTiles())
        take(tile.DevicePath, tile.Caption, TConnectionTiles::TKind::Com, false);
    // What remains in tileWidgets_ belongs to tiles that are gone.
    qDeleteAll(tileWidgets_);
    tileWidgets_ = kept;
    // USB tiles take the first cells and serial tiles the rest: with 2 USB and 3 serial tiles, the
    // serial ones go to (0,2), (0,3) and (1,0), counted from the right because of the layout
    // direction.
    int index = 0;
    const auto place = [&](const QString &key) {
        TWizSimpleDevice *tile = tileWidgets_.value(key);
        deviceGrid_->addWidget(tile, index / TileColumns, index % TileColumns);
        // A tile made while the page shows stays hidden until told.
        tile->show();
        ++index;
    };
    for (const auto &tile : tiles_.UsbTiles())
        place(tile.Caption);
    for (const auto &tile : tiles_.ComTiles())
        place(tile.DevicePath);
    // The selection mark is set again on the kept and new widgets.
    for (auto it = tileWidgets_.begin(); it != tileWidgets_.end(); ++it)
        it.value()->SetSelected(tiles_.Selected().Key == it.key());
    NextBtn->setEnabled(tiles_.NextEnabled());
}

TWizSimpleDevice *TForm1::Tile(const QString &key) const
{
    return tileWidgets_.value(key, nullptr);
}

void TForm1::Timer1Timer()
{
    tiles_.Tick();
    // Only serial tiles change readiness here; USB tiles keep the green given when they were made.
    for (const auto &tile : tiles_.ComTiles())
        if (TWizSimpleDevice *widget = tileWidgets_.value(tile.DevicePath))
            widget->SetReady(tile.Ready);
    QString text = tiles_.StatusText();
    text.replace(u'\r', u'\n');
    // Set only on change, so a steady status does not redraw the label each tick.
    if (ConnectStatusLbl->text() != text)
        ConnectStatusLbl->setText(text);
}

void TForm1::DeviceSelected(TConnectionTiles::TSelection selection)
{
    // The old widget is unmarked before the tiles take the new selection, since its key is read
    // from them.
    if (TWizSimpleDevice *previous = tileWidgets_.value(tiles_.Selected().Key))
        previous->SetSelected(false);
    tiles_.Select(selection);
    if (TWizSimpleDevice *tile = tileWidgets_.value(selection.Key))
        tile->SetSelected(true);
    NextBtn->setEnabled(tiles_.NextEnabled());
}

void TForm1::UseSelectedDevice()
{
    const TConnectionTiles::TSelection selection = tiles_.Selected();
    // With nothing selected Next does nothing.
    if (selection.Kind == TConnectionTiles::TKind::None)
        return;
    // While the link connects no tile may come back and probe its port;
    // the connect page, shown again after a failure, restarts the poll.
    portPoll_->stop();
    // The held USB device is let go on both paths before the link connects.
    ComForm().ReleaseUsbDevice();
    if (selection.Kind == TConnectionTiles::TKind::Com) {
        TConnectionTiles::ComTile *tile = tiles_.FindCom(selection.Key);
        // A tile that is gone ends the call here, with the port poll already stopped.
        if (!tile)
            return;
        LinkState &link = Link();
        // The link takes the device path as its port.
        link.ComPortNumber = tile->DevicePath;
        // The rate the echo came at, read once the scanner has stopped.
        if (tile->Scanner) {
            tile->Scanner->Terminate();
            link.LinkBaudRate = tile->Scanner->Port().BaudRate();
        }
        tiles_.RemoveCom(selection.Key);
    } else {
        TConnectionTiles::UsbTile *tile = tiles_.FindUsb(selection.Key);
        if (!tile)
            return;
        // Copied before RemoveUsb so the device does not depend on the removed tile.
        const TUsbDeviceItem device = tile->Device;
        tiles_.RemoveUsb(selection.Key);
        MainWindow().SetRecorderType(TLoggerType(31));
        ComForm().ReleaseUsbDevice();
        // A failure to open the device is reported and the connect attempt still goes ahead.
        try {
            if (device.Create)
                ComForm().HoldUsbDevice(device.Create());
        } catch (...) {
            TellEscapedError(std::current_exception(), QString());
        }
    }
    // Rebuilt so the removed tile's widget disappears before connecting.
    RebuildTileLayout();
    QThread::msleep(100);
    WizardOperations().ConnectWithoutPortChoice(0);
    // The recorder page is shown first; when the connect failed, the connect page replaces it and
    // restarts the port poll.
    ShowRecorderPage();
    if (!Core().RecorderOnLine)
        ShowConnectPage();
}

void TForm1::ShowRecorderInfo()
{
    const TRecorderInfo info = CurrentRecorderInfo();
    // The memo is cleared so only the latest lines show.
    LogMemo->clear();
    RecorderTypeLbl->setText(info.TypeText);
    RecorderSerialLbl->setText(info.SerialText);
    BatteryBar->setValue(info.BatteryPercent);
    BatteryBar->setToolTip(info.BatteryText);
    BatteryLbl->setText(info.BatteryText);
    MemoryBar->setValue(info.MemoryPercent);
    MemoryBar->setToolTip(info.MemoryText);
    MemoryLbl->setText(info.MemoryText);
    // Of each pair of pictures exactly one shows.
    RecorderMode_Slumber->setVisible(info.Slumber);
    RecorderMode_Measuring->setVisible(!info.Slumber);
    RecorderStatus_OK->setVisible(info.StatusOk);
    RecorderStatus_Error->setVisible(!info.StatusOk);
    RecorderStatus_OK->setToolTip(info.StatusText);
    RecorderStatus_Error->setToolTip(info.StatusText);
    for (const QString &line : info.Memo)
        LogMemo->appendPlainText(line);
}

void TForm1::RetrieveAction()
{
    WizardOperations().RetrieveAndConvert(true, 0);
}

void TForm1::DisconnectAction()
{
    WizardOperations().PutRecorderToSleep();
}

void TForm1::ProgramAndStartAction()
{
    WizardOperations().ProgramAndStart();
}

void TForm1::RestartAction()
{
    WizardOperations().RestartWithSameInterval();
}

// The cable flag is saved here and put back whether the form returns or throws.
void RunConnectionWizard(QWidget *parent, TConnectionWizardProviders providers)
{
    LinkState &link = Link();
    const bool cable = link.UsingKelvaraComCable;
    // An off-line recorder's port and held USB device are released before the form opens.
    if (!Core().RecorderOnLine) {
        CloseRecorderPort();
        ComForm().ReleaseUsbDevice();
    }
    try {
        TForm1 form(parent, std::move(providers));
        form.exec();
    } catch (...) {
        Link().UsingKelvaraComCable = cable;
        throw;
    }
    Link().UsingKelvaraComCable = cable;
    // Whatever the wizard left closed, the recorder port is opened and powered afterwards.
    if (!ComForm().RecorderPort().IsOpen())
        WizardOperations().OpenPortAndPowerOn();
}

} // namespace pelagon
