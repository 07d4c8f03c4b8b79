/*
 * Lists, opens and drives USB communication devices through libusb, and watches for them being
 * plugged in or removed. TLibusbxPro starts one shared library context lazily under a lock.
 * FindDevices turns the library's device list into TUsbDeviceRef values that each hold their own
 * device reference and share the context, so the context is exited only after the last of them is
 * gone. CreateUsbCommunicationDevice wraps a reference in a TLibusbDeviceIo and hands it to
 * TUsbDevice. TUsbDevice's constructor reads the first interface, picks bulk endpoints by packet
 * size and claims the interface, and one mutex serialises all of its transfers. A hot-plug watch
 * also keeps the context alive and pumps its events on a thread of its own.
 */
#include "core/services/guarded_call.h"
#include "link/device/usb_devices.h"
#include "platform/line_use.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <utility>

namespace pelagon {

namespace {

// Bit 7 of an endpoint address marks IN; bits 0-1 of its attributes give the transfer type, where
// 2 is bulk.
constexpr std::uint8_t DirectionIn = 0x80;
constexpr std::uint8_t TransferTypeMask = 0x03;
constexpr std::uint8_t BulkTransferType = 0x02;

// Bytes asked for per drain transfer on the small and the large IN endpoint; both must fit the
// 512-byte array that Drain uses.
constexpr std::size_t SmallDrainBuffer = 8;
constexpr std::size_t LargeDrainBuffer = 512;
// A device that never stops sending would keep a purge draining for ever.
constexpr int MaxDrainTransfers = 1000;

QString ErrorName(int code)
{
    return QString::fromLatin1(libusb_error_name(code));
}

} // namespace

// The library instance; closed once the last device that came from it is gone.
class TUsbContext {
public:
    // Takes over an initialised context; copying is deleted so libusb_exit runs exactly once for
    // it.
    explicit TUsbContext(libusb_context *context) : Handle(context) {}
    ~TUsbContext() { libusb_exit(Handle); }
    TUsbContext(const TUsbContext &) = delete;
    TUsbContext &operator=(const TUsbContext &) = delete;

    libusb_context *const Handle;
};

// ---- Choosing the endpoints ----

TUsbEndpoints ChooseUsbEndpoints(const TUsbInterfaceSetting &setting)
{
    TUsbEndpoints endpoints;
    for (const TUsbEndpointDescriptor &endpoint : setting.Endpoints) {
        if ((endpoint.Attributes & TransferTypeMask) != BulkTransferType)
            continue;
        // For example, an endpoint with address 0x81, attributes 0x02 and packet size 64 is bulk
        // and IN, so LargeIn becomes 0x81. Attributes 0x03 would skip it, and a packet size of 16
        // matches neither pair.
        const bool in = (endpoint.Address & DirectionIn) != 0;
        const std::uint16_t size = endpoint.MaxPacketSize;
        if (size == 1 || size == 8)
            (in ? endpoints.SmallIn : endpoints.SmallOut) = endpoint.Address;
        else if (size == 64)
            (in ? endpoints.LargeIn : endpoints.LargeOut) = endpoint.Address;
    }
    return endpoints;
}

// ---- The communication device ----

TUsbDevice::TUsbDevice(std::unique_ptr<IUsbDeviceIo> io) : io_(std::move(io))
{
    // These first two failures throw with nothing open yet; the fail lambda below covers every
    // step after a successful Open.
    if (!io_)
        throw EUsbError(QStringLiteral("USB device not found"));
    const int opened = io_->Open();
    if (opened != 0)
        throw EUsbError(QStringLiteral("Unable to open USB device: ") + QString::number(opened));

    // From here on a failure closes the device again before it is reported.
    const auto fail = [this](const char *text) {
        io_->Close();
        throw EUsbError(QString::fromLatin1(text));
    };
    int configuration = 0;
    if (io_->GetConfiguration(configuration) != 0)
        fail("Unable to get USB configuration ID");
    // The descriptor index is the configuration value minus one, so value 1 reads index 0; a value
    // above 255 would not fit the index byte.
    std::optional<TUsbInterfaceSetting> first;
    // Value 0 is an unconfigured device: there is no descriptor before index 0.
    if (configuration < 1 || configuration > 255 ||
        io_->GetFirstInterface(std::uint8_t(configuration - 1), first) != 0)
        fail("Unable to get USB configuration descriptor");
    if (!first)
        fail("No USB interface available");

    interfaceNumber_ = first->InterfaceNumber;
    endpoints_ = ChooseUsbEndpoints(*first);
    // Only the small pair is required. A device without 64-byte endpoints still opens; its large
    // endpoints stay 0, and Transfer returns 0 for them.
    if (endpoints_.SmallIn == 0 || endpoints_.SmallOut == 0)
        fail("Unable to find endpoints");
    if (io_->ClaimInterface(interfaceNumber_) != 0)
        fail("Unable to claim USB interface");
    // Set only after a successful claim, so the destructor releases only what was claimed.
    claimed_ = true;
}

TUsbDevice::~TUsbDevice()
{
    // Takes the same lock as the transfers and releases the interface before closing the handle.
    std::lock_guard guard(lock_);
    if (claimed_)
        io_->ReleaseInterface(interfaceNumber_);
    io_->Close();
}

std::size_t TUsbDevice::Transfer(std::uint8_t endpoint, std::uint8_t *data, std::size_t length, unsigned timeoutMs,
                                 bool errorGivesNothing)
{
    // Endpoint 0 stands for a missing endpoint, and length 0 asks for nothing; both return 0
    // without telling the line watcher.
    if (endpoint == 0 || length == 0)
        return 0;
    TellLineUse((endpoint & DirectionIn) != 0 ? TLineAccess::Read : TLineAccess::Write, UsbLinkName());
    int transferred = 0;
    const int result = io_->BulkTransfer(endpoint, data, int(length), transferred, timeoutMs);
    // When errorGivesNothing is set, any library error yields 0 even if some bytes moved.
    // Otherwise a timeout after 100 of 256 bytes returns 100, and the count is clamped to
    // 0..length.
    if (result != 0 && errorGivesNothing)
        return 0;
    return std::size_t(std::clamp(transferred, 0, int(length)));
}

// Writes count a failed or timed-out partial transfer as nothing sent.
std::size_t TUsbDevice::WriteSmall(std::span<const std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    // The library takes a mutable buffer for either direction; OUT only reads it.
    return Transfer(endpoints_.SmallOut, const_cast<std::uint8_t *>(bytes.data()), bytes.size(), TUsbTimeouts::Write,
                    true);
}

std::size_t TUsbDevice::WriteLarge(std::span<const std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    return Transfer(endpoints_.LargeOut, const_cast<std::uint8_t *>(bytes.data()), bytes.size(), TUsbTimeouts::Write,
                    true);
}

std::size_t TUsbDevice::ReadSmall(std::span<std::uint8_t> buffer)
{
    std::lock_guard guard(lock_);
    // A full 256-byte page gets one transfer with the 400 ms page timeout; the three trailing
    // bytes are zeroed first because the device never fills them.
    if (buffer.size() == UsbPacketReadCount) {
        // The device sends the page's data only; the checksum and sequence
        // places stay empty, and only a whole page counts as the packet.
        std::fill(buffer.begin() + UsbPageBytes, buffer.end(), std::uint8_t{0});
        const std::size_t received =
            Transfer(endpoints_.LargeIn, buffer.data(), UsbPageBytes, TUsbTimeouts::PageRead, false);
        // A full page reports 259, so the caller sees a complete packet; a short page reports only
        // what arrived, for example 200.
        return received == UsbPageBytes ? UsbPacketReadCount : received;
    }

    // Otherwise one byte per transfer from the small IN endpoint. Each byte resets idle, so 31
    // silent transfers of 100 ms each (about 3.1 s) end the read with what has arrived so far.
    std::size_t received = 0;
    int idle = 0;
    while (received < buffer.size() && idle < UsbIdleTransferLimit) {
        if (Transfer(endpoints_.SmallIn, &buffer[received], 1, TUsbTimeouts::Read, false) == 1) {
            ++received;
            idle = 0;
        } else {
            ++idle;
        }
    }
    return received;
}

std::size_t TUsbDevice::ReadLarge(std::span<std::uint8_t> buffer)
{
    std::lock_guard guard(lock_);
    // Errors still return the partial count here, since errorGivesNothing is false.
    return Transfer(endpoints_.LargeIn, buffer.data(), buffer.size(), TUsbTimeouts::Read, false);
}

void TUsbDevice::Reset()
{
    std::lock_guard guard(lock_);
    // Reports failure by throwing instead of returning a code; the lock keeps it out of any
    // transfer in progress.
    if (io_->ResetDevice() != 0)
        throw EUsbError(QStringLiteral("Unable to reset USB device"));
}

// Repeats 10 ms reads into a local buffer, discarding the data, until a read brings nothing or
// 1000 rounds have passed. It returns the total number of bytes dropped; bufferSize must not
// exceed 512.
std::size_t TUsbDevice::Drain(std::uint8_t endpoint, std::size_t bufferSize)
{
    std::array<std::uint8_t, LargeDrainBuffer> buffer{};
    std::size_t drained = 0;
    for (int round = 0; round < MaxDrainTransfers; ++round) {
        const std::size_t got = Transfer(endpoint, buffer.data(), bufferSize, TUsbTimeouts::Drain, false);
        if (got == 0)
            break;
        drained += got;
    }
    return drained;
}

std::size_t TUsbDevice::Purge()
{
    std::lock_guard guard(lock_);
    // An endpoint of 0 drains nothing, because Transfer returns 0 at once.
    return Drain(endpoints_.SmallIn, SmallDrainBuffer) + Drain(endpoints_.LargeIn, LargeDrainBuffer);
}

std::shared_ptr<ICommunicationDevice> OpenUsbCommunicationDevice(std::unique_ptr<IUsbDeviceIo> io)
{
    return std::make_shared<TUsbDevice>(std::move(io));
}

// ---- Device references ----

TUsbDeviceRef::TUsbDeviceRef(std::shared_ptr<TUsbContext> context, libusb_device *device)
    : context_(std::move(context)), device_(device)
{
    // A null device gives an empty reference that takes no reference count.
    if (device_)
        libusb_ref_device(device_);
}

// Delegates, so the copy takes its own device reference and shares the context.
TUsbDeviceRef::TUsbDeviceRef(const TUsbDeviceRef &other) : TUsbDeviceRef(other.context_, other.device_) {}

// Moves the reference without counting it and leaves other empty, so its destructor unrefs
// nothing.
TUsbDeviceRef::TUsbDeviceRef(TUsbDeviceRef &&other) noexcept
    : context_(std::move(other.context_)), device_(std::exchange(other.device_, nullptr))
{
}

// The parameter is a copy or a moved-from value. After the swap it carries the old reference away
// and releases it when destroyed.
TUsbDeviceRef &TUsbDeviceRef::operator=(TUsbDeviceRef other) noexcept
{
    std::swap(context_, other.context_);
    std::swap(device_, other.device_);
    return *this;
}

TUsbDeviceRef::~TUsbDeviceRef()
{
    // The device goes before the library it came from.
    if (device_)
        libusb_unref_device(device_);
}

// An empty reference or an unreadable descriptor gives nothing, and ListUsbDevices then skips the
// device.
std::optional<std::uint16_t> TUsbDeviceRef::ReleaseNumber() const
{
    libusb_device_descriptor descriptor{};
    if (!device_ || libusb_get_device_descriptor(device_, &descriptor) != 0)
        return std::nullopt;
    return descriptor.bcdDevice;
}

// For example, bus 3 with address 7 gives 0x0307 (775); an empty reference gives 0.
std::uint32_t TUsbDeviceRef::Identity() const
{
    if (!device_)
        return 0;
    return std::uint32_t(libusb_get_bus_number(device_)) << 8 | libusb_get_device_address(device_);
}

// ---- libusb access to one device ----

namespace {

// Holds a device reference so that the device and the library context outlive the handle; the
// destructor closes any handle still open.
class TLibusbDeviceIo final : public IUsbDeviceIo {
public:
    explicit TLibusbDeviceIo(TUsbDeviceRef device) : device_(std::move(device)) {}
    ~TLibusbDeviceIo() override { Close(); }

    int Open() override
    {
        const int result = libusb_open(device_.Device(), &handle_);
        if (result != 0) {
            // Reset to null so that Close, BulkTransfer and ResetDevice treat the device as
            // unopened.
            handle_ = nullptr;
            return result;
        }
        // A kernel driver bound to the interface is detached while it is
        // claimed and attached again on release; platforms without kernel
        // drivers refuse, which is fine.
        libusb_set_auto_detach_kernel_driver(handle_, 1);
        return 0;
    }

    int GetConfiguration(int &value) override { return libusb_get_configuration(handle_, &value); }

    int GetFirstInterface(std::uint8_t configIndex, std::optional<TUsbInterfaceSetting> &first) override
    {
        libusb_config_descriptor *config = nullptr;
        // Read from the device rather than the handle, by index. On failure first is left
        // untouched.
        const int result = libusb_get_config_descriptor(device_.Device(), configIndex, &config);
        if (result != 0)
            return result;
        // A descriptor with no interface or no alternate setting returns success with first empty,
        // which TUsbDevice reports as no interface available.
        first.reset();
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor &setting = config->interface[0].altsetting[0];
            TUsbInterfaceSetting found;
            found.InterfaceNumber = setting.bInterfaceNumber;
            for (int i = 0; i < setting.bNumEndpoints; ++i) {
                const libusb_endpoint_descriptor &endpoint = setting.endpoint[i];
                found.Endpoints.push_back({endpoint.bEndpointAddress, endpoint.bmAttributes, endpoint.wMaxPacketSize});
            }
            first = std::move(found);
        }
        // Freed only after the needed fields have been copied out into found.
        libusb_free_config_descriptor(config);
        return 0;
    }

    int ClaimInterface(int number) override { return libusb_claim_interface(handle_, number); }
    void ReleaseInterface(int number) override { libusb_release_interface(handle_, number); }

    void Close() override
    {
        if (handle_)
            libusb_close(handle_);
        // Nulled so that a second Close (an explicit one followed by the destructor's) does
        // nothing.
        handle_ = nullptr;
    }

    int BulkTransfer(std::uint8_t endpoint, std::uint8_t *data, int length, int &transferred,
                     unsigned timeoutMs) override
    {
        // Zeroed first, so a call without a handle reports no bytes moved.
        transferred = 0;
        if (!handle_)
            return LIBUSB_ERROR_NO_DEVICE;
        return libusb_bulk_transfer(handle_, endpoint, data, length, &transferred, timeoutMs);
    }

    int ResetDevice() override { return handle_ ? libusb_reset_device(handle_) : LIBUSB_ERROR_NO_DEVICE; }

private:
    TUsbDeviceRef device_;
    libusb_device_handle *handle_ = nullptr;
};

// Hot-plug events come from the library's event handling, which this watch
// runs on a thread of its own while it lives.
class TLibusbHotplugWatch final : public TUsbHotplugWatch {
public:
    // Holding the context keeps its handle valid for the event thread and for deregistration.
    TLibusbHotplugWatch(std::shared_ptr<TUsbContext> context, std::function<void()> changed)
        : context_(std::move(context)), changed_(std::move(changed))
    {
    }

    ~TLibusbHotplugWatch() override
    {
        // The stop flag is set first, then the callback is deregistered. The event handler is
        // interrupted so that a thread waiting in its 250 ms poll returns at once, and only then
        // is the thread joined.
        stop_.store(true);
        if (registered_)
            libusb_hotplug_deregister_callback(context_->Handle, handle_);
        libusb_interrupt_event_handler(context_->Handle);
        if (thread_.joinable())
            thread_.join();
    }

    bool Start(std::uint16_t vendor, std::uint16_t product)
    {
        // Matches arrivals and departures of this vendor and product, of any class, with this
        // watch as user data. Flags 0 means devices already plugged in raise no arrival event.
        const int result = libusb_hotplug_register_callback(
            context_->Handle,
            libusb_hotplug_event(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            libusb_hotplug_flag(0), vendor, product, LIBUSB_HOTPLUG_MATCH_ANY, &TLibusbHotplugWatch::Notify, this,
            &handle_);
        if (result != LIBUSB_SUCCESS)
            return false;
        registered_ = true;
        // The thread starts only after registration succeeds, so a failed Start leaves no thread
        // to join and nothing to deregister.
        thread_ = std::thread([this] { HandleEvents(); });
        return true;
    }

private:
    // Runs on the event thread. Every matching event calls changed_ alike, without saying which
    // device it was or whether it came or went.
    static int LIBUSB_CALL Notify(libusb_context *, libusb_device *, libusb_hotplug_event, void *watch)
    {
        // Nothing may leave through libusb's C frames.
        GuardedWorker(QStringLiteral("USB devices"), static_cast<TLibusbHotplugWatch *>(watch)->changed_);
        return 0; // stay registered
    }

    void HandleEvents()
    {
        while (!stop_.load()) {
            // The 250 ms timeout bounds how long the loop can take to see the stop flag.
            timeval timeout{0, 250000};
            libusb_handle_events_timeout_completed(context_->Handle, &timeout, nullptr);
        }
    }

    std::shared_ptr<TUsbContext> context_;
    std::function<void()> changed_;
    libusb_hotplug_callback_handle handle_{};
    bool registered_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

// ---- The library ----

TLibusbxPro::TLibusbxPro(TInit init) : init_(std::move(init)) {}

TLibusbxPro::~TLibusbxPro() = default;

std::shared_ptr<TUsbContext> TLibusbxPro::Context(QString *problem)
{
    // The lock makes concurrent first calls start the library only once and share the same
    // context.
    std::lock_guard guard(lock_);
    if (!context_) {
        // A start that failed is tried again next time: access may have been
        // granted or a bus appeared meanwhile.
        libusb_context *context = nullptr;
        // Tests supply init_; a call that succeeds without producing a context is reported as
        // LIBUSB_ERROR_OTHER.
        const int result = init_ ? init_(&context) : libusb_init(&context);
        if (result != LIBUSB_SUCCESS || !context) {
            if (problem)
                *problem = UsbUnavailableText(ErrorName(result != LIBUSB_SUCCESS ? result : LIBUSB_ERROR_OTHER));
            return nullptr;
        }
        context_ = std::make_shared<TUsbContext>(context);
    }
    return context_;
}

TNotifyList TLibusbxPro::FindDevices(std::uint16_t vendor, std::uint16_t product, QString *problem)
{
    // reason starts empty and is copied to problem in every case, so a listing that works clears
    // an earlier problem.
    QString reason;
    TNotifyList devices;
    if (!UsbIdsConfigured(vendor, product)) {
        reason = UsbNotConfiguredText();
    } else if (const std::shared_ptr<TUsbContext> context = Context(&reason)) {
        libusb_device **list = nullptr;
        // A negative count is a libusb error code.
        const ssize_t count = libusb_get_device_list(context->Handle, &list);
        if (count < 0) {
            reason = UsbUnavailableText(ErrorName(int(count)));
        } else {
            for (ssize_t i = 0; i < count; ++i) {
                libusb_device_descriptor descriptor{};
                // Devices whose descriptor cannot be read are skipped rather than reported.
                if (libusb_get_device_descriptor(list[i], &descriptor) == 0 && descriptor.idVendor == vendor &&
                    descriptor.idProduct == product)
                    devices.Add(TUsbDeviceRef(context, list[i]));
            }
            // The kept devices hold references of their own.
            libusb_free_device_list(list, 1);
        }
    }
    if (problem)
        *problem = reason;
    return devices;
}

std::unique_ptr<TUsbHotplugWatch> TLibusbxPro::WatchDevices(std::uint16_t vendor, std::uint16_t product,
                                                            std::function<void()> changed)
{
    // These cases return before Context, so they never start the library.
    if (!changed || !UsbIdsConfigured(vendor, product) || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return nullptr;
    std::shared_ptr<TUsbContext> context = Context(nullptr);
    if (!context)
        return nullptr;
    auto watch = std::make_unique<TLibusbHotplugWatch>(std::move(context), std::move(changed));
    if (!watch->Start(vendor, product))
        return nullptr;
    return watch;
}

TLibusbxPro &LibusbxPro()
{
    // A function-local static: built on the first call, safely even across threads, and destroyed
    // at program exit.
    static TLibusbxPro library;
    return library;
}

std::shared_ptr<ICommunicationDevice> CreateUsbCommunicationDevice(const TUsbDeviceRef &device)
{
    if (!device)
        throw EUsbError(QStringLiteral("USB device not found"));
    return OpenUsbCommunicationDevice(std::make_unique<TLibusbDeviceIo>(device));
}

TUsbDeviceListing ListUsbDevices(std::uint16_t vendor, std::uint16_t product)
{
    TUsbDeviceListing listing;
    const TNotifyList devices = LibusbxPro().FindDevices(vendor, product, &listing.Problem);
    for (const TUsbDeviceRef &device : devices) {
        const std::optional<std::uint16_t> release = device.ReleaseNumber();
        if (!release)
            continue;
        // The lambda copies the reference, keeping the device and context alive as long as the
        // item does; each call opens a fresh TUsbDevice.
        listing.Items.push_back(
            {*release, device.Identity(), [device] { return CreateUsbCommunicationDevice(device); }});
    }
    return listing;
}

std::unique_ptr<TUsbHotplugWatch> WatchUsbDevices(std::uint16_t vendor, std::uint16_t product,
                                                  std::function<void()> changed)
{
    return LibusbxPro().WatchDevices(vendor, product, std::move(changed));
}

// ---- Texts ----

bool UsbIdsConfigured(std::uint16_t vendor, std::uint16_t product)
{
    // For example, 0x04D8/0 counts as configured; only 0/0 does not.
    return vendor != 0 || product != 0;
}

QString UsbIdText(std::uint16_t id)
{
    // For example, 0x4d8 is padded to four hex digits and uppercased, giving "0x04D8".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(id, 4, 16, QChar(u'0')).toUpper();
}

QString UsbNotConfiguredText()
{
    return QStringLiteral("No USB device is configured: set UsbVendorId and UsbProductId in section [Communication] "
                          "of the program settings file");
}

QString UsbUnavailableText(const QString &reason)
{
    return QStringLiteral("USB is not available (") + reason + u')';
}

QString UsbNoDeviceText(std::uint16_t vendor, std::uint16_t product)
{
    return QStringLiteral("No USB device with vendor id ") + UsbIdText(vendor) + QStringLiteral(" and product id ") +
           UsbIdText(product) + QStringLiteral(" is connected");
}

} // namespace pelagon
