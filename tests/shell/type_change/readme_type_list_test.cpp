// README's table of this edition's recorder types is the program's own: the
// order, numbers and names of the type list and each type's settings file.
#include "core/model/current_logger.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/type_change/select_recorder_type.h"
#include "shell_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace pelagon::test {
namespace {

class ReadmeTypeList : public ShellFixture {};

TEST_F(ReadmeTypeList, NamesTheTypesAsTheTypeListShowsThem)
{
    // README.md lies two folders above the fixtures folder.
    QFile readme(QStringLiteral(PELAGON_FIXTURES_DIR "/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());

    // DefaultRecorderNr counts types from 1, so 1 is taken away to get the type.
    const TLoggerType firstStart = static_cast<TLoggerType>(DefaultRecorderNr(Core().Edition) - 1);
    QStringList rows{QStringLiteral("| Type | Name | Settings file |"), QStringLiteral("|---|---|---|")};
    // The rows follow the order of Edition3AllowedTypes, and the Type column is the type's 0-based
    // number.
    for (const TLoggerType type : Edition3AllowedTypes) {
        const QString note = type == firstStart ? QStringLiteral(" (the type of a first start)") : QString();
        rows.append(QStringLiteral("| %1 | %2%3 | `%4` |")
                        .arg(int(type))
                        .arg(RecorderTypeChoiceName(type), note, QFileInfo(ProgramSettingsFile(type)).fileName()));
    }
    // The trailing newline, and the heading with its blank line, make the whole table match
    // exactly, with no rows added or changed.
    const QString table = rows.join(u'\n') + u'\n';
    // On failure, the table the README should contain is printed.
    EXPECT_TRUE(text.contains(QStringLiteral("The recorder types of this edition and their settings files:\n\n") + table))
        << "README's table should read:\n"
        << table.toStdString();
}

} // namespace
} // namespace pelagon::test
