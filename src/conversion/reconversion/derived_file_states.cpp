/*
 * Two small form states copy the time synchronous and rate of change output settings between the
 * core state and their fields. In both, Load reads and Store writes, and each replaces an
 * out-of-range code on the way: a sample interval above 3 becomes 0, and a time unit above 3
 * becomes 1.
 */
#include "conversion/reconversion/derived_file_states.h"

#include "core/state/core_state.h"

#include <algorithm>

namespace pelagon {

void TTSDFormState::Load()
{
    const CoreState &core = Core();
    SampleInterval = core.TsdSampleInterval <= 3 ? core.TsdSampleInterval : 0;
    IncludeEmptyCells = core.TsdIncludeEmptyCells;
    Make = core.MakeTsdFile;
}

void TTSDFormState::Store() const
{
    CoreState &core = Core();
    core.TsdSampleInterval = SampleInterval <= 3 ? SampleInterval : 0;
    core.TsdIncludeEmptyCells = IncludeEmptyCells;
    core.MakeTsdFile = Make;
}

void TROCFormState::Load()
{
    const CoreState &core = Core();
    Make = core.MakeRocFile;
    TimeUnit = core.RocTimeUnit <= 3 ? core.RocTimeUnit : 1;
    Milli = core.RocMilliPrefix;
    // With the milli prefix the decimals are forced to 0; otherwise they are clamped to 0..4.
    Decimals = Milli ? 0 : std::clamp<int>(core.RocDecimals, 0, 4);
}

// Unchecking milli keeps the current decimals, which are 0 if milli was on.
void TROCFormState::SetMilli(bool milli)
{
    Milli = milli;
    if (milli)
        Decimals = 0;
}

void TROCFormState::Store() const
{
    CoreState &core = Core();
    core.MakeRocFile = Make;
    core.RocTimeUnit = TimeUnit <= 3 ? TimeUnit : 1;
    core.RocMilliPrefix = Milli;
    // The scale factor is derived from Milli and is not kept in the form.
    core.RocScaleFactor = Milli ? 1000 : 1;
    core.RocDecimals = static_cast<std::uint8_t>(Milli ? 0 : std::clamp(Decimals, 0, 4));
}

} // namespace pelagon
