/*
 * Runs the conversion that ends a data retrieval, then shows its out-of-range summary.
 * ConvertRetrievedData takes the GPS conversion for a GPS recorder with firmware above 9 and the
 * general driver otherwise, keeps statistics on success, and records which totals apply.
 * ShowRetrievalOutOfRangeSummary reads that record once and clears it, so it must follow a
 * successful conversion, and a second call shows nothing.
 */
#include "shell/conversion_services.h"

#include "conversion/gps/gps_driver.h"
#include "conversion/pass/conversion_driver.h"
#include "conversion/reconversion/last_conversion_statistics.h"
#include "conversion/report/conversion_report.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "conversion/widgets/conversion_progress_view.h"
#include "core/results/conversion_helpers.h"
#include "core/state/core_state.h"
#include "core/widgets/progress_window.h"

namespace pelagon {

bool TConversionServices::ConvertRetrievedData(const QString &dataFileName)
{
    const TLoggerType type = Core().CurrentLogger.Model;
    // The conversion takes the "use at next data retrieval" ticks as they
    // are now; its report names what it applied.
    const TConversionReportOrder report;
    // Firmware 9 or lower takes the general path; gps_ also tells the summary to read GpsTotals.
    gps_ = type == TesselGPSNr && Core().CurrentLogger.FirmwareVersion > 9;
    // Counts of a conversion whose files did not land are no one's.
    converted_ = false;
    if (TMF *window = MF())
        window->ShowConverting(QStringLiteral("Converting data(DAD->DAT)"));
    bool converted = false;
    if (gps_) {
        TOutOfRangeSettings &settings = Conversion().OutOfRange;
        // Both methods stay at 0 in the shared settings after this conversion.
        settings.DvCorrectionMethod = 0;
        settings.UvCorrectionMethod = 0;
        converted = ConvertGPSData(false, ResultFileName(dataFileName, QStringLiteral("DAD")), report);
        if (TMF *window = MF())
            window->CloseWindow();
    } else {
        TConversionOORs oors;
        TConversionProgressView progress;
        converted = pelagon::ConvertRetrievedData(dataFileName, oors, &progress, report);
    }
    if (converted)
        KeepLastConversionStatistics(type);
    // Set only after the statistics are kept, so a failed conversion leaves no summary pending.
    converted_ = converted;
    return converted;
}

void TConversionServices::ShowRetrievalOutOfRangeSummary()
{
    if (!converted_)
        return;
    // Cleared before showing, so the same conversion is summarised only once.
    converted_ = false;
    const ConversionState &conversion = Conversion();
    const TConversionTotals &totals = gps_ ? conversion.GpsTotals : conversion.Totals;
    ShowOutOfRangeSummary(totals.DvOorsDetected, totals.UvOorsDetected);
}

void InstallConversionServices()
{
    SetConversionServices(std::make_unique<TConversionServices>());
}

} // namespace pelagon
