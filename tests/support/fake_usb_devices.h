/*
 * Simulates a USB bus for tests: a mutex-guarded list of fake devices and a list of hot-plug watch
 * entries. Plug and Unplug change the device list under the lock, then Notify gathers the matching
 * callbacks and calls them with the lock released, so a callback may list devices or count watches
 * without deadlock. Lister and Watcher return closures over a raw this, so this object must
 * outlive them and every Watch they hand out.
 */
#pragma once

#include "link/device/usb_devices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelagon::test {

// A USB device list for tests: devices by vendor, product and release number
// (bcdDevice), plugged in and out by the test. Each change calls the hot-plug
// callbacks of the watches that are alive and match.
class FakeUsbDevices {
public:
    struct Device {
        std::uint16_t Vendor = 0;
        std::uint16_t Product = 0;
        std::uint16_t ReleaseNumber = 0;
    };

    void Plug(Device device)
    {
        {
            const std::lock_guard guard(lock_);
            devices_.push_back(device);
        }
        Notify(device);
    }
    // Only the first device with this release number is removed. When none matches, gone keeps its
    // default fields and Notify calls only watches registered for vendor 0 and product 0.
    void Unplug(std::uint16_t releaseNumber)
    {
        Device gone;
        {
            const std::lock_guard guard(lock_);
            for (auto it = devices_.begin(); it != devices_.end(); ++it)
                if (it->ReleaseNumber == releaseNumber) {
                    gone = *it;
                    devices_.erase(it);
                    break;
                }
        }
        Notify(gone);
    }

    // As ListUsbDevices: the matching devices; opening one gives nothing.
    TUsbDeviceLister Lister()
    {
        // Each matching device becomes one item built from its release number, given twice. Its
        // opener returns an empty pointer.
        return [this](std::uint16_t vendor, std::uint16_t product) {
            TUsbDeviceListing listing;
            const std::lock_guard guard(lock_);
            for (const Device &device : devices_)
                if (device.Vendor == vendor && device.Product == product)
                    listing.Items.push_back({device.ReleaseNumber, device.ReleaseNumber, [] {
                                                 return std::shared_ptr<ICommunicationDevice>();
                                             }});
            return listing;
        };
    }

    // As WatchUsbDevices; the callback runs on the thread that plugs.
    TUsbWatchStarter Watcher()
    {
        return [this](std::uint16_t vendor, std::uint16_t product, std::function<void()> changed) {
            // The Watch is created before the lock is taken. Its address is the key Forget later
            // uses to erase this entry.
            auto watch = std::make_unique<Watch>(this);
            const std::lock_guard guard(lock_);
            watches_.push_back({watch.get(), vendor, product, std::move(changed)});
            return std::unique_ptr<TUsbHotplugWatch>(std::move(watch));
        };
    }

    std::size_t WatchCount() const
    {
        const std::lock_guard guard(lock_);
        return watches_.size();
    }

private:
    struct Watch : TUsbHotplugWatch {
        explicit Watch(FakeUsbDevices *owner) : owner_(owner) {}
        // Unregistering happens on destruction, which Forget does under the lock. A callback may
        // destroy its own watch because Notify calls callbacks outside the lock.
        ~Watch() override { owner_->Forget(this); }
        FakeUsbDevices *owner_;
    };
    struct Entry {
        Watch *Owner;
        std::uint16_t Vendor;
        std::uint16_t Product;
        std::function<void()> Changed;
    };

    void Forget(Watch *watch)
    {
        const std::lock_guard guard(lock_);
        std::erase_if(watches_, [watch](const Entry &entry) { return entry.Owner == watch; });
    }
    void Notify(const Device &device)
    {
        // The callbacks are copied under the lock and called after it is released, so a callback
        // that plugs, unplugs or watches does not block on lock_.
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard guard(lock_);
            for (const Entry &entry : watches_)
                if (entry.Vendor == device.Vendor && entry.Product == device.Product)
                    calls.push_back(entry.Changed);
        }
        for (const auto &call : calls)
            call();
    }

    mutable std::mutex lock_;
    std::vector<Device> devices_;
    std::vector<Entry> watches_;
};

} // namespace pelagon::test
