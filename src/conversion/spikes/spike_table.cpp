/*
 * Supplies the spike table's defaults and static routines that reset, set, search and test the
 * program's one table, Conversion().SpikeTable. A channel is matched to an entry by name, and the
 * first entry in table order that names a caption is the one found.
 */
#include "conversion/spikes/spike_table.h"

#include "conversion/state/conversion_state.h"

namespace pelagon {

// An entry with window 0 stays inert even when enabled. The tilt, compass and heart-rate entries
// start with a 1 s window and limits of 45, 45 and 100, so switching them on is enough.
TSpikeTable DefaultSpikeTable()
{
    // names, enabled, window (s), limit, slope correction
    return {{
        {{QStringLiteral("Depth"), QStringLiteral("Pressure")}, false, 0, 0, false},
        {{QStringLiteral("Temperature")}, false, 0, 0, false},
        {{QStringLiteral("Salinity"), QStringLiteral("Conductivity")}, false, 0, 0, false},
        {{QStringLiteral("Light")}, false, 0, 0, false},
        {{QStringLiteral("Tilt-X"), QStringLiteral("Tilt-Y"), QStringLiteral("Tilt-Z")}, false, 1, 45, false},
        {{QStringLiteral("Comp.Head")}, false, 1, 45, false},
        {{QStringLiteral("Heart rate"), QStringLiteral("HR")}, false, 1, 100, false},
        {{QStringLiteral("Ti")}, false, 0, 0, false},
    }};
}

void TSingleSpikeCorrection::SetDefaults()
{
    // Assigned entry by entry so that a dialog bound to an entry keeps
    // pointing at it.
    const TSpikeTable defaults = DefaultSpikeTable();
    for (int k = 0; k < SpikeEntryCount; ++k)
        Conversion().SpikeTable[static_cast<std::size_t>(k)] = defaults[static_cast<std::size_t>(k)];
}

void TSingleSpikeCorrection::SetEntry(int entry, const QStringList &names, bool enabled, std::int32_t timeWindow,
                                      double limit, bool slopeCorrection)
{
    if (entry < 0 || entry >= SpikeEntryCount)
        return;
    // Replaces the whole entry, channel names included.
    Conversion().SpikeTable[static_cast<std::size_t>(entry)] = {names, enabled, timeWindow, limit, slopeCorrection};
}

TSpikeRecord *TSingleSpikeCorrection::Find(const QString &caption)
{
    // With a name in two entries the lower index wins. The pointer leads into the program-wide
    // table, whose entries are assigned in place.
    for (TSpikeRecord &entry : Conversion().SpikeTable)
        if (entry.ChannelNames.contains(caption))
            return &entry;
    return nullptr;
}

bool TSingleSpikeCorrection::AnyEnabled()
{
    // An enabled entry counts even with a window of 0.
    for (const TSpikeRecord &entry : Conversion().SpikeTable)
        if (entry.Enabled)
            return true;
    return false;
}

} // namespace pelagon
