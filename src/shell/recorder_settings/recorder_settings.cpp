#include "shell/recorder_settings/recorder_settings.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "sequences/sequence_definition.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"

namespace pelagon {

namespace {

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

// The settings that have a home elsewhere, into the record and back.
void ApplyToProgram(const TRecorderSettings &settings, TLoggerType type)
{
    ShellState &shell = Shell();
    ConversionState &conversion = Conversion();
    shell.RecentMeasurements = settings.History;
    conversion.OutOfRange.DvOorMethod = std::uint8_t(settings.UOR);
    conversion.Formulas.UseSWD = settings.UseSWD;
    conversion.Formulas.CTPref = settings.CTPref;
    conversion.Formulas.FreezeDef = {settings.UseFreeze, settings.FreezeFrom, settings.FreezeTo,
                                     static_cast<long double>(settings.FreezeTemp)};
    // A fresh reconversion covers all the data of the .DAD file.
    conversion.ReconAllData = true;
    SequenceSettings().SnmsDuration = StartAllowanceFromMeasured(settings.NmsMeasDD, type);
}

TRecorderSettings GatherFromProgram()
{
    TRecorderSettings settings = Shell().RecorderSettings;
    const ConversionState &conversion = Conversion();
    settings.History = Shell().RecentMeasurements;
    settings.UOR = conversion.OutOfRange.DvOorMethod;
    settings.UseSWD = conversion.Formulas.UseSWD;
    settings.CTPref = double(conversion.Formulas.CTPref);
    settings.UseFreeze = conversion.Formulas.FreezeDef.UseFreeze;
    settings.FreezeFrom = conversion.Formulas.FreezeDef.From;
    settings.FreezeTo = conversion.Formulas.FreezeDef.To;
    settings.FreezeTemp = double(conversion.Formulas.FreezeDef.Temp);
    settings.NmsMeasDD = SequenceSettings().SnmsMeasuredDuration;
    settings.LastUplSeqNr = Core().CurrentLogger.SeqNumber;
    return settings;
}

} // namespace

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

bool LoadRecorderSettings(QString *errorText)
{
    IniFile ini;
    const bool ok = OpenSettings(ini, errorText);
    const TRecorderSettingsContext context = CurrentRecorderContext();
    TRecorderSettings settings = ReadRecorderSettings(ini, context);
    Shell().RecorderSettings = settings;
    ApplyToProgram(settings, context.Type);
    return ok;
}

bool SaveRecorderSettings(QString *errorText)
{
    IniFile ini;
    if (!OpenSettings(ini, errorText))
        return false;
    WriteRecorderSettings(ini, GatherFromProgram(), CurrentRecorderContext());
    return Store(ini, errorText);
}

bool SaveConversionStatistics(QString *errorText)
{
    IniFile ini;
    if (!OpenSettings(ini, errorText))
        return false;
    WriteConversionStatistics(ini, Shell().RecorderSettings);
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
