#include "conversion/pass/conversion_driver.h"

#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/results/data_table.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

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

void CreateTables(const TConvertDataRequest &request, TDataTables &tables)
{
    CreateDataTables(Core().CurrentLogger, request.FileName, tables);
    const QString source = request.SourceFileName.isEmpty()
                               ? ResultFileName(request.FileName, QStringLiteral("DAD"))
                               : request.SourceFileName;
    const int capacity = TableCapacity(QFileInfo(source).size());
    for (auto &table : tables)
        if (table)
            table->SetCapacity(capacity);
}

bool RunPasses(const TConvertDataRequest &request, TConversionOORs &oors, IConversionProgress *progress,
               TConversionFiles &files, TDataTables &tables)
{
    std::vector<std::uint16_t> rawList;
    CreateTables(request, tables);
    bool completed = ConvertDADRecords(request, rawList, true, files, tables, oors, progress);
    if (completed && Core().DiveResponseShiftEnabled && SecondPassAllowed()) {
        // The second pass starts from empty tables and rewrites every file.
        for (auto &table : tables)
            table.reset();
        CreateTables(request, tables);
        completed = ConvertDADRecords(request, rawList, false, files, tables, oors, progress);
    }
    return completed;
}

void ReportFailure(const QString &text)
{
    EventLog::Add(QStringLiteral("Conversion failed: ") + text);
    ShowKelvaraMessage(text + QStringLiteral("\rTerminating conversion!"), QStringLiteral("Conversion Error"),
                       MB_OK | MB_ICONERROR);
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
    TConversionFiles files;
    TDataTables tables;
    bool completed = false;
    try {
        completed = RunPasses(request, oors, progress, files, tables);
        // Tables are written beside the result files and share their fate.
        const CoreState &core = Core();
        const QString separator(core.DataFormat.DataColumnSeparator);
        for (const auto &table : tables)
            if (table)
                files.SaveTable(*table, separator, core.DataFormat.DataFileFormat);
    } catch (const EKelvaraError &error) {
        completed = false;
        files.Finish(false);
        ReportFailure(error.Message());
    } catch (const std::exception &error) {
        // Nothing may leave the conversion: a slot that throws ends the program.
        completed = false;
        files.Finish(false);
        ReportFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        completed = false;
        files.Finish(false);
        ReportFailure(QStringLiteral("Unknown error"));
    }
    if (progress)
        progress->Close();
    if (!completed) {
        files.Finish(false);
        return false;
    }
    if (!files.Finish(true)) {
        ShowKelvaraMessage(files.ErrorText(), QStringLiteral("File handle error"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The recorder group of the sequence gets the new .DAT.
    IMainWindowServices &window = MainWindow();
    const TCurrentLogger &logger = Core().CurrentLogger;
    window.WithSequenceGroupMember(logger.SeqNumber, logger.Serial, logger.Model, -1,
                                   [&window](TLoggerGroup &, TGroupMember &member) {
                                       window.CopyConversionDatToGroup(member);
                                   });
    return true;
}

bool ConvertRetrievedData(const QString &fileName, const TConversionSwitches &switches, TConversionOORs &oors,
                          IConversionProgress *progress)
{
    TOutOfRangeSettings &settings = Conversion().OutOfRange;
    settings.DvCorrectionMethod = 0;
    settings.UvCorrectionMethod = 0;
    TConvertDataRequest request;
    request.FileName = fileName;
    request.Reconversion = false;
    request.Switches = switches;
    return ConvertData(request, oors, progress);
}

} // namespace pelagon
