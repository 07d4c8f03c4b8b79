#pragma once

#include "platform/format_settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

namespace pelagon {

// How a series is binned when the user keeps the default bins.
enum class THistogramKind { Equal, Compass, Angle, Quality };

// The default kind of the 1-based series index under a file's histogram
// setting (0 when the file names none).
THistogramKind DefaultHistogramKind(std::uint8_t setting, int series);

// The bin settings of one series as the user typed them.
struct TBin {
    bool User = false;
    QString BinsText;
    QString MinText;
    QString MaxText;
};

struct THistogramBin {
    int Count = 0;
    double Upper = 0;
    double Lower = 0;
};

struct THistogramBar {
    QString Label;
    double Value = 0;

    bool operator==(const THistogramBar &) const = default;
};

struct THistogramStatistics {
    int Points = 0;
    double Max = 0;
    double Min = 0;
    double Range = 0;
    double Mean = 0;
    double Median = 0;
    bool ModeValid = false;
    long double Mode = 0;
    double StdDev = 0;
    double Variance = 0;
};

// The nine texts of the statistics group, as labels and report show them.
struct THistogramTexts {
    QString Max, Min, Range, Points, Mean, Median, Mode, StdDev, Variance;

    bool operator==(const THistogramTexts &) const = default;
};

// The median of sorted values (at least one).
double SortedMedian(std::span<const double> sorted);
// The value of the single longest run (two or more) of sorted values that
// each differ from the one before by less than 1e-8; one value is its own
// mode. False when no value repeats or two runs tie.
bool SortedMode(std::span<const double> sorted, long double &mode);

// The distribution of the present values of one series. The values are
// sorted once, so a change of the bins costs only a few binary searches.
class THistogram {
public:
    // Missing values are no measurement and must not be passed.
    void SetValues(std::vector<double> values);

    const THistogramStatistics &Statistics() const { return statistics_; }
    std::span<const double> SortedValues() const { return values_; }

    // Counts of the default binning of kind.
    std::vector<THistogramBin> DefaultBins(THistogramKind kind) const;
    // Counts of count equal bins over lower..upper (swapped when reversed);
    // count is limited to 1..100. Values below lower count in the first bin,
    // values above upper nowhere.
    std::vector<THistogramBin> UserBins(int count, double lower, double upper) const;

private:
    // Values v with v <= x (or v < x when strict).
    int CountBelow(double x, bool strict) const;

    std::vector<double> values_;
    THistogramStatistics statistics_;
};

// The user's bins from the edits' texts; false when one of them is no
// number (the previous bars stay then).
bool ParseUserBins(const TBin &bin, int &count, double &lower, double &upper,
                   const TFormatSettings &settings = DefaultFormatSettings());

// "###0", or "###0." with decimals zeros.
QString HistogramNumberFormat(int decimals);

struct THistogramChart {
    QStringList Labels;
    std::vector<double> Values;
    QString LeftTitle; // "Points(%)" or "Points"
    bool Percent = true;
    bool MarksShown = false;
};

// The bars of the chart: the default kind's or, for user bins, one per bin.
THistogramChart HistogramBars(THistogramKind kind, bool user, std::span<const THistogramBin> bins, int points,
                              int decimals, const TFormatSettings &settings = DefaultFormatSettings());

THistogramTexts HistogramTexts(const THistogramStatistics &statistics, int decimals,
                               const TFormatSettings &settings = DefaultFormatSettings());

} // namespace pelagon
