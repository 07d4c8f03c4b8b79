/*
 * Keeps per-channel sample statistics in the core state over one conversion run.
 * ResetChannelStatistics clears them, and AddChannelStatistics feeds each sample in.
 * FinishChannelStatistics derives the means and middles once all samples are in, and
 * SetChannelLabels fills the captions from the result-file header. The derived fields stay at
 * their defaults until Finish runs, because Add never updates them.
 */
#include "core/results/channel_statistics.h"

#include "core/state/core_state.h"
#include "core/util/text_format.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

void ResetChannelStatistics()
{
    for (TChannelStatistic &channel : Core().ChannelStatistics.Channels)
        channel = TChannelStatistic{};
}

void AddChannelStatistics(std::size_t channel, std::uint16_t raw, long double value)
{
    auto &channels = Core().ChannelStatistics.Channels;
    if (channel >= channels.size())
        return;
    channels[channel].Add(raw, value);
}

void FinishChannelStatistics()
{
    TChannelStatistics &statistics = Core().ChannelStatistics;
    for (TChannelStatistic &c : statistics.Channels) {
        if (c.Count == 0)
            continue;
        c.MeanValue = c.ValueSum / c.Count;
        // A middle is the midpoint of the minimum and maximum, not a median. For example, a raw
        // minimum of 100 and maximum of 203 give MiddleRaw 151, because the integer division
        // truncates 151.5.
        c.MiddleValue = (c.ValueMin + c.ValueMax) / 2;
        c.MeanRaw = static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(c.RawSum) / c.Count));
        c.MiddleRaw = (c.RawMin + c.RawMax) / 2;
        // The product is taken in 64 bits so Count * 15 cannot overflow 32 bits; a Count of 7
        // gives 105 / 10 = 10.
        c.CountAndHalf = static_cast<std::uint32_t>(std::uint64_t(c.Count) * 15 / 10);
    }
    for (QString &label : statistics.LongLabels)
        label = PadRightSpaces(20, label);
    for (QString &label : statistics.ShortLabels)
        label = PadRightSpaces(20, label);
}

void SetChannelLabels(const QStringList &headerLines)
{
    TChannelStatistics &statistics = Core().ChannelStatistics;
    statistics.LongLabels = {};
    statistics.ShortLabels = {};
    for (const QString &line : headerLines) {
        // "#<tag>\tChannel <k>:\t<long>\t<short>\t<decimals>\t<axis>"
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 4 || !fields[0].startsWith(u'#') || !fields[1].startsWith(QStringLiteral("Channel ")) ||
            !fields[1].endsWith(u':'))
            continue;
        bool ok = false;
        // Strips the eight characters of "Channel " and the trailing colon, so "Channel 3:" yields
        // 3 and is stored at index 2.
        const int k = fields[1].mid(8, fields[1].size() - 9).toInt(&ok);
        if (!ok || k < 1 || k > static_cast<int>(StatisticChannelCount))
            continue;
        statistics.LongLabels[static_cast<std::size_t>(k - 1)] = fields[2];
        statistics.ShortLabels[static_cast<std::size_t>(k - 1)] = fields[3];
    }
}

} // namespace pelagon
