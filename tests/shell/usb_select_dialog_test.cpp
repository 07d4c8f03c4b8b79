/*
 * Tests the USB device picker. The listing state asks a lister for devices with one vendor and
 * product id, keeps its selection across refreshes and opens the chosen device. The form shows
 * that state, refreshes on a button click or on hot-plug notices, and returns the opened device
 * from Execute. A fake bus stands in for the lister, so each test decides what the next refresh
 * finds and can see which device was opened.
 */
#include "shell/usb_select_dialog.h"

#include "core/test_application.h"
#include "support/fake_recorder_port.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"
#include "shell/edition.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <thread>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// The ids the states are built with. The lister is expected to be asked for exactly these, and the
// no-device text shows them as four uppercase hex digits.
constexpr std::uint16_t Vendor = 0x04D8;
constexpr std::uint16_t Product = 0x000A;

std::shared_ptr<ICommunicationDevice> SomeDevice()
{
    // Any device will do, since the tests only check that one came back.
    return std::make_shared<TFakeRecorderPort>(std::make_shared<TVirtualClock>());
}

// Devices by release number and identity; the listing the test changes is
// what the next refresh finds.
struct FakeBus {
    // Returned whole on every listing call, so a change here takes effect at the next refresh.
    TUsbDeviceListing Listing;
    // Each vendor and product pair the lister was asked for, in order.
    std::vector<std::pair<int, int>> Asked;
    // Identity of the last device whose opener ran, or -1 while none has run.
    int Opened = -1;

    void Plug(std::uint16_t release, std::uint32_t identity)
    {
        // The opener captures this, so the bus must outlive any state or form that lists through
        // it.
        Listing.Items.push_back({release, identity, [this, identity] {
                                     Opened = int(identity);
                                     return SomeDevice();
                                 }});
    }

    TUsbDeviceLister Lister()
    {
        return [this](std::uint16_t vendor, std::uint16_t product) {
            Asked.emplace_back(vendor, product);
            return Listing;
        };
    }
};

class UsbSelectTest : public ShellTest {
protected:
    FakeBus bus;
};

TEST(UsbDeviceItem, DAndTheReleaseNumberWithAtLeastFourDigits)
{
    // Release numbers print in decimal, padded with zeros to four digits: 0x0100 is 256, giving
    // D0256, while 12345 and 65535 keep all five digits.
    const std::pair<std::uint16_t, const char *> cases[] = {
        {0, "D0000"}, {7, "D0007"}, {0x0100, "D0256"}, {9999, "D9999"}, {12345, "D12345"}, {65535, "D65535"},
    };
    for (const auto &[release, text] : cases)
        EXPECT_EQ(UsbDeviceItemText(release), QString::fromLatin1(text)) << release;
}

// ---- state ----

TEST_F(UsbSelectTest, ListsTheMatchingDevicesWithTheFirstSelected)
{
    // 0x0101 is 257, so the first item reads D0257, and the items keep the listing order.
    bus.Plug(0x0101, 11);
    bus.Plug(2, 12);
    TListUsbDevicesState state(Vendor, Product, bus.Lister());
    state.Refresh();
    EXPECT_EQ(bus.Asked, (std::vector<std::pair<int, int>>{{Vendor, Product}}));
    EXPECT_EQ(state.Items(), (QStringList{"D0257", "D0002"}));
    EXPECT_EQ(state.Selected(), 0);
    EXPECT_TRUE(state.OkEnabled());
    EXPECT_TRUE(state.EmptyText().isEmpty());

    state.Select(1);
    ASSERT_NE(state.CreateSelected(), nullptr);
    EXPECT_EQ(bus.Opened, 12);

    // -1 and 2 both lie outside the two items, and each one clears the selection, so OK is off and
    // nothing is opened.
    for (const int outside : {-1, 2}) {
        state.Select(outside);
        EXPECT_EQ(state.Selected(), -1);
        EXPECT_FALSE(state.OkEnabled());
        EXPECT_EQ(state.CreateSelected(), nullptr);
    }
}

TEST_F(UsbSelectTest, AnEmptyListSaysWhy)
{
    struct Case {
        const char *Name;
        std::uint16_t Vendor;
        std::uint16_t Product;
        QString Problem;
        QString Expected;
    };
    // Zero ids give the not-configured text. A problem reported by the library is shown as given.
    // Otherwise the ids appear in hex.
    const Case cases[] = {
        {"no device", Vendor, Product, {}, "No USB device with vendor id 0x04D8 and product id 0x000A is connected"},
        {"not configured", 0, 0, {}, UsbNotConfiguredText()},
        {"library refused", Vendor, Product, "USB is not available (LIBUSB_ERROR_OTHER)",
         "USB is not available (LIBUSB_ERROR_OTHER)"},
    };
    for (const Case &c : cases) {
        bus.Listing = {{}, c.Problem};
        TListUsbDevicesState state(c.Vendor, c.Product, bus.Lister());
        state.Refresh();
        EXPECT_TRUE(state.Items().isEmpty()) << c.Name;
        EXPECT_EQ(state.Selected(), -1) << c.Name;
        EXPECT_FALSE(state.OkEnabled()) << c.Name;
        EXPECT_EQ(state.EmptyText(), c.Expected) << c.Name;
    }
}

TEST_F(UsbSelectTest, TheRealLibraryWithoutAMatchingDeviceGivesAnEmptyList)
{
    // With no lister passed, the real USB library is used. These ids are expected to match no
    // device, and a machine without usable USB may report the library's problem instead.
    TListUsbDevicesState state(0xFFFF, 0xFFFE);
    state.Refresh();
    EXPECT_TRUE(state.Items().isEmpty());
    EXPECT_FALSE(state.OkEnabled());
    const QString text = state.EmptyText();
    EXPECT_TRUE(text == UsbNoDeviceText(0xFFFF, 0xFFFE) || text.startsWith("USB is not available ("))
        << text.toStdString();

    // Zero ids give the not-configured text with the real library as well.
    TListUsbDevicesState unset(0, 0);
    unset.Refresh();
    EXPECT_EQ(unset.EmptyText(), UsbNotConfiguredText());
}

TEST_F(UsbSelectTest, ARefreshKeepsTheSelectedDeviceWhileItIsThere)
{
    bus.Plug(1, 11);
    bus.Plug(2, 12);
    TListUsbDevicesState state(Vendor, Product, bus.Lister());
    state.Refresh();
    state.Select(1);

    // Device 11 leaves and device 13 arrives, and the selection follows identity 12 to index 0.
    bus.Listing.Items.erase(bus.Listing.Items.begin());
    bus.Plug(3, 13);
    state.Refresh();
    EXPECT_EQ(state.Items(), (QStringList{"D0002", "D0003"}));
    EXPECT_EQ(state.Selected(), 0) << "device 12 moved up";

    state.Select(1);
    // Removing the selected device 13 falls back to the first item.
    bus.Listing.Items.pop_back();
    state.Refresh();
    EXPECT_EQ(state.Selected(), 0) << "device 13 gone: the first";

    bus.Listing.Items.clear();
    state.Refresh();
    EXPECT_EQ(state.Selected(), -1);
}

TEST_F(UsbSelectTest, AnOpeningErrorReachesTheCaller)
{
    // This opener throws EUsbError instead of returning a device.
    bus.Listing.Items.push_back({1, 11, []() -> std::shared_ptr<ICommunicationDevice> {
                                     throw EUsbError(QStringLiteral("Unable to claim USB interface"));
                                 }});
    TListUsbDevicesState state(Vendor, Product, bus.Lister());
    state.Refresh();
    EXPECT_THROW(state.CreateSelected(), EUsbError);
}

// ---- window ----

// Stands in for the library's hot-plug events.
struct FakeWatch : TUsbHotplugWatch {
    // The flag must outlive the watch, and the destructor sets it so the test can tell that the
    // form released its watch.
    explicit FakeWatch(bool *stopped) : Stopped(stopped) {}
    ~FakeWatch() override { *Stopped = true; }
    bool *Stopped;
};

class UsbSelectFormTest : public UsbSelectTest {
protected:
    ScopedWidgetApplication application;
};

TEST_F(UsbSelectFormTest, ShowsTheDevicesUnderItsCaption)
{
    bus.Plug(0x0101, 11);
    bus.Plug(2, 12);
    // An empty watch factory means no hot-plug notices, so the refresh button is shown.
    TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
    EXPECT_EQ(form.windowTitle(), "Select USB device");
    ASSERT_EQ(form.List()->count(), 2);
    EXPECT_EQ(form.List()->item(0)->text(), "D0257");
    EXPECT_EQ(form.List()->item(1)->text(), "D0002");
    EXPECT_EQ(form.List()->currentRow(), 0);
    EXPECT_TRUE(form.List()->item(0)->isSelected());
    EXPECT_TRUE(form.OKAction()->isEnabled());
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_TRUE(form.EmptyLabel()->isHidden());
    EXPECT_FALSE(form.RefreshButton()->isHidden()) << "no hot-plug events: refreshed by hand";

    // The OK action and OK button follow the list's selection, and selecting a row also sets the
    // state's selection.
    form.List()->clearSelection();
    EXPECT_FALSE(form.OKAction()->isEnabled());
    EXPECT_FALSE(form.OkButton()->isEnabled());
    form.List()->item(1)->setSelected(true);
    EXPECT_TRUE(form.OKAction()->isEnabled());
    EXPECT_EQ(form.State().Selected(), 1);
}

TEST_F(UsbSelectFormTest, AnEmptyListShowsItsTextAndNoOk)
{
    TListUsbDevicesForm form(0, 0, nullptr, bus.Lister(), {});
    EXPECT_EQ(form.List()->count(), 0);
    EXPECT_FALSE(form.EmptyLabel()->isHidden());
    EXPECT_EQ(form.EmptyLabel()->text(), UsbNotConfiguredText());
    EXPECT_FALSE(form.OKAction()->isEnabled());
    EXPECT_FALSE(form.OkButton()->isEnabled());
}

TEST_F(UsbSelectFormTest, TheRefreshButtonListsAgain)
{
    TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
    EXPECT_EQ(form.List()->count(), 0);
    // Plugged in after construction, so only the button's refresh can find it.
    bus.Plug(5, 15);
    form.RefreshButton()->click();
    EXPECT_EQ(form.List()->count(), 1);
    EXPECT_TRUE(form.EmptyLabel()->isHidden());
    EXPECT_TRUE(form.OkButton()->isEnabled());
}

TEST_F(UsbSelectFormTest, PluggingAndUnpluggingRefreshesTheOpenList)
{
    bool stopped = false;
    std::function<void()> changed;
    std::vector<std::pair<int, int>> watched;
    // The factory receives the ids and a notify callback, which is kept in changed, and returns a
    // watch whose destruction sets stopped.
    auto form = std::make_unique<TListUsbDevicesForm>(
        Vendor, Product, nullptr, bus.Lister(),
        [&](std::uint16_t vendor, std::uint16_t product, std::function<void()> notify) {
            watched.emplace_back(vendor, product);
            changed = std::move(notify);
            return std::make_unique<FakeWatch>(&stopped);
        });
    EXPECT_EQ(watched, (std::vector<std::pair<int, int>>{{Vendor, Product}}));
    EXPECT_TRUE(form->RefreshButton()->isHidden());
    EXPECT_EQ(form->List()->count(), 0);

    // The library reports from a thread of its own.
    bus.Plug(1, 11);
    // The notice comes from another thread, and processEvents lets the form handle it before the
    // count is checked.
    std::thread(changed).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->List()->count(), 1);

    bus.Listing.Items.clear();
    std::thread(changed).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->List()->count(), 0);
    EXPECT_FALSE(form->EmptyLabel()->isHidden());

    // Destroying the form must also end its watch.
    form.reset();
    EXPECT_TRUE(stopped);
}

TEST_F(UsbSelectFormTest, OkOpensTheSelectedDevice)
{
    bus.Plug(1, 11);
    bus.Plug(2, 12);
    TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
    // Runs once the modal loop of Execute is going, picks device 12 and confirms.
    QTimer::singleShot(0, &form, [&] {
        form.List()->setCurrentRow(1);
        form.OkButton()->click();
    });
    std::shared_ptr<ICommunicationDevice> device;
    EXPECT_TRUE(form.Execute(device));
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(bus.Opened, 12);
}

TEST_F(UsbSelectFormTest, ADoubleClickOrEnterInTheListConfirms)
{
    // The double click is emitted for row 1 directly, and Enter is sent after row 1 is made
    // current.
    const std::pair<const char *, std::function<void(TListUsbDevicesForm &)>> ways[] = {
        {"double click", [](TListUsbDevicesForm &form) { emit form.List()->itemDoubleClicked(form.List()->item(1)); }},
        {"Enter",
         [](TListUsbDevicesForm &form) {
             form.List()->setCurrentRow(1);
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(form.List(), &enter);
         }},
    };
    for (const auto &way : ways) {
        const char *const name = way.first;
        // A fresh bus for each way, so Opened starts at -1 and the listing holds just the two
        // devices.
        bus = FakeBus();
        bus.Plug(1, 11);
        bus.Plug(2, 12);
        TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
        QTimer::singleShot(0, &form, [&form, &way] {
            way.second(form);
            // Not confirmed: the test fails rather than hangs.
            if (form.isVisible())
                form.reject();
        });
        std::shared_ptr<ICommunicationDevice> device;
        EXPECT_TRUE(form.Execute(device)) << name;
        EXPECT_EQ(bus.Opened, 12) << name;
    }
}

TEST_F(UsbSelectFormTest, CancelChoosesNothing)
{
    bus.Plug(1, 11);
    TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
    QTimer::singleShot(0, &form, [&] { form.reject(); });
    // Starts non-null so the test can see Execute clear it.
    std::shared_ptr<ICommunicationDevice> device = SomeDevice();
    EXPECT_FALSE(form.Execute(device));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(bus.Opened, -1);
}

TEST_F(UsbSelectFormTest, ADeviceThatCannotBeOpenedIsReportedAndNothingChosen)
{
    // The error box takes this title as its caption.
    SetApplicationTitle(QStringLiteral("Pelagon 1.00"));
    bus.Listing.Items.push_back({1, 11, []() -> std::shared_ptr<ICommunicationDevice> {
                                     throw EUsbError(QStringLiteral("Unable to claim USB interface"));
                                 }});
    TListUsbDevicesForm form(Vendor, Product, nullptr, bus.Lister(), {});
    QTimer::singleShot(0, &form, [&] { form.OkButton()->click(); });
    std::shared_ptr<ICommunicationDevice> device;
    EXPECT_FALSE(form.Execute(device));
    EXPECT_EQ(device, nullptr);
    // The fixture's boxes records each message box shown, and here there is one error box carrying
    // the exception's text.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Unable to claim USB interface");
    EXPECT_EQ(boxes[0].Caption, "Pelagon 1.00");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
}

TEST_F(UsbSelectFormTest, TheLinkRunsThePickerWithTheConfiguredIds)
{
    // With zero ids, the picker shows the not-configured text, and the timer below records that
    // text and cancels the picker.
    InstallUsbDevicePicker();
    Link().UsbVendorId = 0;
    Link().UsbProductId = 0;
    QString shownText;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TListUsbDevicesForm *>(widget); form && form->isVisible()) {
                shownText = form->EmptyLabel()->text();
                form->reject();
            }
    });
    const auto clock = std::make_shared<TVirtualClock>();
    auto link = std::make_unique<TForm2>(TForm2::TParts{std::make_unique<TFakeRecorderPort>(clock),
                                                        std::make_unique<TFakeRecorderPort>(clock),
                                                        [] { return QStringList(); }, clock});
    // Cancelling the picker leaves USB inactive.
    link->SelectUsbDevice();
    EXPECT_FALSE(link->IsUsbActive());
    EXPECT_EQ(shownText, UsbNotConfiguredText());
    // Leaves an empty device chooser behind once the test is done.
    SetUsbDeviceChooser({});
}

} // namespace
