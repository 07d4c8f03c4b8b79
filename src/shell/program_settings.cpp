/*
 * Moves the program's per-recorder-type settings between an INI file in the configuration folder
 * and the shared core, link, shell, sequence, telemetry and conversion state. SettingsReader reads
 * each value into its range and collects every present value it could not take as stored.
 * LoadProgramSettings reads the file, and for an existing file reports its skipped lines and
 * rejected values once a run, keeping a ".damaged" copy. SaveProgramSettings loads the file and
 * then writes every setting over it. InitRecorderTypeSettings sets the default data folder, loads
 * the settings and makes the data folders, offering the default folder when a folder cannot be
 * made.
 */
#include "shell/program_settings.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/services/event_log.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/model/model_table.h"
#include "core/util/text_format.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/device/link_object.h"
#include "link/device/usb_devices.h"
#include "platform/app_paths.h"
#include "platform/date_time.h"
#include "platform/utf8_text.h"
#include "sequences/sequence_definition.h"
#include "shell/edition.h"
#include "shell/shell_state.h"
#include "telemetry/program/artic_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace pelagon {

namespace {

// The section names shared by the read and write routines; a key written under one section is only
// found again when read under the same one.
const QString ConversionSection = QStringLiteral("Conversion");
const QString CommunicationSection = QStringLiteral("Communication");
const QString PathSection = QStringLiteral("Path");
const QString DefSection = QStringLiteral("Def");
const QString MmsSection = QStringLiteral("MMS");
const QString SiSection = QStringLiteral("SI");
const QString MiSection = QStringLiteral("MI");
const QString GpsSection = QStringLiteral("GPS");
const QString GpsSiSection = QStringLiteral("GPS-SI");
const QString MgpsSection = QStringLiteral("MGPS");
const QString FormatsSection = QStringLiteral("Formats");
const QString TsdSection = QStringLiteral("TSD");
const QString RocSection = QStringLiteral("ROC");
const QString NmsSection = QStringLiteral("NMS");
const QString PuSection = QStringLiteral("PU");
const QString HistorySection = QStringLiteral("History");

// The identity taken when UserDataDirIndentity is missing from [Path].
const QString DefaultUserDataDirIdentity = QStringLiteral("Current user def.");

// Ranges of the dialogs that edit the sequence settings.
constexpr int MaxHours = 99;
constexpr int MaxMinutes = 59;
constexpr int MaxSeconds = 99;
constexpr int MaxCount = 65535;
constexpr int MaxSecondaryCount = 255;
constexpr int MaxWord = 65535;

// How many numbered History entries RecentList reads per list, keys 1 to 20.
constexpr int RecentListSize = 20;
// The Edition value for which the [PU] pasteurisation limit is read and written.
constexpr std::uint8_t PasteurisationEdition = 2;

// Builds numbered keys, for example ("Dh", 3) gives "Dh3" and ("Cor-N0", 3) gives "Cor-N03".
QString Numbered(const char *key, int number)
{
    return QString::fromLatin1(key) + QString::number(number);
}

bool HasSonicList(TLoggerType type)
{
    // The SoundTypes table decides whether a type has a SonicFiles recent list to read and write.
    return SoundTypes[type];
}

// Reads the settings of one file, each into the range its setting can hold,
// and notes every value present that it could not take as it stands: the
// next save writes it differently.
class SettingsReader {
public:
    // Holds only a reference, so the IniFile must outlive the reader. rejected_ is mutable so that
    // the const read methods can still collect values.
    explicit SettingsReader(const IniFile &ini) : ini_(ini) {}

    bool Bool(const QString &section, const QString &key, bool fallback) const
    {
        // A present value that is not a stored integer (for example "yes") is noted. What ReadBool
        // makes of it is still returned.
        if (ini_.ValueExists(section, key) && !Stored(section, key))
            Reject(section, key);
        return ini_.ReadBool(section, key, fallback);
    }
    QString String(const QString &section, const QString &key, const QString &fallback) const
    {
        // String and Integer do no checking, so their keys are never listed as rejected.
        return ini_.ReadString(section, key, fallback);
    }
    int Integer(const QString &section, const QString &key, int fallback) const
    {
        return ini_.ReadInteger(section, key, fallback);
    }
    // A quantity: clamped into low..high.
    int Clamped(const QString &section, const QString &key, int fallback, int low, int high) const
    {
        // For the range 1..5, a stored 9 is noted and read as 5. A missing key is not noted, and
        // its fallback passes through the same clamp.
        CheckRange(section, key, low, high);
        return std::clamp(ini_.ReadInteger(section, key, fallback), low, high);
    }
    // One of a few choices: anything else counts as missing.
    int Choice(const QString &section, const QString &key, int fallback, int low, int high) const
    {
        CheckRange(section, key, low, high);
        const int value = ini_.ReadInteger(section, key, fallback);
        // For the choices 0..2, a stored 7 is noted and the fallback is returned. The fallback
        // itself is not range-checked.
        return value < low || value > high ? fallback : value;
    }
    // A value present that the setting takes otherwise.
    void Reject(const QString &section, const QString &key) const
    {
        // Noted as "[section] key=value", shortened by ShortenedForMessage when longer than 80
        // characters.
        rejected_.append(
            ShortenedForMessage(u'[' + section + QStringLiteral("] ") + key + u'=' + ini_.ReadString(section, key, QString())));
    }
    const QStringList &Rejected() const { return rejected_; }

    // Settings without a default of their own keep their value when missing.
    template <typename T>
    void KeepClamped(const QString &section, const QString &key, T &value, int low, int high) const
    {
        // The field's current value is the fallback, so a missing key leaves it as it was (clamped
        // into low..high).
        value = static_cast<T>(Clamped(section, key, int(value), low, high));
    }
    template <typename T>
    void KeepChoice(const QString &section, const QString &key, T &value, int low, int high) const
    {
        value = static_cast<T>(Choice(section, key, int(value), low, high));
    }

    // hours, minutes, seconds from three keys.
    void KeepInterval(const QString &section, const QString &h, const QString &m, const QString &s,
                      std::uint16_t &hours, std::uint16_t &minutes, std::uint16_t &seconds) const
    {
        // Hours 0..99, minutes 0..59 and seconds 0..99, each clamped on its own.
        KeepClamped(section, h, hours, 0, MaxHours);
        KeepClamped(section, m, minutes, 0, MaxMinutes);
        KeepClamped(section, s, seconds, 0, MaxSeconds);
    }

    // Entries 1..20 of a recent-file list, skipping empty ones.
    QStringList RecentList(const char *key) const
    {
        QStringList names;
        // Gaps close up: with only LastRecorder1 and LastRecorder3 set, the list holds two names.
        for (int i = 1; i <= RecentListSize; ++i) {
            const QString name = ini_.ReadString(HistorySection, Numbered(key, i), QString());
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }

private:
    // The number stored under the key; none when missing or not a number.
    std::optional<int> Stored(const QString &section, const QString &key) const
    {
        // The two reads give different results only when ReadInteger fell back to its default,
        // that is when the key is missing or holds no number. A stored number gives the same value
        // twice.
        const int low = ini_.ReadInteger(section, key, std::numeric_limits<int>::min());
        const int high = ini_.ReadInteger(section, key, std::numeric_limits<int>::max());
        if (low != high)
            return std::nullopt;
        return low;
    }
    void CheckRange(const QString &section, const QString &key, int low, int high) const
    {
        // A missing key is never noted; only a present value outside low..high or not a number is.
        if (!ini_.ValueExists(section, key))
            return;
        const std::optional<int> value = Stored(section, key);
        if (!value || *value < low || *value > high)
            Reject(section, key);
    }

    const IniFile &ini_;
    mutable QStringList rejected_;
};

std::uint16_t UsbIdSetting(const SettingsReader &in, const QString &key, std::uint16_t current)
{
    // Any 16-bit value is taken. Anything else keeps `current` and is noted.
    return std::uint16_t(in.Choice(CommunicationSection, key, current, 0, 0xFFFF));
}

void ReadSequenceSettings(const SettingsReader &in, TLoggerType type)
{
    // Fills the shared sequence settings. Which sections are read depends on the type: MI pairs
    // for the classic types, seven MI rows for the line types, and the GPS sections only for the
    // GPS type.
    TSequenceSettings &nms = SequenceSettings();

    in.KeepClamped(MmsSection, QStringLiteral("Igps"), nms.MmsGpsCount, 0, MaxWord);

    in.KeepInterval(SiSection, QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("s"), nms.SingleInterval[0],
                    nms.SingleInterval[1], nms.SingleInterval[2]);
    in.KeepClamped(SiSection, QStringLiteral("g"), nms.SingleSecondaryCount, 0, MaxSecondaryCount);
    in.KeepChoice(SiSection, QStringLiteral("Primary"), nms.SinglePrimary, 0, 2);
    in.KeepClamped(SiSection, QStringLiteral("N"), nms.SingleCount, 1, MaxCount);
    // Called once the SI values are read, so it sees their new values.
    MakeSingleIntervalText();

    if (ClassicVostrelTypes[type]) {
        for (int i = 0; i < 2; ++i) {
            // TwoIntervals holds two groups of four (h, m, s, n). Group i starts at 4*i: i = 1
            // covers entries 4..7 under keys h2, m2, s2 and n2.
            std::uint16_t *interval = &nms.TwoIntervals[std::size_t(4 * i)];
            const int n = i + 1;
            in.KeepInterval(MiSection, Numbered("h", n), Numbered("m", n), Numbered("s", n), interval[0], interval[1],
                            interval[2]);
            in.KeepClamped(MiSection, Numbered("n", n), interval[3], 1, MaxCount);
        }
    }
    if (TesselLineTypes[type]) {
        for (int k = 1; k <= 7; ++k) {
            TIntervalRow &row = nms.IntervalRows[std::size_t(k - 1)];
            in.KeepInterval(MiSection, Numbered("Dh", k), Numbered("Dm", k), Numbered("Ds", k), row.Dh, row.Dm,
                            row.Ds);
            in.KeepClamped(MiSection, Numbered("Dn", k), row.Dn, 1, MaxCount);
            in.KeepClamped(MiSection, Numbered("Dg", k), row.Dg, 0, MaxSecondaryCount);
        }
        for (int k = 1; k <= 7; ++k)
            nms.IntervalPrimary[std::size_t(k - 1)] = std::uint16_t(in.Choice(MiSection, Numbered("Prim", k), 0, 0, 2));
        // DIS1..DIS14 each name one of rows 1..7; a value outside that range keeps the current
        // entry.
        for (int i = 1; i <= 14; ++i)
            in.KeepChoice(MiSection, Numbered("DIS", i), nms.IntervalSequence[std::size_t(i - 1)], 1, 7);
    }

    // Other types leave the GPS, GPS-SI and MGPS values as they are.
    if (type != TesselGPSNr)
        return;
    in.KeepChoice(GpsSection, QStringLiteral("Good"), nms.GpsGood, 0, 2);
    in.KeepChoice(GpsSection, QStringLiteral("AG"), nms.GpsAfterGood, 0, 2);
    in.KeepChoice(GpsSection, QStringLiteral("DoSI"), nms.GpsDoSpecial, 0, 2);
    nms.GpsPrimary = in.Bool(GpsSection, QStringLiteral("Prim"), nms.GpsPrimary);
    // The order matches the GpsCorrection indices. The same keys, suffixed with the row, serve
    // MGPS, for example "Cor-H" in row 2 becomes "Cor-H2".
    const std::array<const char *, 4> correctionKeys{"Cor-H", "Cor-M", "Cor-N0", "Cor-N1"};
    for (std::size_t c = 0; c < correctionKeys.size(); ++c)
        in.KeepClamped(GpsSection, QString::fromLatin1(correctionKeys[c]), nms.GpsCorrection[c], 0, MaxWord);

    in.KeepInterval(GpsSiSection, QStringLiteral("h14"), QStringLiteral("m14"), QStringLiteral("s14"),
                    nms.GpsSpecialInterval[0], nms.GpsSpecialInterval[1], nms.GpsSpecialInterval[2]);
    in.KeepClamped(GpsSiSection, QStringLiteral("n14"), nms.GpsSpecialInterval[3], 1, MaxCount);

    for (int k = 1; k <= 7; ++k) {
        const auto row = std::size_t(k - 1);
        // The MGPS rows take fixed defaults when missing (PrimK true, the rest 0), not the values
        // held before.
        nms.MgpsPrimary[row] = in.Bool(MgpsSection, Numbered("Prim", k), true) ? 1 : 0;
        nms.MgpsSpecial[row] = std::uint8_t(in.Choice(MgpsSection, Numbered("SIDef", k), 0, 0, 2));
        nms.MgpsAfterGood[row] = std::uint8_t(in.Choice(MgpsSection, Numbered("AG", k), 0, 0, 2));
        for (std::size_t c = 0; c < correctionKeys.size(); ++c)
            nms.MgpsCorrection[row][c] = std::uint16_t(in.Clamped(MgpsSection, Numbered(correctionKeys[c], k), 0, 0, MaxWord));
    }
}

void ReadFormats(const SettingsReader &in)
{
    // Reads each quantity's unit choice and decimals from [Formats], then the data-file
    // preferences.
    CoreState &core = Core();
    // The unit is a choice 0..lastUnit and the decimals are clamped to 0..maxDecimals. For
    // example, pressure takes PU in 0..3 with its current unit as the fallback.
    const auto unit = [&](TUnitSetting &setting, const char *unitKey, int unitFallback, int lastUnit,
                          const char *decimalsKey, int decimalsFallback, int maxDecimals) {
        setting.Unit = std::uint8_t(in.Choice(FormatsSection, QString::fromLatin1(unitKey), unitFallback, 0, lastUnit));
        setting.Decimals = in.Clamped(FormatsSection, QString::fromLatin1(decimalsKey), decimalsFallback, 0, maxDecimals);
    };
    unit(core.TemperatureUnits, "TU", 0, 1, "TD", 2, 4);
    unit(core.InnerTemperatureUnits, "TiU", 0, 1, "TiD", 2, 4);
    unit(core.PressureUnits, "PU", core.PressureUnits.Unit, 3, "PD", 2, 4);
    unit(core.SalinityUnits, "SU", 0, 1, "SD", 2, 4);
    core.PUDecimals = in.Clamped(FormatsSection, QStringLiteral("PuD"), 2, 0, 3);
    core.CO2Decimals = in.Clamped(FormatsSection, QStringLiteral("Co2D"), 2, 0, 3);
    core.Angle3DDecimals = in.Clamped(FormatsSection, QStringLiteral("AD"), 0, 0, 4);
    unit(core.AngleUnits, "CU", 0, 2, "CD", 0, 1);
    unit(core.LightUnits, "LU", 0, 1, "LD", 0, 4);

    TDataFilePrefs &prefs = core.DataFilePrefs;
    prefs.DecimalPointPref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("DP"), 0, 0, 1));
    prefs.DateOrderPref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("DF"), 0, 0, 1));
    prefs.DateSeparatorPref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("DS"), 0, 0, 2));
    prefs.TimeSeparatorPref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("TS"), 0, 0, 1));
    prefs.FieldSeparationPref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("FS"), 0, 0, 1));
    prefs.SeparateDateTimePref = std::uint8_t(in.Choice(FormatsSection, QStringLiteral("D&TT"), 0, 0, 1));
    // Blank-separated fields cannot carry a date and time joined by a blank.
    if (prefs.FieldSeparationPref == 1)
        prefs.SeparateDateTimePref = 1;
}

void WriteSequenceSettings(IniFile &ini, TLoggerType type)
{
    // Mirrors ReadSequenceSettings with the same type conditions and keys, so a saved value reads
    // back under the same rule. Values are written as held, without range checks.
    const TSequenceSettings &nms = SequenceSettings();
    const auto write = [&ini](const QString &section, const QString &key, int value) {
        ini.WriteInteger(section, key, value);
    };

    write(MmsSection, QStringLiteral("Igps"), nms.MmsGpsCount);
    write(SiSection, QStringLiteral("h"), nms.SingleInterval[0]);
    write(SiSection, QStringLiteral("m"), nms.SingleInterval[1]);
    write(SiSection, QStringLiteral("s"), nms.SingleInterval[2]);
    write(SiSection, QStringLiteral("g"), nms.SingleSecondaryCount);
    write(SiSection, QStringLiteral("Primary"), nms.SinglePrimary);
    write(SiSection, QStringLiteral("N"), nms.SingleCount);

    if (ClassicVostrelTypes[type]) {
        for (int i = 0; i < 2; ++i) {
            const std::uint16_t *interval = &nms.TwoIntervals[std::size_t(4 * i)];
            const int n = i + 1;
            write(MiSection, Numbered("h", n), interval[0]);
            write(MiSection, Numbered("m", n), interval[1]);
            write(MiSection, Numbered("s", n), interval[2]);
            write(MiSection, Numbered("n", n), interval[3]);
        }
    }
    if (TesselLineTypes[type]) {
        for (int k = 1; k <= 7; ++k) {
            const TIntervalRow &row = nms.IntervalRows[std::size_t(k - 1)];
            write(MiSection, Numbered("Dh", k), row.Dh);
            write(MiSection, Numbered("Dm", k), row.Dm);
            write(MiSection, Numbered("Ds", k), row.Ds);
            write(MiSection, Numbered("Dn", k), row.Dn);
            write(MiSection, Numbered("Dg", k), row.Dg);
        }
        for (int k = 1; k <= 7; ++k)
            write(MiSection, Numbered("Prim", k), nms.IntervalPrimary[std::size_t(k - 1)]);
        for (int i = 1; i <= 14; ++i)
            write(MiSection, Numbered("DIS", i), nms.IntervalSequence[std::size_t(i - 1)]);
    }

    if (type != TesselGPSNr)
        return;
    write(GpsSection, QStringLiteral("Good"), nms.GpsGood);
    write(GpsSection, QStringLiteral("AG"), nms.GpsAfterGood);
    write(GpsSection, QStringLiteral("DoSI"), nms.GpsDoSpecial);
    // Booleans go through WriteBool so that in.Bool reads them back.
    ini.WriteBool(GpsSection, QStringLiteral("Prim"), nms.GpsPrimary);
    const std::array<const char *, 4> correctionKeys{"Cor-H", "Cor-M", "Cor-N0", "Cor-N1"};
    for (std::size_t c = 0; c < correctionKeys.size(); ++c)
        write(GpsSection, QString::fromLatin1(correctionKeys[c]), nms.GpsCorrection[c]);

    write(GpsSiSection, QStringLiteral("h14"), nms.GpsSpecialInterval[0]);
    write(GpsSiSection, QStringLiteral("m14"), nms.GpsSpecialInterval[1]);
    write(GpsSiSection, QStringLiteral("s14"), nms.GpsSpecialInterval[2]);
    write(GpsSiSection, QStringLiteral("n14"), nms.GpsSpecialInterval[3]);

    for (int k = 1; k <= 7; ++k) {
        const auto row = std::size_t(k - 1);
        ini.WriteBool(MgpsSection, Numbered("Prim", k), nms.MgpsPrimary[row] != 0);
        write(MgpsSection, Numbered("SIDef", k), nms.MgpsSpecial[row]);
        write(MgpsSection, Numbered("AG", k), nms.MgpsAfterGood[row]);
        for (std::size_t c = 0; c < correctionKeys.size(); ++c)
            write(MgpsSection, Numbered(correctionKeys[c], k), nms.MgpsCorrection[row][c]);
    }
}

void WriteFormats(IniFile &ini)
{
    // Writes the same [Formats] keys that ReadFormats reads, one for each field.
    const CoreState &core = Core();
    const auto write = [&ini](const char *key, int value) {
        ini.WriteInteger(FormatsSection, QString::fromLatin1(key), value);
    };
    write("TU", core.TemperatureUnits.Unit);
    write("TD", core.TemperatureUnits.Decimals);
    write("TiU", core.InnerTemperatureUnits.Unit);
    write("TiD", core.InnerTemperatureUnits.Decimals);
    write("PU", core.PressureUnits.Unit);
    write("PD", core.PressureUnits.Decimals);
    write("SU", core.SalinityUnits.Unit);
    write("SD", core.SalinityUnits.Decimals);
    write("PuD", core.PUDecimals);
    write("Co2D", core.CO2Decimals);
    write("AD", core.Angle3DDecimals);
    write("CU", core.AngleUnits.Unit);
    write("CD", core.AngleUnits.Decimals);
    write("LU", core.LightUnits.Unit);
    write("LD", core.LightUnits.Decimals);
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    write("DP", prefs.DecimalPointPref);
    write("DF", prefs.DateOrderPref);
    write("DS", prefs.DateSeparatorPref);
    write("TS", prefs.TimeSeparatorPref);
    write("FS", prefs.FieldSeparationPref);
    write("D&TT", prefs.SeparateDateTimePref);
}

void WriteRecentList(IniFile &ini, const char *key, const QStringList &names)
{
    // Keys are numbered by list position, and an empty entry is skipped without renumbering. The
    // key it would have had stays unwritten, and RecentList closes that gap on reading.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names[i].isEmpty())
            ini.WriteString(HistorySection, Numbered(key, int(i) + 1), names[i]);
    }
}

void SetError(QString *errorText, const QString &text)
{
    // The error pointer may be null; then the text is dropped.
    if (errorText)
        *errorText = text;
}

} // namespace

QString CannotCreate(const QString &folder)
{
    return QStringLiteral("Cannot create ") + folder;
}

QString ProgramSettingsFolder()
{
    // The settings live in a subfolder of the configuration folder named after the program.
    return QDir(ConfigFolder()).filePath(ProgramName());
}

QString ProgramSettingsFile(TLoggerType type)
{
    // One file for each recorder type, named after its model file name plus ".ini".
    return QDir(ProgramSettingsFolder()).filePath(Utf8ToQString(ModelFileNames[type]) + QStringLiteral(".ini"));
}

std::uint8_t StartAllowanceFromMeasured(std::int32_t measuredMs, TLoggerType type)
{
    // A measured 0 gives the type's own delay. 1000..50000 ms gives whole seconds, so 2500 gives
    // 2. Any other value gives 5 for the old-flagged Orvi, then 1 for Orvi firmware 13 and up, and
    // otherwise the type's delay.
    const std::uint8_t typeAllowance = RecorderTypes[type].MeasurementDelay;
    if (measuredMs == 0)
        return typeAllowance;
    if (measuredMs >= 1000 && measuredMs <= 50000)
        return std::uint8_t(measuredMs / 1000);
    if (type == VostrelOrviNr && Link().OldRecorderFlag)
        return 5;
    if (type == VostrelOrviNr && Core().CurrentLogger.FirmwareVersion >= 13)
        return 1;
    return typeAllowance;
}

// Every value is read into the shared state even from an empty or unreadable file, in which case
// the fallbacks apply. When `rejected` is given, it receives the noted values at the end.
void ReadProgramSettings(const IniFile &ini, TLoggerType type, QStringList *rejected)
{
    CoreState &core = Core();
    LinkState &link = Link();
    ShellState &shell = Shell();
    const SettingsReader in(ini);

    core.NoNegativePressure = in.Bool(ConversionSection, QStringLiteral("ZeroNegativePressure"), false);
    // Kept here, and only here, so that a start and a change of type convert
    // the same download alike; a new type limits the correction.
    const int correction = in.Choice(ConversionSection, QString::fromLatin1(TemperatureCorrectionSetting),
                                     TemperatureCorrectionLimit, TemperatureCorrectionNormal, TemperatureCorrectionNone);
    // The choice becomes two flags, and Normal sets neither. WriteProgramSettings turns them back
    // into one of the three values.
    core.LimitTempCorrOTCR = correction == TemperatureCorrectionLimit;
    core.NoTempCorrOTCR = correction == TemperatureCorrectionNone;

    const QString portText = in.String(CommunicationSection, QStringLiteral("Port"), QStringLiteral("0"));
    link.ComPortNumber = PortSettingFromText(portText);
    // "0" names no port; any other text that gives it names none the program
    // knows, and no device path is anywhere near the longest value.
    if (portText.size() > MaxSettingValueLength)
        link.ComPortNumber = QStringLiteral("0");
    // Noted when the port came out as "0" although the text was something else, for example an
    // unknown name or an overlong value.
    if (link.ComPortNumber == QStringLiteral("0") && portText.trimmed() != QStringLiteral("0"))
        in.Reject(CommunicationSection, QStringLiteral("Port"));
    // The communication timings are each clamped into a fixed range with their own default, for
    // example Retrys 1..5 with a default of 3.
    link.Retrys = std::uint8_t(in.Clamped(CommunicationSection, QStringLiteral("Retrys"), 3, 1, 5));
    link.DelBRetrys = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("DelBRetrys"), 100, 0, 4000));
    link.CommandTout = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("CommandTout"), 2000, 1000, 4000));
    link.PowOn = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("PowOn"), 500, 10, 2000));
    link.Mclr = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("Mclr"), 500, 10, 2000));
    link.AMclr = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("AMclr"), 50, 10, 2000));
    link.AF0D = std::uint16_t(in.Clamped(CommunicationSection, QStringLiteral("AF0D"), 100, 0, 1000));
    // One device serves every recorder type, so a file without the ids keeps
    // those already known; a value that is no 16-bit number counts as missing.
    link.UsbVendorId = UsbIdSetting(in, QStringLiteral("UsbVendorId"), link.UsbVendorId);
    link.UsbProductId = UsbIdSetting(in, QStringLiteral("UsbProductId"), link.UsbProductId);
    // The measured duration itself is not taken back: only the allowance it gives.
    SequenceSettings().SnmsDuration =
        StartAllowanceFromMeasured(in.Integer(CommunicationSection, QStringLiteral("NmsMeasDD"), 0), type);

    // The fallback is the current data path, which InitRecorderTypeSettings sets to the default
    // data folder before loading. A stored empty value keeps the previous UserDataDir.
    const QString userDataDir = in.String(PathSection, QStringLiteral("UserDataDirectory"), MainWindow().GetDataPath());
    if (!userDataDir.isEmpty())
        shell.UserDataDir = userDataDir;
    const QString identity =
        in.String(PathSection, QStringLiteral("UserDataDirIndentity"), DefaultUserDataDirIdentity);
    if (!identity.isEmpty())
        shell.UserDataDirIdentity = identity;
    // Any non-negative index is taken; a negative one is clamped to 0 and noted.
    shell.UserPathIndex =
        in.Clamped(PathSection, QStringLiteral("UserPathIndex"), 0, 0, std::numeric_limits<int>::max());
    // The chip maker's transceiver files; empty: the Artic folder in the data folder.
    Telemetry().ArticFolder = in.String(PathSection, QString::fromLatin1(ArticFolderSetting), QString());
    Telemetry().ArticImageFile = in.String(PathSection, QString::fromLatin1(ArticImageSetting), QString());

    core.CurrentLogger.SetUserDirectory(in.Bool(DefSection, QStringLiteral("UserDef"), false));
    core.UserSubDir = in.Bool(DefSection, QStringLiteral("UserSubDir"), true);
    shell.AfterDataRetrieval = in.Bool(DefSection, QStringLiteral("After DR"), false);
    SequenceSettings().MultiIntervalMode = in.Bool(DefSection, QStringLiteral("M-intervals"), false);
    // 0..2 with a default of 2; any other value falls back to 2 and is noted.
    core.AutoDataRetrieve = std::uint8_t(in.Choice(DefSection, QStringLiteral("AutoDataRetrieve"), 2, 0, 2));
    core.ViewDatAfterConversion = in.Bool(DefSection, QStringLiteral("After DR View"), true);
    core.ViewDatAfterReconversion = in.Bool(DefSection, QStringLiteral("After Recon View DAT"), true);
    core.ViewTsdAfterReconversion = in.Bool(DefSection, QStringLiteral("After Recon View TSD"), false);
    core.ViewRocAfterReconversion = in.Bool(DefSection, QStringLiteral("After Recon View ROC"), false);
    core.ViewDatAfterSequenceSelection = in.Bool(DefSection, QStringLiteral("After SS View"), true);

    ReadSequenceSettings(in, type);
    ReadFormats(in);

    core.MakeTsdFile = in.Bool(TsdSection, QStringLiteral("Make"), false);
    core.TsdIncludeEmptyCells = in.Bool(TsdSection, QStringLiteral("IES"), false);
    // A choice of 0..3, where a value outside it reads as 0.
    core.TsdSampleInterval = std::uint8_t(in.Choice(TsdSection, QStringLiteral("IS"), 0, 0, 3));

    core.MakeRocFile = in.Bool(RocSection, QStringLiteral("Make"), false);
    core.RocMilliPrefix = in.Bool(RocSection, QStringLiteral("m"), true);
    core.RocDecimals = std::uint8_t(in.Clamped(RocSection, QStringLiteral("TU"), 0, 0, 4));
    core.RocTimeUnit = std::uint16_t(in.Choice(RocSection, QStringLiteral("Unit"), 1, 0, 3));
    // The milli prefix forces 0 ROC decimals and a scale factor of 1000. Without it the stored
    // decimals stand and the factor is 1.
    if (core.RocMilliPrefix)
        core.RocDecimals = 0;
    core.RocScaleFactor = core.RocMilliPrefix ? 1000 : 1;

    // Only the pasteurisation edition reads the limit: 0..99 with a default of 60, copied into its
    // text form and into the conversion state.
    if (core.Edition == PasteurisationEdition) {
        shell.PasteurisationLimit = std::uint16_t(in.Clamped(PuSection, QStringLiteral("Limit"), 60, 0, 99));
        shell.PasteurisationLimitText = QString::number(shell.PasteurisationLimit);
        // The conversion counts pasteurisation units from it.
        Conversion().PasteurisationLimit = shell.PasteurisationLimit;
    }

    shell.RecentRecorders = in.RecentList("LastRecorder");
    shell.RecentImports = in.RecentList("ImportFiles");
    // Types without a sonic list keep whatever RecentSonicFiles already held.
    if (HasSonicList(type))
        shell.RecentSonicFiles = in.RecentList("SonicFiles");
    if (rejected)
        *rejected = in.Rejected();
}

void WriteProgramSettings(IniFile &ini, TLoggerType type)
{
    // Writes the keys ReadProgramSettings reads, plus NmsDD and the last start date and time,
    // which are written but not read here. NmsMeasDD and the Artic paths are written only when
    // they hold something.
    const CoreState &core = Core();
    const LinkState &link = Link();
    const ShellState &shell = Shell();
    const TSequenceSettings &nms = SequenceSettings();

    ini.WriteBool(ConversionSection, QStringLiteral("ZeroNegativePressure"), core.NoNegativePressure);
    // When both flags are set, Limit wins over None.
    ini.WriteInteger(ConversionSection, QString::fromLatin1(TemperatureCorrectionSetting),
                     core.LimitTempCorrOTCR ? TemperatureCorrectionLimit
                     : core.NoTempCorrOTCR  ? TemperatureCorrectionNone
                                            : TemperatureCorrectionNormal);

    ini.WriteString(CommunicationSection, QStringLiteral("Port"), link.ComPortNumber);
    ini.WriteInteger(CommunicationSection, QStringLiteral("Retrys"), link.Retrys);
    ini.WriteInteger(CommunicationSection, QStringLiteral("DelBRetrys"), link.DelBRetrys);
    ini.WriteInteger(CommunicationSection, QStringLiteral("CommandTout"), link.CommandTout);
    ini.WriteInteger(CommunicationSection, QStringLiteral("PowOn"), link.PowOn);
    ini.WriteInteger(CommunicationSection, QStringLiteral("Mclr"), link.Mclr);
    ini.WriteInteger(CommunicationSection, QStringLiteral("AMclr"), link.AMclr);
    ini.WriteInteger(CommunicationSection, QStringLiteral("AF0D"), link.AF0D);
    ini.WriteString(CommunicationSection, QStringLiteral("UsbVendorId"), UsbIdText(link.UsbVendorId));
    ini.WriteString(CommunicationSection, QStringLiteral("UsbProductId"), UsbIdText(link.UsbProductId));
    // The type's own delay is stored for reference; reading takes the allowance from NmsMeasDD
    // instead.
    ini.WriteInteger(CommunicationSection, QStringLiteral("NmsDD"), RecorderTypes[type].MeasurementDelay);
    if (nms.SnmsMeasuredDuration > 0)
        ini.WriteInteger(CommunicationSection, QStringLiteral("NmsMeasDD"), nms.SnmsMeasuredDuration);

    ini.WriteString(PathSection, QStringLiteral("UserDataDirectory"), shell.UserDataDir);
    ini.WriteString(PathSection, QStringLiteral("UserDataDirIndentity"), shell.UserDataDirIdentity);
    ini.WriteInteger(PathSection, QStringLiteral("UserPathIndex"), shell.UserPathIndex);
    if (!Telemetry().ArticFolder.isEmpty())
        ini.WriteString(PathSection, QString::fromLatin1(ArticFolderSetting), Telemetry().ArticFolder);
    if (!Telemetry().ArticImageFile.isEmpty())
        ini.WriteString(PathSection, QString::fromLatin1(ArticImageSetting), Telemetry().ArticImageFile);

    ini.WriteBool(DefSection, QStringLiteral("UserDef"), core.CurrentLogger.UserDirectory);
    ini.WriteBool(DefSection, QStringLiteral("UserSubDir"), core.UserSubDir);
    ini.WriteBool(DefSection, QStringLiteral("After DR"), shell.AfterDataRetrieval);
    ini.WriteBool(DefSection, QStringLiteral("M-intervals"), nms.MultiIntervalMode);
    ini.WriteInteger(DefSection, QStringLiteral("AutoDataRetrieve"), core.AutoDataRetrieve);
    ini.WriteBool(DefSection, QStringLiteral("After DR View"), core.ViewDatAfterConversion);
    ini.WriteBool(DefSection, QStringLiteral("After Recon View DAT"), core.ViewDatAfterReconversion);
    ini.WriteBool(DefSection, QStringLiteral("After Recon View TSD"), core.ViewTsdAfterReconversion);
    ini.WriteBool(DefSection, QStringLiteral("After Recon View ROC"), core.ViewRocAfterReconversion);
    ini.WriteBool(DefSection, QStringLiteral("After SS View"), core.ViewDatAfterSequenceSelection);

    WriteSequenceSettings(ini, type);
    WriteFormats(ini);

    ini.WriteBool(TsdSection, QStringLiteral("Make"), core.MakeTsdFile);
    ini.WriteBool(TsdSection, QStringLiteral("IES"), core.TsdIncludeEmptyCells);
    ini.WriteInteger(TsdSection, QStringLiteral("IS"), core.TsdSampleInterval);

    ini.WriteBool(RocSection, QStringLiteral("Make"), core.MakeRocFile);
    ini.WriteBool(RocSection, QStringLiteral("m"), core.RocMilliPrefix);
    ini.WriteInteger(RocSection, QStringLiteral("TU"), core.RocDecimals);
    ini.WriteInteger(RocSection, QStringLiteral("Unit"), core.RocTimeUnit);

    // The last start date and time are stored as formatted text.
    ini.WriteString(NmsSection, QStringLiteral("LSdate"), FormatDateTime(u"ddddd", nms.NmsLastStartDate));
    ini.WriteString(NmsSection, QStringLiteral("LStime"), FormatDateTime(u"tt", nms.NmsLastStartTime));

    if (core.Edition == PasteurisationEdition)
        ini.WriteInteger(PuSection, QStringLiteral("Limit"), shell.PasteurisationLimit);

    // The reader finds "Importfiles" and "Sonicfiles" too: key names compare
    // without regard to case.
    WriteRecentList(ini, "LastRecorder", shell.RecentRecorders);
    WriteRecentList(ini, "Importfiles", shell.RecentImports);
    if (HasSonicList(type))
        WriteRecentList(ini, "Sonicfiles", shell.RecentSonicFiles);
}

namespace {

// Writes the settings file, making its folder first when needed.
bool SaveInSettingsFolder(IniFile &ini, QString *errorText)
{
    // The folder is made first; the text of whichever step fails is passed out.
    QString error;
    if (!EnsureFolder(ProgramSettingsFolder(), &error)) {
        SetError(errorText, error);
        return false;
    }
    if (!ini.Save()) {
        SetError(errorText, ini.ErrorString());
        return false;
    }
    return true;
}

} // namespace

// The next save drops what the reading could not take; the file as the user
// left it is copied beside it first (once: an older copy stays) and the user
// is told once a run.
void KeepDamagedSettings(const QString &fileName, const QStringList &damage)
{
    // Static for the run: each file name is handled once, even if later loads find other damage.
    static QStringList told;
    if (told.contains(fileName))
        return;
    told.append(fileName);
    const QString copy = DamagedSettingsCopy(fileName);
    const bool earlier = QFileInfo::exists(copy);
    // A copy is made only when none exists, so the first damaged version is the one kept.
    const bool copied = !earlier && QFile::copy(fileName, copy);
    const QString text = DamagedSettingsText(fileName, damage, copy, earlier, copied);
    // The text is shown as a warning through ShowLoggedFailure.
    ShowLoggedFailure(text, ApplicationTitle(), MB_OK | MB_ICONWARNING, QString());
}

QString ShortenedForMessage(const QString &text)
{
    constexpr qsizetype Shown = 60;
    // Up to 80 characters pass unchanged, and longer texts keep their first 60. A 100-character
    // text becomes 60 characters plus "... (100 characters)".
    if (text.size() <= Shown + 20)
        return text;
    return text.left(Shown) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString DamagedSettingsCopy(const QString &fileName)
{
    return fileName + QStringLiteral(".damaged");
}

QString DamagedSettingsText(const QString &fileName, const QStringList &damage, const QString &copy, bool earlierCopy,
                            bool copied)
{
    // At most 8 lines are listed: with 11, eight are shown and then "and 3 more".
    constexpr qsizetype Shown = 8;
    QString text = QStringLiteral("The settings file\r") + fileName +
                   QStringLiteral("\rhas lines the program cannot use; the next save of the settings replaces them:");
    for (qsizetype i = 0; i < damage.size() && i < Shown; ++i)
        text += QStringLiteral("\r    ") + damage[i];
    if (damage.size() > Shown)
        text += QStringLiteral("\r    and %1 more").arg(damage.size() - Shown);
    // The last part tells whether this call made the copy, found an older copy, or failed to copy.
    if (copied)
        text += QStringLiteral("\rThe file as it is now is kept as\r") + copy;
    else if (earlierCopy)
        text += QStringLiteral("\rAn earlier copy is kept as\r") + copy + QStringLiteral("\rit was not replaced.");
    else
        text += QStringLiteral("\rIt could not be copied to\r") + copy;
    return text;
}

bool LoadProgramSettings(QString *errorText)
{
    // The file is chosen by the current recorder type and recorded in ShellState before it is
    // read.
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const QString fileName = ProgramSettingsFile(type);
    Shell().ProgramSettingsFile = fileName;

    IniFile ini;
    const bool existed = QFileInfo::exists(fileName);
    const bool read = ini.LoadFile(fileName);
    // A failed load still lets the settings be read with their fallbacks and the formats be
    // rebuilt; only then is false returned.
    if (!read)
        SetError(errorText, ini.ErrorString());
    QStringList rejected;
    ReadProgramSettings(ini, type, &rejected);
    BuildDataFileFormatSettings();
    if (!read)
        return false;
    // Reading changes nothing in the file, so only a first start writes it,
    // which leaves it in place for the user to find; an existing file, even a
    // damaged one, stays byte for byte as it is until the next save.
    if (existed) {
        QStringList damage;
        // Both kinds of damage go into one list: lines the IniFile skipped, and values the reader
        // noted.
        for (const QString &line : ini.SkippedLines())
            damage.append(ShortenedForMessage(line) + QStringLiteral("  (not a setting line)"));
        for (const QString &value : rejected)
            damage.append(value + QStringLiteral("  (not a value of the setting)"));
        if (!damage.isEmpty())
            KeepDamagedSettings(fileName, damage);
        return true;
    }

    return SaveInSettingsFolder(ini, errorText);
}

// The existing file is loaded first and every setting is then written over it. A file that cannot
// be loaded is left alone and false is returned.
bool SaveProgramSettings(QString *errorText)
{
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const QString fileName = ProgramSettingsFile(type);
    Shell().ProgramSettingsFile = fileName;

    IniFile ini;
    if (!ini.LoadFile(fileName)) {
        SetError(errorText, ini.ErrorString());
        return false;
    }
    WriteProgramSettings(ini, type);
    return SaveInSettingsFolder(ini, errorText);
}

bool InitRecorderTypeSettings(QString *errorText, QString *settingsError)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    IMainWindowServices &window = MainWindow();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();

    // Sets the default folder, the data path and UserDataDir before loading, so the
    // UserDataDirectory fallback in ReadProgramSettings sees the default folder.
    shell.DefaultDataDir = QDir(DataFolder()).filePath(TCurrentLogger::ModelName(type, false));
    window.SetDataPath(shell.DefaultDataDir);
    shell.ProgramSettingsFile = ProgramSettingsFile(type);
    shell.UserDataDir = shell.DefaultDataDir;

    QString loadError;
    // A settings failure does not stop the start: it is logged and passed out through
    // settingsError.
    if (!LoadProgramSettings(&loadError)) {
        EventLog::Add(loadError);
        SetError(settingsError, loadError);
    }

    // DataDirectory is always the type's default folder. The data path moves to the user folder
    // only while UserDef is set.
    core.DataDirectory = shell.DefaultDataDir;
    if (core.CurrentLogger.UserDirectory)
        window.SetDataPath(shell.UserDataDir);
    if (!EnsureFolder(core.DataDirectory)) {
        const QString failed = core.DataDirectory;
        const QString modelName = TCurrentLogger::ModelName(type, false);
        const QString fallback = QDir(DefaultDataFolder()).filePath(modelName);
        // A folder the environment names stops nothing while the default
        // one can stand in for this run (not below a home folder whose name
        // the program would misspell).
        if (DataFolderVariable().isEmpty() || !DefaultDataFolderUsable() ||
            ShowKelvaraMessage(DataFolderQuestion(failed, fallback), ApplicationTitle(),
                               MB_YESNO | MB_ICONQUESTION) != IDYES) {
            SetError(errorText, CannotCreateDataFolder(failed));
            return false;
        }
        const QString variable = DataFolderVariable();
        UseDefaultDataFolder(true);
        // A user folder that equalled the default follows it to the fallback; a distinct user
        // folder stays.
        if (shell.UserDataDir == shell.DefaultDataDir)
            shell.UserDataDir = fallback;
        shell.DefaultDataDir = fallback;
        core.DataDirectory = fallback;
        if (!core.CurrentLogger.UserDirectory)
            window.SetDataPath(fallback);
        // The fallback itself is tried once; if it cannot be made either, the start fails.
        if (!EnsureFolder(core.DataDirectory)) {
            SetError(errorText, CannotCreateDataFolder(core.DataDirectory));
            return false;
        }
        EventLog::Add(QStringLiteral("Data folder ") + failed + QStringLiteral(" (") + variable +
                      QStringLiteral(") replaced by ") + fallback + QStringLiteral(" for this run"));
    }
    // This checks the data path in use, the user folder or the default one.
    if (!EnsureFolder(window.GetDataPath())) {
        const QString failed = window.GetDataPath();
        // A user folder that cannot be made would stop every start; the
        // default folder, made above, can stand in for it.
        if (!core.CurrentLogger.UserDirectory ||
            ShowKelvaraMessage(UserDataFolderQuestion(failed, shell.ProgramSettingsFile, shell.DefaultDataDir),
                               ApplicationTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            SetError(errorText, CannotCreate(failed));
            return false;
        }
        core.CurrentLogger.UserDirectory = false;
        window.SetDataPath(shell.DefaultDataDir);
        EventLog::Add(QStringLiteral("User data folder ") + failed + QStringLiteral(" replaced by ") +
                      shell.DefaultDataDir);
    }
    return true;
}

QString DataFolderOrigin()
{
    // Without a variable, the text names the default folder and the home variable that moves it.
    // With one, it names the variable and its present value.
    const QString variable = DataFolderVariable();
    if (variable.isEmpty())
        return QStringLiteral("This is the default data folder. The environment variable ") +
               QString::fromLatin1(HomeVariable) +
               QStringLiteral(" moves it: set it to a folder that can be written (the data go to its sub-folder "
                              "data) and start the program again.");
    return QStringLiteral("The data folder ") + DataFolder() + QStringLiteral(" is set by the environment variable ") +
           variable + QStringLiteral(" (") + qEnvironmentVariable(variable.toLatin1().constData()) +
           QStringLiteral(").");
}

QString CannotCreateDataFolder(const QString &folder)
{
    // Lines in these messages are separated by "\r".
    return CannotCreate(folder) + QStringLiteral("\r\r") + DataFolderOrigin();
}

QString DataFolderQuestion(const QString &folder, const QString &defaultFolder)
{
    return CannotCreateDataFolder(folder) + QStringLiteral("\r\rUse the default data folder\r") + defaultFolder +
           QStringLiteral("\rfor this run instead?");
}

QString UserDataFolderQuestion(const QString &folder, const QString &settingsFile, const QString &defaultFolder)
{
    return CannotCreate(folder) + QStringLiteral("\r\rThis user data folder is set as UserDataDirectory in [Path] "
                                                 "(used while UserDef=1 in [Def]) of\r") +
           settingsFile + QStringLiteral("\r\rUse the default data folder\r") + defaultFolder +
           QStringLiteral("\rinstead? This sets UserDef to 0.");
}

} // namespace pelagon
