#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pelagon {

// Per-channel statistics of one conversion run, for the conversion report.
struct TChannelStatistic {
    std::uint32_t Count = 0;
    std::uint64_t RawSum = 0; // exact, and no 80-bit load and store per sample
    long double ValueSum = 0;
    std::uint16_t RawMin = 0xFFFF;
    std::uint16_t RawMax = 0;
    long double ValueMin = 2e7L;
    long double ValueMax = -2e7L;
    // Set by FinishChannelStatistics for a channel with samples.
    long double MeanValue = 0;
    long double MiddleValue = 0;
    std::int64_t MeanRaw = 0;
    std::int64_t MiddleRaw = 0;
    std::uint32_t CountAndHalf = 0; // Count x 1.5, in whole samples

    // One sample. Inline: a download's rows add millions.
    void Add(std::uint16_t raw, long double value)
    {
        ++Count;
        RawSum += raw;
        ValueSum += value;
        RawMin = raw < RawMin ? raw : RawMin;
        RawMax = raw > RawMax ? raw : RawMax;
        // Stored only when passed: an 80-bit store costs more than the test
        // on every sample of a download.
        if (value < ValueMin)
            ValueMin = value;
        if (ValueMax < value)
            ValueMax = value;
    }

    bool operator==(const TChannelStatistic &) const = default;
};

inline constexpr std::size_t StatisticChannelCount = 9;

struct TChannelStatistics {
    std::array<TChannelStatistic, StatisticChannelCount> Channels;
    // The channel captions of the result-file header, long and short.
    std::array<QString, StatisticChannelCount> LongLabels;
    std::array<QString, StatisticChannelCount> ShortLabels;

    bool operator==(const TChannelStatistics &) const = default;
};

// The core's ChannelStatistics. Channels count from 0; a channel outside the
// table is ignored.
void ResetChannelStatistics();
void AddChannelStatistics(std::size_t channel, std::uint16_t raw, long double value);
// Means and middles of every channel with samples; pads both label sets to
// 20 characters.
void FinishChannelStatistics();
// Takes both label sets from the "Channel k:" lines of a result-file header,
// so the statistics carry the names the file gives its columns; a channel
// the header does not name gets empty labels.
void SetChannelLabels(const QStringList &headerLines);

} // namespace pelagon
