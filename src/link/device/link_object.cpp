/*
 * Holds the one link object and the free functions that open, power, wake and close the recorder
 * connection. Exchanges write through WriteString and read through ReadBytes, which go to the held
 * USB device or else the recorder port; after each, a lost line closes the serial port and takes
 * the recorder off line. The power functions raise or drop DTR and RTS and keep LinkState's
 * PortPowered in step. ComForm builds the object on first use unless InstallComForm put one in
 * place first, and OpenRecorderPort must run before the wake pulses of OpenPortAndWakeRecorder.
 */
#include "link/device/link_object.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/device/link_errors.h"
#include "link/device/link_messages.h"
#include "link/device/serial_recorder_port.h"
#include "link/device/usb_devices.h"

#include <utility>

namespace pelagon {

namespace {

// The single instance; empty until ComForm or InstallComForm fills it.
std::unique_ptr<TForm2> &Instance()
{
    static std::unique_ptr<TForm2> form;
    return form;
}

// Empty until SetUsbDeviceChooser installs a picker, so choosing yields no device.
TUsbDeviceChooser &UsbDeviceChooser()
{
    static TUsbDeviceChooser chooser;
    return chooser;
}

// Only ASCII digits count; a sign, a space or an empty string makes it false.
bool IsBareNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

TForm2::TForm2() : TForm2(TParts{}) {}

// Each empty part is replaced by the real one; delay_ is built first because it is declared first.
TForm2::TForm2(TParts parts)
    : delay_(std::move(parts.Clock)),
      recorderPort_(parts.RecorderPort ? std::move(parts.RecorderPort) : CreateSerialRecorderPort()),
      txPort_(parts.TxPort ? std::move(parts.TxPort) : CreateSerialRecorderPort()),
      portLister_(parts.PortLister ? std::move(parts.PortLister) : TPortLister(ListSerialPorts))
{
    // Reads and writes on the recorder port end as soon as a Stop signals the delay's event.
    recorderPort_->SetWakeEvent(&delay_.Event());
    ApplyCommandTimeout();
}

void TForm2::SelectUsbDevice()
{
    const TUsbDeviceChooser chooser = UsbDeviceChooser();
    const std::uint16_t vendor = Link().UsbVendorId;
    const std::uint16_t product = Link().UsbProductId;
    // Without an installed chooser the lambda yields no device, so nothing is held afterwards.
    SelectUsbDevice([&]() -> std::shared_ptr<ICommunicationDevice> {
        return chooser ? chooser(vendor, product) : nullptr;
    });
}

void TForm2::SelectUsbDevice(const std::function<std::shared_ptr<ICommunicationDevice>()> &choose)
{
    // The previous device is let go first, so a cancelled choice leaves no device held at all.
    ReleaseUsbDevice();
    if (choose)
        HoldUsbDevice(choose());
}

void TForm2::HoldUsbDevice(std::shared_ptr<ICommunicationDevice> device)
{
    usbDevice_ = std::move(device);
    // Tells the delay to skip unforced waits while a device is held.
    delay_.SetUsbActive(usbDevice_ != nullptr);
}

void TForm2::ReleaseUsbDevice()
{
    usbDevice_.reset();
    delay_.SetUsbActive(false);
}

ICommunicationDevice &TForm2::ActiveDevice()
{
    if (usbDevice_)
        return *usbDevice_;
    return *recorderPort_;
}

std::size_t TForm2::WriteString(std::span<const std::uint8_t> bytes)
{
    // A write may find the device gone, so the lost-line check follows each write.
    const std::size_t count = ActiveDevice().WriteSmall(bytes);
    CloseLostLine();
    return count;
}

// A recorder cannot stay on line over a line that has gone: the port is
// closed (nothing is powered any more) and the recorder taken off line at
// once, whichever operation ran into it, so that no later step or question
// counts on it.
void TForm2::CloseLostLine()
{
    if (!DeviceLost())
        return;
    LinkState &link = Link();
    // Only the serial port is closed here; a lost USB device stays held, and the counters are
    // taken again after the close.
    if (!usbDevice_ && recorderPort_->IsOpen()) {
        recorderPort_->Close();
        WatchLineErrors();
        link.PortPowered = false;
    }
    // The off-line step runs only when a recorder was on line.
    if (Core().RecorderOnLine)
        TLogger::LinkClosed();
}

std::size_t TForm2::ReadBytes(std::span<std::uint8_t> buffer)
{
    // A stopped operation hears nothing more, even what already arrived, so
    // its exchange ends with "Esc activation".
    if (buffer.empty() || delay_.Stopped())
        return 0;
    // The USB path has no line-error counters to compare.
    if (usbDevice_) {
        const std::size_t count = usbDevice_->ReadSmall(buffer);
        CloseLostLine();
        return count;
    }
    const std::size_t count = recorderPort_->ReadSmall(buffer);
    // Line errors are checked before a lost line closes the port.
    CheckLineErrors();
    CloseLostLine();
    return count;
}

void TForm2::Purge()
{
    ActiveDevice().Purge();
}

bool TForm2::DeviceLost()
{
    return ActiveDevice().DeviceLost();
}

QString TForm2::PortDevicePath(const QString &portSetting) const
{
    // A device path is returned untouched; only a bare number is looked up in the current port
    // list.
    if (!IsBareNumber(portSetting.trimmed()))
        return portSetting;
    return ResolvePortDevicePath(portSetting, portLister_());
}

void TForm2::ApplyCommandTimeout()
{
    recorderPort_->SetReadTotalConstant(Link().CommandTout);
}

void TForm2::ShowCommError(const QString &context)
{
    // The lost-line text is used only when the code is the device error and the active device
    // reports itself lost.
    const std::uint8_t code = Link().LinkErrorCode;
    // A port that was there and went away is not one that could not be
    // opened: the box says which line was lost.
    const QString text =
        code == LinkDeviceError && DeviceLost() ? LostLineMessage(LinkName(), context) : CommErrorMessage(code, context);
    ShowLinkMessage(text, QString::fromUtf8(CommFaultCaption), TLinkMessageIcon::Error);
}

QString TForm2::LinkName() const
{
    // A held USB device names the link even when a serial path is known.
    if (usbDevice_)
        return UsbLinkName();
    // The port keeps its path after it was closed.
    const QString path = recorderPort_->DevicePath();
    if (!path.isEmpty())
        return path;
    // When the number names no port, the raw setting is shown; for example "7" with three ports
    // listed shows "7".
    const QString setting = Link().ComPortNumber;
    const QString resolved = PortDevicePath(setting);
    return resolved.isEmpty() ? setting : resolved;
}

void TForm2::ComPortError(TComPortError error)
{
    // With reporting off, neither box is shown; Other never shows one.
    if (!Link().ComErrorReporting)
        return;
    const QString caption = QStringLiteral("Communication device error");
    switch (error) {
    case TComPortError::Overrun:
        ShowLinkMessage(QStringLiteral("An overrun has occured"), caption, TLinkMessageIcon::Error);
        break;
    case TComPortError::InputBufferOverflow:
        ShowLinkMessage(QStringLiteral("An Input buffer overflow has occured"), caption, TLinkMessageIcon::Error);
        break;
    case TComPortError::Other:
        break;
    }
}

void TForm2::WatchLineErrors()
{
    // Empty when the port keeps no counters, which turns CheckLineErrors off until the next call
    // here.
    lineErrors_ = recorderPort_->LineErrorCounts();
}

void TForm2::CheckLineErrors()
{
    if (!lineErrors_)
        return;
    const std::optional<SerialLineErrorCounts> now = recorderPort_->LineErrorCounts();
    if (!now)
        return;
    const SerialLineErrorCounts before = *lineErrors_;
    // Taken whether reported or not: what was lost while nobody listened is
    // not shown later.
    lineErrors_ = now;
    // For example, Overrun going from 2 to 3 shows one box; when both counters rise, two boxes are
    // shown in turn.
    if (now->Overrun != before.Overrun)
        ComPortError(TComPortError::Overrun);
    if (now->BufferOverrun != before.BufferOverrun)
        ComPortError(TComPortError::InputBufferOverflow);
}

TUsbDeviceChooser SetUsbDeviceChooser(TUsbDeviceChooser chooser)
{
    // The new chooser goes into the static, and the swapped-out previous one is returned.
    std::swap(UsbDeviceChooser(), chooser);
    return chooser;
}

TForm2 &ComForm()
{
    std::unique_ptr<TForm2> &form = Instance();
    // Built with all real parts on first use.
    if (!form)
        form = std::make_unique<TForm2>();
    return *form;
}

std::unique_ptr<TForm2> InstallComForm(std::unique_ptr<TForm2> form)
{
    // Installing null is allowed: the next ComForm then builds a fresh object.
    std::swap(Instance(), form);
    return form;
}

QString ResolvePortDevicePath(const QString &portSetting, const QStringList &availablePorts)
{
    // The lookup is one-based: "2" with ports a, b, c gives b, while "0" or "4" give empty. A
    // setting that is not a number returns untrimmed.
    const QString setting = portSetting.trimmed();
    if (!IsBareNumber(setting))
        return portSetting;
    bool ok = false;
    // A number too large for the type fails here and gives empty.
    const qsizetype number = setting.toLongLong(&ok);
    if (!ok || number < 1 || number > availablePorts.size())
        return {};
    return availablePorts.at(number - 1);
}

QString PortSettingFromText(const QString &text)
{
    const QString setting = text.trimmed();
    if (IsBareNumber(setting)) {
        bool ok = false;
        const int number = setting.toInt(&ok);
        // For example, "007" gives "7", while "300" or a digit string too long for int gives "0".
        return ok && number <= 255 ? QString::number(number) : QStringLiteral("0");
    }
    // Only absolute paths are kept; "COM3" gives "0".
    return setting.startsWith(u'/') ? setting : QStringLiteral("0");
}

bool DtrRaisedFor(TLoggerType type)
{
    // DTR is raised for every type outside TesselLineTypes, and for those types too when the
    // KelvaraCom cable is in use.
    return !TesselLineTypes[type] || Link().UsingKelvaraComCable;
}

bool OpenRecorderPort(TLoggerType type)
{
    TForm2 &form = ComForm();
    // Over USB nothing is opened, and that counts as success.
    if (form.IsUsbActive())
        return true;
    LinkState &link = Link();
    IRecorderPort &port = form.RecorderPort();
    const QString path = form.PortDevicePath(link.ComPortNumber);

    bool ok;
    // The same path already open only gets its speed set; a failure there means the line went, so
    // the port is reopened.
    if (port.IsOpen() && port.DevicePath() == path && !path.isEmpty()) {
        ok = port.SetBaudRate(link.LinkBaudRate);
        if (!ok) {
            // The line went while the port stood open: the recorder on it is
            // off line, and the name, back again (a cable plugged in anew),
            // is opened afresh.
            port.Close();
            if (Core().RecorderOnLine)
                TLogger::LinkClosed();
            ok = port.Open(path, link.LinkBaudRate);
        }
    } else {
        if (port.IsOpen())
            port.Close();
        // An empty path, a number naming no port, fails without trying to open.
        ok = !path.isEmpty() && port.Open(path, link.LinkBaudRate);
    }
    if (ok)
        port.Purge();
    // The && chain skips the line settings once an earlier step has failed.
    ok = ok && port.SetDtr(DtrRaisedFor(type)) && port.SetRts(true);
    if (!ok) {
        // Nothing half-open stays behind.
        if (port.IsOpen())
            port.Close();
        // The failure leaves error 8, no power and the recorder off line, and it resets the event
        // so that later waits run their full length.
        link.LinkErrorCode = LinkDeviceError;
        link.PortPowered = false;
        TLogger::LinkClosed();
        form.Delay().ResetEvent();
        return false;
    }
    // The counters are taken as the baseline for the first read, then the power-on pause runs; a
    // Stop can cut it short.
    form.WatchLineErrors();
    form.Delay().Wait(link.PowOn);
    link.PortPowered = true;
    return true;
}

bool OpenPortAndWakeRecorder(TLoggerType type)
{
    TForm2 &form = ComForm();
    const LinkState &link = Link();
    // The wake sequence runs only for cable types over the serial port: RTS is dropped for Mclr
    // ms, the power lines are raised again, and then AMclr ms pass.
    if (OpenRecorderPort(type) && !form.IsUsbActive() && CableTypes[type]) {
        form.RecorderPort().SetRts(false);
        form.Delay().Wait(link.Mclr);
        SwitchRecorderPowerOn(type);
        form.Delay().Wait(link.AMclr);
    }
    // After a failed open the port is closed, so this is false unless USB is held.
    return form.RecorderPort().IsOpen() || form.IsUsbActive();
}

void SwitchRecorderPowerOn(TLoggerType type)
{
    IRecorderPort &port = ComForm().RecorderPort();
    port.SetDtr(DtrRaisedFor(type));
    port.SetRts(true);
    // A closed port has no lines to raise.
    Link().PortPowered = port.IsOpen();
}

void SwitchRecorderPowerOff()
{
    LinkState &link = Link();
    // Does nothing unless the port counts as powered, so repeated calls are harmless.
    if (!link.PortPowered)
        return;
    IRecorderPort &port = ComForm().RecorderPort();
    port.SetDtr(false);
    port.SetRts(false);
    link.PortPowered = false;
}

void CloseRecorderPort()
{
    TForm2 &form = ComForm();
    LinkState &link = Link();
    // The port counts as closed and the recorder as off line even when Close fails; only on
    // success is the event reset.
    const bool closed = form.RecorderPort().Close();
    form.WatchLineErrors();
    link.PortPowered = false;
    TLogger::LinkClosed();
    if (!closed) {
        link.LinkErrorCode = LinkDeviceError;
        return;
    }
    form.Delay().ResetEvent();
}

void DisconnectKeepPower()
{
    TForm2 &form = ComForm();
    // A lost serial line has nothing left to keep powered, so it is closed instead.
    if (!form.IsUsbActive() && form.DeviceLost()) {
        CloseRecorderPort();
        return;
    }
    // Over serial the power lines are raised again for the current type; over USB the recorder
    // only goes off line.
    if (!form.IsUsbActive())
        SwitchRecorderPowerOn(Core().CurrentLogger.GetLoggerType());
    TLogger::LinkClosed();
}

QString PoweredPanelText()
{
    // Over USB the box powers the recorder while the device is there.
    TForm2 &form = ComForm();
    // Over USB, power is shown for as long as the device is not lost.
    const bool powered = form.IsUsbActive() ? !form.DeviceLost() : Link().PortPowered;
    return powered ? QStringLiteral("PowOn") : QString();
}

void EndRecorderConnection(TLoggerType type)
{
    // Tessel line types keep the port open and powered, and every other type closes it.
    if (TesselLineTypes[type])
        DisconnectKeepPower();
    else
        CloseRecorderPort();
}

bool OpenTxPort(const QString &portSetting, int baudRate)
{
    TForm2 &form = ComForm();
    const QString path = form.PortDevicePath(portSetting);
    IRecorderPort &probe = form.TxPort();
    // The probe is opened and closed at once; a failed close also counts as unusable.
    if (path.isEmpty() || !probe.Open(path, baudRate))
        return false;
    return probe.Close();
}

void WaitBaudDelay()
{
    const std::int32_t baud = Link().LinkBaudRate;
    // For example, 9600 gives 1 ms and 4800 gives 2 ms; any other rate, faster or slower, gives 4
    // ms.
    ComForm().Delay().Wait(baud == 9600 ? 1 : baud == 4800 ? 2 : 4);
}

void TLogger::LinkClosed()
{
    // Besides taking the recorder off line, this lets the main window update its link menu items.
    Core().RecorderOnLine = false;
    MainWindow().EnableLinkMenuItems();
}

} // namespace pelagon
