#pragma once

#include "conversion/spikes/spike_table.h"
#include "platform/format_settings.h"

#include <QByteArray>
#include <QString>

namespace pelagon {

// How the rows of a data file are laid out.
struct TSpikeFilterFormat {
    char Separator = '\t';
    // Date and time in two fields (always so with a blank separator, since
    // the one-field date-time text holds a blank itself).
    bool SeparateDateTime = false;
    bool MonthFirst = false;
    // Numbers are read and written with its decimal separator.
    TFormatSettings Numbers = DefaultFormatSettings();
};

// The format of the program's data-file settings.
TSpikeFilterFormat SpikeFilterFormatFromSettings();

struct TSpikeFilterResult {
    bool Ok = false;
    // Names the file, and the line when the input is at fault.
    QString Error;
    QByteArray Output;
    int CorrectedValues = 0;
};

// Replaces single spikes in the rows of a result file: a value that lies at
// least the entry's limit away from both neighbouring rows, where the
// neighbours agree within half the limit (or slope correction is on) and lie
// at most twice the entry's window apart, becomes the neighbours' mean. The
// first and last rows never change; header lines are copied as they are;
// lines end with CR LF. A malformed header or a row without a readable
// record number, date and time fails the whole file with a message naming
// fileName and the line. A channel value that does not read is left alone.
TSpikeFilterResult FilterSingleSpikes(const QByteArray &bytes, const QString &fileName, const TSpikeTable &table,
                                      const TSpikeFilterFormat &format);

// Runs the filter over the .DAT of name (any extension of name is replaced)
// with the program's spike table and data-file settings, and replaces the
// .DAT as a whole: when anything fails the old file stays as it was and no
// temporary file is left. A missing .DAT is an error, not a silent success.
//
// Named without the leading underscore of its requirement name, which C++
// reserves.
TSpikeFilterResult SingleSpikeCorrection(const QString &name);

} // namespace pelagon
