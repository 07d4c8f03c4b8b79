#pragma once

#include "core/model/logger_type.h"
#include "link/device/usb_devices.h"
#include "shell/wizards/connection/com_scanner.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelagon {

// One serial port of the system: its device path, and whether it is a
// USB-serial adapter of the box's family.
struct TSerialPortEntry {
    QString DevicePath;
    bool UsbAdapter = false;
};
using TSerialPortLister = std::function<std::vector<TSerialPortEntry>()>;
// The system's serial ports, with the settings' port when its device exists
// and the system does not list it; adapters of vendor 0x067B count as USB.
std::vector<TSerialPortEntry> ListSystemSerialPorts();
inline constexpr std::uint16_t UsbSerialAdapterVendor = 0x067B;

// A scanner for a port path (tests give scripted ports).
using TScannerFactory = std::function<std::unique_ptr<TComScanner>(const QString &devicePath)>;

// "ttyUSB0", or "ttyUSB0 (USB)" for an adapter.
QString ComTileCaption(const TSerialPortEntry &port);

inline constexpr char SelectGreenPortText[] = "Select the green com port";
inline constexpr char ConnectBoxText[] =
    "If using a communication box:\rConnect the box to the computer and insert the Tessel\rIf using a KelvaraCom "
    "cable:\rConnect cable between the recorder and computer";

// The tiles of the "Connect" page without their widgets: one per serial port
// with its scanner, one per USB communication device, and the selection.
class TConnectionTiles {
public:
    struct ComTile {
        QString DevicePath;
        QString Caption;
        std::unique_ptr<TComScanner> Scanner;
        bool Ready = false; // as the last tick found it
    };
    struct UsbTile {
        std::uint16_t ReleaseNumber = 0;
        QString Caption;
        TUsbDeviceItem Device;
        bool Stale = false;
    };
    enum class TKind { None, Com, Usb };
    struct TSelection {
        TKind Kind = TKind::None;
        QString Key; // device path, or the USB caption
        bool operator==(const TSelection &) const = default;
    };

    explicit TConnectionTiles(TScannerFactory scanners);
    ~TConnectionTiles();

    // Adds a tile, with its scanner started, for each port without one;
    // tiles of ports that went stay. True when a tile was added.
    bool RefreshComTiles(const std::vector<TSerialPortEntry> &ports);
    // Matches the listing to the tiles by release number: new devices get a
    // tile, tiles of devices gone are removed (deselected first). True when
    // the tiles changed.
    bool RefreshUsbTiles(const TUsbDeviceListing &listing);

    // The timer: asks every COM tile whether its device answered. The status
    // text follows.
    void Tick();
    QString StatusText() const;
    bool AnyReady() const;

    void Select(TSelection selection);
    const TSelection &Selected() const { return selected_; }
    bool NextEnabled() const { return selected_.Kind != TKind::None; }

    // Takes the tile out (a COM tile's scanner stopped and its port closed,
    // so the link may open it).
    void RemoveCom(const QString &devicePath);
    void RemoveUsb(const QString &caption);

    const std::vector<ComTile> &ComTiles() const { return com_; }
    const std::vector<UsbTile> &UsbTiles() const { return usb_; }
    ComTile *FindCom(const QString &devicePath);
    UsbTile *FindUsb(const QString &caption);

private:
    TScannerFactory scanners_;
    std::vector<ComTile> com_;
    std::vector<UsbTile> usb_;
    TSelection selected_;
};

// The default factory: the real serial port, the scanner started.
std::unique_ptr<TComScanner> MakeSerialScanner(const QString &devicePath);

// The "Recorder" page's information on the recorder just connected.
struct TRecorderInfo {
    QString TypeText;
    QString SerialText;
    int BatteryPercent = 0;
    QString BatteryText;
    int MemoryPercent = 0;
    QString MemoryText;
    bool Slumber = false; // else measuring
    bool StatusOk = false;
    QString StatusText; // hint of the status images
    bool PorFault = false;
    QStringList Memo;
};
inline constexpr char MeasuringHint[] = "Recorder was in measurement mode";
inline constexpr char SlumberHint[] = "Recorder was in sleep mode";
inline constexpr char PorFaultText[] = "POR Fault";
// The text for register 47 (RUN_STAT); empty for 7.
QString RunStatusText(int runStatus);
TRecorderInfo RecorderInfoOf(const QString &displayName, const QString &recorderId, int batteryPercent,
                             int memoryPercent, int stateRegister, int runStatus, bool powerDownInRam);
// From the program-wide state after a connection.
TRecorderInfo CurrentRecorderInfo();

} // namespace pelagon
