#include "shell/recorder_settings/recorder_settings.h"

#include "conversion/state/conversion_state.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pelagon {

namespace {

// A raw count from the file; the tables hold 16 bits.
std::uint16_t Count(std::int32_t value)
{
    return std::uint16_t(std::clamp<std::int32_t>(value, 0, 0xFFFF));
}

void SetUserColumn(TDvLimits &limits, std::int32_t low, std::int32_t high)
{
    limits.Lower[UserDvLimitSet] = Count(low);
    limits.Upper[UserDvLimitSet] = Count(high);
}

// The user limits live in the conversion's tables: the DV user column of each
// channel and the UV pairs.
void ApplyUserLimits(const TUserOorLimits &u, TOutOfRangeSettings &oor)
{
    SetUserColumn(oor.TemperatureDV, u.UDVMin, u.UDVMax);
    SetUserColumn(oor.PressureDV, u.UPDVMin, u.UPDVMax);
    SetUserColumn(oor.ConductivityDV, u.UCDVMin, u.UCDVMax);
    SetUserColumn(oor.AngleDV[0], u.UXDVMin, u.UXDVMax);
    SetUserColumn(oor.AngleDV[1], u.UYDVMin, u.UYDVMax);
    SetUserColumn(oor.AngleDV[2], u.UZDVMin, u.UZDVMax);
    oor.TemperatureUV = {u.UUVMin, u.UUVMax};
    oor.DepthUV = {u.UPUVMin, u.UPUVMax};
    oor.ConductivityUV = {u.UCUVMin, u.UCUVMax};
    oor.SalinityUV = {u.USUVMin, u.USUVMax};
    oor.AngleUV[0] = {u.UXUVMin, u.UXUVMax};
    oor.AngleUV[1] = {u.UYUVMin, u.UYUVMax};
    oor.AngleUV[2] = {u.UZUVMin, u.UZUVMax};
}

TUserOorLimits GatherUserLimits(const TOutOfRangeSettings &oor)
{
    TUserOorLimits u;
    const auto column = [](const TDvLimits &limits, std::int32_t &low, std::int32_t &high) {
        low = limits.Lower[UserDvLimitSet];
        high = limits.Upper[UserDvLimitSet];
    };
    column(oor.TemperatureDV, u.UDVMin, u.UDVMax);
    column(oor.PressureDV, u.UPDVMin, u.UPDVMax);
    column(oor.ConductivityDV, u.UCDVMin, u.UCDVMax);
    column(oor.AngleDV[0], u.UXDVMin, u.UXDVMax);
    column(oor.AngleDV[1], u.UYDVMin, u.UYDVMax);
    column(oor.AngleDV[2], u.UZDVMin, u.UZDVMax);
    u.UUVMin = oor.TemperatureUV.Low;
    u.UUVMax = oor.TemperatureUV.High;
    u.UPUVMin = oor.DepthUV.Low;
    u.UPUVMax = oor.DepthUV.High;
    u.UCUVMin = oor.ConductivityUV.Low;
    u.UCUVMax = oor.ConductivityUV.High;
    u.USUVMin = oor.SalinityUV.Low;
    u.USUVMax = oor.SalinityUV.High;
    u.UXUVMin = oor.AngleUV[0].Low;
    u.UXUVMax = oor.AngleUV[0].High;
    u.UYUVMin = oor.AngleUV[1].Low;
    u.UYUVMax = oor.AngleUV[1].High;
    u.UZUVMin = oor.AngleUV[2].Low;
    u.UZUVMax = oor.AngleUV[2].High;
    return u;
}

// The reconversion dialogs' settings but the angle ones.
void ApplyReconversionSettings(const TRecorderSettings &s, TReconversionSettings &r)
{
    r.ReconAllDataSaved = true;
    r.ReconFirstNrSaved = s.StartNr;
    r.ReconLastNrSaved = s.EndNr;
    r.PreviousReconStartDate = s.StartDate;
    r.PreviousReconStartTime = s.StartTime;
    r.TemperatureOffset = s.TemperatureOffset;
    r.TemperatureEstimation = {s.TemperatureLinCalcOn, s.TemperatureLinCalcAtRetrieve};
    r.PressureOffset = s.PressureOffset;
    r.DensityAdjustAtRetrieve = s.DensityAdjustAtRetrieve;
    r.PressureEstimationAtRetrieve = s.PressureLinCalcAtRetrieve;
    r.LightOffset = s.LightOffset;
    r.LightEstimationAtRetrieve = s.LightLinCalcAtRetrieve;
    r.SalinityOffsetOn = s.SalinityOffset.On;
    r.SalinityOffsetAtRetrieve = s.SalinityOffset.AtRetrieve;
    r.StatisticsXYZ = s.StatisticsXYZ;
    r.StatisticsUVW = s.StatisticsUVW;
    r.TempCorPonly = s.TempCorPonly;
    r.JustPTref = static_cast<long double>(s.JustPTref);
}

void GatherReconversionSettings(const TReconversionSettings &r, TRecorderSettings &s)
{
    s.StartNr = r.ReconFirstNrSaved;
    s.EndNr = r.ReconLastNrSaved;
    s.StartDate = r.PreviousReconStartDate;
    s.StartTime = r.PreviousReconStartTime;
    s.TemperatureOffset = r.TemperatureOffset;
    s.TemperatureLinCalcOn = r.TemperatureEstimation.On;
    s.TemperatureLinCalcAtRetrieve = r.TemperatureEstimation.AtRetrieve;
    s.PressureOffset = r.PressureOffset;
    s.DensityAdjustAtRetrieve = r.DensityAdjustAtRetrieve;
    s.PressureLinCalcAtRetrieve = r.PressureEstimationAtRetrieve;
    s.LightOffset = r.LightOffset;
    s.LightLinCalcAtRetrieve = r.LightEstimationAtRetrieve;
    s.SalinityOffset.On = r.SalinityOffsetOn;
    s.SalinityOffset.AtRetrieve = r.SalinityOffsetAtRetrieve;
    s.StatisticsXYZ = r.StatisticsXYZ;
    s.StatisticsUVW = r.StatisticsUVW;
    s.TempCorPonly = r.TempCorPonly;
    s.JustPTref = double(r.JustPTref);
}

// The file as it is on disk; false when it exists but cannot be read.
bool OpenSettings(IniFile &ini, QString *errorText)
{
    const QString fileName = Core().CurrentLogger.GetIniFileName();
    if (ini.LoadFile(fileName))
        return true;
    if (errorText)
        *errorText = fileName + QStringLiteral(": ") + ini.ErrorString();
    return false;
}

bool Store(IniFile &ini, QString *errorText)
{
    if (ini.UpdateFile())
        return true;
    if (errorText)
        *errorText = ini.FileName() + QStringLiteral(": ") + ini.ErrorString();
    return false;
}

// The flag of a new tilt range: the tilt family has a key of its own, the
// pitch-and-roll recorders use the two-axis key.
template <class S>
auto &TiltRangeFlag(S &s, TLoggerType type)
{
    return TiltTypes[type] ? s.TiltNewOrigoRetrieve : s.NOrigoAtRetrieve;
}

// The flag of a new compass range: the compass and the heading recorders
// keep it under the magnetic key.
template <class S>
auto &CompassRangeFlag(S &s, TLoggerType type)
{
    return (type == TesselCompassNr || HeadingTiltTypes[type]) ? s.MagneticNOrigoAtRetrieve : s.NOrigoAtRetrieve;
}

// The angle offsets and new ranges; a recorder's switches start as its
// "use at next data retrieval" flags left them.
void ApplyAngleSettings(const TRecorderSettings &settings, TLoggerType type, TAngleSettings &angles,
                        TReconversionSettings &recon)
{
    angles.Offset = {settings.XAdjust, settings.YAdjust, settings.ZAdjust};
    angles.HeadingOffset = settings.MagneticAdjust;
    recon.TiltOffsetAtRetrieve = type == Vostrel3DNr ? settings.Adjust3DAtRetrieve : settings.TiltAdjustAtRetrieve;
    recon.CompassOffsetAtRetrieve = settings.AdjustAtRetrieve;
    recon.TiltRangeAtRetrieve = TiltRangeFlag(settings, type);
    recon.CompassRangeAtRetrieve = CompassRangeFlag(settings, type);
    angles.AngleOffsetOn = recon.TiltOffsetAtRetrieve;
    angles.CompassOffsetOn = recon.CompassOffsetAtRetrieve;
    angles.TiltNewOrigin = recon.TiltRangeAtRetrieve;
    angles.CompassNewOrigin = recon.CompassRangeAtRetrieve;
    angles.TiltRange = AxisRanges(settings.NorthLimits);
    angles.CompassRange = AxisRanges(settings.MagneticLimits);
}

void GatherAngleSettings(const TAngleSettings &angles, const TReconversionSettings &recon, TLoggerType type,
                         TRecorderSettings &settings)
{
    settings.XAdjust = double(angles.Offset[0]);
    settings.YAdjust = double(angles.Offset[1]);
    settings.ZAdjust = double(angles.Offset[2]);
    settings.MagneticAdjust = double(angles.HeadingOffset);
    settings.Adjust3DAtRetrieve = recon.TiltOffsetAtRetrieve;
    settings.TiltAdjustAtRetrieve = recon.TiltOffsetAtRetrieve;
    settings.AdjustAtRetrieve = recon.CompassOffsetAtRetrieve;
    // The two-axis key follows the compass unless it is the pitch-and-roll
    // range's own: then the tilt flag, written last, wins.
    settings.NOrigoAtRetrieve = recon.CompassRangeAtRetrieve;
    CompassRangeFlag(settings, type) = recon.CompassRangeAtRetrieve;
    TiltRangeFlag(settings, type) = recon.TiltRangeAtRetrieve;
    settings.NorthLimits = AxisLimits(angles.TiltRange);
    settings.MagneticLimits = AxisLimits(angles.CompassRange);
}

// The settings that have a home elsewhere, into the record and back.
void ApplyToProgram(const TRecorderSettings &settings, TLoggerType type)
{
    ShellState &shell = Shell();
    ConversionState &conversion = Conversion();
    shell.RecentMeasurements = settings.History;
    conversion.OutOfRange.DvOorMethod = std::uint8_t(settings.UOR);
    ApplyUserLimits(settings.UserLimits, conversion.OutOfRange);
    // The salinity offset corrects the conductivity; its switches stay with
    // the caller, who passes the one of its situation.
    conversion.Formulas.ConductivityOffset = static_cast<long double>(settings.SalinityOffset.Value);
    conversion.Formulas.ConductivityOffsetFirst = settings.SalinityOffset.FromPoint;
    conversion.Formulas.UseSWD = settings.UseSWD;
    conversion.Formulas.CTPref = settings.CTPref;
    conversion.Formulas.FreezeDef = {settings.UseFreeze, settings.FreezeFrom, settings.FreezeTo,
                                     static_cast<long double>(settings.FreezeTemp)};
    // A fresh reconversion covers all the data of the .DAD file.
    conversion.ReconAllData = true;
    ApplyReconversionSettings(settings, conversion.Recon);
    ApplyAngleSettings(settings, type, conversion.Angles, conversion.Recon);
    SequenceSettings().SnmsDuration = StartAllowanceFromMeasured(settings.NmsMeasDD, type);
    // The logic-level switch the next settings image codes.
    Sequences().LogicLevel.Change = settings.LogicChange;
    Sequences().LogicLevel.Value = settings.LogicValue;
}

TRecorderSettings GatherFromProgram(TLoggerType type)
{
    TRecorderSettings settings = Shell().RecorderSettings;
    const ConversionState &conversion = Conversion();
    settings.History = Shell().RecentMeasurements;
    settings.UOR = conversion.OutOfRange.DvOorMethod;
    settings.UserLimits = GatherUserLimits(conversion.OutOfRange);
    settings.SalinityOffset.Value = double(conversion.Formulas.ConductivityOffset);
    settings.SalinityOffset.FromPoint = conversion.Formulas.ConductivityOffsetFirst;
    settings.UseSWD = conversion.Formulas.UseSWD;
    settings.CTPref = double(conversion.Formulas.CTPref);
    settings.UseFreeze = conversion.Formulas.FreezeDef.UseFreeze;
    settings.FreezeFrom = conversion.Formulas.FreezeDef.From;
    settings.FreezeTo = conversion.Formulas.FreezeDef.To;
    settings.FreezeTemp = double(conversion.Formulas.FreezeDef.Temp);
    GatherReconversionSettings(conversion.Recon, settings);
    GatherAngleSettings(conversion.Angles, conversion.Recon, type, settings);
    settings.NmsMeasDD = SequenceSettings().SnmsMeasuredDuration;
    // The logic-level sequence dialog changes the switch and its level.
    settings.LogicChange = Sequences().LogicLevel.Change;
    settings.LogicValue = Sequences().LogicLevel.Value;
    settings.LastUplSeqNr = Core().CurrentLogger.SeqNumber;
    // Opening the recorder from this file finds its data there.
    settings.DataPath = MainWindow().GetDataPath();
    return settings;
}

} // namespace

QString RefusedSettingsText(const QStringList &refused)
{
    return QStringLiteral("The recorder's settings hold values that are not numbers. Their defaults are used, and "
                          "saved with the settings:\r") +
           refused.join(u'\r');
}

std::int32_t MidSequenceNumber()
{
    const RegisterImage &mid = Core().MidImage;
    return mid.size() >= 44 ? mid.Word(43) : 0;
}

TRecorderSettingsContext CurrentRecorderContext()
{
    const CoreState &core = Core();
    TRecorderSettingsContext context;
    context.Type = core.CurrentLogger.GetLoggerType();
    context.VariantSuffix = core.CurrentLogger.IsTVariant() ? core.ModelNameSuffixIndex : -1;
    context.SeqNumber = MidSequenceNumber();
    context.SeqReconNr = Shell().SeqReconNr;
    return context;
}

namespace {

// Tells the refusals of a read of a settings file that the read before of
// the same file did not have: one log line for each value, and one box that
// lists every value the read refused. A connect and a retrieval read the file
// several times before the defaults are saved in it; those reads tell nothing
// more.
void TellNewRefusals(const QString &fileName, const QStringList &refused)
{
    static std::mutex lock;
    static std::map<QString, QStringList> told;
    bool anew = false;
    {
        const std::lock_guard guard(lock);
        QStringList &before = told[fileName];
        for (const QString &line : refused) {
            if (!before.contains(line)) {
                EventLog::Add(line);
                anew = true;
            }
        }
        before = refused;
    }
    if (anew)
        ShowKelvaraMessage(RefusedSettingsText(refused), QString::fromLatin1(RefusedSettingsCaption),
                           MB_OK | MB_ICONWARNING);
}

} // namespace

bool LoadRecorderSettings(QString *errorText)
{
    IniFile ini;
    const bool ok = OpenSettings(ini, errorText);
    const TRecorderSettingsContext context = CurrentRecorderContext();
    QStringList refused;
    TRecorderSettings settings = ReadRecorderSettings(ini, context, &refused);
    TellNewRefusals(Core().CurrentLogger.GetIniFileName(), refused);
    Shell().RecorderSettings = settings;
    ApplyToProgram(settings, context.Type);
    return ok;
}

bool SaveRecorderSettings(QString *errorText)
{
    IniFile ini;
    if (!OpenSettings(ini, errorText))
        return false;
    const TRecorderSettingsContext context = CurrentRecorderContext();
    WriteRecorderSettings(ini, GatherFromProgram(context.Type), context);
    return Store(ini, errorText);
}

bool SaveConversionStatistics(QString *errorText)
{
    IniFile ini;
    if (!OpenSettings(ini, errorText))
        return false;
    // The conversion keeps its extremes in the program's settings.
    TRecorderSettings &settings = Shell().RecorderSettings;
    settings.StatisticsXYZ = Conversion().Recon.StatisticsXYZ;
    settings.StatisticsUVW = Conversion().Recon.StatisticsUVW;
    WriteConversionStatistics(ini, settings);
    return Store(ini, errorText);
}

std::int16_t LoadSeqReconNr()
{
    IniFile ini;
    OpenSettings(ini, nullptr);
    Shell().SeqReconNr = ReadSeqReconNr(ini, MidSequenceNumber());
    return Shell().SeqReconNr;
}

bool SaveSeqReconNr(QString *errorText)
{
    IniFile ini;
    if (!OpenSettings(ini, errorText))
        return false;
    WriteSeqReconNr(ini, MidSequenceNumber(), Shell().SeqReconNr);
    return Store(ini, errorText);
}

} // namespace pelagon
