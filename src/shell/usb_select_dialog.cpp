/*
 * Offers the USB devices with a given vendor and product number in a modal list and opens the one
 * the user picks. TListUsbDevicesState holds the listing and selection apart from any widget.
 * TListUsbDevicesForm rebuilds its list from that state on each refresh and feeds selection
 * changes back into it. A hotplug watch, when one can be started, queues refreshes onto the GUI
 * thread; otherwise a Refresh button does. The link reaches the window through the chooser that
 * InstallUsbDevicePicker registers.
 */
#include "shell/usb_select_dialog.h"

#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "link/device/link_object.h"
#include "shell/edition.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace pelagon {

QString UsbDeviceItemText(std::uint16_t releaseNumber)
{
    // Pads to four digits but never cuts: 42 gives "D0042", 12345 gives "D12345".
    return QStringLiteral("D") + QStringLiteral("%1").arg(releaseNumber, 4, 10, QChar(u'0'));
}

// ---- State ----

TListUsbDevicesState::TListUsbDevicesState(std::uint16_t vendor, std::uint16_t product, TUsbDeviceLister lister)
    : vendor_(vendor), product_(product), lister_(std::move(lister))
{
}

void TListUsbDevicesState::Refresh()
{
    // The identity of the selected device is taken before the listing is replaced, since the same
    // index may point at another device afterwards.
    const bool hadSelection = selected_ >= 0 && selected_ < int(listing_.Items.size());
    const std::uint32_t selectedIdentity = hadSelection ? listing_.Items[std::size_t(selected_)].Identity : 0;

    // Without a lister the listing is empty, so nothing is selected.
    listing_ = lister_ ? lister_(vendor_, product_) : TUsbDeviceListing{};
    selected_ = listing_.Items.empty() ? -1 : 0;
    if (!hadSelection)
        return;
    // Example: identity 7 selected at index 2 and new identities [3, 7] select index 1; if 7 is
    // gone the first item stays selected.
    for (std::size_t i = 0; i < listing_.Items.size(); ++i)
        if (listing_.Items[i].Identity == selectedIdentity) {
            selected_ = int(i);
            break;
        }
}

QStringList TListUsbDevicesState::Items() const
{
    QStringList items;
    for (const TUsbDeviceItem &item : listing_.Items)
        items.append(UsbDeviceItemText(item.ReleaseNumber));
    return items;
}

void TListUsbDevicesState::Select(int index)
{
    selected_ = index >= 0 && index < int(listing_.Items.size()) ? index : -1;
}

QString TListUsbDevicesState::EmptyText() const
{
    // The listing's own problem wins over the text for unset IDs, which wins over the plain
    // no-device text.
    if (!listing_.Items.empty())
        return {};
    if (!listing_.Problem.isEmpty())
        return listing_.Problem;
    if (!UsbIdsConfigured(vendor_, product_))
        return UsbNotConfiguredText();
    return UsbNoDeviceText(vendor_, product_);
}

std::shared_ptr<ICommunicationDevice> TListUsbDevicesState::CreateSelected() const
{
    if (selected_ < 0)
        return nullptr;
    const TUsbDeviceItem &item = listing_.Items[std::size_t(selected_)];
    // Relies on selected_ lying inside the listing, which Select and Refresh keep; an item with no
    // Create function is reported as not found.
    if (!item.Create)
        throw EUsbError(QStringLiteral("USB device not found"));
    return item.Create();
}

// ---- Window ----

TListUsbDevicesForm::TListUsbDevicesForm(std::uint16_t vendor, std::uint16_t product, QWidget *parent,
                                         TUsbDeviceLister lister, TUsbWatchStarter startWatch)
    : QDialog(parent), state_(vendor, product, std::move(lister))
{
    setObjectName(QStringLiteral("ListUsbDevicesForm"));
    setWindowTitle(QStringLiteral("Select USB device"));

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    emptyLabel_ = new QLabel(this);
    emptyLabel_->setWordWrap(true);

    okAction_ = new QAction(QStringLiteral("OK"), this);
    okAction_->setObjectName(QStringLiteral("OKAction"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    refreshButton_ = new QPushButton(QStringLiteral("Refresh"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton_);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(emptyLabel_);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(okAction_, &QAction::triggered, this, &TListUsbDevicesForm::Confirm);
    connect(okAction_, &QAction::enabledChanged, okButton_, &QPushButton::setEnabled);
    connect(okButton_, &QPushButton::clicked, okAction_, &QAction::trigger);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(refreshButton_, &QPushButton::clicked, this, &TListUsbDevicesForm::RefreshList);
    connect(list_, &QListWidget::itemSelectionChanged, this, &TListUsbDevicesForm::SelectionChanged);
    // Enter in the list reaches the default OK button.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        list_->setCurrentItem(item);
        item->setSelected(true);
        okAction_->trigger();
    });

    // With no watch the window depends on the Refresh button, which is shown only then.
    if (startWatch)
        watch_ = startWatch(vendor, product, [this] {
            // Called on the library's thread: the list is rebuilt on ours.
            QMetaObject::invokeMethod(this, Guarded(QStringLiteral("USB devices"), [this] { RefreshList(); }),
                                      Qt::QueuedConnection);
        });
    refreshButton_->setVisible(!watch_);
    RefreshList();
}

TListUsbDevicesForm::~TListUsbDevicesForm()
{
    // No more change reports once the window starts to go.
    watch_.reset();
}

void TListUsbDevicesForm::RefreshList()
{
    state_.Refresh();
    ShowState();
}

void TListUsbDevicesForm::ShowState()
{
    {
        // Blocked so clearing and refilling the list does not run SelectionChanged, which would
        // reset the state's selection to -1 mid-rebuild.
        const QSignalBlocker blocker(list_);
        list_->clear();
        list_->addItems(state_.Items());
        if (state_.Selected() >= 0) {
            list_->setCurrentRow(state_.Selected());
            list_->item(state_.Selected())->setSelected(true);
        }
    }
    const QString emptyText = state_.EmptyText();
    emptyLabel_->setText(emptyText);
    emptyLabel_->setVisible(!emptyText.isEmpty());
    // The button is set directly as well, since the action relays only changes of its own state.
    okAction_->setEnabled(state_.OkEnabled());
    okButton_->setEnabled(state_.OkEnabled());
}

void TListUsbDevicesForm::SelectionChanged()
{
    // In single selection at most one row comes back; none clears the state's selection, and the
    // button follows through the action's enabledChanged link.
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    state_.Select(rows.isEmpty() ? -1 : rows.first().row());
    okAction_->setEnabled(state_.OkEnabled());
}

void TListUsbDevicesForm::Confirm()
{
    // Accepts only with a selection, so an OK trigger on an empty list leaves the window open.
    if (state_.OkEnabled())
        accept();
}

bool TListUsbDevicesForm::Execute(std::shared_ptr<ICommunicationDevice> &device)
{
    // Cleared first so every false return leaves device empty, including when opening throws.
    device.reset();
    RefreshList();
    // A window accepted with nothing selected still yields no device.
    if (exec() != QDialog::Accepted || !state_.OkEnabled())
        return false;
    try {
        device = state_.CreateSelected();
    } catch (const EKelvaraError &error) {
        ShowLoggedFailure(error.Message(), ApplicationTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    return device != nullptr;
}

std::shared_ptr<ICommunicationDevice> ExecuteListUsbDevicesForm(std::uint16_t vendor, std::uint16_t product)
{
    // The active window may be null, and then the dialog has no parent.
    TListUsbDevicesForm form(vendor, product, QApplication::activeWindow());
    std::shared_ptr<ICommunicationDevice> device;
    form.Execute(device);
    return device;
}

void InstallUsbDevicePicker()
{
    SetUsbDeviceChooser(ExecuteListUsbDevicesForm);
}

} // namespace pelagon
