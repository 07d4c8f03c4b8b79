#pragma once

#include "core/util/kelvara_utils.h"
#include "link/device/communication_device.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct libusb_context;
struct libusb_device;

namespace pelagon {

// A USB device that cannot be opened, set up or reset; the text is for the user.
class EUsbError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// Timeouts of the bulk transfers in milliseconds. A 256-byte memory page gets
// four read timeouts.
struct TUsbTimeouts {
    static constexpr unsigned Read = 100;
    static constexpr unsigned Write = 100;
    static constexpr unsigned Drain = 10;
    static constexpr unsigned PageRead = 4 * Read;
};

// A read of this many bytes is one memory packet with CRC: the device sends
// the page's data bytes only.
inline constexpr std::size_t UsbPacketReadCount = 259;
inline constexpr std::size_t UsbPageBytes = 256;
// Idle one-byte transfers in a row after which a small read gives up.
inline constexpr int UsbIdleTransferLimit = 31;

// Endpoint descriptor fields the device setup looks at.
struct TUsbEndpointDescriptor {
    std::uint8_t Address = 0;    // bit 0x80: IN
    std::uint8_t Attributes = 0; // bits 0-1: transfer type, 2 = bulk
    std::uint16_t MaxPacketSize = 0;
};

// The first alternate setting of an interface.
struct TUsbInterfaceSetting {
    std::uint8_t InterfaceNumber = 0;
    std::vector<TUsbEndpointDescriptor> Endpoints;
};

// The endpoints a communication device talks through; 0 where it has none.
struct TUsbEndpoints {
    std::uint8_t SmallIn = 0;
    std::uint8_t SmallOut = 0;
    std::uint8_t LargeIn = 0;
    std::uint8_t LargeOut = 0;

    bool operator==(const TUsbEndpoints &) const = default;
};

// Bulk endpoints of 1 or 8 bytes carry the command exchange, those of 64
// bytes the memory pages; the last of a kind wins.
TUsbEndpoints ChooseUsbEndpoints(const TUsbInterfaceSetting &setting);

// The library calls a communication device makes on one USB device. Results
// are libusb's: 0 or a negative LIBUSB_ERROR code. libusb in the program; a
// scripted device in tests.
class IUsbDeviceIo {
public:
    virtual ~IUsbDeviceIo() = default;

    // Opens the device; a kernel driver bound to it is detached while the
    // interface is claimed.
    virtual int Open() = 0;
    virtual int GetConfiguration(int &value) = 0;
    // The first interface's first alternate setting of the configuration
    // descriptor with that index; nothing when it has no interface.
    virtual int GetFirstInterface(std::uint8_t configIndex, std::optional<TUsbInterfaceSetting> &first) = 0;
    virtual int ClaimInterface(int number) = 0;
    virtual void ReleaseInterface(int number) = 0;
    virtual void Close() = 0;
    virtual int BulkTransfer(std::uint8_t endpoint, std::uint8_t *data, int length, int &transferred,
                             unsigned timeoutMs) = 0;
    virtual int ResetDevice() = 0;
};

// The USB device as the user is told of it, where a port has a path.
inline QString UsbLinkName()
{
    return QStringLiteral("the USB device");
}

// One USB communication device: opened, its interface claimed, each transfer
// under the device's lock so that two users (the link and the connection
// wizard's probe) never interleave on it, and told to the line watcher
// (line_use.h) with its thread. Releasing the last reference releases the
// interface and closes the device.
class TUsbDevice final : public ICommunicationDevice {
public:
    // Runs the setup; throws EUsbError with the reason, leaving nothing open.
    explicit TUsbDevice(std::unique_ptr<IUsbDeviceIo> io);
    ~TUsbDevice() override;
    TUsbDevice(const TUsbDevice &) = delete;
    TUsbDevice &operator=(const TUsbDevice &) = delete;

    // One bulk transfer of the whole buffer; 0 when the library reports an error.
    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override;
    // A 259-byte read is one memory page of 256 bytes, counted with its three
    // trailing bytes (left 0). Any other read takes one byte per transfer
    // until the buffer is full or 31 transfers in a row brought nothing.
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override;
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override;
    // One bulk transfer from the large IN endpoint.
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override;
    // Throws EUsbError "Unable to reset USB device".
    void Reset() override;
    // Drains the small, then the large IN endpoint.
    std::size_t Purge() override;

    const TUsbEndpoints &Endpoints() const { return endpoints_; }
    int InterfaceNumber() const { return interfaceNumber_; }
    bool Claimed() const { return claimed_; }

private:
    std::size_t Transfer(std::uint8_t endpoint, std::uint8_t *data, std::size_t length, unsigned timeoutMs,
                         bool errorGivesNothing);
    std::size_t Drain(std::uint8_t endpoint, std::size_t bufferSize);

    std::mutex lock_;
    std::unique_ptr<IUsbDeviceIo> io_;
    bool claimed_ = false;
    int interfaceNumber_ = 0;
    TUsbEndpoints endpoints_;
};

// Opens a communication device over any device access (tests give a scripted
// one); throws EUsbError.
std::shared_ptr<ICommunicationDevice> OpenUsbCommunicationDevice(std::unique_ptr<IUsbDeviceIo> io);

class TUsbContext;

// A libusb device, referenced while this (or a copy) exists.
class TUsbDeviceRef {
public:
    TUsbDeviceRef() = default;
    // Takes a reference of its own on device.
    TUsbDeviceRef(std::shared_ptr<TUsbContext> context, libusb_device *device);
    TUsbDeviceRef(const TUsbDeviceRef &other);
    TUsbDeviceRef(TUsbDeviceRef &&other) noexcept;
    TUsbDeviceRef &operator=(TUsbDeviceRef other) noexcept;
    ~TUsbDeviceRef();

    libusb_device *Device() const { return device_; }
    const std::shared_ptr<TUsbContext> &Context() const { return context_; }
    explicit operator bool() const { return device_ != nullptr; }

    // bcdDevice of the device descriptor; nothing when it cannot be read.
    std::optional<std::uint16_t> ReleaseNumber() const;
    // Bus number and address: the same device across two listings.
    std::uint32_t Identity() const;

private:
    std::shared_ptr<TUsbContext> context_;
    libusb_device *device_ = nullptr;
};

// A list of devices; each stays valid while it is listed.
class TNotifyList {
public:
    void Add(TUsbDeviceRef device) { devices_.push_back(std::move(device)); }
    void Remove(std::size_t index) { devices_.erase(devices_.begin() + std::ptrdiff_t(index)); }
    std::size_t Count() const { return devices_.size(); }
    bool Empty() const { return devices_.empty(); }
    const TUsbDeviceRef &operator[](std::size_t index) const { return devices_[index]; }
    auto begin() const { return devices_.begin(); }
    auto end() const { return devices_.end(); }

private:
    std::vector<TUsbDeviceRef> devices_;
};

// Watches for matching devices coming and going; stops when destroyed.
class TUsbHotplugWatch {
public:
    virtual ~TUsbHotplugWatch() = default;
};

// The program's USB library. It starts on first use; when it cannot (no USB
// on this machine, no access), every listing is empty and says why.
class TLibusbxPro {
public:
    // The library's start-up call; replaceable for tests.
    using TInit = std::function<int(libusb_context **context)>;

    explicit TLibusbxPro(TInit init = {});
    ~TLibusbxPro();
    TLibusbxPro(const TLibusbxPro &) = delete;
    TLibusbxPro &operator=(const TLibusbxPro &) = delete;

    // The devices whose idVendor and idProduct match. When nothing could be
    // listed, problem gets the reason (not configured, library not started,
    // list refused); it is emptied when the listing worked, even with no match.
    TNotifyList FindDevices(std::uint16_t vendor, std::uint16_t product, QString *problem = nullptr);

    // Calls changed (on a thread of the library) whenever a matching device is
    // plugged in or removed. Nothing where the platform, or the library's
    // state, offers no hot-plug events: the user then refreshes by hand.
    std::unique_ptr<TUsbHotplugWatch> WatchDevices(std::uint16_t vendor, std::uint16_t product,
                                                   std::function<void()> changed);

private:
    std::shared_ptr<TUsbContext> Context(QString *problem);

    TInit init_;
    std::mutex lock_;
    std::shared_ptr<TUsbContext> context_;
};

// The program's one instance.
TLibusbxPro &LibusbxPro();

// Opens the device and claims its interface; throws EUsbError, "USB device
// not found" for an empty reference.
std::shared_ptr<ICommunicationDevice> CreateUsbCommunicationDevice(const TUsbDeviceRef &device);

// One matching device as a picker offers it.
struct TUsbDeviceItem {
    std::uint16_t ReleaseNumber = 0;
    std::uint32_t Identity = 0;
    // Opens it; throws EUsbError.
    std::function<std::shared_ptr<ICommunicationDevice>()> Create;
};

struct TUsbDeviceListing {
    std::vector<TUsbDeviceItem> Items;
    // Why nothing could be listed; empty when the listing worked.
    QString Problem;
};

using TUsbDeviceLister = std::function<TUsbDeviceListing(std::uint16_t vendor, std::uint16_t product)>;
// Starts a hot-plug watch, or gives nothing where there are no hot-plug events.
using TUsbWatchStarter = std::function<std::unique_ptr<TUsbHotplugWatch>(
    std::uint16_t vendor, std::uint16_t product, std::function<void()> changed)>;

// The matching devices of the program's USB library whose descriptor can be read.
TUsbDeviceListing ListUsbDevices(std::uint16_t vendor, std::uint16_t product);
std::unique_ptr<TUsbHotplugWatch> WatchUsbDevices(std::uint16_t vendor, std::uint16_t product,
                                                  std::function<void()> changed);

// 0/0 names no device.
bool UsbIdsConfigured(std::uint16_t vendor, std::uint16_t product);
// "0x04D8": how the ids are written.
QString UsbIdText(std::uint16_t id);
// Why a listing is empty.
QString UsbNotConfiguredText();
QString UsbUnavailableText(const QString &reason);
QString UsbNoDeviceText(std::uint16_t vendor, std::uint16_t product);

} // namespace pelagon
