/*
 * Tests TUsbDevice against a scripted USB device held in memory. FakeUsb holds the result of each
 * setup call, the packets waiting on each IN endpoint and a record of every call, and FakeUsbIo
 * serves the device's calls from it. The test and the FakeUsbIo share one FakeUsb, so the test can
 * inspect it after the device is gone. OpenFake wraps a FakeUsbIo in a TUsbDevice, whose
 * constructor runs the whole setup and throws EUsbError when a step fails. Later groups run the
 * command exchange over such a device, with a simulated recorder answering each byte, and check
 * device listing through TLibusbxPro with a replaceable start function.
 */
#include "link/device/usb_devices.h"

#include "link/exchange/command_exchange.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link_fixture.h"
#include "platform/line_use.h"
#include "support/gui_thread_line_watch.h"

#include <gtest/gtest-spi.h>

#include <QThread>

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace pelagon {
namespace {

// Endpoint addresses of the standard setting. The 0x80 bit marks an IN endpoint, and Run uses that
// bit to tell reads from writes.
constexpr std::uint8_t SmallIn = 0x81;
constexpr std::uint8_t SmallOut = 0x01;
constexpr std::uint8_t LargeIn = 0x82;
constexpr std::uint8_t LargeOut = 0x02;
// Transfer-type codes of the USB endpoint descriptor. Only bulk endpoints are chosen;
// EndpointsAreTakenBySizeAndDirectionAmongBulkOnes checks that interrupt ones are left out.
constexpr std::uint8_t Bulk = 0x02;
constexpr std::uint8_t Interrupt = 0x03;

// The recorder's communication device as the descriptors describe it.
TUsbInterfaceSetting StandardSetting()
{
    // Interface number 2 with two 8-byte and two 64-byte bulk endpoints. The opening test expects
    // these four as small IN, small OUT, large IN and large OUT.
    return {2, {{SmallIn, Bulk, 8}, {SmallOut, Bulk, 8}, {LargeIn, Bulk, 64}, {LargeOut, Bulk, 64}}};
}

// One BulkTransfer call as the fake saw it: endpoint, requested length and timeout. The defaulted
// == lets whole vectors of them be compared in EXPECT_EQ.
struct Transfer {
    std::uint8_t Endpoint;
    int Length;
    unsigned TimeoutMs;

    bool operator==(const Transfer &) const = default;
};

// Lets gtest print a mismatched Transfer as {endpoint, length, timeout}. The endpoint is cast to
// int so it prints as a number, not as a character.
void PrintTo(const Transfer &t, std::ostream *out)
{
    *out << '{' << int(t.Endpoint) << ", " << t.Length << ", " << t.TimeoutMs << '}';
}

// A USB device on the test's side: the results of its setup calls, what waits
// on each IN endpoint (one chunk per packet; an empty one is a transfer that
// brings nothing), what came out, and the time its transfers would have taken
// waiting for data that never came.
struct FakeUsb {
    // Setup results, where 0 is success. Any other value makes TUsbDevice throw with that step's
    // text, as EachSetupFailureHasItsTextAndLeavesNothingOpen lists.
    int OpenResult = 0;
    int ConfigurationResult = 0;
    // The descriptor index asked for is this value less one, so 2 gives index 1. A value of 0
    // fails with the descriptor text even though DescriptorResult is 0.
    int ConfigurationValue = 1;
    int DescriptorResult = 0;
    // nullopt stands for a configuration without interfaces and gives "No USB interface
    // available".
    std::optional<TUsbInterfaceSetting> FirstInterface = StandardSetting();
    int ClaimResult = 0;
    int ResetResult = 0;
    // A nonzero value makes every OUT transfer fail with it before anything reaches Outbound.
    int OutResult = 0;
    // Answers bytes written to the small OUT endpoint, one byte per IN packet.
    std::function<std::vector<std::uint8_t>(std::uint8_t)> FarEnd;

    // Packets still to be read on each IN endpoint, oldest first. A transfer may take only part of
    // the front packet, and the rest stays for the next transfer.
    std::map<std::uint8_t, std::deque<Bytes>> Inbound;
    // Everything written to each OUT endpoint, with successful writes joined in order.
    std::map<std::uint8_t, Bytes> Outbound;
    std::vector<Transfer> Transfers;
    // Every configuration index passed to GetFirstInterface, kept so a test can check which one
    // was read.
    std::vector<int> ConfigIndexes;
    // Sum of the timeouts of the IN transfers that found nothing; it stands in for real waiting.
    std::int64_t ElapsedMs = 0;
    bool Open = false;
    bool Closed = false;
    // -1 means no interface was claimed (or released). They are set only by a claim that succeeded
    // and by a release.
    int ClaimedInterface = -1;
    int ReleasedInterface = -1;
    int Resets = 0;

    // Each transfer stays in flight a moment (for the test of two users).
    bool HoldEachTransfer = false;
    // Transfers inside BulkTransfer right now and the highest such count seen. Both are atomics
    // updated outside Lock, so overlapping transfers show up even though Run itself is serialised.
    std::atomic<int> InFlight{0};
    std::atomic<int> MostInFlight{0};
    // Guards the containers Run changes, so two threads using the fake at once cannot corrupt its
    // own records.
    std::mutex Lock;

    void Queue(std::uint8_t endpoint, Bytes packet) { Inbound[endpoint].push_back(std::move(packet)); }
};

class FakeUsbIo final : public IUsbDeviceIo {
public:
    explicit FakeUsbIo(std::shared_ptr<FakeUsb> usb) : usb_(std::move(usb)) {}

    // Open counts as done only when OpenResult is 0. EachSetupFailure uses this flag to check that
    // a device that was opened was also closed.
    int Open() override
    {
        usb_->Open = usb_->OpenResult == 0;
        return usb_->OpenResult;
    }
    int GetConfiguration(int &value) override
    {
        value = usb_->ConfigurationValue;
        return usb_->ConfigurationResult;
    }
    int GetFirstInterface(std::uint8_t configIndex, std::optional<TUsbInterfaceSetting> &first) override
    {
        usb_->ConfigIndexes.push_back(configIndex);
        first = usb_->FirstInterface;
        return usb_->DescriptorResult;
    }
    // The interface number is recorded only on success, so a failed claim leaves ClaimedInterface
    // at -1.
    int ClaimInterface(int number) override
    {
        if (usb_->ClaimResult == 0)
            usb_->ClaimedInterface = number;
        return usb_->ClaimResult;
    }
    void ReleaseInterface(int number) override { usb_->ReleasedInterface = number; }
    void Close() override { usb_->Closed = true; }

    // Counts itself into InFlight before the hold and before taking Lock. MostInFlight therefore
    // records any second thread that entered the device's transfer path at the same time.
    int BulkTransfer(std::uint8_t endpoint, std::uint8_t *data, int length, int &transferred,
                     unsigned timeoutMs) override
    {
        const int inFlight = ++usb_->InFlight;
        int most = usb_->MostInFlight.load();
        // Raises the peak without a lock. A failed compare_exchange_weak reloads most, and the
        // loop stops once the peak is at least inFlight or this thread has stored it.
        while (inFlight > most && !usb_->MostInFlight.compare_exchange_weak(most, inFlight)) {
        }
        // A second user not kept out comes in while this transfer is held.
        // A sleep, not yields: a yield beside a busy core can cost a whole
        // time slice, thousands of them a test.
        if (usb_->HoldEachTransfer)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const int result = Run(endpoint, data, length, transferred, timeoutMs);
        --usb_->InFlight;
        return result;
    }

    int ResetDevice() override
    {
        ++usb_->Resets;
        return usb_->ResetResult;
    }

private:
    // Every transfer is logged first, including failed ones. OUT transfers take the whole buffer;
    // IN transfers take up to length bytes from the front packet.
    int Run(std::uint8_t endpoint, std::uint8_t *data, int length, int &transferred, unsigned timeoutMs)
    {
        std::lock_guard guard(usb_->Lock);
        usb_->Transfers.push_back({endpoint, length, timeoutMs});
        transferred = 0;
        // OUT endpoint: when OutResult is set, it returns that error with transferred still 0 and
        // Outbound unchanged.
        if ((endpoint & 0x80) == 0) {
            if (usb_->OutResult != 0)
                return usb_->OutResult;
            Bytes &out = usb_->Outbound[endpoint];
            out.insert(out.end(), data, data + length);
            // When a far end is attached, each byte written to the small OUT endpoint is answered
            // at once. Each reply byte is queued on small IN as its own one-byte packet, so a
            // small read receives it one byte per transfer.
            if (endpoint == SmallOut && usb_->FarEnd)
                for (int i = 0; i < length; ++i)
                    for (const std::uint8_t reply : usb_->FarEnd(data[i]))
                        usb_->Queue(SmallIn, {reply});
            transferred = length;
            return LIBUSB_SUCCESS;
        }
        // IN endpoint: operator[] creates an empty queue for an endpoint that was never scripted,
        // so reading it times out.
        std::deque<Bytes> &packets = usb_->Inbound[endpoint];
        // An empty packet stands for one transfer that waits in vain.
        if (packets.empty() || packets.front().empty()) {
            // Only an explicit empty packet is consumed. With nothing queued at all, every later
            // read times out again.
            if (!packets.empty())
                packets.pop_front();
            usb_->ElapsedMs += timeoutMs;
            return LIBUSB_ERROR_TIMEOUT;
        }
        Bytes &packet = packets.front();
        // Example: a 3-byte packet read with length 8 gives 3 bytes and is popped, while a
        // 512-byte packet read with length 256 leaves 256 bytes queued.
        const int count = std::min(length, int(packet.size()));
        std::copy_n(packet.begin(), count, data);
        packet.erase(packet.begin(), packet.begin() + count);
        if (packet.empty())
            packets.pop_front();
        transferred = count;
        return LIBUSB_SUCCESS;
    }

    std::shared_ptr<FakeUsb> usb_;
};

// TUsbDevice's constructor runs the setup steps through the fake and throws EUsbError when one
// fails.
std::shared_ptr<TUsbDevice> OpenFake(const std::shared_ptr<FakeUsb> &usb)
{
    return std::make_shared<TUsbDevice>(std::make_unique<FakeUsbIo>(usb));
}

// Returns the setup error text, or "(opened)" when setup succeeded; in that case the device is
// dropped at once and so closed again.
QString CreationError(const std::shared_ptr<FakeUsb> &usb)
{
    try {
        OpenFake(usb);
    } catch (const EUsbError &error) {
        return error.Message();
    }
    return QStringLiteral("(opened)");
}

// ---- opening ----

TEST(UsbDevice, OpensWithTheFirstInterfaceAndItsBulkEndpointsAndClosesWhenLastReleased)
{
    auto usb = std::make_shared<FakeUsb>();
    usb->ConfigurationValue = 2;
    {
        const std::shared_ptr<TUsbDevice> device = OpenFake(usb);
        EXPECT_EQ(usb->ConfigIndexes, std::vector<int>{1}) << "descriptor index is the value less one";
        EXPECT_EQ(device->Endpoints(), (TUsbEndpoints{SmallIn, SmallOut, LargeIn, LargeOut}));
        EXPECT_EQ(device->InterfaceNumber(), 2);
        EXPECT_TRUE(device->Claimed());
        EXPECT_EQ(usb->ClaimedInterface, 2);
        // A second owner through the ICommunicationDevice interface. The device stays open while
        // either pointer lives and is released and closed when the scope ends.
        std::shared_ptr<ICommunicationDevice> held = device;
        EXPECT_FALSE(usb->Closed);
    }
    EXPECT_EQ(usb->ReleasedInterface, 2);
    EXPECT_TRUE(usb->Closed);
}

TEST(UsbDevice, EachSetupFailureHasItsTextAndLeavesNothingOpen)
{
    struct Case {
        const char *Name;
        std::function<void(FakeUsb &)> Break;
        const char *Text;
    };
    // Each case breaks one setup step; the other steps keep the fake's defaults. -3 in the first
    // text is libusb's LIBUSB_ERROR_ACCESS.
    const Case cases[] = {
        {"open", [](FakeUsb &u) { u.OpenResult = LIBUSB_ERROR_ACCESS; }, "Unable to open USB device: -3"},
        {"configuration", [](FakeUsb &u) { u.ConfigurationResult = LIBUSB_ERROR_IO; },
         "Unable to get USB configuration ID"},
        {"descriptor", [](FakeUsb &u) { u.DescriptorResult = LIBUSB_ERROR_NOT_FOUND; },
         "Unable to get USB configuration descriptor"},
        {"unconfigured", [](FakeUsb &u) { u.ConfigurationValue = 0; }, "Unable to get USB configuration descriptor"},
        {"no interface", [](FakeUsb &u) { u.FirstInterface.reset(); }, "No USB interface available"},
        {"only 64-byte endpoints",
         [](FakeUsb &u) { u.FirstInterface = TUsbInterfaceSetting{0, {{LargeIn, Bulk, 64}, {LargeOut, Bulk, 64}}}; },
         "Unable to find endpoints"},
        {"no small OUT", [](FakeUsb &u) { u.FirstInterface = TUsbInterfaceSetting{0, {{SmallIn, Bulk, 8}}}; },
         "Unable to find endpoints"},
        {"interrupt endpoints", [](FakeUsb &u) {
             u.FirstInterface = TUsbInterfaceSetting{0, {{SmallIn, Interrupt, 8}, {SmallOut, Interrupt, 8}}};
         },
         "Unable to find endpoints"},
        {"claim", [](FakeUsb &u) { u.ClaimResult = LIBUSB_ERROR_BUSY; }, "Unable to claim USB interface"},
    };
    for (const Case &c : cases) {
        auto usb = std::make_shared<FakeUsb>();
        c.Break(*usb);
        EXPECT_EQ(CreationError(usb), QString::fromLatin1(c.Text)) << c.Name;
        // Holds when open failed, or when open succeeded and a later failure closed the device
        // again.
        EXPECT_TRUE(!usb->Open || usb->Closed) << c.Name << ": a device opened is closed again";
        // No case releases the interface, because each one fails at or before the claim.
        EXPECT_EQ(usb->ReleasedInterface, -1) << c.Name;
    }
}

TEST(UsbDevice, NoDeviceIsNotFound)
{
    // A null device pointer and a default TUsbDeviceRef must both throw the same "not found"
    // error.
    for (const auto &open : std::vector<std::function<void()>>{
             [] { OpenUsbCommunicationDevice(nullptr); }, [] { CreateUsbCommunicationDevice(TUsbDeviceRef()); }}) {
        try {
            open();
            ADD_FAILURE() << "opened nothing";
        } catch (const EUsbError &error) {
            EXPECT_EQ(error.Message(), "USB device not found");
        }
    }
}

TEST(UsbDevice, EndpointsAreTakenBySizeAndDirectionAmongBulkOnes)
{
    struct Case {
        const char *Name;
        std::vector<TUsbEndpointDescriptor> Endpoints;
        TUsbEndpoints Expected;
    };
    // Expected values are in the order small IN, small OUT, large IN, large OUT, and 0 means none
    // was found. Sizes 1 and 8 count as small and 64 as large, whatever the address. That is why
    // 0x02 with size 8 becomes the small OUT in the second case.
    const Case cases[] = {
        {"1-byte small endpoints", {{0x83, Bulk, 1}, {0x04, Bulk, 1}}, {0x83, 0x04, 0, 0}},
        {"sizes other than 1, 8 and 64 are no use",
         {{0x81, Bulk, 16}, {0x01, Bulk, 32}, {0x82, Bulk, 512}, {0x02, Bulk, 8}},
         {0, 0x02, 0, 0}},
        {"interrupt endpoints are left out", {{0x81, Interrupt, 8}, {0x82, Bulk, 8}}, {0x82, 0, 0, 0}},
        {"the last of a kind wins", {{0x81, Bulk, 8}, {0x85, Bulk, 1}, {0x86, Bulk, 64}}, {0x85, 0, 0x86, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseUsbEndpoints({0, c.Endpoints}), c.Expected) << c.Name;
}

// ---- transfers ----

class UsbTransferTest : public ::testing::Test {
protected:
    // Declared before device, so the fake exists when OpenFake runs in the member initialisers;
    // each test gets a fresh pair opened on the standard setting.
    std::shared_ptr<FakeUsb> usb = std::make_shared<FakeUsb>();
    std::shared_ptr<TUsbDevice> device = OpenFake(usb);
};

TEST_F(UsbTransferTest, WritesAreOneTransferOfTheWholeBufferOrNothingOnError)
{
    const Bytes command{0x0A, 0x55, 0x00};
    EXPECT_EQ(device->WriteSmall(command), 3u);
    EXPECT_EQ(device->WriteLarge(Bytes(100, 0xAB)), 100u);
    EXPECT_EQ(usb->Outbound[SmallOut], command);
    EXPECT_EQ(usb->Outbound[LargeOut], Bytes(100, 0xAB));
    // Each write is a single transfer of the whole buffer with a 100 ms timeout, on the endpoint
    // that matches its size class.
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>{{SmallOut, 3, 100}, {LargeOut, 100, 100}}));

    usb->OutResult = LIBUSB_ERROR_TIMEOUT;
    // A failed transfer reports 0 bytes written, not an error.
    EXPECT_EQ(device->WriteSmall(command), 0u);
    EXPECT_EQ(device->WriteLarge(command), 0u);
}

TEST_F(UsbTransferTest, ASmallReadTakesOneByteAtATime)
{
    usb->Queue(SmallIn, {1});
    usb->Queue(SmallIn, {2});
    usb->Queue(SmallIn, {3});
    Bytes buffer(3);
    EXPECT_EQ(device->ReadSmall(buffer), 3u);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3}));
    // A 3-byte small read makes three 1-byte transfers of 100 ms each, and none times out.
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>(3, {SmallIn, 1, 100})));
    EXPECT_EQ(usb->ElapsedMs, 0);
}

TEST_F(UsbTransferTest, AShortSmallReadEndsAfterThirtyOneIdleTransfers)
{
    for (std::uint8_t b : {7, 8, 9})
        usb->Queue(SmallIn, {b});
    Bytes buffer(5);
    EXPECT_EQ(device->ReadSmall(buffer), 3u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{7, 8, 9}));
    // The 3 bytes take 3 transfers. Then 31 transfers in a row bring nothing, and the read ends
    // with what it has: 31 × 100 ms = 3100 ms.
    EXPECT_EQ(usb->Transfers.size(), 3u + 31u);
    EXPECT_EQ(usb->ElapsedMs, 3100);
}

TEST_F(UsbTransferTest, EveryByteRestartsTheIdleCount)
{
    // Thirty idle transfers, one fewer than the limit, before each byte. The read still gets both
    // bytes after 60 × 100 ms = 6000 ms, which shows the idle count starts again at each byte.
    for (int i = 0; i < 30; ++i)
        usb->Queue(SmallIn, {});
    usb->Queue(SmallIn, {1});
    for (int i = 0; i < 30; ++i)
        usb->Queue(SmallIn, {});
    usb->Queue(SmallIn, {2});
    Bytes buffer(2);
    EXPECT_EQ(device->ReadSmall(buffer), 2u);
    EXPECT_EQ(buffer, (Bytes{1, 2}));
    EXPECT_EQ(usb->ElapsedMs, 6000);
}

TEST_F(UsbTransferTest, APacketReadIsOnePageFromTheLargeEndpointCountedWithThreeMore)
{
    Bytes page(256);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = std::uint8_t(i);
    usb->Queue(LargeIn, page);
    // A 259-byte buffer makes ReadSmall take one 256-byte page from the large IN endpoint with a
    // 400 ms timeout. It reports 256 + 3 = 259 bytes and zeroes the 3 bytes after the page, which
    // were 0xEE before.
    Bytes buffer(259, 0xEE);
    EXPECT_EQ(device->ReadSmall(buffer), 259u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 256), page);
    EXPECT_EQ(Bytes(buffer.begin() + 256, buffer.end()), (Bytes{0, 0, 0}));
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>{{LargeIn, 256, 400}}));
}

TEST_F(UsbTransferTest, APartOfAPageCountsOnlyWhatCame)
{
    usb->Queue(LargeIn, Bytes(100, 1));
    Bytes buffer(259);
    // Only 100 bytes of the page came, so 100 is reported with no 3 added; an empty transfer
    // reports 0.
    EXPECT_EQ(device->ReadSmall(buffer), 100u);
    EXPECT_EQ(device->ReadSmall(buffer), 0u) << "nothing came: nothing counted";
}

TEST_F(UsbTransferTest, ALargeReadIsOneTransfer)
{
    usb->Queue(LargeIn, Bytes(40, 5));
    Bytes buffer(64);
    EXPECT_EQ(device->ReadLarge(buffer), 40u);
    // A large read asks for the whole 64-byte buffer in one 100 ms transfer and reports the 40
    // bytes that came.
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>{{LargeIn, 64, 100}}));
}

// Each transfer is a read or write of the line, told with its thread: one
// made on the GUI thread fails a test that watches for it, naming the
// device.
TEST_F(UsbTransferTest, EachTransferIsToldAsAReadOrWriteOfTheUsbDeviceOnItsThread)
{
    std::vector<std::string> told;
    // SetLineWatcher returns the watcher it replaces, which is put back before checking so later
    // tests see the old one.
    const TLineWatcher previous = SetLineWatcher([&told](const TLineUse &use) {
        told.push_back((use.Access == TLineAccess::Read ? "read " : "write ") + use.Device.toStdString() +
                       (use.Thread == QThread::currentThread() ? " here" : " elsewhere"));
    });
    usb->Queue(SmallIn, {1});
    Bytes buffer(1);
    EXPECT_EQ(device->WriteSmall(Bytes{0x0A}), 1u);
    EXPECT_EQ(device->ReadSmall(buffer), 1u);
    SetLineWatcher(previous);
    EXPECT_EQ(told, (std::vector<std::string>{"write the USB device here", "read the USB device here"}));

    ::testing::TestPartResultArray failures;
    {
        // Catches the failure this thread raises, so the GUI-thread watch's failure is examined
        // here instead of failing the test.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        const test::TGuiThreadLineWatch watch;
        usb->Queue(LargeIn, Bytes(4, 5));
        Bytes page(64);
        EXPECT_EQ(device->ReadLarge(page), 4u);
    }
    // Only the large read inside the watch is reported; its text shows that the watch takes the
    // test's own thread for the GUI thread.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(std::string(failures.GetTestPartResult(0).message())
                    .starts_with("Failed\nthe line the USB device was read on the GUI thread \""))
        << failures.GetTestPartResult(0).message();
}

TEST_F(UsbTransferTest, PurgeDrainsTheSmallThenTheLargeEndpoint)
{
    usb->Queue(SmallIn, Bytes(8, 1));
    usb->Queue(SmallIn, Bytes(3, 2));
    usb->Queue(LargeIn, Bytes(512, 3));
    usb->Queue(LargeIn, Bytes(64, 4));
    EXPECT_EQ(device->Purge(), 8u + 3u + 512u + 64u);
    // Each endpoint is drained with 10 ms transfers of its packet size (8 small, 512 large) until
    // one brings nothing. For small IN: 8 bytes, then 3, then an empty transfer, so three
    // transfers each. Purge returns the total of 587.
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>{{SmallIn, 8, 10},
                                                     {SmallIn, 8, 10},
                                                     {SmallIn, 8, 10},
                                                     {LargeIn, 512, 10},
                                                     {LargeIn, 512, 10},
                                                     {LargeIn, 512, 10}}));
}

TEST(UsbDevice, EndpointsTheDeviceLacksAreLeftAlone)
{
    auto usb = std::make_shared<FakeUsb>();
    // Only the small endpoints exist, so the large IN and OUT entries stay 0.
    usb->FirstInterface = TUsbInterfaceSetting{0, {{SmallIn, Bulk, 8}, {SmallOut, Bulk, 8}}};
    const std::shared_ptr<TUsbDevice> device = OpenFake(usb);
    usb->Queue(SmallIn, {1, 2});
    // Purge drains only small IN: one 8-byte transfer gets the 2 queued bytes and the next finds
    // nothing. The large endpoint is skipped without a transfer.
    EXPECT_EQ(device->Purge(), 2u);
    Bytes buffer(259);
    // A 259-byte small read goes to the missing large endpoint, so it reports 0 with no transfer,
    // just like ReadLarge and WriteLarge.
    EXPECT_EQ(device->ReadSmall(buffer), 0u);
    EXPECT_EQ(device->ReadLarge(buffer), 0u);
    EXPECT_EQ(device->WriteLarge(buffer), 0u);
    EXPECT_EQ(usb->Transfers, (std::vector<Transfer>{{SmallIn, 8, 10}, {SmallIn, 8, 10}}));
}

TEST_F(UsbTransferTest, ResetFailureIsRaised)
{
    device->Reset();
    usb->ResetResult = LIBUSB_ERROR_NOT_FOUND;
    try {
        device->Reset();
        ADD_FAILURE() << "no error";
    } catch (const EUsbError &error) {
        EXPECT_EQ(error.Message(), "Unable to reset USB device");
    }
    // Both calls reached the device; only the second, failing one throws.
    EXPECT_EQ(usb->Resets, 2);
}

TEST_F(UsbTransferTest, TwoUsersNeverInterleaveTransfers)
{
    // The echoing far end gives every Purge a byte to drain, and the hold keeps each transfer open
    // for 200 µs, so two unserialised users would overlap.
    usb->FarEnd = [](std::uint8_t byte) { return Bytes{byte}; };
    usb->HoldEachTransfer = true;
    const auto user = [this](std::uint8_t first) {
        for (int i = 0; i < 200; ++i) {
            // Each thread alternates between two byte values, first and first + 1, over 200 rounds
            // of a write followed by a purge.
            const std::uint8_t byte = std::uint8_t(first + i % 2);
            device->WriteSmall(std::span(&byte, 1));
            device->Purge();
        }
    };
    std::thread link(user, std::uint8_t{0x10});
    std::thread probe(user, std::uint8_t{0x20});
    link.join();
    probe.join();
    // A peak of 1 means no two transfers ever overlapped, even with two threads working in
    // parallel.
    EXPECT_EQ(usb->MostInFlight.load(), 1);
}

// ---- the command exchange over a USB device ----

class UsbExchangeTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The link is set up for a Vostrel TD, while the simulated recorder answers as a zerva.
        UseType(VostrelTDNr);
        // The software recorder cannot be a Vostrel TD; a zerva answers these
        // commands with the same bytes.
        recorder = std::make_unique<sim::TRecorderSim>(TesselZervaNr, 4321);
        // Each byte written to the small OUT endpoint goes to the simulated recorder, and its
        // reply bytes come back as small IN packets.
        usb->FarEnd = [this](std::uint8_t byte) { return recorder->Receive(byte).Bytes; };
        // From here on the link uses the fake USB device instead of the serial port.
        ComForm().HoldUsbDevice(OpenFake(usb));
    }

    std::shared_ptr<FakeUsb> usb = std::make_shared<FakeUsb>();
    std::unique_ptr<sim::TRecorderSim> recorder;
};

TEST_F(UsbExchangeTest, TheOnlineCheckGoesOverUsbWithoutPortOrPauses)
{
    EXPECT_TRUE(ConnectAndCheckOnline(VostrelTDNr));
    EXPECT_TRUE(Core().RecorderOnLine);
    EXPECT_EQ(usb->Outbound[SmallOut], (Bytes{WakeByte, OnlineCheckCommand}));
    // Over USB no pauses are taken and the serial port is neither opened nor written to.
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(Written().empty());
}

TEST_F(UsbExchangeTest, AnImageReadKeepsOnlyItsForcedWait)
{
    constexpr std::uint8_t readRid = 0x06;
    const RegisterImage rid = recorder->Rid();
    ASSERT_TRUE(SendCommandAckReadData(readRid, rid.size(), 250, true)) << int(Link().LinkErrorCode);
    EXPECT_EQ(Bytes(Link().ReceiveBuffer.data(), Link().ReceiveBuffer.data() + rid.size()),
              Bytes(rid.data(), rid.data() + rid.size()));
    // The PC sends only the read command and one accept byte; the register image comes back over
    // small IN.
    EXPECT_EQ(usb->Outbound[SmallOut], (Bytes{readRid, AcceptByte}));
    EXPECT_EQ(waits, std::vector<int>{250}) << "pre-command, acknowledge and baud pauses skipped";
}

TEST_F(UsbExchangeTest, ASilentRecorderIsAnEchoTimeoutAfterTheIdleTransfers)
{
    recorder->InjectFault(sim::TSimFault::NoAnswer, OnlineCheckCommand);
    EXPECT_FALSE(SendCommandReadData(OnlineCheckCommand, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
    // 2 × 10 + 31 × 100 = 3120 ms: each drain's single empty 10 ms transfer, then 31 idle 100 ms
    // transfers before the echo read gives up.
    EXPECT_EQ(usb->ElapsedMs, 2 * 10 + 31 * 100) << "the purge's two drains, then 31 idle transfers";
}

TEST_F(UsbExchangeTest, SelectUsbDeviceAsksForTheConfiguredIds)
{
    Link().UsbVendorId = 0x04D8;
    Link().UsbProductId = 0x000A;
    auto chosen = std::make_shared<TFakeRecorderPort>(clock);
    std::vector<std::pair<int, int>> asked;
    // Records the ids it is asked for and returns a fake port as the new USB device.
    const TUsbDeviceChooser previous = SetUsbDeviceChooser([&](std::uint16_t vendor, std::uint16_t product) {
        asked.emplace_back(vendor, product);
        // The device held before is gone by the time the user chooses.
        EXPECT_FALSE(ComForm().IsUsbActive());
        return chosen;
    });
    ComForm().SelectUsbDevice();
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0x04D8, 0x000A}}));
    EXPECT_EQ(ComForm().UsbDevice(), chosen);

    // With an empty chooser, SelectUsbDevice leaves no USB device active. The previous chooser is
    // restored so later tests see it.
    SetUsbDeviceChooser({});
    ComForm().SelectUsbDevice();
    EXPECT_FALSE(ComForm().IsUsbActive()) << "no picker: nothing chosen";
    SetUsbDeviceChooser(previous);
}

// ---- listing ----

TEST(UsbListing, NotConfiguredListsNothingWithoutStartingTheLibrary)
{
    int starts = 0;
    // The start function replaces the library's own initialisation so a test can count the calls
    // and choose the result.
    TLibusbxPro library([&](libusb_context **) {
        ++starts;
        return int(LIBUSB_ERROR_OTHER);
    });
    QString problem = QStringLiteral("old");
    // Ids 0 and 0 mean no device is configured. The list is empty, the old problem text is
    // replaced, there is no watch, and the library is never started.
    EXPECT_TRUE(library.FindDevices(0, 0, &problem).Empty());
    EXPECT_EQ(problem, UsbNotConfiguredText());
    EXPECT_EQ(problem, "No USB device is configured: set UsbVendorId and UsbProductId in section [Communication] "
                       "of the program settings file");
    EXPECT_EQ(library.WatchDevices(0, 0, [] {}), nullptr);
    EXPECT_EQ(starts, 0);
}

TEST(UsbListing, ALibraryThatCannotStartListsNothingAndSaysWhy)
{
    int starts = 0;
    TLibusbxPro library([&](libusb_context **) {
        ++starts;
        return int(LIBUSB_ERROR_ACCESS);
    });
    QString problem;
    EXPECT_TRUE(library.FindDevices(0x04D8, 0x000A, &problem).Empty());
    // A failed start is reported with the libusb error name.
    EXPECT_EQ(problem, "USB is not available (LIBUSB_ERROR_ACCESS)");
    EXPECT_EQ(library.WatchDevices(0x04D8, 0x000A, [] {}), nullptr) << "no events: refreshed by hand";
    EXPECT_TRUE(library.FindDevices(0x04D8, 0x000A, nullptr).Empty());
    // A failed start is not remembered: each of the three calls tries again.
    EXPECT_EQ(starts, 3) << "tried again each time";
}

TEST(UsbListing, NoMatchingDeviceOnThisMachine)
{
    // Whether or not the machine has USB at all, nothing carries these ids.
    QString problem = QStringLiteral("old");
    // Uses the machine's real library, so either nothing is found with no problem text or the
    // library itself could not start.
    EXPECT_TRUE(LibusbxPro().FindDevices(0xFFFF, 0xFFFE, &problem).Empty());
    EXPECT_TRUE(problem.isEmpty() || problem.startsWith("USB is not available (")) << problem.toStdString();

    const TUsbDeviceListing listing = ListUsbDevices(0xFFFF, 0xFFFE);
    EXPECT_TRUE(listing.Items.empty());
    EXPECT_EQ(listing.Problem, problem);

    // A watch, where there is one, stops cleanly.
    std::unique_ptr<TUsbHotplugWatch> watch = WatchUsbDevices(0xFFFF, 0xFFFE, [] {});
    // Destroying the watch, or a null pointer where there is none, must return without hanging.
    watch.reset();
}

TEST(UsbListing, Texts)
{
    // Ids are printed as 0x followed by four upper-case hex digits.
    EXPECT_EQ(UsbIdText(0x04D8), "0x04D8");
    EXPECT_EQ(UsbIdText(0), "0x0000");
    EXPECT_EQ(UsbIdText(0xabcd), "0xABCD");
    EXPECT_EQ(UsbNoDeviceText(0x04D8, 0x000A),
              "No USB device with vendor id 0x04D8 and product id 0x000A is connected");
    // Ids count as configured when either of the two is nonzero.
    EXPECT_FALSE(UsbIdsConfigured(0, 0));
    EXPECT_TRUE(UsbIdsConfigured(0, 1));
    EXPECT_TRUE(UsbIdsConfigured(1, 0));
}

} // namespace
} // namespace pelagon
