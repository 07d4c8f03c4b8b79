#include "shell/groups/group_hook.h"

#include "core/model/current_logger.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/util/base_name.h"
#include "core/util/kelvara_utils.h"
#include "core/util/menu_paths.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/ini_file.h"
#include "shell/groups/group_listeners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace pelagon {

namespace {

TGroupMember *ChosenMember(TLoggerGroup &group, std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                           int memberIndex)
{
    if (memberIndex == -1)
        return group.FindMember(static_cast<std::uint8_t>(seqNumber), static_cast<std::uint16_t>(serial),
                                static_cast<std::int32_t>(TypeNumber(type)));
    if (memberIndex < 0 || memberIndex >= group.Count())
        return nullptr;
    return &group.GetMember(memberIndex);
}

void RunOn(TLoggerGroup &group, std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
           const TGroupMemberStep &step)
{
    if (TGroupMember *member = ChosenMember(group, seqNumber, serial, type, memberIndex))
        step(group, *member);
}

// Copies source to the member's copy with extension; a member of an unknown
// recorder type has no copy to name. The copy is the group's, not the
// recorder's own result: one not made is told here, as a cancelled wait or a
// failure, with what stays in place and, where given, how to make it later
// (later); the road it is part of goes on. True when the copy is made or
// there is nothing to copy.
bool CopyMeasurementFile(const TGroupMember &member, const QString &source, const QString &extension,
                         const QString &later = QString())
{
    const QString target = MemberFilePath(member, extension);
    if (target.isEmpty()) {
        EventLog::Add(QStringLiteral("Group member of unknown recorder type ") + QString::number(member.LoggerType) +
                      QStringLiteral(": no ") + extension + QStringLiteral(" copy"));
        return true;
    }
    QString error;
    bool cancelled = false;
    if (CopyFilesForceDir({{source, target}}, &error, &cancelled))
        return true;
    QString text = error + QStringLiteral("\rThe group's copy was not made: ") + FileListText({target}) +
                   QStringLiteral(".\rThe recorder's own file is in place: ") + FileListText({source}) + u'.';
    if (!later.isEmpty())
        text += u'\r' + later;
    TellGroupCopyNotMade(text, cancelled);
    return false;
}

QString MeasurementFile(const QString &extension)
{
    return ChangeFileExt(MainWindow().DataFileName(), extension);
}

} // namespace

void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
                             const TGroupMemberStep &step)
{
    const IniFile ini(TCurrentLogger::IniFileNameOf(type, serial));
    const QString name =
        ini.ReadString(QStringLiteral("Sequence") + QString::number(seqNumber), QStringLiteral("Group"), QString());
    TLoggerGroup *current = TLoggerGroup::Current();
    if (name.isEmpty() || (current && name == current->GetName())) {
        if (current)
            RunOn(*current, seqNumber, serial, type, memberIndex, step);
        return;
    }
    if (!IsPlainBaseName(name)) {
        EventLog::Add(QStringLiteral("Group name \"") + name + QStringLiteral("\" of sequence ") +
                      QString::number(seqNumber) + QStringLiteral(" of ") + TCurrentLogger::MakeRecorderID(type, serial) +
                      QStringLiteral(" refused: not a plain file name"));
        return;
    }
    const std::unique_ptr<TLoggerGroup> group = TLoggerGroup::Open(
        GroupsFolder() + u'/' + name + QStringLiteral(".GRP"), {&FileGroupListener()});
    RunOn(*group, seqNumber, serial, type, memberIndex, step);
}

void CopyConversionDatToGroup(TGroupMember &member)
{
    const QString target = MemberFilePath(member, QStringLiteral(".DAT"));
    const bool replace = !QFileInfo::exists(target) ||
                         ShowKelvaraMessage(QStringLiteral("Use this conversion as this measurement DAT file"),
                                            QStringLiteral("Override previous DAT file?"),
                                            MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
    if (replace && !CopyMeasurementFile(member, MeasurementFile(QStringLiteral(".DAT")), QStringLiteral(".DAT"),
                                        QStringLiteral("Once the group's folder can be written, ") +
                                            ReconvertCurrentMenuPath() + QStringLiteral(" makes the copy.")))
        return;
    member.Group->NotifyMemberChanged(member, TMemberEvent::DatCopyChanged);
}

// The stamp and the copy go together: a copy that fails leaves the member's
// time as it was, so the group never shows this retrieval's time beside an
// older copy.
void CopyRetrievedDabToGroup(TGroupMember &member)
{
    const TDateTime now = Now();
    if (!CopyMeasurementFile(member, MeasurementFile(QStringLiteral(".DAB")), QStringLiteral(".DAB")))
        return;
    member.RetrievalTime = now;
    member.Group->NotifyMemberChanged(member, TMemberEvent::RetrievalTimeSet);
    member.Group->NotifyMemberChanged(member, TMemberEvent::DabCopyChanged);
}

void CopyStartedMddToGroup(TGroupMember &member, const QString &sequenceFileBase)
{
    const TDateTime now = Now();
    if (!CopyMeasurementFile(member, sequenceFileBase + QStringLiteral(".MDD"), QStringLiteral(".MDD")))
        return;
    member.StartTime = now;
    member.Group->NotifyMemberChanged(member, TMemberEvent::StartTimeSet);
    member.Group->NotifyMemberChanged(member, TMemberEvent::MddCopyChanged);
}

} // namespace pelagon
