#include "conversion/pass/conversion_driver.h"

#include "conversion/formulas/conversion_options.h"
#include "conversion/formulas/util_conv.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/results/data_table.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/restored_sets.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>

namespace pelagon {

namespace {

// Rows a table may need for a download of dadBytes: about four bytes a
// value line, and the type's download values per measurement.
int TableCapacity(std::int64_t dadBytes)
{
    const TLoggerType type = Core().CurrentLogger.Model;
    const long double perMeasurement = std::max(1.0f, BuiltInBytesPerMeasurement[type]);
    const long double rows = static_cast<long double>(dadBytes) / 4.0L / perMeasurement;
    return static_cast<int>(std::clamp<long double>(rows, 1024, 64 * 1024 * 1024));
}

// The files of a pass's tables, which take their rows as they come: the
// tables of a download can run to millions of rows, and are only written.
struct TTableFiles {
    std::array<std::unique_ptr<FileWriter>, DataTableKinds.size()> Writers;
    std::unique_ptr<TRowTimeText> Times;
};

// The download the conversion reads.
QString DownloadOf(const TConvertDataRequest &request)
{
    return request.SourceFileName.isEmpty() ? ResultFileName(request.FileName, QStringLiteral("DAD"))
                                            : request.SourceFileName;
}

// expected: the rows a table is expected to get, per kind; 0 for an estimate
// from the download's size.
void CreateTables(const TConvertDataRequest &request, TDataTables &tables, TTableFiles &files,
                  const std::array<int, DataTableKinds.size()> &expected)
{
    for (auto &table : tables)
        table.reset();
    for (auto &writer : files.Writers)
        writer.reset();
    CreateDataTables(Core().CurrentLogger, request.FileName, tables);
    const int estimate = TableCapacity(QFileInfo(DownloadOf(request)).size());
    const CoreState &core = Core();
    const QString separator(core.DataFormat.DataColumnSeparator);
    files.Times = std::make_unique<TRowTimeText>(core.DataFormat.DataFileFormat);
    for (std::size_t k = 0; k < tables.size(); ++k) {
        if (!tables[k])
            continue;
        auto writer = std::make_unique<FileWriter>();
        if (!writer->open(tables[k]->OutputFileName()))
            throw EKelvaraError(writer->errorText());
        tables[k]->StreamTo(*writer, separator, core.DataFormat.DataFileFormat, *files.Times,
                            expected[k] > 0 ? expected[k] : estimate);
        files.Writers[k] = std::move(writer);
    }
}

bool RunPasses(const TConvertDataRequest &request, TConversionOORs &oors, IConversionProgress *progress,
               TConversionFiles &files, TDataTables &tables, TTableFiles &tableFiles)
{
    std::vector<std::uint16_t> rawList;
    CreateTables(request, tables, tableFiles, {});
    bool completed = ConvertDADRecords(request, rawList, true, files, tables, oors, progress);
    if (completed && Core().DiveResponseShiftEnabled && SecondPassAllowed()) {
        // The second pass starts from empty tables and rewrites every file;
        // its tables get the rows the first pass gave them.
        std::array<int, DataTableKinds.size()> rows{};
        for (std::size_t k = 0; k < tables.size(); ++k)
            rows[k] = tables[k] ? std::max(tables[k]->StreamedRowCount(), 1) : 0;
        CreateTables(request, tables, tableFiles, rows);
        completed = ConvertDADRecords(request, rawList, false, files, tables, oors, progress);
        Conversion().Applied.DiveShift = completed;
    }
    return completed;
}

// The report's records: the channels the report names.
TConversionReportRecords ReportRecords(const TConversionOORs &oors)
{
    TConversionReportRecords records;
    records.Temperature = oors.Temperature;
    records.Pressure = oors.Pressure;
    records.Conductivity = oors.Conductivity;
    records.Angle = oors.Angle;
    return records;
}

// What a conversion applies is decided as it starts. Its water density and
// its pressure estimation hold while it runs; after it the formulas follow
// the user's settings again (the online views).
class TAppliedConversion {
public:
    explicit TAppliedConversion(bool reconversion)
    {
        ConversionState &conversion = Conversion();
        conversion.Applied = AppliedOptionsFor(reconversion);
        conversion.Formulas.ConversionSeawater = conversion.Applied.SeawaterDensity;
    }
    ~TAppliedConversion()
    {
        TFormulaSettings &f = Conversion().Formulas;
        f.ConversionSeawater.reset();
        f.PressureEstimationOn = false;
    }
    TAppliedConversion(const TAppliedConversion &) = delete;
    TAppliedConversion &operator=(const TAppliedConversion &) = delete;
};

void ReportFailure(const QString &text)
{
    ShowLoggedFailure(text + QStringLiteral("\rTerminating conversion!"), QStringLiteral("Conversion Error"),
                      MB_OK | MB_ICONERROR, QStringLiteral("Conversion failed"));
}

} // namespace

bool SecondPassAllowed()
{
    const ConversionState &conversion = Conversion();
    const TIntervalPlan &plan = conversion.IntervalPlan;
    if (plan.Rows[0].Seconds != 1)
        return false;
    return std::all_of(plan.Order.begin(), plan.Order.end(), [](std::uint8_t entry) { return entry <= 1; });
}

bool ConvertData(const TConvertDataRequest &request, TConversionOORs &oors, IConversionProgress *progress)
{
    const TAppliedConversion applied(request.Reconversion);
    TConversionFiles files;
    files.Follows = QString::fromLatin1(request.Reconversion ? ReconversionFollows : RetrievalFollows);
    TDataTables tables;
    TTableFiles tableFiles;
    bool completed = false;
    std::optional<QString> failed;
    try {
        completed = RunPasses(request, oors, progress, files, tables, tableFiles);
        // Tables are written beside the result files and share their fate.
        if (completed) {
            for (std::size_t k = 0; k < tables.size(); ++k) {
                if (!tables[k])
                    continue;
                // A writer that failed says why when the files are committed.
                tables[k]->FinishStream(Now());
                files.AdoptWholeFile(std::move(tableFiles.Writers[k]));
            }
            // The report goes into place with the results it describes.
            if (request.Report)
                AddConversionReport(files, request.FileName, *request.Report, ReportRecords(oors));
            if (request.Companions)
                request.Companions(files);
        }
    } catch (const EKelvaraError &error) {
        failed = error.Message();
    } catch (const std::exception &error) {
        // Nothing may leave the conversion: a slot that throws ends the program.
        failed = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failed = QStringLiteral("Unknown error");
    }
    if (failed) {
        // Every file of the set is let go before the failure is told: a set
        // that ran out of file handles leaves the box and the log theirs.
        completed = false;
        files.Finish(false);
        for (auto &writer : tableFiles.Writers)
            writer.reset();
        ReportFailure(*failed);
    }
    if (progress)
        progress->Close();
    if (!completed) {
        files.Finish(false);
        return false;
    }
    if (!files.Finish(true)) {
        TellResultFilesFailure(files.ErrorText(), request.Reconversion ? QString() : DownloadOf(request),
                               files.WaitCancelled());
        return false;
    }
    // The recorder group of the sequence gets the new .DAT.
    const TCurrentLogger &logger = Core().CurrentLogger;
    CopyToSequenceGroup(logger.SeqNumber, logger.Serial, logger.Model,
                        [](TLoggerGroup &, TGroupMember &member) { MainWindow().CopyConversionDatToGroup(member); });
    return true;
}

bool ConvertRetrievedData(const QString &fileName, TConversionOORs &oors, IConversionProgress *progress,
                          const std::optional<TConversionReportOrder> &report)
{
    TOutOfRangeSettings &settings = Conversion().OutOfRange;
    settings.DvCorrectionMethod = 0;
    settings.UvCorrectionMethod = 0;
    TConvertDataRequest request;
    request.FileName = fileName;
    request.Reconversion = false;
    request.Report = report;
    return ConvertData(request, oors, progress);
}

} // namespace pelagon
