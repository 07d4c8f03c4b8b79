#pragma once

// Qt's moc cannot parse the C++20 library headers behind the scanner; the
// signals here need none of it.
#ifndef Q_MOC_RUN
#include "shell/wizards/connection/connection_wizard_state.h"
#endif

#include <QDialog>
#include <QFrame>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QGridLayout;

namespace pelagon {

// One tile of the Connect page: a selection mark, a caption and a status
// colour. A click selects it; a double click uses it.
class TWizSimpleDevice : public QFrame {
    Q_OBJECT
public:
    TWizSimpleDevice(const QString &caption, QWidget *parent);

    void SetSelected(bool selected);
    bool Selected() const { return selected_; }
    void SetReady(bool ready); // green or maroon
    QColor StatusColour() const;

    QFrame *Shape1 = nullptr;
    QLabel *Label1 = nullptr;
    QFrame *Panel1 = nullptr;

signals:
    void Clicked();
    void DoubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool selected_ = false;
};

// Where the wizard's lists come from; tests give fakes.
struct TConnectionWizardProviders {
    TSerialPortLister Ports = ListSystemSerialPorts;
    TScannerFactory Scanners = MakeSerialScanner;
    TUsbDeviceLister Usb = ListUsbDevices;
    TUsbWatchStarter Watch = WatchUsbDevices;
    // USB tiles switch to type 31; listed only where the edition has it.
    bool UsbAllowed = true;
};

inline constexpr int ConnectionTimerMs = 100;
inline constexpr int PortPollMs = 1000;

// "Connection Wizard": finds the box, cable or USB device, connects, and then
// as "Recorder Wizard" shows the recorder and offers the main operations.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr, TConnectionWizardProviders providers = {});
    ~TForm1() override;

    void RefreshDevices();
    void RefreshUsbTiles();
    void RefreshComTiles();
    // The 100 ms timer's work.
    void Timer1Timer();
    void DeviceSelected(TConnectionTiles::TSelection selection);
    // Next, or a double click: connects through the selected tile.
    void UseSelectedDevice();
    void ShowRecorderInfo();
    // Shows the Recorder page when a recorder is on-line, else the Connect page.
    void FollowLink();
    void ShowConnectPage();
    void ShowRecorderPage();

    // The four actions of the Recorder page.
    void RetrieveAction();
    void DisconnectAction();
    void ProgramAndStartAction();
    void RestartAction();

    TConnectionTiles &Tiles() { return tiles_; }
    TWizSimpleDevice *Tile(const QString &key) const;

    QTabWidget *PageControl1 = nullptr;
    QWidget *ConnectSht = nullptr;
    QWidget *ActionsSht = nullptr;
    QLabel *ConnectStatusLbl = nullptr;
    QWidget *Devices = nullptr;
    QLabel *RecorderTypeLbl = nullptr;
    QLabel *RecorderSerialLbl = nullptr;
    QProgressBar *BatteryBar = nullptr;
    QLabel *BatteryLbl = nullptr;
    QProgressBar *MemoryBar = nullptr;
    QLabel *MemoryLbl = nullptr;
    QLabel *RecorderMode_Measuring = nullptr;
    QLabel *RecorderMode_Slumber = nullptr;
    QLabel *RecorderStatus_OK = nullptr;
    QLabel *RecorderStatus_Error = nullptr;
    QPlainTextEdit *LogMemo = nullptr;
    QFrame *RestartPnl = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RebuildTileLayout();
    QFrame *ActionPanel(const QString &text, const QString &picture, void (TForm1::*action)());

    TConnectionWizardProviders providers_;
    TConnectionTiles tiles_;
    QGridLayout *deviceGrid_ = nullptr;
    // Keyed by device path (COM) or caption (USB).
    QHash<QString, TWizSimpleDevice *> tileWidgets_;
    QTimer *portPoll_ = nullptr;
    std::unique_ptr<TUsbHotplugWatch> watch_;
};

// Opens the wizard modally (F11, the start-up prompt): the link's port is
// closed and any USB device released while no recorder is on-line; the
// cable option is kept; afterwards a closed port is opened and powered again.
void RunConnectionWizard(QWidget *parent, TConnectionWizardProviders providers = {});

} // namespace pelagon
