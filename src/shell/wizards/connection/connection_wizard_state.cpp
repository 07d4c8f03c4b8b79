/*
 * Builds the headless model behind the connection wizard's Connect and Recorder pages.
 * ListSystemSerialPorts feeds TConnectionTiles::RefreshComTiles, which starts one scanner per new
 * port, and Tick then turns each scanner's state into the tile's Ready flag and the page's status
 * text. RefreshUsbTiles keeps one tile per USB release number in step with each listing. Both
 * kinds of removal clear the selection when it names the removed tile. After a connection,
 * CurrentRecorderInfo reads the program-wide state and RecorderInfoOf turns it into the Recorder
 * page's texts, flags and memo lines.
 */
#include "shell/wizards/connection/connection_wizard_state.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace pelagon {

std::vector<TSerialPortEntry> ListSystemSerialPorts()
{
    // UsbAdapter is true only when the port reports a vendor identifier and it equals
    // UsbSerialAdapterVendor.
    std::vector<TSerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.push_back({info.systemLocation(),
                         info.hasVendorIdentifier() && info.vendorIdentifier() == UsbSerialAdapterVendor});
    // The system's list leaves out pseudo-terminals and some adapters; the
    // port of the settings is offered too whenever its device exists.
    const QString configured = Link().ComPortNumber;
    const bool listed = std::any_of(ports.begin(), ports.end(),
                                    [&](const TSerialPortEntry &port) { return port.DevicePath == configured; });
    // An empty or relative setting is never added, since isAbsolute fails before the existence
    // check.
    if (!listed && QFileInfo(configured).isAbsolute() && QFileInfo::exists(configured))
        ports.push_back({configured, false});
    // PortPathLess decides the order, so the configured port lands among the others rather than at
    // the end.
    std::sort(ports.begin(), ports.end(), [](const TSerialPortEntry &a, const TSerialPortEntry &b) {
        return SerialPort::PortPathLess(a.DevicePath, b.DevicePath);
    });
    return ports;
}

QString ComTileCaption(const TSerialPortEntry &port)
{
    // Only the last path component is shown; for example "/dev/ttyUSB0" with UsbAdapter becomes
    // "ttyUSB0 (USB)".
    QString caption = QFileInfo(port.DevicePath).fileName();
    if (port.UsbAdapter)
        caption += QStringLiteral(" (USB)");
    return caption;
}

std::unique_ptr<TComScanner> MakeSerialScanner(const QString &devicePath)
{
    auto scanner = std::make_unique<TComScanner>(std::make_unique<TSerialScanPort>(devicePath));
    scanner->Start();
    return scanner;
}

TConnectionTiles::TConnectionTiles(TScannerFactory scanners) : scanners_(std::move(scanners))
{
    // Up to 64 tiles of each kind fit without reallocation, so pointers from FindCom and FindUsb
    // survive push_back until then; an erase still shifts the tiles after it.
    com_.reserve(64);
    usb_.reserve(64);
}

TConnectionTiles::~TConnectionTiles() = default;

bool TConnectionTiles::RefreshComTiles(const std::vector<TSerialPortEntry> &ports)
{
    bool added = false;
    for (const TSerialPortEntry &port : ports) {
        // FindCom also sees tiles pushed earlier in this loop, so a path listed twice gets one
        // tile and one scanner.
        if (FindCom(port.DevicePath))
            continue;
        ComTile tile;
        tile.DevicePath = port.DevicePath;
        tile.Caption = ComTileCaption(port);
        // The factory both makes and starts the scanner, so a tile begins probing its port as soon
        // as it exists.
        tile.Scanner = scanners_(port.DevicePath);
        com_.push_back(std::move(tile));
        added = true;
    }
    return added;
}

bool TConnectionTiles::RefreshUsbTiles(const TUsbDeviceListing &listing)
{
    bool changed = false;
    // Every tile starts stale; a tile that no listing item matches stays stale and is erased
    // below.
    for (UsbTile &tile : usb_)
        tile.Stale = true;
    for (const TUsbDeviceItem &item : listing.Items) {
        auto found = std::find_if(usb_.begin(), usb_.end(),
                                  [&](const UsbTile &tile) { return tile.ReleaseNumber == item.ReleaseNumber; });
        if (found != usb_.end()) {
            // A known device only has its item refreshed, which does not count as a change.
            found->Device = item;
            found->Stale = false;
            continue;
        }
        UsbTile tile;
        tile.ReleaseNumber = item.ReleaseNumber;
        // The caption is the release number as four zero-padded decimal digits, e.g. 12 gives
        // "D0012"; it is also the selection key and the widget key.
        tile.Caption = QStringLiteral("D%1").arg(item.ReleaseNumber, 4, 10, QLatin1Char('0'));
        tile.Device = item;
        usb_.push_back(std::move(tile));
        changed = true;
    }
    for (auto it = usb_.begin(); it != usb_.end();) {
        if (!it->Stale) {
            ++it;
            continue;
        }
        // The selection is cleared before the erase so it never names a tile that no longer
        // exists.
        if (selected_.Kind == TKind::Usb && selected_.Key == it->Caption)
            selected_ = {};
        it = usb_.erase(it);
        changed = true;
    }
    return changed;
}

void TConnectionTiles::Tick()
{
    // A tile without a scanner is never Ready; Ready holds only what this tick saw, so a scanner
    // that leaves Found turns the tile back.
    for (ComTile &tile : com_)
        tile.Ready = tile.Scanner && tile.Scanner->State() == TScanState::Found;
}

bool TConnectionTiles::AnyReady() const
{
    return std::any_of(com_.begin(), com_.end(), [](const ComTile &tile) { return tile.Ready; });
}

QString TConnectionTiles::StatusText() const
{
    // The text switches as soon as any COM tile is Ready after a Tick.
    return QString::fromLatin1(AnyReady() ? SelectGreenPortText : ConnectBoxText);
}

void TConnectionTiles::Select(TSelection selection)
{
    selected_ = std::move(selection);
}

void TConnectionTiles::RemoveCom(const QString &devicePath)
{
    auto found =
        std::find_if(com_.begin(), com_.end(), [&](const ComTile &tile) { return tile.DevicePath == devicePath; });
    if (found == com_.end())
        return;
    if (selected_.Kind == TKind::Com && selected_.Key == devicePath)
        selected_ = {};
    // The thread ends before the port it uses is closed.
    if (found->Scanner) {
        // Terminate comes first so the scanner thread is no longer using the port when Close runs;
        // erasing the tile then destroys the scanner.
        found->Scanner->Terminate();
        found->Scanner->Port().Close();
    }
    com_.erase(found);
}

void TConnectionTiles::RemoveUsb(const QString &caption)
{
    // The USB tile is found by caption, the same key the selection holds.
    auto found = std::find_if(usb_.begin(), usb_.end(), [&](const UsbTile &tile) { return tile.Caption == caption; });
    if (found == usb_.end())
        return;
    if (selected_.Kind == TKind::Usb && selected_.Key == caption)
        selected_ = {};
    usb_.erase(found);
}

TConnectionTiles::ComTile *TConnectionTiles::FindCom(const QString &devicePath)
{
    for (ComTile &tile : com_)
        if (tile.DevicePath == devicePath)
            return &tile;
    return nullptr;
}

TConnectionTiles::UsbTile *TConnectionTiles::FindUsb(const QString &caption)
{
    for (UsbTile &tile : usb_)
        if (tile.Caption == caption)
            return &tile;
    return nullptr;
}

QString RunStatusText(int runStatus)
{
    switch (runStatus) {
    // Only the codes listed below have texts; any other number, e.g. 5, gives "Unknown RID error:
    // 5".
    case 0:
        return QStringLiteral("Initiated without starting");
    case 1:
        return QStringLiteral("Started but no measurements taken");
    case 2:
        return QStringLiteral("Eeprom data memory full");
    case 7:
        // An empty string tells RecorderInfoOf to add no memo line for this status.
        return {};
    case 8:
        return QStringLiteral("Fatal address write error");
    case 9:
        return QStringLiteral("Initiation fault in SNMS");
    case 10:
        return QStringLiteral("Restart fault: CLK error");
    case 11:
        return QStringLiteral("POR before start measuring");
    default:
        return QStringLiteral("Unknown RID error: ") + QString::number(runStatus);
    }
}

TRecorderInfo RecorderInfoOf(const QString &displayName, const QString &recorderId, int batteryPercent,
                             int memoryPercent, int stateRegister, int runStatus, bool powerDownInRam)
{
    TRecorderInfo info;
    info.TypeText = QStringLiteral("Type: ") + displayName;
    info.SerialText = QStringLiteral("Serial: ") + recorderId;
    info.BatteryPercent = batteryPercent;
    info.BatteryText = QStringLiteral("Battery Remaining: ") + QString::number(batteryPercent) + u'%';
    info.MemoryPercent = memoryPercent;
    info.MemoryText = QStringLiteral("Memory Used: ") + QString::number(memoryPercent) + u'%';
    // A state register of 1, 2 or 3 means slumber; any other value, 0 included, means measuring.
    info.Slumber = stateRegister >= 1 && stateRegister <= 3;
    info.Memo.append(QString::fromLatin1(info.Slumber ? SlumberHint : MeasuringHint));
    // Codes 1, 2 and 7 count as OK even though 2 still adds its text to the memo.
    info.StatusOk = runStatus == 1 || runStatus == 2 || runStatus == 7;
    info.StatusText = RunStatusText(runStatus);
    if (!info.StatusText.isEmpty())
        info.Memo.append(info.StatusText);
    // The POR fault overrides the run status: for runStatus 2 the memo ends with "Eeprom data
    // memory full" then "POR Fault", and StatusOk becomes false.
    if (powerDownInRam) {
        info.PorFault = true;
        info.StatusOk = false;
        info.StatusText = QString::fromLatin1(PorFaultText);
        info.Memo.append(info.StatusText);
    }
    return info;
}

TRecorderInfo CurrentRecorderInfo()
{
    const CoreState &core = Core();
    // reg reads one byte of the recorder image as an int; byte 45 feeds the state register and
    // byte 47 the run status.
    const auto reg = [&core](std::ptrdiff_t n) {
        return std::size_t(n) <= core.RidImage.size() ? int(core.RidImage[n]) : 0;
    };
    return RecorderInfoOf(core.CurrentLogger.GetDisplayName(), core.CurrentLogger.RecorderID,
                          core.BatteryCalcResult.BatteryNowPercent, core.BatteryCalcResult.MemoryUsedPercent, reg(45),
                          reg(47), Link().PowerDownInRam);
}

} // namespace pelagon
