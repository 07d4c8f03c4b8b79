#include "charts/axis/time_axis.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace pelagon {
namespace {

constexpr double OneSecond = 1.0 / SecsPerDay;
constexpr double OneMinute = 60 * OneSecond;
constexpr double OneHour = 60 * OneMinute;

struct SpanCase {
    double SpanDays;
    const char *Format;
    double StepDays;
};

class ZoomCalculationsTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ZoomCalculationsTest, FormatAndStepFollowTheVisibleSpan)
{
    const SpanCase &c = GetParam();
    const TTimeAxisStep step = ZoomCalculations(c.SpanDays);
    EXPECT_EQ(step.LabelFormat, QString::fromLatin1(c.Format));
    EXPECT_NEAR(step.StepDays, c.StepDays, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ZoomCalculationsTest,
                         ::testing::Values(SpanCase{39 * OneSecond, " hh:nn:ss ", OneSecond},
                                         SpanCase{40 * OneSecond, " hh:nn:ss ", 10 * OneSecond},
                                         SpanCase{239 * OneSecond, " hh:nn:ss ", 10 * OneSecond},
                                         SpanCase{240 * OneSecond, " hh:nn ", OneMinute},
                                         SpanCase{2399 * OneSecond, " hh:nn ", OneMinute},
                                         SpanCase{2400 * OneSecond, " hh:nn ", 10 * OneMinute},
                                         // a span computed from two date-times, a rounding below 2400 s
                                         SpanCase{TDateTime(46000 + 2400 * OneSecond).value - 46000, " hh:nn ",
                                                  10 * OneMinute},
                                         SpanCase{0.5 - OneSecond, " hh:nn ", 10 * OneMinute},
                                         SpanCase{0.5, " hh:nn ", OneHour},
                                         SpanCase{1, " dd.mm hh:nn ", 6 * OneHour},
                                         SpanCase{2, " dd.mm hh:nn ", 12 * OneHour},
                                         SpanCase{3, " dd.mm hh:nn ", 1},
                                         SpanCase{21, " dd.mm ", 7},
                                         SpanCase{90, " dd.mm ", 30},
                                         SpanCase{729, " dd.mm ", 30},
                                         SpanCase{730, " dd.mm ", 365}));

TEST(TimeAxis, FixedGridChoicesHaveTheirOwnSteps)
{
    EXPECT_EQ(VerticalGridStep(TVerticalGridChoice::Hour, 5), (TTimeAxisStep{QStringLiteral(" hh'h' "), OneHour, false}));
    EXPECT_EQ(VerticalGridStep(TVerticalGridChoice::Week, 5), (TTimeAxisStep{QStringLiteral(" d.m "), 7, true}));
    EXPECT_EQ(VerticalGridStep(TVerticalGridChoice::Year, 5), (TTimeAxisStep{QStringLiteral("yyyy"), 365, true}));
    EXPECT_EQ(VerticalGridStep(TVerticalGridChoice::Auto, 3), ZoomCalculations(3));
}

TEST(TimeAxis, TitleNamesOneDayOnceAndTwoDaysAsARange)
{
    TFormatSettings settings = DefaultFormatSettings();
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    const TDateTime day = EncodeDate(2026, 12, 10);
    EXPECT_EQ(TimeAxisTitle(QStringLiteral("Measurement time:"), TDateTime(day.value + 0.1),
                            TDateTime(day.value + 0.9), settings),
              QStringLiteral("Measurement time: 10.12.2026"));
    EXPECT_EQ(TimeAxisTitle(QStringLiteral("Measurement time:"), day, TDateTime(day.value + 1.5), settings),
              QStringLiteral("Measurement time: 10.12.2026 - 11.12.2026"));
}

TEST(TimeAxis, TicksLieOnWholeStepsWithTheirLabels)
{
    const double day = EncodeDate(2026, 12, 10).value;
    const auto ticks = TimeAxisTicks(day + 5 * OneMinute + 7 * OneSecond, day + 35 * OneMinute, {QStringLiteral(" hh:nn "), 10 * OneMinute},
                                     DefaultFormatSettings());
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].Label, QStringLiteral(" 00:10 "));
    EXPECT_EQ(ticks[2].Label, QStringLiteral(" 00:30 "));

    // Too many for the room: whole multiples of the step.
    const auto thinned = TimeAxisTicks(day, day + 1, {QStringLiteral(" hh:nn "), OneMinute}, DefaultFormatSettings(), 10);
    ASSERT_LE(thinned.size(), 10u);
    EXPECT_EQ(thinned[1].Label, QStringLiteral(" 02:24 "));

    // Months begin on the first.
    const auto months = TimeAxisTicks(EncodeDate(2026, 1, 15).value, EncodeDate(2026, 4, 2).value,
                                      VerticalGridStep(TVerticalGridChoice::Month, 0), DefaultFormatSettings());
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].Position, EncodeDate(2026, 2, 1).value);
    EXPECT_EQ(months[2].Position, EncodeDate(2026, 4, 1).value);

    // A month grid that starts on a first has its tick there, and goes on
    // into the next year.
    const auto turn = TimeAxisTicks(EncodeDate(2026, 11, 1).value, EncodeDate(2027, 2, 10).value,
                                    VerticalGridStep(TVerticalGridChoice::Month, 0), DefaultFormatSettings());
    ASSERT_EQ(turn.size(), 4u);
    EXPECT_EQ(turn[0].Position, EncodeDate(2026, 11, 1).value);
    EXPECT_EQ(turn[2].Position, EncodeDate(2027, 1, 1).value);
    EXPECT_EQ(turn[3].Position, EncodeDate(2027, 2, 1).value);

    // Years begin on 1 January: a year grid from the first of March has no
    // tick there, one from 1 January has.
    const auto years = TimeAxisTicks(EncodeDate(2026, 3, 1).value, EncodeDate(2028, 6, 1).value,
                                     VerticalGridStep(TVerticalGridChoice::Year, 0), DefaultFormatSettings());
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].Position, EncodeDate(2027, 1, 1).value);
    EXPECT_EQ(years[0].Label, QStringLiteral("2027"));
    EXPECT_EQ(years[1].Position, EncodeDate(2028, 1, 1).value);
    const auto fromJanuary = TimeAxisTicks(EncodeDate(2026, 1, 1).value, EncodeDate(2027, 6, 1).value,
                                           VerticalGridStep(TVerticalGridChoice::Year, 0), DefaultFormatSettings());
    ASSERT_EQ(fromJanuary.size(), 2u);
    EXPECT_EQ(fromJanuary[0].Position, EncodeDate(2026, 1, 1).value);
    EXPECT_EQ(fromJanuary[1].Position, EncodeDate(2027, 1, 1).value);

    // Weeks begin on Mondays: 10 December 2026 is a Thursday, so the ticks
    // are the 14th, 21st and 28th; a span that starts on a Monday has its
    // tick there.
    const auto weeks = TimeAxisTicks(day, EncodeDate(2026, 12, 31).value, VerticalGridStep(TVerticalGridChoice::Week, 0),
                                     DefaultFormatSettings());
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(weeks[0].Position, EncodeDate(2026, 12, 14).value);
    EXPECT_EQ(weeks[0].Label, QStringLiteral(" 14.12 "));
    EXPECT_EQ(weeks[2].Position, EncodeDate(2026, 12, 28).value);
    const auto fromMonday = TimeAxisTicks(EncodeDate(2026, 12, 14).value, EncodeDate(2026, 12, 22).value,
                                          VerticalGridStep(TVerticalGridChoice::Week, 0), DefaultFormatSettings());
    ASSERT_EQ(fromMonday.size(), 2u);
    EXPECT_EQ(fromMonday[0].Position, EncodeDate(2026, 12, 14).value);
    EXPECT_EQ(fromMonday[1].Position, EncodeDate(2026, 12, 21).value);

    // The hour grid writes its letter as it stands.
    const auto hours = TimeAxisTicks(day + 0.5 * OneHour, day + 2 * OneHour, VerticalGridStep(TVerticalGridChoice::Hour, 0),
                                     DefaultFormatSettings());
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(hours[0].Label, QStringLiteral(" 01h "));

    EXPECT_TRUE(TimeAxisTicks(2, 1, {QStringLiteral("hh"), OneHour}, DefaultFormatSettings()).empty());
}

// A case's name as a test name.
template <class Case>
std::string TimeAxisCaseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (const char *c = info.param.Name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Labels fitted to an axis: the fewest whole steps between ticks that keep
// each label clear of the next, whole weeks, months and years on the
// calendar, over the whole span.
struct FitCase {
    const char *Name;
    TDateTime Minimum;
    TDateTime Maximum;
    TTimeAxisStep Step;
    int Pixels;
    int LabelPixels;
    std::vector<TDateTime> Ticks;
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.Name;
}

class FittedTimeAxisTicksTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedTimeAxisTicksTest, AsManyLabelsAsTheAxisHoldsOverItsWholeSpan)
{
    const FitCase &c = GetParam();
    const auto ticks = FittedTimeAxisTicks(c.Minimum.value, c.Maximum.value, c.Step, DefaultFormatSettings(), c.Pixels,
                                           c.LabelPixels);
    std::vector<TDateTime> positions;
    for (const TTimeTick &tick : ticks) {
        positions.push_back(TDateTime(tick.Position));
        EXPECT_EQ(tick.Label, FormatDateTime(c.Step.LabelFormat, TDateTime(tick.Position), DefaultFormatSettings()))
            << c.Name;
    }
    const double pixelsPerDay = c.Pixels / (c.Maximum.value - c.Minimum.value);
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE((positions[i].value - positions[i - 1].value) * pixelsPerDay, c.LabelPixels)
            << c.Name << ": the labels of ticks " << i - 1 << " and " << i << " overlap";
    ASSERT_EQ(positions.size(), c.Ticks.size()) << c.Name;
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i].value, c.Ticks[i].value, 1e-9) << c.Name << " tick " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, FittedTimeAxisTicksTest,
    ::testing::Values(
        // Three days by days: each day where a day is as wide as a label.
        FitCase{"three days, wide", EncodeDateTime(2026, 12, 8, 7, 0, 0, 0), EncodeDateTime(2026, 12, 11, 10, 0, 0, 0),
                {QStringLiteral(" dd.mm hh:nn "), 1, false}, 800, 86,
                {EncodeDate(2026, 12, 9), EncodeDate(2026, 12, 10), EncodeDate(2026, 12, 11)}},
        FitCase{"three days, a day a label wide", EncodeDateTime(2026, 12, 8, 7, 0, 0, 0),
                EncodeDateTime(2026, 12, 11, 10, 0, 0, 0), {QStringLiteral(" dd.mm hh:nn "), 1, false}, 269, 86,
                {EncodeDate(2026, 12, 9), EncodeDate(2026, 12, 10), EncodeDate(2026, 12, 11)}},
        // Two days apart, on even days from the day origin, so that the
        // ticks stay where they are when the chart scrolls.
        FitCase{"three days, narrow", EncodeDateTime(2026, 12, 8, 7, 0, 0, 0), EncodeDateTime(2026, 12, 11, 10, 0, 0, 0),
                {QStringLiteral(" dd.mm hh:nn "), 1, false}, 200, 86, {EncodeDate(2026, 12, 10)}},
        // Narrower than two labels: one still names a time.
        FitCase{"three days, narrower than a label", EncodeDateTime(2026, 12, 8, 7, 0, 0, 0),
                EncodeDateTime(2026, 12, 11, 10, 0, 0, 0), {QStringLiteral(" dd.mm hh:nn "), 1, false}, 40, 86,
                {EncodeDate(2026, 12, 9)}},
        // A year of months, three months apart from the first first of a
        // month: over the whole year, not the first months alone.
        FitCase{"a year of months", EncodeDate(2026, 1, 15), EncodeDate(2027, 1, 15),
                {QStringLiteral("mmm"), 30, true}, 240, 50,
                {EncodeDate(2026, 2, 1), EncodeDate(2026, 5, 1), EncodeDate(2026, 8, 1), EncodeDate(2026, 11, 1)}},
        // February is the shortest step of a month grid: a label wider
        // than its 28 days and narrower than 30 or 31 takes two months, or
        // 1 February and 1 March would overlap.
        FitCase{"months with February, a label between 28 and 30 days wide", EncodeDate(2026, 1, 15),
                EncodeDate(2026, 4, 15), {QStringLiteral("mmm"), 30, true}, 900, 295,
                {EncodeDate(2026, 2, 1), EncodeDate(2026, 4, 1)}},
        // Weeks four apart stay on Mondays.
        FitCase{"half a year of weeks", EncodeDate(2026, 12, 10), EncodeDate(2027, 3, 10),
                {QStringLiteral(" d.m "), 7, true}, 360, 100,
                {EncodeDate(2026, 12, 14), EncodeDate(2027, 1, 11), EncodeDate(2027, 2, 8), EncodeDate(2027, 3, 8)}},
        // An axis not laid out yet: a minute grid over a year does not
        // write half a million labels, only one, at a whole multiple of the
        // step (365 days) from the day origin.
        FitCase{"no pixels yet", EncodeDate(2026, 3, 1), EncodeDate(2027, 3, 1), {QStringLiteral(" hh:mm "), OneMinute, false},
                0, 0, {EncodeDate(2026, 11, 29)}},
        FitCase{"ten years", EncodeDate(2026, 3, 1), EncodeDate(2036, 3, 1), {QStringLiteral("yyyy"), 365, true}, 200,
                60, {EncodeDate(2027, 1, 1), EncodeDate(2031, 1, 1), EncodeDate(2035, 1, 1)}}),
    TimeAxisCaseName<FitCase>);

// The edges of the years a date-time can hold: an axis that reaches one, as
// a user's fixed end (the last second of 31.12.9999, or a start before
// 1.1.0001) or a zoom out past it takes it, is labelled up to it, and no
// step of the calendar past it is taken.
struct YearEdgeCase {
    const char *Name;
    double Minimum;
    double Maximum;
    TTimeAxisStep Step;
    std::vector<const char *> Labels;
};

void PrintTo(const YearEdgeCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Every tick inside the range the axis shows, the labels as listed.
void ExpectLabels(const YearEdgeCase &c)
{
    std::vector<TTimeTick> ticks;
    ASSERT_NO_THROW(ticks = FittedTimeAxisTicks(c.Minimum, c.Maximum, c.Step, DefaultFormatSettings(), 600, 40));
    std::vector<std::string> labels;
    for (const TTimeTick &tick : ticks) {
        labels.push_back(tick.Label.toStdString());
        EXPECT_GE(tick.Position, c.Minimum) << tick.Label.toStdString();
        EXPECT_LE(tick.Position, c.Maximum) << tick.Label.toStdString();
    }
    EXPECT_EQ(labels, std::vector<std::string>(c.Labels.begin(), c.Labels.end()));
}

class LastYearAxisTest : public ::testing::TestWithParam<YearEdgeCase> {};

TEST_P(LastYearAxisTest, IsLabelledUpToIt)
{
    ExpectLabels(GetParam());
}

const double LastSecondOf9999 = EncodeDateTime(9999, 12, 31, 23, 59, 59, 0).value;

INSTANTIATE_TEST_SUITE_P(
    Ends, LastYearAxisTest,
    ::testing::Values(
        YearEdgeCase{"years to the last second", EncodeDate(9990, 1, 1).value, LastSecondOf9999,
                     {QStringLiteral("yyyy"), 365, true},
                     {"9990", "9991", "9992", "9993", "9994", "9995", "9996", "9997", "9998", "9999"}},
        YearEdgeCase{"years to the last midnight", EncodeDate(9994, 1, 1).value, EncodeDate(9999, 12, 31).value,
                     {QStringLiteral("yyyy"), 365, true}, {"9994", "9995", "9996", "9997", "9998", "9999"}},
        YearEdgeCase{"years past the last day", EncodeDate(9994, 1, 1).value, EncodeDate(9999, 12, 31).value + 400,
                     {QStringLiteral("yyyy"), 365, true}, {"9994", "9995", "9996", "9997", "9998", "9999"}},
        YearEdgeCase{"years inside the last year", EncodeDate(9999, 3, 1).value, LastSecondOf9999,
                     {QStringLiteral("yyyy"), 365, true}, {}},
        YearEdgeCase{"years inside the last year to its last midnight", EncodeDate(9999, 3, 1).value,
                     EncodeDate(9999, 12, 31).value, {QStringLiteral("yyyy"), 365, true}, {}},
        YearEdgeCase{"years inside the last day", EncodeDateTime(9999, 12, 31, 12, 0, 0, 0).value, LastSecondOf9999,
                     {QStringLiteral("yyyy"), 365, true}, {}},
        YearEdgeCase{"the last months", EncodeDate(9999, 9, 15).value, LastSecondOf9999,
                     {QStringLiteral("mmm"), 30, true}, {"Oct", "Nov", "Dec"}},
        YearEdgeCase{"months inside the last month", EncodeDate(9999, 12, 5).value, LastSecondOf9999,
                     {QStringLiteral("mmm"), 30, true}, {}},
        YearEdgeCase{"months inside the last month to its last midnight", EncodeDate(9999, 12, 5).value,
                     EncodeDate(9999, 12, 31).value, {QStringLiteral("mmm"), 30, true}, {}},
        YearEdgeCase{"the last weeks", EncodeDate(9999, 12, 10).value, LastSecondOf9999,
                     {QStringLiteral(" d.m "), 7, true}, {" 13.12 ", " 20.12 ", " 27.12 "}},
        YearEdgeCase{"the last hours", EncodeDateTime(9999, 12, 31, 18, 0, 0, 0).value, LastSecondOf9999,
                     {QStringLiteral(" hh:nn "), OneHour, false},
                     {" 18:00 ", " 19:00 ", " 20:00 ", " 21:00 ", " 22:00 ", " 23:00 "}}),
    TimeAxisCaseName<YearEdgeCase>);

class FirstYearAxisTest : public ::testing::TestWithParam<YearEdgeCase> {};

TEST_P(FirstYearAxisTest, IsLabelledFromIt)
{
    ExpectLabels(GetParam());
}

// 1.1.0001, a Monday; the days before it name no date.
const double FirstDayOf0001 = EncodeDate(1, 1, 1).value;

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstYearAxisTest,
    ::testing::Values(
        YearEdgeCase{"years from the first day", FirstDayOf0001, EncodeDate(6, 6, 1).value,
                     {QStringLiteral("yyyy"), 365, true}, {"0001", "0002", "0003", "0004", "0005", "0006"}},
        YearEdgeCase{"years from before the first day", FirstDayOf0001 - 400, EncodeDate(6, 6, 1).value,
                     {QStringLiteral("yyyy"), 365, true}, {"0001", "0002", "0003", "0004", "0005", "0006"}},
        YearEdgeCase{"years inside the first year", FirstDayOf0001 + 1, EncodeDate(1, 10, 1).value,
                     {QStringLiteral("yyyy"), 365, true}, {}},
        YearEdgeCase{"months from before the first day", FirstDayOf0001 - 300, EncodeDate(1, 5, 31).value,
                     {QStringLiteral("mmm yyyy"), 30, true}, {"Jan 0001", "Mar 0001", "May 0001"}},
        YearEdgeCase{"the first months", FirstDayOf0001 - 10, EncodeDate(1, 3, 15).value,
                     {QStringLiteral("mmm"), 30, true}, {"Jan", "Feb", "Mar"}},
        YearEdgeCase{"months inside the first month", FirstDayOf0001 + 3, EncodeDate(1, 1, 25).value,
                     {QStringLiteral("mmm"), 30, true}, {}},
        YearEdgeCase{"the first weeks", FirstDayOf0001 - 10, EncodeDate(1, 1, 20).value,
                     {QStringLiteral(" d.m "), 7, true}, {" 1.1 ", " 8.1 ", " 15.1 "}},
        YearEdgeCase{"only before the first day", FirstDayOf0001 - 400, FirstDayOf0001 - 1,
                     {QStringLiteral("mmm"), 30, true}, {}}),
    TimeAxisCaseName<YearEdgeCase>);

} // namespace
} // namespace pelagon
