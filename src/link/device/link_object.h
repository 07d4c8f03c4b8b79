#pragma once

#include "core/model/logger_type.h"
#include "link/device/communication_device.h"
#include "link/device/link_clock.h"
#include "link/device/link_delay.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace pelagon {

// Line errors the recorder port can report.
enum class TComPortError { Overrun, InputBufferOverflow, Other };

// The one link to a recorder: the recorder port, a second port that only
// probes whether a port can be opened, the USB device while one is held, and
// the wait object. Used by one thread at a time; only Delay().Stop() may come
// from another thread.
class TForm2 {
public:
    using TPortFactory = std::function<std::unique_ptr<IRecorderPort>()>;
    using TPortLister = std::function<QStringList()>;

    // Everything the link object is built from; empty parts get the real
    // serial ports, the system's port list and the real clock.
    struct TParts {
        std::unique_ptr<IRecorderPort> RecorderPort;
        std::unique_ptr<IRecorderPort> TxPort;
        TPortLister PortLister;
        std::shared_ptr<TLinkClock> Clock;
    };

    TForm2();
    explicit TForm2(TParts parts);
    TForm2(const TForm2 &) = delete;
    TForm2 &operator=(const TForm2 &) = delete;

    TDelay &Delay() { return delay_; }
    IRecorderPort &RecorderPort() { return *recorderPort_; }
    IRecorderPort &TxPort() { return *txPort_; }

    // USB: while a device is held it replaces the recorder port for every
    // read, write and purge, and unforced waits are skipped.
    bool IsUsbActive() const { return usbDevice_ != nullptr; }
    // Releases the held device, then lets the user choose one of the
    // configured vendor and product id (UsbDeviceChooser) and holds it;
    // nothing when the user cancelled.
    void SelectUsbDevice();
    // The same with a given way of choosing.
    void SelectUsbDevice(const std::function<std::shared_ptr<ICommunicationDevice>()> &choose);
    // Holds a device chosen elsewhere (the connection wizard).
    void HoldUsbDevice(std::shared_ptr<ICommunicationDevice> device);
    void ReleaseUsbDevice();
    const std::shared_ptr<ICommunicationDevice> &UsbDevice() const { return usbDevice_; }

    // The transport in use: the held USB device, else the recorder port.
    ICommunicationDevice &ActiveDevice();
    std::size_t WriteString(std::span<const std::uint8_t> bytes);
    // Up to buffer.size() bytes within the device's timeouts; an empty
    // buffer, or a stopped link, returns 0 at once.
    std::size_t ReadBytes(std::span<std::uint8_t> buffer);
    void Purge();
    bool DeviceLost();

    // The recorder port's device path for the "Port" setting.
    QString PortDevicePath(const QString &portSetting) const;
    // Applies CommandTout as the constant of the read timeout; the
    // communication-parameter dialogs call it after storing a new value.
    void ApplyCommandTimeout();

    // The "Communication Fault!" box for the current LinkErrorCode.
    void ShowCommError(const QString &context);
    // The port or device the link runs over, as the user knows it: the
    // recorder port's path (or its setting), or the held USB device.
    QString LinkName() const;
    // Line errors are shown only while a recorder operation reports them.
    void ComPortError(TComPortError error);
    // The serial driver counts the input it lost; there is no event for it,
    // so the counters are read when the port opens and after every read from
    // it, and each kind that rose since the last look is a line error. A port
    // without counters (a pseudo-terminal) reports none.
    void WatchLineErrors();

private:
    void CheckLineErrors();
    void CloseLostLine();

    // The wait comes first: the ports hold on to its event until they go.
    TDelay delay_;
    std::unique_ptr<IRecorderPort> recorderPort_;
    std::unique_ptr<IRecorderPort> txPort_;
    TPortLister portLister_;
    std::shared_ptr<ICommunicationDevice> usbDevice_;
    std::optional<SerialLineErrorCounts> lineErrors_;
};

// How the user picks a USB communication device of a vendor and product id:
// the device opened, or nothing when cancelled. The shell installs its picker
// at start-up; until then nothing is chosen.
using TUsbDeviceChooser =
    std::function<std::shared_ptr<ICommunicationDevice>(std::uint16_t vendor, std::uint16_t product)>;
// Installs chooser and returns the previous one.
TUsbDeviceChooser SetUsbDeviceChooser(TUsbDeviceChooser chooser);

// The program's link object.
TForm2 &ComForm();
// Replaces the link object (start-up, tests); returns the previous one.
std::unique_ptr<TForm2> InstallComForm(std::unique_ptr<TForm2> form);

// A bare number n names the n-th entry (from 1) of the system's port list, as
// older settings stored COM port numbers; anything else is the device path.
// Empty when the number names no port.
QString ResolvePortDevicePath(const QString &portSetting, const QStringList &availablePorts);

// The "Port" setting as read from a settings file: a bare number from 0 to
// 255 (older files) or an absolute device path; anything else names no port,
// "0".
QString PortSettingFromText(const QString &text);

// DTR powers the cable and KelvaraCom-cable connections; a plain box only
// wants RTS.
bool DtrRaisedFor(TLoggerType type);

// Power and connection of the recorder port. None of these throws; a port that
// cannot be opened or closed gives link error 8 and the link-closed state. A
// port left open whose line has gone is opened afresh under its name.
bool OpenRecorderPort(TLoggerType type);
bool OpenPortAndWakeRecorder(TLoggerType type);
void SwitchRecorderPowerOn(TLoggerType type);
void SwitchRecorderPowerOff();
void CloseRecorderPort();
// Ends the exchange with the port kept open and powered; a port that has
// gone away (the cable or adapter pulled out) has nothing to keep powered
// and is closed.
void DisconnectKeepPower();
// Ends a connection the way the type wants: box types keep the port open and
// powered, all others close it.
void EndRecorderConnection(TLoggerType type);
// What the status bar's link panel says of the port as it is now: "PowOn"
// while the port is open with its power lines raised, else nothing.
QString PoweredPanelText();
// Whether the port exists and is free: opens and closes the probe port.
bool OpenTxPort(const QString &portSetting, int baudRate);
// A pause long enough for one byte at the link speed.
void WaitBaudDelay();

struct TLogger {
    // The recorder is off line; the main window's connect items become usable.
    static void LinkClosed();
};

} // namespace pelagon
