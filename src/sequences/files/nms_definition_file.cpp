/*
 * Moves measurement-sequence definitions between the definition record in the sequence state and
 * small INI files. WriteNmsDefinition and ReadNmsDefinition map the record to and from keys,
 * choosing the sections they touch by the recorder type. SaveNmsDefinitionFile and
 * LoadNmsDefinitionFile wrap them with a name check, folder creation, a load and a save.
 * DecodeImageNmsDefinition fills the same record from the core's settings image, and
 * SaveImageNmsDefinition chains it into a save. The template list is a separate file holding four
 * parallel string lists plus a count and an index; it is read whole or appended to one entry at a
 * time. The template name and description live in the core's template settings, so reading a file
 * or saving kinds 1..3 also changes what the list records next.
 */
#include "sequences/files/nms_definition_file.h"

#include "core/images/image_timing.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/base_name.h"
#include "platform/app_paths.h"
#include "platform/utf8_text.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace pelagon {

namespace {

const QString Gen = QStringLiteral("Gen");
const QString Start = QStringLiteral("Start");
const QString I = QStringLiteral("I");
const QString MI = QStringLiteral("MI");
const QString GPS = QStringLiteral("GPS");
const QString GpsSi = QStringLiteral("GPS-SI");
const QString GpsFps = QStringLiteral("GPS-FPS");
const QString MGPS = QStringLiteral("MGPS");

// The spin boxes' ranges, which a value read from a file is clamped into.
struct TRange {
    int Low;
    int High;
};
// Hours and Seconds both allow 0..99 while Minutes stops at 59. Count starts at 1, so a row count
// read from a file is never zero; Word allows zero.
constexpr TRange Hours{0, 99};
constexpr TRange Minutes{0, 59};
constexpr TRange Seconds{0, 99};
constexpr TRange Count{1, 65535};
constexpr TRange Word{0, 65535};
constexpr TRange Counter{0, 255};
constexpr TRange Choice{0, 2};
constexpr TRange Flag{0, 1};

// For these types the writer and reader add the I1 and I2 sections, and the image decoder returns
// after filling the two intervals, leaving rows, sequence and GPS data as they were.
bool IsTwoIntervalType(TLoggerType type)
{
    return ClassicVostrelTypes[type];
}

// The type table's model name converted from UTF-8; it is the PT default when reading and the
// model name stored on save.
QString ModelNameOf(TLoggerType type)
{
    return Utf8ToQString(RecorderTypes[type].ModelName);
}

// Appends k to the key, so K("Dh", 3) gives "Dh3"; every numbered key of the file is built this
// way.
QString K(const char *key, int k)
{
    return QString::fromLatin1(key) + QString::number(k);
}

// A number of the file, clamped; a missing key or a non-number gives the default.
int ReadClamped(const IniFile &ini, const QString &section, const QString &key, int defaultValue, TRange range)
{
    // The text is trimmed first, so " 12 " reads as 12. An empty string, which is what a missing
    // key returns, fails toLongLong and gives the default. Reading as 64-bit before clamping keeps
    // a value such as 99999999999 from wrapping: it clamps to range.High.
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return defaultValue;
    return static_cast<int>(std::clamp<qlonglong>(value, range.Low, range.High));
}

// An hour or minute of the start: the value only when it is a number in range.
std::optional<int> ReadStrict(const IniFile &ini, const QString &section, const QString &key, int defaultValue,
                              TRange range)
{
    // Only a missing key takes the default. Unlike ReadClamped, a key that is present but empty,
    // non-numeric or out of range gives nullopt, so the caller can reject the file; SHour=24 with
    // range 0..23 gives nullopt.
    if (!ini.ValueExists(section, key))
        return defaultValue;
    bool ok = false;
    const qlonglong value = ini.ReadString(section, key, QString()).trimmed().toLongLong(&ok);
    if (!ok || value < range.Low || value > range.High)
        return std::nullopt;
    return static_cast<int>(value);
}

// Narrowing to 16 bits loses nothing for the callers here: each passes a value already clamped to
// a range that ends at or below 65535.
std::uint16_t U16(int value)
{
    return static_cast<std::uint16_t>(value);
}

void ShowError(const QString &text, const QString &caption)
{
    ShowKelvaraMessage(text, caption, MB_OK | MB_ICONERROR);
}

// Low byte first: registers holding 16 and 2 give 16 + 2*256 = 528.
std::uint16_t Word16(const RegisterImage &image, RegisterImage::Register a)
{
    return static_cast<std::uint16_t>(image[a] + 256 * image[a + 1]);
}

// Reads the file at path into ini (a missing one reads as empty). A file that
// is there but cannot be read is told and logged, and false: it is neither
// taken for a missing one nor saved over, which would lose what it holds.
bool LoadOrTell(IniFile &ini, const QString &path)
{
    if (ini.LoadFile(path))
        return true;
    ShowLoggedFailure(ini.ErrorString(), QStringLiteral("File error"));
    return false;
}

} // namespace

// A reference, so assigning through it changes the shared template settings; slot 0 also names
// kind 0 files.
QString &NmsTemplateName()
{
    return Core().TemplateSettings.TemplateNames[0];
}

QString &NmsFileDescription()
{
    // Overwritten by ReadNmsDefinition on every successful start check and by
    // SaveNmsDefinitionFile for kinds 1..3; SaveTemplateList stores it as an entry's Desc.
    return Core().TemplateSettings.TemplateNames[1];
}

QString NmsFolder()
{
    const QString folder = Sequences().NmsDirectory;
    // An empty setting falls back to NMS under the data folder; the result is computed on each
    // call, so a changed setting applies at once.
    return folder.isEmpty() ? DataFolder() + QStringLiteral("/NMS") : folder;
}

QString TemplateListPath()
{
    const QString file = Sequences().TemplateListFile;
    return file.isEmpty() ? DataFolder() + QStringLiteral("/Templets.INI") : file;
}

QString NmsDefinitionBaseName(int kind)
{
    // Kinds 1..3 have fixed file names, and kind 0 and any other value use the current template
    // name, which callers still check with IsPlainBaseName.
    switch (kind) {
    case NmsRecorderKind: return QStringLiteral("MS-RID");
    case NmsMeasurementKind: return QStringLiteral("MS-MID");
    case NmsOnlineKind: return QStringLiteral("MS-ONL");
    default: return NmsTemplateName();
    }
}

void WriteNmsDefinition(IniFile &ini, const TNmsFileRecord &record, TDateTime start, TLoggerType type)
{
    ini.WriteString(Gen, QStringLiteral("Desc"), NmsFileDescription());
    ini.WriteString(Gen, QStringLiteral("PT"), record.NmsFileModelName);
    ini.WriteInteger(Gen, QStringLiteral("PTNr"), static_cast<int>(type) + 1);
    ini.WriteInteger(Gen, QStringLiteral("IM"), record.NmsFileMultiInterval);

    int hour = 0, minute = 0, second = 0, msec = 0;
    // Only hour and minute are kept, with seconds dropped. SDate is the whole-day part, so a start
    // of 45000.75 writes SDate=45000, SHour=18, SMin=0.
    DecodeTime(start, hour, minute, second, msec);
    ini.WriteInteger(Start, QStringLiteral("SDate"), static_cast<int>(std::floor(start.value)));
    ini.WriteInteger(Start, QStringLiteral("SHour"), hour);
    ini.WriteInteger(Start, QStringLiteral("SMin"), minute);

    // Slot order is hours, minutes, seconds, primary choice, secondary count; the reader fills the
    // same slots in the same order.
    const auto &in = record.NmsFileInterval;
    ini.WriteInteger(I, QStringLiteral("h"), in[0]);
    ini.WriteInteger(I, QStringLiteral("m"), in[1]);
    ini.WriteInteger(I, QStringLiteral("s"), in[2]);
    ini.WriteInteger(I, QStringLiteral("Primary"), in[3]);
    ini.WriteInteger(I, QStringLiteral("Secondary"), in[4]);

    if (IsTwoIntervalType(type)) {
        for (int n = 1; n <= 2; ++n) {
            const auto &iv = n == 1 ? record.NmsFileInterval1 : record.NmsFileInterval2;
            // Sections are I1 and I2, with keys carrying the same suffix: h1 lives in I1, h2 in
            // I2.
            const QString section = QStringLiteral("I") + QString::number(n);
            ini.WriteInteger(section, K("h", n), iv[0]);
            ini.WriteInteger(section, K("m", n), iv[1]);
            ini.WriteInteger(section, K("s", n), iv[2]);
            ini.WriteInteger(section, K("n", n), iv[3]);
        }
    }
    if (TesselLineTypes[type]) {
        // Keys 1..7 map to row k-1; each row's primary choice is kept in NmsFilePrimary beside the
        // rows, not in the row itself.
        for (int k = 1; k <= 7; ++k) {
            const TIntervalRow &row = record.NmsFileRows[k - 1];
            ini.WriteInteger(MI, K("Dh", k), row.Dh);
            ini.WriteInteger(MI, K("Dm", k), row.Dm);
            ini.WriteInteger(MI, K("Ds", k), row.Ds);
            ini.WriteInteger(MI, K("Dn", k), row.Dn);
            ini.WriteInteger(MI, K("Dg", k), row.Dg);
            ini.WriteInteger(MI, K("Prim", k), record.NmsFilePrimary[k - 1]);
            ini.WriteBool(MI, K("Dsb", k), row.Dsb);
            ini.WriteBool(MI, K("Drf", k), row.Drf);
            // Dbl<k> and DBL<k> are one key, keys ignoring case: written once.
            ini.WriteBool(MI, K("Dbl", k), row.Dbl);
            ini.WriteBool(MI, K("Dacc", k), row.Dacc);
            ini.WriteBool(MI, K("DB10", k), row.DB10);
            ini.WriteBool(MI, K("DB15", k), row.DB15);
            ini.WriteBool(MI, K("DB5", k), row.DB5);
        }
        // Fourteen DIS entries; the reader clamps each into 1..7.
        for (int k = 1; k <= 14; ++k)
            ini.WriteInteger(MI, K("DIS", k), record.NmsFileSequence[k - 1]);
    }
    // GPS sections only for the GPS type. MgpsPrimary is a byte and is turned into a bool before
    // WriteBool.
    if (type == TesselGPSNr) {
        const TNmsFileGps &gps = record.NmsFileGps;
        ini.WriteInteger(GPS, QStringLiteral("Good"), gps.Good);
        ini.WriteInteger(GPS, QStringLiteral("AG"), gps.AfterGood);
        ini.WriteInteger(GPS, QStringLiteral("DoSI"), gps.DoSpecial);
        ini.WriteBool(GPS, QStringLiteral("Prim"), gps.Primary);
        // The key arrays fix the slot order: Correction, SpecialInterval and Position map to these
        // keys by index, and the reader uses the same arrays.
        const char *cor[] = {"Cor-H", "Cor-M", "Cor-N0", "Cor-N1"};
        for (int j = 0; j < 4; ++j)
            ini.WriteInteger(GPS, QString::fromLatin1(cor[j]), gps.Correction[j]);
        const char *si[] = {"h", "m", "s", "n"};
        for (int j = 0; j < 4; ++j)
            ini.WriteInteger(GpsSi, QString::fromLatin1(si[j]), gps.SpecialInterval[j]);
        const char *fps[] = {"NS", "EW", "BK", "LK", "PRC"};
        for (int j = 0; j < 5; ++j)
            ini.WriteInteger(GpsFps, QString::fromLatin1(fps[j]), gps.Position[j]);
        for (int k = 1; k <= 7; ++k) {
            ini.WriteBool(MGPS, K("Prim", k), gps.MgpsPrimary[k - 1] != 0);
            ini.WriteInteger(MGPS, K("SIDef", k), gps.MgpsSpecial[k - 1]);
            ini.WriteInteger(MGPS, K("AG", k), gps.MgpsAfterGood[k - 1]);
        }
    }
}

bool ReadNmsDefinition(const IniFile &ini, TNmsFileRecord &record, TDateTime &start, TLoggerType type,
                       QString *badKey)
{
    // The start is checked before anything is stored, so a bad hour or minute
    // leaves the record as it was.
    const std::optional<int> hour = ReadStrict(ini, Start, QStringLiteral("SHour"), 23, {0, 23});
    const std::optional<int> minute = ReadStrict(ini, Start, QStringLiteral("SMin"), 50, {0, 59});
    // A missing SHour or SMin is not an error, since they default to 23 and 50. When both are bad,
    // badKey names SHour, the first one checked.
    if (!hour || !minute) {
        if (badKey)
            *badKey = !hour ? QStringLiteral("SHour") : QStringLiteral("SMin");
        return false;
    }

    const TSequenceSettings &settings = Sequences().Nms.Settings;
    // Fields are read into a copy and written back together at the end. Fields of sections this
    // type does not use keep the values the record already had.
    TNmsFileRecord r = record;
    // The description goes straight to the shared template settings, not into the record, and is
    // set even though the record is committed later.
    NmsFileDescription() = ini.ReadString(Gen, QStringLiteral("Desc"), QStringLiteral("Default"));
    r.NmsFileModelName = ini.ReadString(Gen, QStringLiteral("PT"), ModelNameOf(type));
    // Clamping PTNr into 0..LoggerTypeCount and then subtracting one gives -1..LoggerTypeCount-1,
    // so PTNr=0 yields -1. Sections are still chosen by type, not by this index.
    r.NmsFileModelIndex =
        ReadClamped(ini, Gen, QStringLiteral("PTNr"), static_cast<int>(type) + 1, {0, static_cast<int>(LoggerTypeCount)}) - 1;
    // A missing IM takes the current multi-interval setting: 1 when it is on, 0 when it is off.
    r.NmsFileMultiInterval =
        static_cast<std::int16_t>(ReadClamped(ini, Gen, QStringLiteral("IM"), settings.MultiIntervalMode ? 1 : 0, Flag));

    // Day numbers outside 1899..9999 would not decode as a start: clamped.
    const int today = static_cast<int>(TodayDate().value);
    const int date = ReadClamped(ini, Start, QStringLiteral("SDate"), today, {0, 2958465});
    // The start is the day number plus the checked hour and minute, with seconds zero;
    // SDate=45000, SHour=18, SMin=30 gives about 45000.7708.
    const TDateTime newStart(date + EncodeTime(*hour, *minute, 0, 0).value);

    auto &in = r.NmsFileInterval;
    in[0] = U16(ReadClamped(ini, I, QStringLiteral("h"), 0, Hours));
    in[1] = U16(ReadClamped(ini, I, QStringLiteral("m"), 1, Minutes));
    in[2] = U16(ReadClamped(ini, I, QStringLiteral("s"), 0, Seconds));
    in[3] = U16(ReadClamped(ini, I, QStringLiteral("Primary"), 0, Choice));
    in[4] = U16(ReadClamped(ini, I, QStringLiteral("Secondary"), 0, Counter));

    if (IsTwoIntervalType(type)) {
        for (int n = 1; n <= 2; ++n) {
            auto &iv = n == 1 ? r.NmsFileInterval1 : r.NmsFileInterval2;
            const QString section = QStringLiteral("I") + QString::number(n);
            iv[0] = U16(ReadClamped(ini, section, K("h", n), 0, Hours));
            iv[1] = U16(ReadClamped(ini, section, K("m", n), 1, Minutes));
            iv[2] = U16(ReadClamped(ini, section, K("s", n), 0, Seconds));
            // n defaults to 65000 and may be 0, while an MI row's Dn has a floor of 1.
            iv[3] = U16(ReadClamped(ini, section, K("n", n), 65000, Word));
        }
    }
    if (TesselLineTypes[type]) {
        // After clamping into 0..1, any positive number reads as true, and a missing key or
        // non-numeric text reads as false.
        auto flag = [&](const char *key, int k) { return ReadClamped(ini, MI, K(key, k), 0, Flag) != 0; };
        for (int k = 1; k <= 7; ++k) {
            TIntervalRow &row = r.NmsFileRows[k - 1];
            row.Dh = U16(ReadClamped(ini, MI, K("Dh", k), 0, Hours));
            row.Dm = U16(ReadClamped(ini, MI, K("Dm", k), 1, Minutes));
            row.Ds = U16(ReadClamped(ini, MI, K("Ds", k), 0, Seconds));
            // Rows default to one minute repeated 10000 times; Dg is capped at 255.
            row.Dn = U16(ReadClamped(ini, MI, K("Dn", k), 10000, Count));
            row.Dg = U16(ReadClamped(ini, MI, K("Dg", k), 0, Counter));
            r.NmsFilePrimary[k - 1] = U16(ReadClamped(ini, MI, K("Prim", k), 0, Choice));
            row.Dsb = flag("Dsb", k);
            row.Drf = flag("Drf", k);
            row.Dbl = flag("Dbl", k);
            row.Dacc = flag("Dacc", k);
            row.DB10 = flag("DB10", k);
            row.DB15 = flag("DB15", k);
            row.DB5 = flag("DB5", k);
        }
        for (int k = 1; k <= 14; ++k)
            r.NmsFileSequence[k - 1] = static_cast<std::uint8_t>(ReadClamped(ini, MI, K("DIS", k), 1, {1, 7}));
    }
    if (type == TesselGPSNr) {
        TNmsFileGps &gps = r.NmsFileGps;
        gps.Good = static_cast<std::int16_t>(ReadClamped(ini, GPS, QStringLiteral("Good"), 0, Choice));
        gps.AfterGood = static_cast<std::int16_t>(ReadClamped(ini, GPS, QStringLiteral("AG"), 0, Choice));
        gps.DoSpecial = static_cast<std::int16_t>(ReadClamped(ini, GPS, QStringLiteral("DoSI"), 0, Choice));
        // Prim defaults to true, while the other GPS choices default to 0.
        gps.Primary = ReadClamped(ini, GPS, QStringLiteral("Prim"), 1, Flag) != 0;
        const char *cor[] = {"Cor-H", "Cor-M", "Cor-N0", "Cor-N1"};
        for (int j = 0; j < 4; ++j)
            gps.Correction[j] = U16(ReadClamped(ini, GPS, QString::fromLatin1(cor[j]), settings.GpsCorrection[j], Word));
        const char *si[] = {"h", "m", "s", "n"};
        // Defaults and ranges line up with the si keys by index: a missing GPS-SI section gives
        // h=0, m=1, s=0, n=1.
        const int siDefault[] = {0, 1, 0, 1};
        const TRange siRange[] = {Hours, Minutes, Seconds, Count};
        for (int j = 0; j < 4; ++j)
            gps.SpecialInterval[j] = U16(ReadClamped(ini, GpsSi, QString::fromLatin1(si[j]), siDefault[j], siRange[j]));
        const char *fps[] = {"NS", "EW", "BK", "LK", "PRC"};
        // Defaults by slot are NS=1, EW=0, BK=60, LK=20, PRC=3; BK is clamped to at most 90 and LK
        // to at most 180.
        const int fpsDefault[] = {1, 0, 60, 20, 3};
        const TRange fpsRange[] = {Flag, Flag, {0, 90}, {0, 180}, {0, 3}};
        for (int j = 0; j < 5; ++j)
            gps.Position[j] =
                static_cast<std::uint8_t>(ReadClamped(ini, GpsFps, QString::fromLatin1(fps[j]), fpsDefault[j], fpsRange[j]));
        for (int k = 1; k <= 7; ++k) {
            gps.MgpsPrimary[k - 1] = static_cast<std::uint8_t>(ReadClamped(ini, MGPS, K("Prim", k), 0, Flag));
            gps.MgpsSpecial[k - 1] = static_cast<std::uint8_t>(ReadClamped(ini, MGPS, K("SIDef", k), 0, Choice));
            gps.MgpsAfterGood[k - 1] = static_cast<std::uint8_t>(ReadClamped(ini, MGPS, K("AG", k), 0, Choice));
        }
    }
    // Record and start are committed together, and only here, after the start check has passed.
    record = r;
    start = newStart;
    return true;
}

bool SaveNmsDefinitionFile(int kind, TDateTime start)
{
    // For kinds 1..3 the shared description is rebuilt from the current recorder; kind 0 keeps the
    // description already set.
    const TCurrentLogger &logger = Core().CurrentLogger;
    TNmsFileRecord &record = Sequences().Nms.File;
    switch (kind) {
    case NmsRecorderKind:
        NmsFileDescription() = QStringLiteral("Selected Recorder ") + logger.RecorderID + QStringLiteral(" MS-definition");
        break;
    case NmsMeasurementKind:
        NmsFileDescription() = QStringLiteral("Selected measurement sequence nr. ") + QString::number(logger.SeqNumber)
                               + QStringLiteral(" for Recoder ") + logger.RecorderID;
        break;
    case NmsOnlineKind:
        NmsFileDescription() = QStringLiteral("On line Recorder ") + logger.RecorderID + QStringLiteral(" MS-definition");
        break;
    default: break;
    }
    const QString name = NmsDefinitionBaseName(kind);
    // Checked before the record is touched, so a bad name leaves the record and file unchanged,
    // though a description set above stays.
    if (!IsPlainBaseName(name)) {
        ShowError(QStringLiteral("\"") + name + QStringLiteral("\" cannot name a file in the NMS folder"),
                  QStringLiteral("Template name error"));
        return false;
    }
    // The record is changed in place: its model name becomes that of the current logger before it
    // is written.
    record.NmsFileModelName = ModelNameOf(logger.Model);
    EnsureFolder(NmsFolder());
    IniFile ini;
    // The existing file is loaded and written over key by key, so sections this type does not
    // write survive from the earlier file.
    if (!LoadOrTell(ini, NmsFolder() + u'/' + name + QStringLiteral(".INI")))
        return false;
    WriteNmsDefinition(ini, record, start, logger.Model);
    if (!ini.Save()) {
        ShowLoggedFailure(ini.ErrorString(), QStringLiteral("File error"));
        return false;
    }
    return true;
}

bool LoadNmsDefinitionFile(TDateTime &start)
{
    // Reads the current template's file into the sequence state's record for the current logger's
    // model.
    const QString name = NmsTemplateName();
    if (!IsPlainBaseName(name)) {
        ShowError(QStringLiteral("\"") + name + QStringLiteral("\" cannot name a file in the NMS folder"),
                  QStringLiteral("Template name error"));
        return false;
    }
    EnsureFolder(NmsFolder());
    const QString path = NmsFolder() + u'/' + name + QStringLiteral(".INI");
    IniFile ini;
    if (!LoadOrTell(ini, path))
        return false;
    QString badKey;
    // badKey is filled only when the start is rejected; the message below names it.
    const bool ok = ReadNmsDefinition(ini, Sequences().Nms.File, start, Core().CurrentLogger.Model, &badKey);
    // Saved back as the reader leaves it: a missing file becomes an empty one.
    // A write-back that fails loses nothing read, but is told.
    if (!ini.Save())
        ShowLoggedFailure(ini.ErrorString(), QStringLiteral("File error"));
    // The message comes after the write-back, so the file is saved even when its start is
    // rejected.
    if (!ok)
        ShowLoggedFailure(path + QStringLiteral(": [Start] ") + badKey + QStringLiteral(" is not a valid start time"),
                          QStringLiteral("Definition file error"), MB_OK | MB_ICONERROR);
    return ok;
}

QString TemplateIntervalTypeText(int multiInterval)
{
    // Any nonzero value means multiple intervals; the text is stored as a template entry's IT
    // value.
    return multiInterval != 0 ? QStringLiteral("Multible Intervals") : QStringLiteral("Single Interval");
}

namespace {

const QString Templates = QStringLiteral("Templates");
const QString CountSection = QStringLiteral("Count");

QString EntryKey(int n, const char *what)
{
    // A number, a space and the field: entry 3's name is under "3 Name"; numbering starts at 0.
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(what);
}

void ReadCount(const IniFile &ini, TTemplateList &list)
{
    // Number is capped at MaxTemplateCount. Index is clamped into 0..Count-1, and to 0 for an
    // empty list: Number=5 with Index=9 gives Index 4.
    list.Count = ReadClamped(ini, CountSection, QStringLiteral("Number"), 0, {0, MaxTemplateCount});
    list.Index = ReadClamped(ini, CountSection, QStringLiteral("Index"), 0, {0, std::max(list.Count - 1, 0)});
}

void WriteCount(IniFile &ini, const TTemplateList &list)
{
    ini.WriteInteger(CountSection, QStringLiteral("Index"), list.Index);
    ini.WriteInteger(CountSection, QStringLiteral("Number"), list.Count);
}

void WriteEntry(IniFile &ini, int n, const QString &name, const QString &desc, const QString &type,
                const QString &model)
{
    ini.WriteString(Templates, EntryKey(n, "Name"), name);
    ini.WriteString(Templates, EntryKey(n, "Desc"), desc);
    ini.WriteString(Templates, EntryKey(n, "IT"), type);
    ini.WriteString(Templates, EntryKey(n, "PRT"), model);
}

} // namespace

TTemplateList ReadTemplateList(const IniFile &ini)
{
    TTemplateList list;
    ReadCount(ini, list);
    // Exactly Count entries are read, a missing key giving an empty string, so all four lists end
    // up with Count items.
    for (int n = 0; n < list.Count; ++n) {
        list.Names << ini.ReadString(Templates, EntryKey(n, "Name"), QString());
        list.Descs << ini.ReadString(Templates, EntryKey(n, "Desc"), QString());
        list.Types << ini.ReadString(Templates, EntryKey(n, "IT"), QString());
        list.Models << ini.ReadString(Templates, EntryKey(n, "PRT"), QString());
    }
    list.Read = true;
    return list;
}

bool LoadTemplateList()
{
    IniFile ini;
    if (!LoadOrTell(ini, TemplateListPath()))
        return false;
    // The whole list is replaced, with Read set by ReadTemplateList.
    Sequences().Templates = ReadTemplateList(ini);
    return true;
}

bool SaveTemplateList(bool append)
{
    TTemplateList &list = Sequences().Templates;
    IniFile ini;
    if (!LoadOrTell(ini, TemplateListPath()))
        return false;
    if (append) {
        // A list not read in this run only takes its count from the file, so the new entry goes
        // after those already there without their texts being loaded.
        if (!list.Read)
            ReadCount(ini, list);
        // Checked before anything is written; with the cap of 10000, indices 0..9999 can be
        // filled.
        if (list.Count >= MaxTemplateCount) {
            ShowError(QStringLiteral("The template list is full (") + QString::number(MaxTemplateCount)
                          + QStringLiteral(" templates)"),
                      QStringLiteral("Template list"));
            return false;
        }
        const TNmsFileRecord &record = Sequences().Nms.File;
        const QString type = TemplateIntervalTypeText(record.NmsFileMultiInterval);
        // The new entry takes index Count, the first free one: 4 when entries 0..3 exist.
        WriteEntry(ini, list.Count, NmsTemplateName(), NmsFileDescription(), type, record.NmsFileModelName);
        // The in-memory lists grow only when they were read, keeping their length equal to Count;
        // otherwise only Count grows.
        if (list.Read) {
            list.Names << NmsTemplateName();
            list.Descs << NmsFileDescription();
            list.Types << type;
            list.Models << record.NmsFileModelName;
        }
        ++list.Count;
    } else {
        // Rewrites entries from memory. The bound on Names covers a Count larger than the lists,
        // and value() gives an empty string for a missing Descs, Types or Models item. Entries
        // already in the file past Count are not removed.
        for (int n = 0; n < list.Count && n < list.Names.size(); ++n)
            WriteEntry(ini, n, list.Names[n], list.Descs.value(n), list.Types.value(n), list.Models.value(n));
    }
    // Count and Index go in after the entries in both branches, so an appended entry is counted in
    // the same save.
    WriteCount(ini, list);
    if (!ini.Save()) {
        ShowLoggedFailure(ini.ErrorString(), QStringLiteral("File error"));
        return false;
    }
    return true;
}

TDateTime DecodeImageNmsDefinition(bool showErrors, TNmsFileRecord &record)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t firmware = logger.FirmwareVersion;
    // A short image reads as zeros past its end: the decoding never fails.
    RegisterImage image = Core().MidImage;
    // Padding to 200 keeps every fixed register read below in bounds; the highest are 170 and 171.
    if (image.size() < 200)
        image.resize(200);
    // Messages appear only with showErrors; the decoding takes the same path either way.
    auto info = [&](const QString &text) {
        if (showErrors)
            ShowKelvaraMessage(text, QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION);
    };

    TDateTime date;
    // Registers 18, 19 and 20 are day, month and year since 2000. A day and month in range that
    // still do not exist, such as 31 April, give today with a message; an out-of-range day or
    // month gives 1 January 2001 with no message.
    if (image[19] >= 1 && image[19] <= 12 && image[18] >= 1 && image[18] <= 31) {
        if (!TryEncodeDate(2000 + image[20], image[19], image[18], date)) {
            date = TodayDate();
            info(QStringLiteral("Error in MID start date"));
        }
    } else {
        date = EncodeDate(2001, 1, 1);
    }
    TDateTime time;
    // Registers 23, 22 and 21 are hour, minute and second; any one out of range gives 12:00:00
    // with no message.
    if (image[23] < 24 && image[22] < 60 && image[21] < 60)
        time = EncodeTime(image[23], image[22], image[21], 0);
    else
        time = EncodeTime(12, 0, 0, 0);

    TDateTime start;
    bool fromImage = false;
    // From the type's firmware threshold on, the start comes from the image; with older firmware,
    // or when that read throws, it is built from the initiation date and time plus the delay.
    if (firmware >= StartDateVersion[type]) {
        try {
            start = GetImageStartDateTime(2, showErrors);
            fromImage = true;
        } catch (const std::exception &) {
            // A short image has no start date: the initiation below stands in.
        }
    }
    if (!fromImage) {
        // Registers 62 and 63 hold a delay in hours, split into days: 50 gives 2 days and 2 hours,
        // 20 stays 20 hours. Registers 64 and 65 are its minutes and seconds; if they do not
        // encode, the delay's time part is replaced by a default TDateTime with a message, while
        // the days are kept.
        const int d = Word16(image, 62);
        const int days = d >= 24 ? d / 24 : 0;
        const int hours = d >= 24 ? d % 24 : d;
        TDateTime delay;
        if (!TryEncodeTime(hours, image[64], image[65], 0, delay)) {
            delay = TDateTime();
            info(QStringLiteral("Error in recorder MID start date"));
        }
        start = TDateTime(date.value + time.value + days + delay.value);
        // The start is moved so its seconds land on a minute: seconds of 20 and 25 make 45, so 15
        // seconds are added; a sum of 100 takes 40 away, leaving 60 in all. Sums of 0 or 60 are
        // left alone.
        const int t = image[65] + image[21];
        if (t != 0 && t != 60)
            start = TDateTime(start.value + (60 - t) / double(SecsPerDay));
    }

    if (IsTwoIntervalType(type)) {
        for (int n = 0; n < 2; ++n) {
            const int b = 8 * n;
            auto &iv = n == 0 ? record.NmsFileInterval1 : record.NmsFileInterval2;
            // Registers 67, 69, 70 and 71–72 give h, m, s and n of interval 1, and the same plus 8
            // give interval 2.
            iv = {image[67 + b], image[69 + b], image[70 + b], Word16(image, 71 + b)};
        }
        // The main interval copies interval 1 with primary and secondary zero, and the record is
        // multi-interval when the two intervals differ.
        record.NmsFileInterval = {record.NmsFileInterval1[0], record.NmsFileInterval1[1], record.NmsFileInterval1[2], 0,
                                  0};
        record.NmsFileMultiInterval = record.NmsFileInterval1 == record.NmsFileInterval2 ? 0 : 1;
        return start;
    }

    for (int k = 1; k <= 7; ++k) {
        // Seven rows of seven registers from 66: row k's flag byte is at 66+7(k-1), so row 3's is
        // at 80 and its count at 85–86.
        const int i = 7 * (k - 1);
        const std::uint8_t f = image[66 + i];
        TIntervalRow &row = record.NmsFileRows[k - 1];
        // Bit 0x08 clear gives primary 0; when it is set, bit 0x10 chooses 2 over 1.
        record.NmsFilePrimary[k - 1] = (f & 0x08) == 0 ? 0 : (f & 0x10) != 0 ? 2 : 1;
        if (firmware >= IntervalFlagsVersion[type]) {
            // The 16-bit value is seconds, minutes or hours by flag bits 0x01, 0x02 and 0x04,
            // tested in that order; minutes are split, so 135 gives 2 h 15 m. With none of these
            // bits set the interval stays all zero.
            const std::uint16_t v = Word16(image, 67 + i);
            row.Dh = row.Dm = row.Ds = 0;
            if (f & 0x01) {
                row.Ds = v;
            } else if (f & 0x02) {
                row.Dh = v / 60;
                row.Dm = v % 60;
            } else if (f & 0x04) {
                row.Dh = v;
            }
            row.Dg = image[70 + i];
        } else if (firmware >= NewFirmwareVersion[type]) {
            // A minute total split into hours and minutes, with Dg from register 69 and Ds from
            // register 70.
            const std::uint16_t w = Word16(image, 67 + i);
            row.Dh = w / 60;
            row.Dm = w % 60;
            row.Dg = image[69 + i];
            row.Ds = image[70 + i];
        } else {
            // One byte each, in register order: hours, Dg, minutes, seconds.
            row.Dh = image[67 + i];
            row.Dg = image[68 + i];
            row.Dm = image[69 + i];
            row.Ds = image[70 + i];
        }
        // The count sits at 71–72 in every layout.
        row.Dn = Word16(image, 71 + i);
    }
    const TIntervalRow &first = record.NmsFileRows[0];
    // The single interval mirrors row 1, with row 1's primary choice and its Dg as the secondary.
    record.NmsFileInterval = {first.Dh, first.Dm, first.Ds, record.NmsFilePrimary[0], first.Dg};
    for (int k = 1; k <= 14; ++k)
        record.NmsFileSequence[k - 1] = image[114 + k];

    if (type == TesselGPSNr) {
        TNmsFileGps &gps = record.NmsFileGps;
        gps.Good = image[59];
        for (int k = 1; k <= 7; ++k) {
            // The same flag bytes are read again for GPS bits: 0x08 primary; 0x10 set means
            // special interval, with 0x80 choosing 1 over 2; 0x40 gives after-good 1 and otherwise
            // 0x20 gives 2.
            const std::uint8_t f = image[66 + 7 * (k - 1)];
            gps.MgpsPrimary[k - 1] = (f & 0x08) != 0 ? 1 : 0;
            gps.MgpsSpecial[k - 1] = (f & 0x10) == 0 ? 0 : (f & 0x80) != 0 ? 1 : 2;
            gps.MgpsAfterGood[k - 1] = (f & 0x40) != 0 ? 1 : (f & 0x20) != 0 ? 2 : 0;
        }
        // Row 1's GPS choices also fill the record's single GPS settings.
        gps.Primary = gps.MgpsPrimary[0] != 0;
        gps.AfterGood = gps.MgpsAfterGood[0];
        gps.DoSpecial = gps.MgpsSpecial[0];
        // Special interval from registers 166, 168, 169 and 170–171.
        gps.SpecialInterval = {image[166], image[168], image[169], Word16(image, 170)};
    }
    const auto &seq = record.NmsFileSequence;
    // Multi-interval when any of the 14 entries differs from the first.
    record.NmsFileMultiInterval =
        std::all_of(seq.begin(), seq.end(), [&](std::uint8_t e) { return e == seq[0]; }) ? 0 : 1;
    return start;
}

void SaveImageNmsDefinition(int kind, bool showErrors)
{
    // The decoded record replaces the sequence state's record before the save. A failed save is
    // reported by SaveNmsDefinitionFile and not passed on to the caller.
    const TDateTime start = DecodeImageNmsDefinition(showErrors, Sequences().Nms.File);
    SaveNmsDefinitionFile(kind, start);
}

} // namespace pelagon
