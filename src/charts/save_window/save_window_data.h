#pragma once

#include "charts/statistics/window_statistics.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <functional>

namespace pelagon {

// Where the visible part of a table file is offered to be saved.
struct TSaveWindowProposal {
    // The folder of the file, the measurement sequence's sub-folder when the
    // name begins with its number; made before the dialog when missing.
    QString Folder;
    // Folder + "/" + k + "$" + name + "." + extension, k the first free number.
    QString FileName;

    bool operator==(const TSaveWindowProposal &) const = default;
};

// The proposal for a table file; exists tells whether a file is there.
TSaveWindowProposal ProposeSaveWindowFile(const QString &tableFile,
                                          const std::function<bool(const QString &)> &exists);

// Copies the header lines of the table file to target, the "#0" line
// stamped with now, then the data lines whose index (from 0 after the
// header) lies in range. Throws EKelvaraError naming the file that cannot
// be read or written; the target is only replaced when complete.
void WriteWindowData(const QString &tableFile, const QString &target, TPointRange range, TDateTime now,
                     const TFormatSettings &settings);

} // namespace pelagon
