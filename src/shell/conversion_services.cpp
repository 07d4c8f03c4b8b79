#include "shell/conversion_services.h"

#include "conversion/gps/gps_driver.h"
#include "conversion/pass/conversion_driver.h"
#include "conversion/report/conversion_report.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "conversion/widgets/conversion_progress_view.h"
#include "core/state/core_state.h"
#include "shell/shell_state.h"

namespace pelagon {

namespace {

TConversionSwitches RetrievalSwitches()
{
    const TRecorderSettings &s = Shell().RecorderSettings;
    TConversionSwitches switches;
    switches.TemperatureOffsetOn = s.TemperatureOffset.AtRetrieve;
    switches.PressureOffsetOn = s.PressureOffset.AtRetrieve;
    switches.LightOffsetOn = s.LightOffset.AtRetrieve;
    switches.ConductivityOffsetOn = s.SalinityOffset.AtRetrieve;
    switches.TemperatureLinearEstimationOn = s.TemperatureLinCalcAtRetrieve;
    switches.PressureLinearEstimationOn = s.PressureLinCalcAtRetrieve;
    return switches;
}

} // namespace

bool TConversionServices::ConvertRetrievedData(const QString &dataFileName)
{
    const TLoggerType type = Core().CurrentLogger.Model;
    const TConversionSwitches switches = RetrievalSwitches();
    TConversionReportRecords records;
    TConversionRunFacts facts;
    bool converted = false;
    if (type == TesselGPSNr && Core().CurrentLogger.FirmwareVersion > 9) {
        TOutOfRangeSettings &settings = Conversion().OutOfRange;
        settings.DvCorrectionMethod = 0;
        settings.UvCorrectionMethod = 0;
        converted = ConvertGPSData(false, switches.TemperatureOffsetOn, switches.PressureOffsetOn,
                                   ResultFileName(dataFileName, QStringLiteral("DAD")));
        const TConversionTotals &totals = Conversion().GpsTotals;
        records.Temperature = totals.Temperature;
        records.Pressure = totals.Pressure;
    } else {
        TConversionOORs oors;
        TConversionProgressView progress;
        converted = pelagon::ConvertRetrievedData(dataFileName, switches, oors, &progress);
        records.Temperature = oors.Temperature;
        records.Pressure = oors.Pressure;
        records.Conductivity = oors.Conductivity;
        records.Angle = oors.Angle;
    }
    if (!converted)
        return false;
    facts.Now = Now();
    TConversionReportFlags flags;
    flags.TemperatureOffsetApplied = switches.TemperatureOffsetOn;
    flags.TemperatureEstimationOn = switches.TemperatureLinearEstimationOn;
    flags.PressureOffsetApplied = switches.PressureOffsetOn;
    flags.ConductivityOffsetApplied = switches.ConductivityOffsetOn;
    WriteConversionReport(dataFileName, flags, records, facts);
    return true;
}

void InstallConversionServices()
{
    SetConversionServices(std::make_unique<TConversionServices>());
}

} // namespace pelagon
