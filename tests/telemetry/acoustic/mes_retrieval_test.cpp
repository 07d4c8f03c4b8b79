/*
 * Tests MES retrieval from the transmitter's memory. The page maths turn package counts into
 * 259-byte pages with a sequence byte and CRC, skip stream byte 0 of page 85, and cap the total at
 * 341 pages. TMesFarEnd answers the byte protocol from a scripted stream and can inject one fault
 * per page it sends. TRetrieveMESData first runs the transfer with ReadAllPages. SaveAndShow then
 * writes the .DAM, .MES and .DMT files next to the measurement file, forwards each package and
 * hands over the table. Its returned text reports a failed handshake, missing pages or packages
 * that were left out.
 */
#include "telemetry/acoustic/mes_retrieval.h"

#include "core/images/checksums.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "link/device/communication_device.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <numeric>

namespace pelagon {
namespace {

// The transmitter's side of a MES transfer, byte by byte: the start byte is
// echoed, "U" and "3" bring a page, the end byte stops. Page faults are
// scripted per read.
class TMesFarEnd final : public ICommunicationDevice {
public:
    // Ways a page sending can go wrong. Each one is taken from Faults in order, one per page sent.
    enum class TPageFault { None, BadCrc, WrongSequence, Short, Silent };

    explicit TMesFarEnd(std::vector<std::uint8_t> stream) : stream_(std::move(stream)) {}

    bool AnswerStart = true;
    std::uint8_t StartAnswer = MesStartByte;
    // Faults of the next page sendings, in order.
    std::deque<TPageFault> Faults;
    std::vector<std::uint8_t> Written;

    // Builds page k from the stream. Positions past the end of the stream are filled with 0xFF.
    TMesPage Page(std::size_t k) const
    {
        std::array<std::uint8_t, MesPageDataSize> data{};
        for (std::size_t i = 0; i < MesPageDataSize; ++i) {
            const std::size_t at = k * MesPageDataSize + i;
            data[i] = at < stream_.size() ? stream_[at] : 0xFF;
        }
        return MakeMesPage(k, data);
    }

    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override
    {
        for (std::uint8_t byte : bytes) {
            Written.push_back(byte);
            // Only the first start byte is answered, and only if AnswerStart is set, so the
            // handshake either gets StartAnswer or no answer at all.
            if (byte == MesStartByte && !started_) {
                started_ = true;
                if (AnswerStart)
                    inbound_.push_back(StartAnswer);
            } else if (byte == MesNextByte || byte == MesAgainByte) {
                // The first Next sends page 0 without advancing. Later Next bytes move to the
                // following page first, and Again resends the current page.
                if (byte == MesNextByte && sentPage_)
                    ++page_;
                if (byte == MesNextByte && !sentPage_)
                    sentPage_ = true;
                SendPage();
            }
        }
        return bytes.size();
    }
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override
    {
        std::size_t n = 0;
        while (n < buffer.size() && !inbound_.empty()) {
            buffer[n++] = inbound_.front();
            inbound_.pop_front();
        }
        return n;
    }
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return WriteSmall(bytes); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return ReadSmall(buffer); }
    void Reset() override {}
    // Drops every byte that has not been read and returns how many there were.
    std::size_t Purge() override
    {
        const std::size_t n = inbound_.size();
        inbound_.clear();
        return n;
    }

private:
    void SendPage()
    {
        TMesPage page = Page(page_);
        TPageFault fault = TPageFault::None;
        if (!Faults.empty()) {
            fault = Faults.front();
            Faults.pop_front();
        }
        std::size_t length = page.size();
        switch (fault) {
        case TPageFault::None: break;
        // Byte 258 is the low byte of the CRC and byte 256 is the sequence byte. Flipping one bit
        // in either makes the page invalid.
        case TPageFault::BadCrc: page[258] ^= 1; break;
        case TPageFault::WrongSequence: page[256] ^= 1; break;
        // A short page stops at 200 of its 259 bytes, and a silent page sends nothing.
        case TPageFault::Short: length = 200; break;
        case TPageFault::Silent: length = 0; break;
        }
        inbound_.insert(inbound_.end(), page.begin(), page.begin() + static_cast<std::ptrdiff_t>(length));
    }

    std::vector<std::uint8_t> stream_;
    std::deque<std::uint8_t> inbound_;
    bool started_ = false;
    bool sentPage_ = false;
    std::size_t page_ = 0;
};

// A stream of bytes that differ from their neighbours.
std::vector<std::uint8_t> PageStream(std::size_t pages)
{
    std::vector<std::uint8_t> stream(pages * MesPageDataSize);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return stream;
}

// Turns int literals into the byte vector that Written() is compared against.
std::vector<std::uint8_t> Written(std::initializer_list<int> bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so it can never match empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(MesPages, PageCountFollowsTheStreamWithItsSkippedByte)
{
    struct Case {
        std::size_t packages, pages;
    };
    // Six bytes per package and 256 per page: 42 packages need 252 bytes, which fit one page,
    // while 43 need 258. 3626 need 21,756, which is within 85 × 256 = 21,760, while 3627 need
    // 21,762.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{42, 1}, Case{43, 2}, Case{3626, 85}, Case{3627, 86},
                         // 86 pages hold 22,015 stream bytes: 3,669 packages need 22,014.
                         Case{3669, 86}, Case{3670, 87}, Case{14549, 341}, Case{14550, 341}, Case{65535, 341}}) {
        SCOPED_TRACE(c.packages);
        EXPECT_EQ(MesPagesFor(c.packages), c.pages);
    }
    EXPECT_EQ(MesMaxPackages(), 14549u);
    EXPECT_EQ(MesStreamBytesIn(86), 86u * 256 - 1);
}

TEST(MesPages, SequenceAndCrcHighByteFirst)
{
    std::array<std::uint8_t, MesPageDataSize> data{};
    std::iota(data.begin(), data.end(), 0);
    const TMesPage page = MakeMesPage(85, data);
    // The sequence byte is (k + 171) mod 256, so page 0 gets 171. The CRC over the 256 data bytes
    // follows it, high byte first.
    EXPECT_EQ(page[256], 0); // (85 + 171) mod 256
    const std::uint16_t crc = Crc16(data, 256, 0);
    EXPECT_EQ(page[257], crc >> 8);
    EXPECT_EQ(page[258], crc & 0xFF);
    // A page is valid only with all 259 bytes, the expected page number and the CRC in that byte
    // order.
    EXPECT_TRUE(MesPageValid(page, 259, 85));
    EXPECT_FALSE(MesPageValid(page, 258, 85));
    EXPECT_FALSE(MesPageValid(page, 259, 84));
    TMesPage swapped = page;
    std::swap(swapped[257], swapped[258]);
    EXPECT_FALSE(MesPageValid(swapped, 259, 85));
    EXPECT_EQ(MakeMesPage(0, data)[256], 171);
}

TEST(MesPages, PackagesCrossPageEndsAndSkipByteZeroOfPage85)
{
    const std::vector<std::uint8_t> stream = PageStream(87);
    std::vector<TMesPage> pages;
    for (std::size_t k = 0; k < 87; ++k)
        pages.push_back(MakeMesPage(k, std::span<const std::uint8_t, 256>(stream.data() + k * 256, 256)));

    // Package 43 takes bytes 252..255 of page 0 and 0..1 of page 1.
    const auto first = MesPackagesFromPages(pages, 2, 43);
    ASSERT_EQ(first.size(), 43u);
    EXPECT_EQ(first[42], (TMesPackage{stream[252], stream[253], stream[254], stream[255], stream[256], stream[257]}));

    // Stream byte 21,756 is the first of the package that crosses into
    // page 85 (21,756 = 3,626 x 6); it ends with data bytes 1..2 there.
    const auto all = MesPackagesFromPages(pages, 87, 3700);
    ASSERT_EQ(all.size(), 3700u);
    const std::size_t p85 = 85 * 256;
    EXPECT_EQ(all[3626], (TMesPackage{stream[p85 - 4], stream[p85 - 3], stream[p85 - 2], stream[p85 - 1],
                                       stream[p85 + 1], stream[p85 + 2]}));
    // Past page 85 the stream is one byte behind the pages.
    EXPECT_EQ(all[3627][0], stream[p85 + 3]);

    // Only whole packages of accepted pages.
    EXPECT_EQ(MesPackagesFromPages(pages, 1, 43).size(), 42u);
    EXPECT_EQ(MesPackagesFromPages(pages, 0, 43).size(), 0u);
}

TEST(MesTexts, DamFirstByteFirstAndMesHexLastByteFirst)
{
    const std::vector<TMesPackage> packages{{0x01, 0x02, 0x03, 0x04, 0xA5, 0xFF}};
    // DAM writes each byte as a decimal number on its own line, first byte first. MES writes each
    // package as one hex line, last byte first.
    EXPECT_EQ(MesDamText(packages), "1\r\n2\r\n3\r\n4\r\n165\r\n255\r\n");
    EXPECT_EQ(MesHexText(packages), "FFA504030201\r\n");
}

class RetrieveMes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString MeasurementFile() const { return dir.filePath(QStringLiteral("12345.MID")); }
    QString File(const char *extension) const { return dir.filePath(QStringLiteral("12345") + extension); }

    // The forward and table callbacks store what they get only when given a target. rows stays -1
    // if the table is never handed over.
    QString Save(TRetrieveMESData &retrieval, std::vector<TMesPackage> *forwarded = nullptr, int *rows = nullptr)
    {
        return retrieval.SaveAndShow(
            MeasurementFile(), Core().CurrentLogger,
            [forwarded](const TMesPackage &package) {
                if (forwarded)
                    forwarded->push_back(package);
            },
            [rows](std::unique_ptr<TData> table) {
                if (rows)
                    *rows = table->RowCount();
            });
    }
};

TEST_F(RetrieveMes, AllPagesAcceptedWriteEveryPackage)
{
    TMesFarEnd farEnd(PageStream(2));
    TRetrieveMESData retrieval(farEnd, 0, 43);
    retrieval.ReadAllPages();
    // After the start byte come three Next bytes for two pages, one more than the pages read, and
    // then the end byte.
    EXPECT_EQ(farEnd.Written, Written({0x2A, 0x55, 0x55, 0x55, 0xCC}));
    EXPECT_EQ(retrieval.PageCount(), 2);

    std::vector<TMesPackage> forwarded;
    int rows = -1;
    EXPECT_EQ(Save(retrieval, &forwarded, &rows), QStringLiteral("Done"));
    EXPECT_EQ(forwarded.size(), 43u);
    EXPECT_EQ(rows, 43);
    // DAM has six lines per package and MES has one.
    EXPECT_EQ(ReadAll(File(".DAM")).count('\n'), 43 * 6);
    EXPECT_EQ(ReadAll(File(".MES")).count('\n'), 43);
    EXPECT_TRUE(QFile::exists(File(".DMT")));
}

TEST_F(RetrieveMes, NoPackagesStillShakesHandsAndWritesEmptyFiles)
{
    TMesFarEnd farEnd(PageStream(1));
    TRetrieveMESData retrieval(farEnd, 0, 0);
    retrieval.ReadAllPages();
    // Even with no packages, the start, one Next and the end byte go out.
    EXPECT_EQ(farEnd.Written, Written({0x2A, 0x55, 0xCC}));
    int rows = -1;
    EXPECT_EQ(Save(retrieval, nullptr, &rows), QStringLiteral("Done"));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(ReadAll(File(".DAM")), QByteArray());
    EXPECT_EQ(ReadAll(File(".MES")), QByteArray());
}

TEST_F(RetrieveMes, FailedHandshakeSendsNothingMoreAndKeepsEarlierFiles)
{
    // Covers both a silent recorder and one that answers the start with the wrong byte.
    for (const bool answers : {false, true}) {
        TMesFarEnd farEnd(PageStream(1));
        farEnd.AnswerStart = answers;
        farEnd.StartAnswer = 0x33;
        TRetrieveMESData retrieval(farEnd, 0, 10);
        retrieval.ReadAllPages();
        EXPECT_EQ(farEnd.Written, Written({0x2A}));
        QFile earlier(File(".MES"));
        // The .MES file is written after the transfer, so the check below shows that Save leaves
        // it untouched.
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
        earlier.close();
        int rows = -1;
        EXPECT_EQ(Save(retrieval, nullptr, &rows),
                  QStringLiteral("The recorder did not answer the start of the MES transfer: no files were written."));
        // The table callback is never called after a failed handshake.
        EXPECT_EQ(rows, -1);
        EXPECT_EQ(ReadAll(File(".MES")), QByteArray("earlier\r\n"));
        EXPECT_FALSE(QFile::exists(File(".DAM")));
    }
}

TEST_F(RetrieveMes, PageFaultsAreAskedAgain)
{
    using F = TMesFarEnd::TPageFault;
    TMesFarEnd farEnd(PageStream(2));
    // Page 0 fails twice before it is accepted, so Again is sent twice. Page 1 is short once, so
    // Again is sent once. The faults are then used up.
    farEnd.Faults = {F::BadCrc, F::WrongSequence, F::None, F::Short};
    TRetrieveMESData retrieval(farEnd, 0, 43);
    retrieval.ReadAllPages();
    EXPECT_EQ(farEnd.Written, Written({0x2A, 0x55, 0x33, 0x33, 0x55, 0x33, 0x55, 0xCC}));
    EXPECT_EQ(retrieval.PageCount(), 2);
    EXPECT_EQ(retrieval.Packages().size(), 43u);
}

TEST_F(RetrieveMes, FiveFailuresEndTheTransferAndOnlyWholePackagesOfAcceptedPagesAreWritten)
{
    using F = TMesFarEnd::TPageFault;
    TMesFarEnd farEnd(PageStream(2));
    // Page 0 arrives. Page 1 then fails five times in a row, with four Again bytes between the
    // failures, and the fifth failure ends the transfer with the end byte.
    farEnd.Faults = {F::None, F::Silent, F::BadCrc, F::Short, F::WrongSequence, F::Silent};
    TRetrieveMESData retrieval(farEnd, 0, 43);
    retrieval.ReadAllPages();
    EXPECT_EQ(farEnd.Written, Written({0x2A, 0x55, 0x55, 0x33, 0x33, 0x33, 0x33, 0xCC}));
    EXPECT_EQ(retrieval.PageCount(), 1);

    int rows = -1;
    EXPECT_EQ(Save(retrieval, nullptr, &rows),
              QStringLiteral("Only 1 of 2 pages came: 42 of 43 packages were written.\nDone"));
    EXPECT_EQ(rows, 42);
    EXPECT_EQ(ReadAll(File(".MES")).count('\n'), 42);
}

TEST_F(RetrieveMes, MoreThanTheLargestMemoryReadsAtMost341PagesAndSaysWhatWasLeftOut)
{
    TMesFarEnd farEnd(PageStream(341));
    // 15,000 packages are more than the 14,549 that fit into 341 pages. The 451 that are left out
    // are reported.
    TRetrieveMESData retrieval(farEnd, 0, 15000);
    retrieval.ReadAllPages();
    EXPECT_EQ(retrieval.PageCount(), 341);
    EXPECT_EQ(std::count(farEnd.Written.begin(), farEnd.Written.end(), 0x55), 342);
    int rows = -1;
    EXPECT_EQ(Save(retrieval, nullptr, &rows),
              QStringLiteral("451 packages do not fit into 341 pages and were left out.\nDone"));
    EXPECT_EQ(rows, 14549);
}

TEST(KeepLettersOnly, KeepsLatinLettersAndTheIcelandicOnes)
{
    // Digits, spaces, hyphens and underscores are dropped.
    EXPECT_EQ(KeepLettersOnly(QStringLiteral("T 1-2 ab")), QStringLiteral("Tab"));
    // Þ, æ and ö are kept, but é is dropped.
    EXPECT_EQ(KeepLettersOnly(QStringLiteral("\u00DE\u00E6\u00F6 \u00E9x_9")), QStringLiteral("\u00DE\u00E6\u00F6x"));
    EXPECT_EQ(KeepLettersOnly(QString()), QString());
}

} // namespace
} // namespace pelagon
