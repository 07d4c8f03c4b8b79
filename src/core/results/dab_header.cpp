/*
 * Builds the Dab result-file header through the shared header builder. It writes nine channel
 * lines in order, the line-colour line after channel 4 and the trend line after channel 8, and
 * heart-rate lines last for a heart-rate recorder.
 */
#include "core/results/result_header.h"

#include "core/results/header_builder.h"
#include "core/state/core_state.h"

namespace pelagon {

using header_builder::THeaderBuilder;

QStringList DabFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp)
{
    THeaderBuilder h(Core());
    const header_captions::TDabForm &form = h.DabForm();

    h.Common(false, form.Columns, h.OneChannelVariant() ? 1 : form.Channels, stamp);
    // A pressure-only recorder captions channel 1 as raw pressure instead of the form's first
    // caption.
    if (h.PressureOnly())
        h.DabChannel(1, header_captions::RawPressure);
    else
        h.DabChannel(1, form.Captions[0]);
    for (int k = 2; k <= 4; ++k)
        h.DabChannel(k, form.Captions[static_cast<std::size_t>(k - 1)]);
    h.LineColor(h.DatLineColors());
    for (int k = 5; k <= 8; ++k)
        h.DabChannel(k, form.Captions[static_cast<std::size_t>(k - 1)]);
    h.Trend(form.Trend);
    h.DabChannel(9, form.Captions[8]);
    if (h.HeartRate())
        h.HeartLines(heart);
    return h.Take();
}

void WriteDabFileHeader(FileWriter &file, const THeartBurst &heart)
{
    WriteHeaderLines(file, DabFileHeaderLines(heart));
}

} // namespace pelagon
