#pragma once

#include "platform/date_time.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pelagon {

class TData;

// Receives each recorder's comparison table to show it, with the caption of
// its window; the receiver owns the table.
using TChartSink = std::function<void(std::unique_ptr<TData>, const QString &caption)>;

// The day a calibration run was measured: the date its run file was written
// (day 0 when the file cannot be found). The comparison tables count their
// points' seconds from its start.
TDateTime MeasurementDay(const QString &runFile);

// The caption of a recorder's comparison chart: the recorder and whether its
// constants were fitted (.SCK) or read (.S11), so the two charts of one
// recorder, which show the same .DAT, tell themselves apart.
QString ComparisonChartCaption(const QString &recorderName, bool fit);

// Per recorder of a run: where the calibration curve is furthest from the
// references.
struct TOptimizationItem {
    int ItemNumber = 0; // from 1, in the run file's order
    long double MaxError = 0;
    long double AtConductivity = 0;
};
// Sorted by largest error, smallest first.
using TOptimizationReport = std::vector<TOptimizationItem>;

// The production test conversion of a calibration run: for every recorder of
// runFile, its bath points become reference conductivities, are compared
// with the polynomial of the given degree (fitted and written as .SCK when
// fit is set, else read from .S11) and written as tables, a .DAT and a
// coefficient report; a summary of all recorders closes the run and is
// shown. Files go to the run file's folder. Throws EKelvaraError (EMathError
// for a failed fit) naming what went wrong; a recorder whose fit fails gets
// no .SCK. Returns the summary's name.
QString ConductivityTestConversion(const QString &runFile, int degree, bool fit, const TChartSink &showChart);

// The summary file's text (lines without their ends).
QStringList OptimizationSummaryLines(const QString &summaryFileName, const TOptimizationReport &report);

// New backup images of a run's recorders: each old image in <folder>/RBD
// with its twelve conductivity coefficients replaced by the recorder's .SCK,
// written to <folder>/RBD_New under the same name. A recorder whose files are
// missing or unusable is skipped. The list of written images goes to the run
// file's name with ".txt" and is shown; returns that list's name.
QString ArcToRbd(const QString &runFile);

// Where the coefficients sit in a backup image: from register 530 on.
inline constexpr int RbdConductivityOffset = 529;

} // namespace pelagon
