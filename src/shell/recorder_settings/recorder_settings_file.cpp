/*
 * Maps a TRecorderSettings record to and from the keys of one recorder's settings file. VisitKeys
 * lists, in file order, the keys that apply to the recorder's type and variant. It runs with
 * either a Reader, which fills the fields from the file, or a Writer, which stores them, so
 * reading and writing always cover the same keys. Reading starts from DefaultRecorderSettings and
 * also takes the statistics, the sequence-start timing and the history. Writing also stores the
 * reconversion counter and the history, but leaves the statistics to WriteConversionStatistics.
 */
#include "shell/recorder_settings/recorder_settings_file.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <cstdlib>
#include <limits>

namespace pelagon {

namespace {

// Section names exactly as they stand in existing files; a changed spelling would no longer find
// the keys those files hold.
const QString Path = QStringLiteral("Path");
const QString Meas = QStringLiteral("Measurments");
const QString Communication = QStringLiteral("Communication");
const QString Oor = QStringLiteral("OOR");
const QString Recon = QStringLiteral("LastReconUserDef");
const QString SeqRecon = QStringLiteral("SeqReconNr");
const QString Logic = QStringLiteral("LogicLevel");
const QString Freeze = QStringLiteral("FreezeDef");
const QString History = QStringLiteral("History");
// History keys run from LastMeasurement1 to LastMeasurement20; writing stores at most this many
// and deletes every numbered key past the list.
constexpr int HistoryLength = 20;

// Reads into a field, keeping the field's value (its default) when the key is
// missing or no number; a value present that is no number is added to
// *refused as IniFile::ReadFloat words it.
class Reader {
public:
    // refused may be null, in which case refusals are dropped and the defaults still apply.
    Reader(const IniFile &ini, QStringList *refused) : ini_(ini), refused_(refused) {}
    void Bool(const QString &s, const QString &k, bool &v) { v = ini_.ReadBool(s, k, v); }
    void Int(const QString &s, const QString &k, std::int32_t &v) { v = ini_.ReadInteger(s, k, v); }
    // The full integer is read and then cut to 16 bits, so a stored 70000 comes back as 4464
    // (70000 - 65536) without being refused.
    void Int16(const QString &s, const QString &k, std::int16_t &v)
    {
        // Stored as 16 bits, as the recorders count.
        v = std::int16_t(ini_.ReadInteger(s, k, v));
    }
    void Float(const QString &s, const QString &k, double &v)
    {
        // ReadFloat fills refusal only for a value that is present but no number; a missing key
        // leaves it empty and reports nothing.
        QString refusal;
        v = ini_.ReadFloat(s, k, v, &refusal);
        if (!refusal.isEmpty() && refused_)
            refused_->append(refusal);
    }
    // A date is kept as its floating-point value, so an unreadable date is refused and reported
    // like any other float.
    void Date(const QString &s, const QString &k, TDateTime &v) { Float(s, k, v.value); }
    void String(const QString &s, const QString &k, QString &v) { v = ini_.ReadString(s, k, v); }

private:
    const IniFile &ini_;
    QStringList *refused_;
};

// Has the same method names as Reader, so VisitKeys compiles for both; every call writes its key
// whatever the stored value was.
class Writer {
public:
    explicit Writer(IniFile &ini) : ini_(ini) {}
    void Bool(const QString &s, const QString &k, bool v) { ini_.WriteBool(s, k, v); }
    void Int(const QString &s, const QString &k, std::int32_t v) { ini_.WriteInteger(s, k, v); }
    void Int16(const QString &s, const QString &k, std::int16_t v) { ini_.WriteInteger(s, k, v); }
    void Float(const QString &s, const QString &k, double v) { ini_.WriteFloat(s, k, v); }
    void Date(const QString &s, const QString &k, TDateTime v) { ini_.WriteFloat(s, k, v.value); }
    void String(const QString &s, const QString &k, const QString &v) { ini_.WriteString(s, k, v); }

private:
    IniFile &ini_;
};

// The switch and at-retrieve keys use the short prefix and the value key uses the long one. For
// temperature that gives TAdjustOffsetOn, TempAdjust and TAdjusAtRetrieve. withStart adds the
// FromPoint key, which only salinity uses.
template <class Io, class S>
void Offset(Io &io, const QString &shortPrefix, const QString &longPrefix, S &offset, bool withStart)
{
    io.Bool(Meas, shortPrefix + QStringLiteral("AdjustOffsetOn"), offset.On);
    io.Float(Meas, longPrefix + QStringLiteral("Adjust"), offset.Value);
    io.Bool(Meas, shortPrefix + QStringLiteral("AdjusAtRetrieve"), offset.AtRetrieve);
    if (withStart)
        io.Int(Meas, shortPrefix + QStringLiteral("OffsetFromPoint"), offset.FromPoint);
}

// The key list sets how many entries are visited, so limits must hold at least keys.size()
// entries. Each list here has six keys, min then max for each axis.
template <class Io, class L>
void Limits(Io &io, const QStringList &keys, L &limits)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        io.Int16(Meas, keys.at(i), limits[std::size_t(i)]);
}

// North and magnetic limits belong to the settings, while the Stat lists are the conversion
// statistics, which VisitKeys never touches.
const QStringList NorthKeys{"N_Xmin", "N_Xmax", "N_Ymin", "N_Ymax", "N_Zmin", "N_Zmax"};
const QStringList StatXyzKeys{"StatX_min", "StatX_max", "StatY_min", "StatY_max", "StatZ_min", "StatZ_max"};
const QStringList MagneticKeys{"Umin", "Umax", "Vmin", "Vmax", "Wmin", "Wmax"};
const QStringList StatUvwKeys{"StatU_min", "StatU_max", "StatV_min", "StatV_max", "StatW_min", "StatW_max"};

// Pitch-roll and tilt types share the two-axis adjustment keys, the north limits and the XYZ
// statistics.
bool TwoAxisKeys(TLoggerType type)
{
    return PitchRollTypes[type] || TiltTypes[type];
}

// The compass and the heading-tilt types use the magnetic keys and the UVW statistics.
bool MagneticKeysApply(TLoggerType type)
{
    return type == TesselCompassNr || HeadingTiltTypes[type];
}

// Every key but the statistics, the reconversion counter and the history, in
// the file's order; S is const for writing.
template <class Io, class S>
void VisitKeys(Io &io, S &s, const TRecorderSettingsContext &context)
{
    // The type selects which blocks run. A key of a block that does not apply is neither read nor
    // written, so its field keeps its default on reading.
    const TLoggerType type = context.Type;
    io.String(Path, QStringLiteral("DataPath"), s.DataPath);
    io.Int(Meas, QStringLiteral("LastUplSeqNr"), s.LastUplSeqNr);
    io.Int(Meas, QStringLiteral("LastUplNrData"), s.LastUplNrData);
    io.Int(Meas, QStringLiteral("LastUplNrByte"), s.LastUplNrByte);
    Offset(io, QStringLiteral("T"), QStringLiteral("Temp"), s.TemperatureOffset, false);
    io.Bool(Meas, QStringLiteral("TempOCRLinCalcOn"), s.TemperatureLinCalcOn);
    io.Bool(Meas, QStringLiteral("TempOCRLinCalcAtRetrieve"), s.TemperatureLinCalcAtRetrieve);
    if (PressureTypes[type]) {
        Offset(io, QStringLiteral("P"), QStringLiteral("Press"), s.PressureOffset, false);
        io.Bool(Meas, QStringLiteral("DensityAdjusAtRetrieve"), s.DensityAdjustAtRetrieve);
        io.Bool(Meas, QStringLiteral("UseSWD"), s.UseSWD);
        io.Bool(Meas, QStringLiteral("OCRLinCalcAtRetrieve"), s.PressureLinCalcAtRetrieve);
    }
    if (type == TesselBirdNr) {
        Offset(io, QStringLiteral("L"), QStringLiteral("Light"), s.LightOffset, false);
        io.Bool(Meas, QStringLiteral("LightOCRLinCalcAtRetrieve"), s.LightLinCalcAtRetrieve);
    }
    // Salinity is the only offset stored with a starting point.
    if (TesselCtdTypes[type])
        Offset(io, QStringLiteral("Sal"), QStringLiteral("Sal"), s.SalinityOffset, true);
    if (type == Vostrel3DNr) {
        io.Float(Meas, QStringLiteral("3D-XAdjust"), s.XAdjust);
        io.Float(Meas, QStringLiteral("3D-YAdjust"), s.YAdjust);
        io.Float(Meas, QStringLiteral("3D-ZAdjust"), s.ZAdjust);
        io.Bool(Meas, QStringLiteral("3DAdjusAtRetrieve"), s.Adjust3DAtRetrieve);
    }
    if (TwoAxisKeys(type)) {
        // XAdjust and YAdjust are the same fields the 3D and tilt blocks use. For a tilt type this
        // block and the tilt block both run, so writing stores the same values under the 2D- and
        // Tilt- keys.
        io.Float(Meas, QStringLiteral("2D-XAdjust"), s.XAdjust);
        io.Float(Meas, QStringLiteral("2D-YAdjust"), s.YAdjust);
        io.Bool(Meas, QStringLiteral("2DAdjusAtRetrieve"), s.AdjustAtRetrieve);
        io.Bool(Meas, QStringLiteral("NOrigoAtRetrieve"), s.NOrigoAtRetrieve);
        Limits(io, NorthKeys, s.NorthLimits);
    }
    if (TiltTypes[type]) {
        // Read after the two-axis keys, so these win.
        io.Float(Meas, QStringLiteral("Tilt-XAdjust"), s.XAdjust);
        io.Float(Meas, QStringLiteral("Tilt-YAdjust"), s.YAdjust);
        io.Float(Meas, QStringLiteral("Tilt-ZAdjust"), s.ZAdjust);
        io.Bool(Meas, QStringLiteral("TiltAdjusAtRetrieve"), s.TiltAdjustAtRetrieve);
        io.Bool(Meas, QStringLiteral("TiltNewOrigoRetrieve"), s.TiltNewOrigoRetrieve);
    }
    if (MagneticKeysApply(type)) {
        io.Float(Meas, QStringLiteral("Magnetic-Adjust"), s.MagneticAdjust);
        // This is the same field as 2DAdjusAtRetrieve. Where both blocks apply, the magnetic key
        // is visited last and its value wins on reading.
        io.Bool(Meas, QStringLiteral("MagneticAdjusAtRetrieve"), s.AdjustAtRetrieve);
        io.Bool(Meas, QStringLiteral("MagneticNOrigoAtRetrieve"), s.MagneticNOrigoAtRetrieve);
        Limits(io, MagneticKeys, s.MagneticLimits);
    }
    // VariantSuffix is -1 when no T variant applies, so these keys appear only for a recorder
    // whose suffix is 2.
    if (context.VariantSuffix == 2) {
        io.Bool(Meas, QStringLiteral("TempCorPonly"), s.TempCorPonly);
        io.Float(Meas, QStringLiteral("JustPTref"), s.JustPTref);
    }
    if ((type == TesselCTDNr || type == VostrelCTDnr) && context.VariantSuffix == 3)
        io.Float(Meas, QStringLiteral("CTPref"), s.CTPref);

    // UOR and the four general limits are kept for every type; the pressure, conductivity, X/Y and
    // Z limits follow the type.
    auto &u = s.UserLimits;
    io.Int(Oor, QStringLiteral("UOR"), s.UOR);
    io.Int(Oor, QStringLiteral("UDVMax"), u.UDVMax);
    io.Int(Oor, QStringLiteral("UDVMin"), u.UDVMin);
    io.Int(Oor, QStringLiteral("UUVMax"), u.UUVMax);
    io.Int(Oor, QStringLiteral("UUVMin"), u.UUVMin);
    if (PressureTypes[type]) {
        io.Int(Oor, QStringLiteral("UPDVMax"), u.UPDVMax);
        io.Int(Oor, QStringLiteral("UPDVMin"), u.UPDVMin);
        io.Int(Oor, QStringLiteral("UPUVMax"), u.UPUVMax);
        io.Int(Oor, QStringLiteral("UPUVMin"), u.UPUVMin);
    }
    if (TesselCtdTypes[type]) {
        io.Int(Oor, QStringLiteral("UCDVMax"), u.UCDVMax);
        io.Int(Oor, QStringLiteral("UCDVMin"), u.UCDVMin);
        io.Int(Oor, QStringLiteral("UCUVMax"), u.UCUVMax);
        io.Int(Oor, QStringLiteral("UCUVMin"), u.UCUVMin);
        io.Int(Oor, QStringLiteral("USUVMax"), u.USUVMax);
        io.Int(Oor, QStringLiteral("USUVMin"), u.USUVMin);
    }
    if (type == Vostrel3DNr || type == TesselPRNr || type == TesselCompassNr || type == TesselLogicPRNr) {
        io.Int(Oor, QStringLiteral("UXDVMax"), u.UXDVMax);
        io.Int(Oor, QStringLiteral("UXDVMin"), u.UXDVMin);
        io.Int(Oor, QStringLiteral("UXUVMax"), u.UXUVMax);
        io.Int(Oor, QStringLiteral("UXUVMin"), u.UXUVMin);
        io.Int(Oor, QStringLiteral("UYDVMax"), u.UYDVMax);
        io.Int(Oor, QStringLiteral("UYDVMin"), u.UYDVMin);
        io.Int(Oor, QStringLiteral("UYUVMax"), u.UYUVMax);
        io.Int(Oor, QStringLiteral("UYUVMin"), u.UYUVMin);
    }
    if (type == Vostrel3DNr) {
        io.Int(Oor, QStringLiteral("UZDVMax"), u.UZDVMax);
        io.Int(Oor, QStringLiteral("UZDVMin"), u.UZDVMin);
        io.Int(Oor, QStringLiteral("UZUVMax"), u.UZUVMax);
        io.Int(Oor, QStringLiteral("UZUVMin"), u.UZUVMin);
    }

    // The reconversion range; EndNr's default is the type's largest measurement count, taken from
    // DefaultRecorderSettings.
    io.Int(Recon, QStringLiteral("StartNr"), s.StartNr);
    io.Int(Recon, QStringLiteral("EndNr"), s.EndNr);
    io.Date(Recon, QStringLiteral("StartDate"), s.StartDate);
    io.Date(Recon, QStringLiteral("StartTime"), s.StartTime);
    if (type == TarnelTxNr)
        io.Date(Recon, QStringLiteral("TransmissionDateTime"), s.TransmissionDateTime);

    if (LogicTypes[type]) {
        io.Bool(Logic, QStringLiteral("Change"), s.LogicChange);
        io.Int16(Logic, QStringLiteral("Value"), s.LogicValue);
    }
    if (PressureTypes[type]) {
        io.Bool(Freeze, QStringLiteral("UseFreeze"), s.UseFreeze);
        io.Int(Freeze, QStringLiteral("From"), s.FreezeFrom);
        io.Int(Freeze, QStringLiteral("To"), s.FreezeTo);
        io.Float(Freeze, QStringLiteral("Temp"), s.FreezeTemp);
    }
}

} // namespace

// The type's maximum is clamped into int32. A table value of 4294967295 gives EndNr 2147483647,
// while smaller counts pass through unchanged.
TRecorderSettings DefaultRecorderSettings(TLoggerType type)
{
    TRecorderSettings settings;
    const std::uint32_t most = RecorderTypes[type].MaxMeasurements;
    settings.EndNr = std::int32_t(std::min<std::uint32_t>(most, std::numeric_limits<std::int32_t>::max()));
    return settings;
}

TRecorderSettings ReadRecorderSettings(const IniFile &ini, const TRecorderSettingsContext &context,
                                       QStringList *refused)
{
    // Every field starts at the type's default, so a missing key or a refused number leaves that
    // default in the result.
    TRecorderSettings settings = DefaultRecorderSettings(context.Type);
    Reader reader(ini, refused);
    VisitKeys(reader, settings, context);
    // The statistics are read only for the types they apply to, yet WriteConversionStatistics
    // writes all twelve for any type.
    if (TwoAxisKeys(context.Type))
        Limits(reader, StatXyzKeys, settings.StatisticsXYZ);
    if (MagneticKeysApply(context.Type))
        Limits(reader, StatUvwKeys, settings.StatisticsUVW);
    // Read for every type. Because it is written only when above 0, a 0 leaves whatever value the
    // file already holds.
    reader.Int(Communication, QStringLiteral("NmsMeasDD"), settings.NmsMeasDD);
    // Empty entries are skipped, so gaps close up. Stored entries 1 = a, 2 empty and 3 = c load as
    // [a, c], and the next write stores them as 1 and 2 and deletes key 3.
    for (int n = 1; n <= HistoryLength; ++n) {
        const QString entry = ini.ReadString(History, QStringLiteral("LastMeasurement") + QString::number(n), {});
        if (!entry.isEmpty())
            settings.History.append(entry);
    }
    return settings;
}

void WriteRecorderSettings(IniFile &ini, const TRecorderSettings &settings, const TRecorderSettingsContext &context)
{
    Writer writer(ini);
    VisitKeys(writer, settings, context);
    // A zero or negative value leaves the stored key as it was instead of overwriting it.
    if (settings.NmsMeasDD > 0)
        writer.Int(Communication, QStringLiteral("NmsMeasDD"), settings.NmsMeasDD);
    // The counter is kept under the context's sequence number, the same key ReadSeqReconNr reads.
    WriteSeqReconNr(ini, context.SeqNumber, context.SeqReconNr);
    for (qsizetype i = 0; i < settings.History.size() && i < HistoryLength; ++i)
        writer.String(History, QStringLiteral("LastMeasurement") + QString::number(i + 1), settings.History.at(i));
    // Entries of an earlier, longer list would come back at the next load.
    for (qsizetype i = settings.History.size(); i < HistoryLength; ++i)
        ini.DeleteKey(History, QStringLiteral("LastMeasurement") + QString::number(i + 1));
}

// Writes the XYZ and UVW sets for any type, outside VisitKeys, so saving the settings and saving
// the statistics stay separate.
void WriteConversionStatistics(IniFile &ini, const TRecorderSettings &settings)
{
    Writer writer(ini);
    Limits(writer, StatXyzKeys, settings.StatisticsXYZ);
    Limits(writer, StatUvwKeys, settings.StatisticsUVW);
}

// The key is the sequence number written as decimal text. A missing key gives 0, and the value is
// cut to 16 bits as Int16 does.
std::int16_t ReadSeqReconNr(const IniFile &ini, std::int32_t seqNumber)
{
    return std::int16_t(ini.ReadInteger(SeqRecon, QString::number(seqNumber), 0));
}

void WriteSeqReconNr(IniFile &ini, std::int32_t seqNumber, std::int16_t count)
{
    ini.WriteInteger(SeqRecon, QString::number(seqNumber), count);
}

} // namespace pelagon
