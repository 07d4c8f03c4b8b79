/*
 * Tests the parsing of the update index and the check schedule. The index text is split into lines
 * and fields. An application log yields at most one archive to offer. Help PDFs are chosen against
 * the local copies. A schedule decides when an automatic check is due. The application log's first
 * line is the archive size in bytes and its second line the version, which is compared as a
 * decimal number with the running version. A newer version with an unusable size is refused with a
 * message and is not offered.
 */
#include "shell/update/update_index.h"
#include "shell/update/update_schedule.h"
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelagon {
namespace {

TEST(SplitAtChar, KeepsInnerEmptyFieldsAndDropsATrailingOne)
{
    // Only a trailing empty field is dropped, and an empty string gives no fields at all, not one
    // empty field.
    EXPECT_EQ(SplitAtChar(QStringLiteral("a,,b,"), QLatin1Char(',')), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitAtChar(QString(), QLatin1Char(',')), QStringList{});
}

TEST(SplitIndexLines, CountsCrLfOnce)
{
    // CR LF makes a single break, and a closing CR adds no empty last line.
    EXPECT_EQ(SplitIndexLines("1000\r\n4.1\r\n- fix\r"), (QStringList{"1000", "4.1", "- fix"}));
    // CR alone and LF alone each break a line, so LF LF leaves one empty line between them.
    EXPECT_EQ(SplitIndexLines("1000\r4.1\n\nx"), (QStringList{"1000", "4.1", "", "x"}));
}

TEST(ApplicationList, OffersTheArchiveOnlyForAHigherVersion)
{
    struct Case {
        const char *index;
        const char *own;
        const char *offered; // empty: nothing
        std::int32_t size;
    };
    // 4.1 read as a decimal equals 4.10, which is above 4.07, so the archive is offered as the
    // prefix, a dot, the version text and .zip.
    const Case cases[] = {
        {"123456\r4.1\rline", "4.07", "P.4.1.zip", 123456},
        {"123456\r4.07\rline", "4.07", "", 0},
        {"123456\r4.10\r", "4.9", "", 0},     // decimal reading: 4.10 is below 4.9
        {"100\r4.1a\r", "4.07", "", 0},      // not a version
        {"100", "4.07", "", 0},
        {"x\r4.07\r", "4.07", "", 0},        // no newer version: the size is not looked at
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const TApplicationOffer offer = ApplicationList(SplitIndexLines(c.index), QString::fromLatin1(c.own),
                                                        QStringLiteral("P"));
        EXPECT_TRUE(offer.Refusal.isEmpty()) << offer.Refusal.toStdString();
        // An empty offered name means no offer, and then no change log is kept either.
        if (*c.offered == 0) {
            EXPECT_TRUE(offer.Files.empty());
            EXPECT_TRUE(offer.ChangeLog.isEmpty());
            continue;
        }
        ASSERT_EQ(offer.Files.size(), 1u);
        EXPECT_EQ(offer.Files[0].Name, QString::fromLatin1(c.offered));
        EXPECT_EQ(offer.Files[0].Size, c.size);
        EXPECT_EQ(offer.Files[0].Date, 0.0);
        EXPECT_TRUE(offer.Files[0].Extra.isEmpty());
        // The change log of an offer is the whole index, with its size and version lines included.
        EXPECT_EQ(offer.ChangeLog, SplitIndexLines(c.index));
    }
}

TEST(ApplicationList, ANewerVersionWithoutAUsableSizeIsRefused)
{
    // Without the size the archive could not be checked before it is applied.
    struct Case {
        const char *index;
        const char *sizeText;
    };
    // Each size here is zero, not a number, empty, negative, fractional, or above the 32-bit limit
    // of 2147483647, and each version 5.0 is above the running 4.9.
    const Case cases[] = {
        {"0\r5.0\r- fix", "0"},
        {"x\r5.0\r", "x"},
        {"\r5.0\r", ""},
        {"-120\r5.0\r", "-120"},
        {"12.5\r5.0\r", "12.5"},
        {"99999999999\r5.0\r", "99999999999"}, // beyond 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const TApplicationOffer offer = ApplicationList(SplitIndexLines(c.index), QStringLiteral("4.9"), QStringLiteral("P"));
        EXPECT_TRUE(offer.Files.empty());
        EXPECT_TRUE(offer.ChangeLog.isEmpty());
        // The message quotes the size text as found and names the log after the prefix P.
        EXPECT_EQ(offer.Refusal, QStringLiteral("The update index P_Log.txt gives the archive size \"%1\", not a number "
                                                "of bytes: the update to 5.0 is refused")
                                     .arg(QString::fromLatin1(c.sizeText)));
    }
}

TEST(HelpFileList, OffersMissingOrNewerManualsAndSkipsBadLines)
{
    const std::vector<TLocalFile> local = {{QStringLiteral("Manual.pdf"), 45000.5, 10},
                                           {QStringLiteral("Old.pdf"), 45000.0, 10}};
    const QStringList lines = {
        QStringLiteral("  Manual.pdf\t45000.5\t2000  "),           // same date: not offered
        QStringLiteral("Old.pdf\t45000,25\t300"),                 // "," as the point, newer
        QStringLiteral("New Guide.PDF\t45001\t400"),              // missing locally
        QStringLiteral("Near.pdf\t45000.00001\t1"),               // not local: offered
        QStringLiteral("../evil.pdf\t45001\t1"),                  // bad name
        QStringLiteral("script.exe\t45001\t1"),                   // not a PDF
        QStringLiteral("Broken.pdf\tyesterday\t1"),               // bad date
        QStringLiteral("Short.pdf\t45001"),                       // missing size
        QString(),
    };
    // Lines are trimmed and split at tabs into name, date and size, and a comma is read as the
    // decimal point. A file is offered when no local copy has its name or when the index date is
    // newer. The result keeps the index order.
    const RArrayOfFile files = HelpFileList(lines, local);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].Name, QStringLiteral("Old.pdf"));
    EXPECT_DOUBLE_EQ(files[0].Date, 45000.25);
    EXPECT_EQ(files[0].Size, 300);
    EXPECT_EQ(files[1].Name, QStringLiteral("New Guide.PDF"));
    EXPECT_EQ(files[2].Name, QStringLiteral("Near.pdf"));
}

TEST(HelpFileList, ADateWithinTwoSecondsOfTheLocalFileIsNotNewer)
{
    const std::vector<TLocalFile> local = {{QStringLiteral("M.pdf"), 45000.0, 1}};
    // 0.00002 day is 0.00002 × 86400 = 1.728 s, within two seconds, while 0.0001 day is 8.64 s.
    EXPECT_TRUE(HelpFileList({QStringLiteral("M.pdf\t45000.00002\t1")}, local).empty()); // 1.7 s later
    EXPECT_EQ(HelpFileList({QStringLiteral("M.pdf\t45000.0001\t1")}, local).size(), 1u); // 8.6 s later
    // Exactly two seconds later is not newer yet; the next representable day after it is.
    const double twoSecondsLater = 45000.0 + 2.0 / SecsPerDay;
    // Seventeen significant digits print the double so that it reads back as exactly the same
    // value.
    const auto line = [](double day) { return QStringLiteral("M.pdf\t%1\t1").arg(day, 0, 'g', 17); };
    EXPECT_TRUE(HelpFileList({line(twoSecondsLater)}, local).empty());
    // nextafter gives the smallest double above the two-second mark, and that value already counts
    // as newer.
    EXPECT_EQ(HelpFileList({line(std::nextafter(twoSecondsLater, 46000.0))}, local).size(), 1u);
}

TEST(UpdateSchedule, ChecksEveryDaysDaysOrAlways)
{
    const std::int32_t today = DayNumber(QDate(2026, 12, 13));
    // Day numbers count 31 December 1899 as day 1.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 31)), 1);
    // With a first argument of 1, a check is due once 30 days have passed since the last one: 29
    // days are too few and 30 are enough.
    EXPECT_FALSE(IsAutomaticCheckDue(1, 30, today - 29, today));
    EXPECT_TRUE(IsAutomaticCheckDue(1, 30, today - 30, today));
    // With 2, a check is due even when the last one was today.
    EXPECT_TRUE(IsAutomaticCheckDue(2, 30, today, today));
    // With 0, a check is never due, not even when no earlier check is recorded.
    EXPECT_FALSE(IsAutomaticCheckDue(0, 30, 0, today));
    // A last day of 0 is far enough back for a check to be due.
    EXPECT_TRUE(IsAutomaticCheckDue(1, 30, 0, today));
}

} // namespace
} // namespace pelagon
