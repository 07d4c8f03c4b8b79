#pragma once

#include "link/device/communication_device.h"
#include "link/device/usb_devices.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QAction;

namespace pelagon {

// "D" + the release number in decimal, at least four digits.
QString UsbDeviceItemText(std::uint16_t releaseNumber);

// The device picker without its window: the matching devices as items, the
// selection, and why the list is empty.
class TListUsbDevicesState {
public:
    TListUsbDevicesState(std::uint16_t vendor, std::uint16_t product, TUsbDeviceLister lister = ListUsbDevices);

    // Lists the devices again. The device selected before stays selected
    // while it is still there; otherwise the first item is.
    void Refresh();

    QStringList Items() const;
    // -1: none.
    int Selected() const { return selected_; }
    // An index outside the list selects nothing.
    void Select(int index);
    bool OkEnabled() const { return selected_ >= 0; }
    // What the window shows in place of an empty list; empty while there are items.
    QString EmptyText() const;

    // Opens the selected device (nothing when none is selected); throws
    // EUsbError when it cannot be opened.
    std::shared_ptr<ICommunicationDevice> CreateSelected() const;

    std::uint16_t Vendor() const { return vendor_; }
    std::uint16_t Product() const { return product_; }

private:
    std::uint16_t vendor_;
    std::uint16_t product_;
    TUsbDeviceLister lister_;
    TUsbDeviceListing listing_;
    int selected_ = -1;
};

// The "Select USB device" window. The list follows devices being plugged in
// and removed where the system reports that, else the Refresh button lists
// them again.
class TListUsbDevicesForm : public QDialog {
    Q_OBJECT
public:
    TListUsbDevicesForm(std::uint16_t vendor, std::uint16_t product, QWidget *parent = nullptr,
                        TUsbDeviceLister lister = ListUsbDevices, TUsbWatchStarter startWatch = WatchUsbDevices);
    ~TListUsbDevicesForm() override;

    // Lists the devices, shows the window modally and, on OK with an item
    // selected, opens that device into device. An error opening it is shown
    // to the user and nothing is chosen. True when a device was opened.
    bool Execute(std::shared_ptr<ICommunicationDevice> &device);

    const TListUsbDevicesState &State() const { return state_; }
    QListWidget *List() const { return list_; }
    QPushButton *OkButton() const { return okButton_; }
    QPushButton *RefreshButton() const { return refreshButton_; }
    QLabel *EmptyLabel() const { return emptyLabel_; }
    QAction *OKAction() const { return okAction_; }

    // Lists the devices again and shows them.
    void RefreshList();

private:
    void ShowState();
    void SelectionChanged();
    void Confirm();

    TListUsbDevicesState state_;
    QListWidget *list_ = nullptr;
    QLabel *emptyLabel_ = nullptr;
    QPushButton *okButton_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
    QAction *okAction_ = nullptr;
    std::unique_ptr<TUsbHotplugWatch> watch_;
};

// The picker the link runs to choose a device: the window above over the
// active window; the device, or nothing when cancelled or when it failed.
std::shared_ptr<ICommunicationDevice> ExecuteListUsbDevicesForm(std::uint16_t vendor, std::uint16_t product);

// Makes the link's SelectUsbDevice use that picker.
void InstallUsbDevicePicker();

} // namespace pelagon
