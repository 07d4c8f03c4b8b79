#include "shell/retrieval/retrieval_conversion.h"

#include "conversion/gps/gps_driver.h"
#include "conversion/report/conversion_report.h"
#include "conversion/state/conversion_state.h"
#include "core/results/conversion_helpers.h"
#include "core/widgets/progress_window.h"
#include "link/retrieve/retrieval_services.h"
#include "platform/date_time.h"

#include <memory>
#include <mutex>

namespace pelagon {

namespace {

// What one retrieval's conversion leaves for its .CIT: the out-of-range
// records the conversion filled and whether it was the GPS recorder's own.
struct TRetrievalRun {
    std::mutex Lock;
    TConversionReportRecords Records;
    TConversionReportFlags Flags;
    bool Gps = false;
    bool Ran = false; // a conversion ran since the last summary
};

// A retrieval never corrects out-of-range values: it keeps them as measured.
void KeepOutOfRangeValues()
{
    TOutOfRangeSettings &limits = Conversion().OutOfRange;
    limits.DvCorrectionMethod = 0;
    limits.UvCorrectionMethod = 0;
}

TConversionReportFlags RetrievalFlags()
{
    const TReconversionSettings &recon = Conversion().Recon;
    TConversionReportFlags flags;
    flags.Reconversion = false;
    flags.TemperatureOffsetApplied = recon.TemperatureOffset.AtRetrieve;
    flags.PressureOffsetApplied = recon.PressureOffset.AtRetrieve;
    flags.ConductivityOffsetApplied = recon.SalinityOffsetAtRetrieve;
    return flags;
}

} // namespace

void InstallRetrievalConversion()
{
    auto run = std::make_shared<TRetrievalRun>();
    TRetrievalConversion services;
    // The general driver is joined here once it is in the program:
    //     services.Convert = [run](const QString &fileName) { ... ConvertData(fileName, false, records ...) };
    // Until then the retrieval logs it as not available and shows the
    // conversion as failed, never as done.
    services.ConvertGps = [run](const QString &fileName) {
        KeepOutOfRangeValues();
        const std::lock_guard guard(run->Lock);
        run->Records = {};
        run->Flags = RetrievalFlags();
        run->Gps = true;
        run->Ran = true;
        return ConvertGPSData(false, run->Flags.TemperatureOffsetApplied, run->Flags.PressureOffsetApplied, fileName);
    };
    services.WriteConversionReport = [run](const QString &dataFileName) {
        const std::lock_guard guard(run->Lock);
        TConversionRunFacts facts;
        facts.Now = Now();
        return WriteConversionReport(dataFileName, run->Flags, run->Records, facts);
    };
    services.ShowConverting = [](const QString &text) {
        if (TMF *window = MF())
            window->ShowConverting(text);
    };
    services.CloseConverting = [] {
        if (TMF *window = MF())
            window->CloseWindow();
    };
    services.ShowOutOfRangeSummary = [run] {
        const std::lock_guard guard(run->Lock);
        if (!run->Ran)
            return;
        run->Ran = false;
        const ConversionState &conversion = Conversion();
        const TConversionTotals &totals = run->Gps ? conversion.GpsTotals : conversion.Totals;
        ShowOutOfRangeSummary(totals.DvOorsDetected, totals.UvOorsDetected);
    };
    SetRetrievalConversion(std::move(services));
}

} // namespace pelagon
