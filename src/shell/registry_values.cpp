#include "shell/registry_values.h"

#include "core/state/core_state.h"
#include "core/model/current_logger.h"
#include "core/model/program_names.h"
#include "platform/app_paths.h"
#include "platform/utf8_text.h"
#include "shell/edition.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace pelagon {

namespace {

const QString KeyItself;
const QString RecorderSection = QStringLiteral("Recorder");
const QString ModeSection = QStringLiteral("Mode");
const QString WizardSection = QStringLiteral("Connection Wizard");
const QString UpdateSection = QStringLiteral("Update");
const QString SupportSection = QStringLiteral("Support");

constexpr std::int32_t ProductionModeValue = 38;

// A file that exists but could not be read is never overwritten: what it
// holds would be lost.
bool &RegistryUnreadable()
{
    static bool unreadable = false;
    return unreadable;
}

QString ExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Collects the values that cannot be stored as one INI line, so that the
// rest is still saved and the caller learns which ones were left out.
class RegistryWriter {
public:
    explicit RegistryWriter(IniFile &ini) : ini_(ini) {}

    void String(const QString &section, const QString &key, const QString &value)
    {
        if (!ini_.WriteString(section, key, value))
            failed_.append(section.isEmpty() ? key : section + u'/' + key);
    }
    void Integer(const QString &section, const QString &key, std::int32_t value)
    {
        ini_.WriteInteger(section, key, value);
    }
    const QStringList &Failed() const { return failed_; }

private:
    IniFile &ini_;
    QStringList failed_;
};

bool SaveRegistryFile(const RegistryWriter &writer, QString *errorText)
{
    IniFile &registry = Registry();
    QString error;
    if (!EnsureFolder(ConfigFolder(), &error)) {
        if (errorText)
            *errorText = error;
        return false;
    }
    registry.SetFileName(RegistryFileName());
    if (!registry.Save()) {
        if (errorText)
            *errorText = registry.ErrorString();
        return false;
    }
    if (!writer.Failed().isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("Registry values not stored (line breaks): ") +
                         writer.Failed().join(QStringLiteral(", "));
        return false;
    }
    return true;
}

// Values are saved one by one at different moments of the run; each save
// starts from what the file holds, even before LoadRegistryValues ran.
void EnsureRegistryLoaded()
{
    IniFile &registry = Registry();
    if (registry.FileName() == RegistryFileName())
        return;
    RegistryUnreadable() = !registry.LoadFile(RegistryFileName());
    if (RegistryUnreadable())
        registry.Clear();
    registry.SetFileName(RegistryFileName());
}

bool RefuseUnreadable(QString *errorText)
{
    EnsureRegistryLoaded();
    if (!RegistryUnreadable())
        return false;
    if (errorText)
        *errorText = QStringLiteral("Cannot read \"%1\"; it is left as it is").arg(RegistryFileName());
    return true;
}

// The number under the key; none when it is no number.
std::optional<int> StoredNumber(const IniFile &ini, const QString &section, const QString &key)
{
    const int low = ini.ReadInteger(section, key, std::numeric_limits<int>::min());
    const int high = ini.ReadInteger(section, key, std::numeric_limits<int>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

// What of the file the program cannot use as it stands, one text a line:
// lines that are no settings, values far too long (dropped here, so that
// they read as missing and the next save leaves them out) and values the
// settings take otherwise. "Mode" is only ever read and every value of it
// has a meaning.
QStringList RegistryDamage(IniFile &registry)
{
    QStringList damage;
    for (const QString &line : registry.SkippedLines())
        damage.append(ShortenedForMessage(line) + QStringLiteral("  (not a setting line)"));
    for (const QString &section : registry.ReadSections()) {
        for (const QString &key : registry.ReadSection(section)) {
            const QString value = registry.ReadString(section, key, QString());
            if (value.size() <= MaxSettingValueLength)
                continue;
            damage.append(ShortenedForMessage(u'[' + section + QStringLiteral("] ") + key + u'=' + value) +
                          QStringLiteral("  (too long)"));
            registry.DeleteKey(section, key);
        }
    }
    const auto check = [&](const QString &section, const char *key, const auto &takes) {
        const QString name = QString::fromLatin1(key);
        if (!registry.ValueExists(section, name))
            return;
        const std::optional<int> value = StoredNumber(registry, section, name);
        if (!value || !takes(*value))
            damage.append(ShortenedForMessage(u'[' + section + QStringLiteral("] ") + name + u'=' +
                                              registry.ReadString(section, name, QString())) +
                          QStringLiteral("  (not a value of the setting)"));
    };
    const auto any = [](int) { return true; };
    // A type the edition does not offer still has a meaning; a number that
    // names no type at all has none.
    check(RecorderSection, "Nr",
          [](int nr) { return LoggerTypeFromNumber(static_cast<long long>(nr) - 1).has_value(); });
    check(WizardSection, "Startup", any);
    check(UpdateSection, "Check", [](int value) { return value >= 0 && value <= 2; });
    check(UpdateSection, "Days", [](int value) { return value >= 1 && value <= 90; });
    check(UpdateSection, "Last", [](int value) { return value >= 0; });
    return damage;
}

} // namespace

QString ProgramName(std::uint8_t edition)
{
    const std::string_view name = ProgramNames[edition < ProgramNames.size() ? edition : BuildEdition];
    return Utf8ToQString(name);
}

QString ProgramName()
{
    return ProgramName(Core().Edition);
}

QString RegistryFileName()
{
    return QDir(ConfigFolder()).filePath(ProgramName() + QStringLiteral(".ini"));
}

IniFile &Registry()
{
    static IniFile registry;
    return registry;
}

void ResetRegistry()
{
    Registry() = IniFile();
    RegistryUnreadable() = false;
}

std::int32_t DefaultRecorderNr(std::uint8_t edition)
{
    switch (edition) {
    case 3:
        return 5;
    case 1:
        return 7;
    default:
        return 3;
    }
}

bool LoadRegistryValues(QString *errorText)
{
    IniFile &registry = Registry();
    const bool existed = QFileInfo::exists(RegistryFileName());
    const bool read = registry.LoadFile(RegistryFileName());
    RegistryUnreadable() = !read;
    if (!read) {
        if (errorText)
            *errorText = registry.ErrorString();
        registry.Clear();
    }
    registry.SetFileName(RegistryFileName());
    // Found before the values are read: a value too long to use reads as missing.
    const QStringList damage = read && existed ? RegistryDamage(registry) : QStringList();

    TRegistryValues values;
    values.Directory = registry.ReadString(KeyItself, QStringLiteral("Directory"), QString());

    values.RecorderNr = registry.ReadInteger(RecorderSection, QStringLiteral("Nr"), DefaultRecorderNr(Core().Edition));
    values.RecorderType = registry.ReadString(RecorderSection, QStringLiteral("Type"), QString());

    // Every value has a meaning here (anything but 38 is normal mode, anything
    // but 0, 1 and 2 skips the start-up prompt), so none is replaced.
    values.Mode = registry.ReadInteger(ModeSection, QStringLiteral("M"), 99);
    values.Keyword = registry.ReadString(ModeSection, QStringLiteral("Keyword"), QStringLiteral("QUIVEL"));
    values.WizardStartup = registry.ReadInteger(WizardSection, QStringLiteral("Startup"), 0);

    values.UpdateCheck = registry.ReadInteger(UpdateSection, QStringLiteral("Check"), 2);
    if (values.UpdateCheck < 0 || values.UpdateCheck > 2)
        values.UpdateCheck = 2;
    values.UpdateDays = std::clamp(registry.ReadInteger(UpdateSection, QStringLiteral("Days"), 30), 1, 90);
    values.UpdateLast = std::max(registry.ReadInteger(UpdateSection, QStringLiteral("Last"), 0), 0);

    values.SupportName = registry.ReadString(SupportSection, QStringLiteral("Name"), QString());
    values.SupportEmail = registry.ReadString(SupportSection, QStringLiteral("Email"), QString());

    Shell().RegistryValues = values;
    // The file is saved again at once at start-up, which drops what it could
    // not use: the file as the user left it is kept beside it first.
    if (!damage.isEmpty())
        KeepDamagedSettings(RegistryFileName(), damage);
    return read;
}

bool SaveRegistryValues(QString *errorText)
{
    if (RefuseUnreadable(errorText))
        return false;
    const TRegistryValues &values = Shell().RegistryValues;
    RegistryWriter writer(Registry());
    if (!values.Directory.isEmpty())
        writer.String(KeyItself, QStringLiteral("Directory"), values.Directory);
    writer.Integer(RecorderSection, QStringLiteral("Nr"), values.RecorderNr);
    writer.String(RecorderSection, QStringLiteral("Type"), values.RecorderType);
    writer.Integer(WizardSection, QStringLiteral("Startup"), values.WizardStartup);
    writer.Integer(UpdateSection, QStringLiteral("Check"), values.UpdateCheck);
    writer.Integer(UpdateSection, QStringLiteral("Days"), values.UpdateDays);
    writer.Integer(UpdateSection, QStringLiteral("Last"), values.UpdateLast);
    writer.String(SupportSection, QStringLiteral("Name"), values.SupportName);
    writer.String(SupportSection, QStringLiteral("Email"), values.SupportEmail);
    return SaveRegistryFile(writer, errorText);
}

bool RegisterProgramDirectory(QString *errorText)
{
    Shell().RegistryValues.Directory = ExecutablePath();
    if (RefuseUnreadable(errorText))
        return false;
    RegistryWriter writer(Registry());
    writer.String(KeyItself, QStringLiteral("Directory"), Shell().RegistryValues.Directory);
    return SaveRegistryFile(writer, errorText);
}

void NoteRecorderTypeInRegistry()
{
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    TRegistryValues &values = Shell().RegistryValues;
    values.RecorderNr = std::int32_t(TypeNumber(type)) + 1;
    values.RecorderType = TCurrentLogger::ModelName(type, true);
}

bool StoreRecorderTypeInRegistry(QString *errorText)
{
    NoteRecorderTypeInRegistry();
    const TRegistryValues &values = Shell().RegistryValues;
    if (RefuseUnreadable(errorText))
        return false;
    RegistryWriter writer(Registry());
    writer.Integer(RecorderSection, QStringLiteral("Nr"), values.RecorderNr);
    writer.String(RecorderSection, QStringLiteral("Type"), values.RecorderType);
    return SaveRegistryFile(writer, errorText);
}

std::optional<TLoggerType> RegistryRecorderType()
{
    return LoggerTypeFromNumber(static_cast<long long>(Shell().RegistryValues.RecorderNr) - 1);
}

void SelectRegistryRecorderType()
{
    TCurrentLogger &logger = Core().CurrentLogger;
    if (const std::optional<TLoggerType> type = RegistryRecorderType())
        logger.SetLoggerType(*type);
    else if (logger.AllowedTypeCount() > 0)
        logger.SetLoggerType(logger.GetAllowedType(0));
}

bool RegistryAsksProductionMode()
{
    return Shell().RegistryValues.Mode == ProductionModeValue;
}

bool ArgumentsAskProductionMode(const QStringList &arguments)
{
    const QString &keyword = Shell().RegistryValues.Keyword;
    return !keyword.isEmpty() && !arguments.isEmpty() && arguments.front().compare(keyword, Qt::CaseInsensitive) == 0;
}

} // namespace pelagon
