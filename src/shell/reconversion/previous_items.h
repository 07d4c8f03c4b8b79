#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

class TReconversionSteps;

// The file mask of each item of View > Measurement Data > ... > Previous,
// by the item's tag 1..17 (index 0 is unused).
inline constexpr std::array<const char *, 18> PreviousFileMasks{
    "",      "*.CIT", "*.DAB", "*.DAT", "*.TSD", "*.ROC", "*.TNR", "*.MNR", "*.MHN",
    "*.ACC", "*.MAG", "*.BPD", "*.BCD", "*.A90", "*.BMD", "*.BAD", "*.HAT", "*.BTD"};

// The tag of a measurement-data item ("MeasCIT" 1 .. "MeasBTD" 17); 0 for
// another name.
int PreviousReportTag(const QString &itemName);

// The folder of the measurement's numbered copies: the data path and the
// sequence number the measurement file's name begins with, and a separator.
QString PreviousSequenceFolder();

// A report item's "Previous": a file of the sequence folder with the item's
// mask, shown as text. False when cancelled or the tag is out of range.
bool Previous15Click(int tag, TReconversionSteps &steps);
// A data item's "Previous": a file of the sequence folder with the kind's
// extension, opened in a chart as that kind.
bool PreviousDataTrendTable(int kind, TReconversionSteps &steps);
// Reconvert Data > Previous: an earlier download of the measurement
// (k#<measurement>.DAD in the data path) is reconverted; its .MIT replaces
// the measurement's with the results, all or none, and is shown with them.
// A .MIT that cannot be read stops it before anything is written.
bool Previous16Click(TReconversionSteps &steps);

// One imported data file: into the recent imports (the program settings are
// saved), then by its extension: .SFS opened as a sonic file once its count
// is right, .WAV nothing more, any other shown with the .CIT beside it and
// opened as the kind of its extension.
void ImportDataFile(const QString &fileName, TReconversionSteps &steps);
// The import dialog's filter in an edition; ownFilter in the editions
// without one of their own.
QString ImportFilter(std::uint8_t edition, const QString &ownFilter);

} // namespace pelagon
