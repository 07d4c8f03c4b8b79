/*
 * Records where sibling programs are installed, in one ini file per program in the configuration
 * folder. It starts those programs and sends them the active group's file. SendGroupToSibling
 * returns the codes 0 to 5, and SendGroupResultText turns each into a message.
 * InstallSiblingGroupSender registers SendGroupToSibling as the group sender. Process starting
 * goes through a replaceable starter, and the wait and answer times come from one shared
 * TSiblingTimings.
 */
#include "shell/companion/sibling_programs.h"

#include "core/groups/logger_group.h"
#include "core/model/program_names.h"
#include "platform/app_paths.h"
#include "platform/companion_channel.h"
#include "platform/ini_file.h"
#include "platform/utf8_text.h"
#include "shell/companion/quillane_hand_off.h"
#include "shell/groups/group_listeners.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <utility>

namespace pelagon {

namespace {

const QString RegistryRoot;

// While this is empty, StartSiblingProcess falls back to QProcess::startDetached.
TProcessStarter &Starter()
{
    static TProcessStarter starter;
    return starter;
}

// An index outside ProgramNames gives an empty name, which SendGroupToSibling reports as code 2.
QString ProgramNameOf(int program)
{
    if (program < 0 || program >= int(ProgramNames.size()))
        return {};
    return Utf8ToQString(ProgramNames[std::size_t(program)]);
}

bool IsExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

QString SiblingRegistryFile(const QString &programName)
{
    return QDir(ConfigFolder()).filePath(programName + QStringLiteral(".ini"));
}

QString SiblingExecutable(const QString &programName)
{
    IniFile registry;
    if (!registry.LoadFile(SiblingRegistryFile(programName)))
        return {};
    return registry.ReadString(RegistryRoot, QStringLiteral("Directory"), QString());
}

bool SetSiblingExecutable(const QString &programName, const QString &path)
{
    IniFile registry;
    const QString fileName = SiblingRegistryFile(programName);
    // An unreadable file is not overwritten: it may hold the sibling's other values.
    if (!registry.LoadFile(fileName))
        return false;
    registry.WriteString(RegistryRoot, QStringLiteral("Directory"), path);
    // The configuration folder is created before saving, so a missing folder does not make Save
    // fail.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    return registry.Save();
}

TProcessStarter SetProcessStarter(TProcessStarter starter)
{
    // Returns the previous starter so a caller can restore it.
    return std::exchange(Starter(), std::move(starter));
}

bool StartSiblingProcess(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    if (const TProcessStarter &starter = Starter())
        return starter(program, arguments, workingDirectory);
    return QProcess::startDetached(program, arguments, workingDirectory);
}

TSiblingTimings &SiblingTimings()
{
    static TSiblingTimings timings;
    return timings;
}

int SendGroupToSibling(TLoggerGroup *group, int program)
{
    if (!group)
        return 1;
    if (program == QuillaneProgram) {
        // Quillane is handed the group's file name through its own hand-off, which may ask the
        // user first, and this path reports 0 whatever that hand-off came to.
        QuillaneOpenFile(group->GetFileName());
        return 0;
    }
    const QString name = ProgramNameOf(program);
    if (name.isEmpty())
        return 2;
    const TSiblingTimings &timings = SiblingTimings();
    // A sibling that is not running is first started from its stored path and then polled until it
    // answers.
    if (!CompanionRunning(name, timings.LookPauseMs)) {
        const QString executable = SiblingExecutable(name);
        if (!IsExecutableFile(executable))
            return 2;
        if (!StartSiblingProcess(executable, {}, QFileInfo(executable).absolutePath()))
            return 3;
        bool running = false;
        // The first look is immediate, and each later look follows a sleep of LookPauseMs on the
        // calling thread. For example, with LookCount 3 there are at most two sleeps. A LookCount
        // of 0 makes no look at all and gives code 4.
        for (int look = 0; look < timings.LookCount && !running; ++look) {
            if (look > 0)
                QThread::msleep(std::uint32_t(timings.LookPauseMs));
            running = CompanionRunning(name, timings.LookPauseMs);
        }
        if (!running)
            return 4;
    }
    // The message carries the group folder with ".GRP" appended. Any answer counts as success, and
    // no answer within AnswerTimeoutMs gives code 5.
    const std::optional<std::uint32_t> answer = SendCompanionMessage(
        name, CompanionGroupFileId, FileNamePayload(group->GetFolder() + QStringLiteral(".GRP")),
        timings.AnswerTimeoutMs);
    return answer ? 0 : 5;
}

QString SendGroupResultText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Group transfer OK");
    case 1:
        return QStringLiteral("No active group");
    case 2:
        return QStringLiteral("The application path is invalid");
    case 3:
        return QStringLiteral("Failed to launch application");
    case 4:
        return QStringLiteral("Failed to establish communication\rwith the target application");
    case 5:
        return QStringLiteral("Target application did not respond");
    // Any code outside 0 to 5 falls here.
    default:
        return QStringLiteral("Unknown error occured");
    }
}

void InstallSiblingGroupSender()
{
    SetGroupSender(SendGroupToSibling);
}

} // namespace pelagon
