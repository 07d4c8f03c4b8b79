/*
 * Checks the texts the start-time message boxes show, and that each Show function puts its text up
 * as an information box under its caption. Each text builder takes two header lines, the start
 * moment and a format. The tests pass one fixed format, so the expected dates and times are fixed
 * strings. The last test swaps in a sink that records each box, calls every Show function once and
 * restores the previous sink. It then compares what was recorded with the builders' own output.
 */
#include "core/services/start_time_boxes.h"
#include "core/services/message_box.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pelagon {
namespace {

// Day-first date with dots and a time joined by colons; "nn" here prints the minutes, as the
// 14:30:00 in every expected text shows.
TFormatSettings Program()
{
    TFormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.DateSeparator = u'.';
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return settings;
}

// The one start moment all tests share; its date and time appear in every expected text.
const TDateTime Start = EncodeDateTime(2015, 1, 27, 14, 30, 0, 0);

TEST(StartTimeBoxes, StartDateAndTime)
{
    // Lines are joined by a bare carriage return, and a dashed rule separates the two header lines
    // from the start date and time.
    EXPECT_EQ(StartTimeMessageText(QStringLiteral("Start the recorder?"), QStringLiteral("Tessel sarvo M0057"), Start,
                                   Program()),
              QStringLiteral("Start the recorder?\rTessel sarvo M0057\r------------------------\r"
                             "Start date: 27.01.2015\rStart time: 14:30:00"));
}

TEST(StartTimeBoxes, OneInterval)
{
    // The three numbers are the interval's hours, minutes and seconds, each padded to two digits:
    // 1, 5, 0 prints as 01:05:00.
    EXPECT_EQ(StartTimeIntervalMessageText(QStringLiteral("a"), QStringLiteral("b"), 1, 5, 0, Start, Program()),
              QStringLiteral("a\rb\r------------------------\rStart date: 27.01.2015\rStart time: 14:30:00\r"
                             "Meas. interval: 01:05:00"));
}

TEST(StartTimeBoxes, TwoIntervalsPadTimesButNotCounts)
{
    // Each brace group is hours, minutes, seconds and a count. The times are padded to two digits
    // while the count prints bare, so 12 gets no leading zero and 65535 shows in full.
    EXPECT_EQ(StartTimeTwoIntervalsMessageText(QStringLiteral("a"), QStringLiteral("b"), Start, {0, 5, 0, 12},
                                               {2, 0, 30, 65535}, Program()),
              QStringLiteral("a\rb\r------------------------\rStart date: 27.01.2015\rStart time: 14:30:00\r"
                             "1. Meas. interval: 00:05:00  Numb.: 12\r"
                             "2. Meas. interval: 02:00:30  Numb.: 65535"));
}

TEST(StartTimeBoxes, MultiIntervalTable)
{
    // Each row carries its own trailing return, and the builder places the rows one after another
    // as given.
    std::array<QString, 7> rows;
    for (int k = 0; k < 7; ++k)
        rows[static_cast<std::size_t>(k)] = QStringLiteral("row %1\r").arg(k + 1);
    // The table form indents the start lines by two spaces and adds a column header and a longer
    // rule. It then puts the seven rows verbatim and ends with the sequence text, which has no
    // trailing return.
    EXPECT_EQ(StartTimeMultiIntervalMessageText(QStringLiteral("a"), QStringLiteral("b"), Start, rows,
                                                QStringLiteral("1-2-1-0-0-0-0-0-0-0-0-0-0-0"), Program()),
              QStringLiteral("a\rb\r------------------------\r  Start date: 27.01.2015\r  Start time: 14:30:00\r"
                             "  Recorder settings    : [hh:mm:ss] x  number\r"
                             "---------------------------------------------\r"
                             "row 1\rrow 2\rrow 3\rrow 4\rrow 5\rrow 6\rrow 7\r"
                             "  Measurement interval sequence: 1-2-1-0-0-0-0-0-0-0-0-0-0-0"));
}

TEST(StartTimeBoxes, ShownAsInformationBoxesWithTheirCaption)
{
    std::vector<std::pair<QString, QString>> shown;
    // The sink answers IDOK so no window opens, records text and caption, and checks that every
    // box asks for the same information flags.
    const TMessageSink previous = SetMessageSink([&](const QString &text, const QString &caption, int flags) {
        EXPECT_EQ(flags, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        shown.emplace_back(text, caption);
        return IDOK;
    });
    ShowStartTimeMessage(QStringLiteral("Start"), QStringLiteral("a"), QStringLiteral("b"), Start);
    ShowStartTimeIntervalMessage(QStringLiteral("Interval"), QStringLiteral("a"), QStringLiteral("b"), 0, 0, 5, Start);
    ShowStartTimeTwoIntervalsMessage(QStringLiteral("Two"), QStringLiteral("a"), QStringLiteral("b"), Start, {}, {});
    ShowStartTimeMultiIntervalMessage(QStringLiteral("Multi"), QStringLiteral("a"), QStringLiteral("b"), Start, {},
                                      QStringLiteral("1"));
    // The sink is restored before any assertion, because the ASSERT below can return early and the
    // lambda captures a vector local to this test.
    SetMessageSink(previous);

    ASSERT_EQ(shown.size(), 4u);
    // Called without a format, the builder must give the same text that the Show function put up.
    EXPECT_EQ(shown[0].first, StartTimeMessageText(QStringLiteral("a"), QStringLiteral("b"), Start));
    EXPECT_EQ(shown[0].second, QStringLiteral("Start"));
    EXPECT_TRUE(shown[1].first.endsWith(QStringLiteral("Meas. interval: 00:00:05")));
    EXPECT_EQ(shown[2].second, QStringLiteral("Two"));
    EXPECT_TRUE(shown[3].first.endsWith(QStringLiteral("sequence: 1")));
}

} // namespace
} // namespace pelagon
