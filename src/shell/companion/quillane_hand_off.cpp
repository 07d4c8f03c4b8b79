/*
 * Passes a file to Quillane. The executable comes from the sibling registry; if that entry is
 * invalid the locator asks the user, and a valid answer is stored. A running Quillane is sent the
 * file name as a message; otherwise Quillane is started with the file. The file also checks
 * executables and builds the product URL from settings.
 */
#include "shell/companion/quillane_hand_off.h"

#include "platform/companion_channel.h"
#include "platform/ini_file.h"
#include "shell/companion/sibling_programs.h"
#include "shell/shell_state.h"

#include <QFileInfo>

#include <utility>

namespace pelagon {

namespace {

TQuillaneLocator &Locator()
{
    static TQuillaneLocator locator;
    return locator;
}

} // namespace

bool IsQuillaneExecutable(const QString &path)
{
    const QFileInfo info(path);
    // Only the name before the last dot is compared, case-insensitively, so "Quillane.exe",
    // "quillane" and "QUILLANE.bin" all pass if they are executable files.
    return !path.isEmpty() && info.isFile() && info.isExecutable() &&
           info.completeBaseName().compare(QLatin1String(QuillaneName), Qt::CaseInsensitive) == 0;
}

QString QuillaneProductPage()
{
    IniFile settings;
    if (!settings.LoadFile(Shell().ProgramSettingsFile))
        return {};
    const QString host = settings.ReadString(QStringLiteral("Web"), QStringLiteral("Site"), QString()).trimmed();
    if (host.isEmpty())
        return {};
    const QString base = host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host;
    return (base.endsWith(u'/') ? base.chopped(1) : base) + QLatin1String(QuillaneProductPath);
}

TQuillaneLocator SetQuillaneLocator(TQuillaneLocator locator)
{
    return std::exchange(Locator(), std::move(locator));
}

TQuillaneHandOff QuillaneOpenFile(const QString &fileName)
{
    const QString name = QLatin1String(QuillaneName);
    QString executable = SiblingExecutable(name);
    if (!IsQuillaneExecutable(executable)) {
        // With no locator installed, the path stays empty and the result is Cancelled.
        executable = Locator() ? Locator()() : QString();
        if (!IsQuillaneExecutable(executable))
            return TQuillaneHandOff::Cancelled;
        // Stored only after it passes the check, so the next hand-off skips the question.
        SetSiblingExecutable(name, executable);
    }
    if (CompanionRunning(name, SiblingTimings().LookPauseMs)) {
        SendCompanionMessage(name, CompanionOpenFileId, FileNamePayload(fileName), SiblingTimings().AnswerTimeoutMs);
        return TQuillaneHandOff::Sent;
    }
    // Started in Quillane's own folder, with the file name as its only argument.
    return StartSiblingProcess(executable, {fileName}, QFileInfo(executable).absolutePath())
               ? TQuillaneHandOff::Started
               : TQuillaneHandOff::NotStarted;
}

} // namespace pelagon
