#pragma once

#include "conversion/pass/conversion_pass.h"
#include "conversion/report/conversion_report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelagon {

// What a reconversion does beyond its own bookkeeping: running the
// conversions and the derived files, and showing windows and files. The
// running program's steps are these; tests replace the ones they watch.
class TReconversionSteps {
public:
    virtual ~TReconversionSteps() = default;

    // The backup image into the conversion's backup slot; false when missing
    // or unreadable.
    virtual bool LoadRbdFile(const QString &path);
    // The conversion of dadFile into the result files of dataFile, as a
    // reconversion (the dialogs' switches apply); the GPS recorder
    // from firmware 10 on runs its own conversion. Its report (.CIT), with
    // the facts given, and the companions go into place with the result
    // files, all or none.
    virtual bool Convert(const QString &dataFile, const QString &dadFile, const TConversionRunFacts &report,
                         const TCompanionFiles &companions);
    virtual void KeepConversionStatistics();
    virtual void ShowOutOfRangeSummary();
    virtual void MakeTsdFile(const QString &dataFile);
    virtual void MakeRocFile(const QString &dataFile);
    virtual void CorrectSingleSpikes(const QString &dataFile);

    virtual void ShowConverting(const QString &text);
    virtual void CloseConverting();
    virtual void ShowTextFile(const QString &fileName, bool skip);
    // Opens a result file of a data kind in a chart window. Without a main
    // window there is none to open it in: logged as not available.
    virtual void ViewDataFile(const QString &fileName, int kind);

protected:
    bool gps_ = false;
};

inline constexpr char RbdNotFoundText[] = "The RBD-file was not found in datapath. MID-file used instead!";
// The caption of the boxes of Reconvert Data (Current and Previous) that are
// the reconversion's own rather than its conversion's.
inline constexpr char ReconversionCaption[] = "Reconversion";

// The extensions the numbered copy takes from the measurement, in order,
// for the current recorder and settings (each copied only when it exists).
QStringList NumberedCopyExtensions();

// The number the next numbered copy of the measurement takes: the
// reconversion counter's next, past every name in use. The conversion's
// report states it, so it is chosen before the conversion.
std::int32_t NextNumberedCopyNumber();

// The numbered copy of the measurement's result files (their .CIT, written
// by the conversion, among them) in the sequence folder under number (past
// it should that name have been taken since), copies the files and saves
// the counter. Sets NumberedCopyFolder, NumberedCopyFile and
// NumberedCopyMade. False with errorText ("Cannot create " + folder, or the
// copy that failed and the result files written all the same) otherwise;
// *cancelled (when given) says whether the user
// cancelled the copies' wait for the held folder.
bool MakeNumberedCopy(std::int32_t number, QString &errorText, bool *cancelled = nullptr);

// Reconverts the measurement's download (dadFile; empty: the .DAD of the
// measurement file) and shows the report and the charts, unless
// suppressReports. Nothing is written before the download is found; the
// correction tables, and measurementReport as the measurement's .MIT when
// given (an earlier download's report), go into place with the results,
// all or none. Every failure is shown; false when the conversion failed or
// no copy could be made.
bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports, TReconversionSteps &steps,
                              const std::optional<QByteArray> &measurementReport = std::nullopt);
// With the running program's steps.
bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports);

} // namespace pelagon
