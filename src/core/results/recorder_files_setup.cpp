/*
 * Loads the recorder-files setup table from the program's resources into an IniFile held in a
 * function-local static. It then reads chart lines from that table by recorder section and file
 * kind, expanding unit placeholders against the core's current unit settings. The resource is read
 * on the first call to RecorderFilesSetup or InitRecorderFilesSetup, and later calls share that
 * one table. If the resource cannot be read, the text is empty: Loaded is false and the table is
 * an empty IniFile.
 */
#include "core/results/recorder_files_setup.h"

#include "core/state/core_state.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "platform/ini_file.h"
#include "platform/utf8_text.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

// The resources of a static library are registered by hand, from outside any namespace.
static void RegisterCoreResources()
{
    // The static initialiser runs Q_INIT_RESOURCE on the first call only, however often the text
    // is read.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace pelagon {

namespace {

const QString ResourcePath = QStringLiteral(":/pelagon/recorder_files_setup.ini");

// Unit indexes come from settings files; one outside the list reads as the first.
QString UnitText(std::uint8_t unit, int count, std::size_t first)
{
    // Example: pressure unit 2 with first 7 and count 4 reads entry 9; unit 6 is outside the count
    // and falls back to entry 7.
    return Utf8ToQString(UnitTexts[first + (unit < count ? unit : 0)]);
}

struct LoadedSetup {
    IniFile Ini;
    bool Loaded = false;
};

LoadedSetup &Setup()
{
    static LoadedSetup setup = [] {
        LoadedSetup loaded;
        const QByteArray text = RecorderFilesSetupText();
        // Loaded records only whether bytes came back; LoadBytes runs on empty text too.
        loaded.Loaded = !text.isEmpty();
        loaded.Ini.LoadBytes(text);
        return loaded;
    }();
    return setup;
}

} // namespace

QByteArray RecorderFilesSetupText()
{
    RegisterCoreResources();
    QFile file(ResourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

const IniFile &RecorderFilesSetup()
{
    return Setup().Ini;
}

bool InitRecorderFilesSetup()
{
    return Setup().Loaded;
}

QString RecorderFilesSetupSection(const TCurrentLogger &recorder)
{
    if (recorder.IsTVariant())
        return Utf8ToQString(TVariantNames[recorder.Model]);
    QString name = Utf8ToQString(RecorderTypes[recorder.Model].ModelName);
    // The PU model shares the section of its base model.
    if (name == u"Tessel sarvo PU")
        name = QStringLiteral("Tessel sarvo");
    return name;
}

QStringList RecorderFilesSetupLines(const IniFile &setup, const QString &section, const QString &kind)
{
    const QString value = setup.ReadString(section, kind, QString());
    if (value.isEmpty() || value.contains(u"<New>"))
        return {};
    // Splitting "a\\\\b" gives "a", "" and "b"; removeAll then drops the empty part.
    QStringList lines = ExpandUnitPlaceholders(value).split(u'\\');
    lines.removeAll(QString());
    return lines;
}

QString OnlineRecorderFileName(const QString &recorderFile)
{
    return QStringLiteral("0") + QFileInfo(recorderFile).fileName();
}

QString ExpandUnitPlaceholders(const QString &text)
{
    // Text without '%' is returned without reading the core state.
    if (!text.contains(u'%'))
        return text;
    const CoreState &core = Core();
    const std::pair<const char16_t *, QString> placeholders[] = {
        {u"%Tiu", UnitText(core.InnerTemperatureUnits.Unit, 2, 5)},
        {u"%Tid", QString::number(core.InnerTemperatureUnits.Decimals)},
        {u"%Tu", UnitText(core.TemperatureUnits.Unit, 2, 5)},
        {u"%Td", QString::number(core.TemperatureUnits.Decimals)},
        {u"%Pc", UnitText(core.PressureUnits.Unit, 4, 7)},
        {u"%Ps", UnitText(core.PressureUnits.Unit, 4, 11)},
        {u"%Pu", UnitText(core.PressureUnits.Unit, 4, 15)},
        {u"%Pd", QString::number(core.PressureUnits.Decimals)},
        {u"%LuS", UnitText(core.LightUnits.Unit, 2, 19)},
        {u"%LuL", UnitText(core.LightUnits.Unit, 2, 21)},
        {u"%Ld", QString::number(core.LightUnits.Decimals)},
        {u"%Ad", QString::number(core.AngleUnits.Decimals)},
    };
    QString result = text;
    for (const auto &[placeholder, replacement] : placeholders)
        result.replace(QString::fromUtf16(placeholder), replacement, Qt::CaseInsensitive);
    return result;
}

} // namespace pelagon
