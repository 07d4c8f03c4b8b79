/*
 * Computes histogram statistics and bins for one series, and turns them into bar values and texts.
 * THistogram::SetValues stores the values, sorts them unless all are nearly equal, and fills the
 * statistics. The bin functions then count by binary search in that list, so SetValues must run
 * before DefaultBins or UserBins. DefaultHistogramKind picks a fixed bin layout from a setting and
 * a series number. HistogramBars turns bins into bar values and labels, and HistogramTexts formats
 * the statistics.
 */
#include "charts/histogram/histogram.h"

#include "platform/format_float.h"
#include "platform/number_field.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

// Values closer than this count as equal, both for the mode and for skipping the sort.
constexpr double Closeness = 1e-8;
constexpr int MaximumBins = 100;

} // namespace

THistogramKind DefaultHistogramKind(std::uint8_t setting, int series)
{
    const auto in = [series](int first, int last) { return series >= first && series <= last; };
    // Setting 2, for example, gives compass bins for series 6 and 7, angle bins for 3 to 5, and
    // equal bins otherwise; any unknown setting gives equal bins.
    switch (setting) {
    case 1:
        return in(3, 4) ? THistogramKind::Compass : THistogramKind::Equal;
    case 2:
        if (in(6, 7))
            return THistogramKind::Compass;
        return in(3, 5) ? THistogramKind::Angle : THistogramKind::Equal;
    case 3:
        return in(3, 4) ? THistogramKind::Angle : THistogramKind::Equal;
    case 4:
        return in(3, 5) ? THistogramKind::Angle : THistogramKind::Equal;
    case 5:
        return series == 3 ? THistogramKind::Quality : THistogramKind::Equal;
    default:
        return THistogramKind::Equal;
    }
}

double SortedMedian(std::span<const double> sorted)
{
    // This needs at least one value: sorted {1, 3, 4, 8} gives (3 + 4) / 2 = 3.5, and {1, 3, 4}
    // gives 3.
    const std::size_t n = sorted.size();
    if (n == 1)
        return sorted[0];
    if (n % 2 == 1)
        return sorted[n / 2];
    return (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

bool SortedMode(std::span<const double> sorted, long double &mode)
{
    if (sorted.size() == 1) {
        mode = sorted[0];
        return true;
    }
    // best is the longest run seen so far; tie marks a later run of that same length, which leaves
    // the mode undefined.
    std::size_t best = 1;
    bool tie = false;
    std::size_t run = 1;
    // i runs one past the end so that the last run is scored too.
    for (std::size_t i = 1; i <= sorted.size(); ++i) {
        // Each value is compared only with the previous one, so a chain of small steps can build
        // one long run.
        if (i < sorted.size() && std::fabs(sorted[i] - sorted[i - 1]) < Closeness) {
            ++run;
            continue;
        }
        if (run > best) {
            best = run;
            tie = false;
            mode = sorted[i - 1];
        } else if (run == best && best >= 2) {
            tie = true;
        }
        run = 1;
    }
    // The mode needs a repeated value and a single longest run: {1, 1, 2} gives 1, while {1, 1, 2,
    // 2} and {1, 2, 3} give none.
    return best >= 2 && !tie;
}

void THistogram::SetValues(std::vector<double> values)
{
    values_ = std::move(values);
    // The statistics are reset so that an empty list leaves them zeroed apart from Points = 0.
    statistics_ = {};
    const int points = static_cast<int>(values_.size());
    statistics_.Points = points;
    if (points == 0)
        return;
    double max = values_.front();
    double min = values_.front();
    long double sum = 0;
    for (const double v : values_) {
        if (v > max)
            max = v;
        if (v < min)
            min = v;
        sum += v;
    }
    // The sums run in long double to hold precision over long series; the variance below divides
    // by the count, not by the count minus one.
    const long double mean = sum / points;
    long double squares = 0;
    for (const double v : values_)
        squares += (v - mean) * (v - mean);
    // Equal values need no order.
    if (std::fabs(max - min) >= Closeness)
        std::sort(values_.begin(), values_.end());
    statistics_.Max = max;
    statistics_.Min = min;
    statistics_.Range = std::fabs(max - min);
    statistics_.Mean = static_cast<double>(mean);
    // Median and mode read values_ as sorted: it is either sorted above or made of nearly equal
    // values.
    statistics_.Median = SortedMedian(values_);
    statistics_.ModeValid = SortedMode(values_, statistics_.Mode);
    statistics_.Variance = static_cast<double>(squares / points);
    statistics_.StdDev = std::sqrt(statistics_.Variance);
}

int THistogram::CountBelow(double x, bool strict) const
{
    // With strict set this counts the values below x; otherwise it counts the values at or below
    // x.
    const auto at = strict ? std::lower_bound(values_.begin(), values_.end(), x)
                           : std::upper_bound(values_.begin(), values_.end(), x);
    return static_cast<int>(at - values_.begin());
}

std::vector<THistogramBin> THistogram::DefaultBins(THistogramKind kind) const
{
    const int n = static_cast<int>(values_.size());
    // Values in lo..hi, each end open or closed.
    const auto between = [this](double lo, bool loOpen, double hi, bool hiOpen) {
        // A closed lower end subtracts the values below lo, so lo counts; an open one subtracts
        // the values at or below lo. The max with 0 keeps an interval with lo above hi at zero.
        return std::max(0, CountBelow(hi, hiOpen) - CountBelow(lo, !loOpen));
    };
    switch (kind) {
    case THistogramKind::Compass:
        // North wraps round 0: it counts values below 45 plus those above 315. Each boundary value
        // goes to exactly one bin: 45 to east, 135 to east, 225 to south, 315 to west.
        return {
            {CountBelow(45, true) + n - CountBelow(315, false), 45, 315},
            {between(45, false, 135, false), 135, 45},
            {between(135, true, 225, false), 225, 135},
            {between(225, true, 315, false), 315, 225},
        };
    case THistogramKind::Angle:
        // The first four bins are open at the top; the last one, 60..90, also counts 90 itself.
        return {
            {between(-90, false, -60, true), -60, -90}, {between(-60, false, -20, true), -20, -60},
            {between(-20, false, 20, true), 20, -20},   {between(20, false, 60, true), 60, 20},
            {between(60, false, 90, false), 90, 60},
        };
    case THistogramKind::Quality: {
        std::vector<THistogramBin> bins;
        // Each quality bin counts the values exactly equal to 0, 1, 2 or 3.
        for (int q = 0; q < 4; ++q)
            bins.push_back({between(q, false, q, false), double(q), double(q)});
        return bins;
    }
    case THistogramKind::Equal:
        break;
    }
    // Equal bins are five bins from the data's minimum to its maximum.
    return UserBins(5, statistics_.Min, statistics_.Max);
}

std::vector<THistogramBin> THistogram::UserBins(int count, double lower, double upper) const
{
    // A count of 0 becomes 1 and 500 becomes 100; bounds given the wrong way round are swapped.
    count = std::clamp(count, 1, MaximumBins);
    if (lower > upper)
        std::swap(lower, upper);
    const double width = (upper - lower) / count;
    std::vector<THistogramBin> bins;
    int below = 0;
    for (int i = 0; i < count; ++i) {
        // The last bound is upper itself, so rounding of the width cannot
        // drop the largest values.
        const double top = i == count - 1 ? upper : lower + (i + 1) * width;
        // Each bin counts the cumulative total at its top minus the total before it, so every bin
        // is closed at its top. For lower 0, upper 10 and count 2, the tops are 5 and 10, and a
        // value of 5 lands in the first bin.
        const int cumulative = CountBelow(top, false);
        bins.push_back({cumulative - below, top, lower + i * width});
        below = cumulative;
    }
    return bins;
}

namespace {

bool ParseNumber(const QString &text, const TFormatSettings &settings, double &value)
{
    return ReadNumberField(text, value, settings.DecimalSeparator);
}

} // namespace

bool ParseUserBins(const TBin &bin, int &count, double &lower, double &upper, const TFormatSettings &settings)
{
    bool ok = false;
    // The bin count must be a whole number once spaces are trimmed; the bounds may come in either
    // order, since UserBins swaps them.
    const int bins = bin.BinsText.trimmed().toInt(&ok);
    if (!ok || !ParseNumber(bin.MinText, settings, lower) || !ParseNumber(bin.MaxText, settings, upper))
        return false;
    count = std::clamp(bins, 1, MaximumBins);
    return true;
}

QString HistogramNumberFormat(int decimals)
{
    // For example, 2 decimals give ###0.00, and 0 or fewer give whole numbers.
    if (decimals <= 0)
        return QStringLiteral("###0");
    return QStringLiteral("###0.") + QString(decimals, u'0');
}

THistogramChart HistogramBars(THistogramKind kind, bool user, std::span<const THistogramBin> bins, int points,
                              int decimals, const TFormatSettings &settings)
{
    THistogramChart chart;
    chart.LeftTitle = QStringLiteral("Points(%)");
    // With no points, every bar is 0 instead of a division by zero.
    const auto percent = [points](int count) { return points > 0 ? 100.0 * count / points : 0.0; };
    // Quality bars show raw counts with marks, and the four grade labels follow the four bins in
    // order.
    if (!user && kind == THistogramKind::Quality) {
        chart.LeftTitle = QStringLiteral("Points");
        chart.Percent = false;
        chart.MarksShown = true;
        chart.Labels = {QStringLiteral("Great"), QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor")};
        for (const THistogramBin &bin : bins)
            chart.Values.push_back(bin.Count);
        return chart;
    }
    // User bins always get numeric range labels, even for a series whose default kind is compass
    // or angle.
    if (!user && kind == THistogramKind::Compass)
        chart.Labels = {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("W")};
    else if (!user && kind == THistogramKind::Angle)
        chart.Labels = {QStringLiteral("-90"), QStringLiteral("-60"), QStringLiteral("\u00b120"), QStringLiteral("60"),
                        QStringLiteral("90")};
    else {
        const QString format = HistogramNumberFormat(decimals);
        for (const THistogramBin &bin : bins)
            chart.Labels << FormatFloat(format, bin.Lower, settings) + QStringLiteral(" - ") +
                                FormatFloat(format, bin.Upper, settings);
    }
    for (const THistogramBin &bin : bins)
        chart.Values.push_back(percent(bin.Count));
    return chart;
}

THistogramTexts HistogramTexts(const THistogramStatistics &s, int decimals, const TFormatSettings &settings)
{
    const QString format = HistogramNumberFormat(decimals);
    const auto f = [&](long double v) { return FormatFloat(format, v, settings); };
    THistogramTexts t;
    t.Max = QStringLiteral("Max: ") + f(s.Max);
    t.Min = QStringLiteral("Min: ") + f(s.Min);
    t.Range = QStringLiteral("Range: ") + f(s.Range);
    t.Points = QStringLiteral("Points: ") + QString::number(s.Points);
    t.Mean = QStringLiteral("Mean: ") + f(s.Mean);
    t.Median = QStringLiteral("Median: ") + f(s.Median);
    // Without a valid mode, the label keeps only its prefix.
    t.Mode = QStringLiteral("Mode: ") + (s.ModeValid ? f(s.Mode) : QString());
    t.StdDev = QStringLiteral("Std. Dev: ") + f(s.StdDev);
    t.Variance = QStringLiteral("Variance: ") + f(s.Variance);
    return t;
}

} // namespace pelagon
