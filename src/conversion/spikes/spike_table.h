#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pelagon {

// One kind of quantity whose result-file channels the single-spike filter
// may correct: a channel belongs to the entry when its caption (the text
// before the unit's bracket) equals one of the names.
struct TSpikeRecord {
    QStringList ChannelNames;
    bool Enabled = false;
    // Seconds; 0 keeps the entry from filtering even when it is enabled.
    std::int32_t TimeWindow = 0;
    // In the channel's unit.
    double Limit = 0;
    bool SlopeCorrection = false;

    bool operator==(const TSpikeRecord &) const = default;
};

inline constexpr int SpikeEntryCount = 8;
using TSpikeTable = std::array<TSpikeRecord, SpikeEntryCount>;

// The eight entries of a fresh start, all off.
TSpikeTable DefaultSpikeTable();

// The routines on the program's spike table (Conversion().SpikeTable).
class TSingleSpikeCorrection {
public:
    // Back to the defaults; the connect sequence runs this once a recorder is
    // identified.
    static void SetDefaults();
    // entry 0..7; other indices are ignored.
    static void SetEntry(int entry, const QStringList &names, bool enabled, std::int32_t timeWindow, double limit,
                         bool slopeCorrection);
    // The first entry naming the caption, or nullptr.
    static TSpikeRecord *Find(const QString &caption);
    static bool AnyEnabled();
};

} // namespace pelagon
