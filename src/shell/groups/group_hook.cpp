#include "shell/groups/group_hook.h"

#include "core/model/current_logger.h"
#include "core/model/type_families.h"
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
#include "shell/groups/group_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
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

// What became of a member's copy.
enum class TCopied {
    Made,
    // No source file, or a member of an unknown recorder type: nothing to copy.
    Nothing,
    // Told already, as a cancelled wait or a failure.
    NotMade,
};

// Copies source to the member's copy with extension; a member of an unknown
// recorder type has no copy to name. The copy is the group's, not the
// recorder's own result: one not made is told here, as a cancelled wait or a
// failure, with what stays in place and, where given, how to make it later
// (later); the road it is part of goes on.
TCopied CopyMeasurementFile(const TGroupMember &member, const QString &source, const QString &extension,
                            const QString &later = QString())
{
    const QString target = MemberFilePath(member, extension);
    if (target.isEmpty()) {
        EventLog::Add(QStringLiteral("Group member of unknown recorder type ") + QString::number(member.LoggerType) +
                      QStringLiteral(": no ") + extension + QStringLiteral(" copy"));
        return TCopied::Nothing;
    }
    if (!QFileInfo::exists(source))
        return TCopied::Nothing;
    QString error;
    bool cancelled = false;
    if (CopyFilesForceDir({{source, target}}, &error, &cancelled))
        return TCopied::Made;
    QString text = error + QStringLiteral("\rThe group's copy was not made: ") + FileListText({target}) +
                   QStringLiteral(".\rThe recorder's own file is in place: ") + FileListText({source}) + u'.';
    if (!later.isEmpty())
        text += u'\r' + later;
    TellGroupCopyNotMade(text, cancelled);
    return TCopied::NotMade;
}

QString CopyMadeText(const TGroupMember &member, const QString &extension)
{
    return QStringLiteral("The group's copy was made: ") + FileListText({MemberFilePath(member, extension)}) + u'.';
}

// Tells the group's listeners of a member's events once its step has done
// with the copy (done: what it did, for the box; empty when there was
// nothing to copy). The file listener saves the group's record whole at
// each event: a record that cannot be saved leaves the copy as it is, and
// is told after every event has been told, in a box and the log, with the
// reason, what the record lacks (stamped: what the step set in the member,
// e.g. "retrieval time"; empty when it set nothing) and, for the group open
// in the program, which keeps it, how the record gets it; handedOver, when
// given, says after the events who was handed the record as it is (empty:
// nobody).
void NotifyMember(TGroupMember &member, std::initializer_list<TMemberEvent> events, const QString &done,
                  const QString &stamped = QString(), const std::function<QString()> &handedOver = {})
{
    QString notSaved;
    bool saved = false;
    for (const TMemberEvent event : events) {
        try {
            member.Group->NotifyMemberChanged(member, event);
            // Each save writes the whole record: this one holds every change
            // before it.
            notSaved.clear();
            saved = true;
        } catch (const EGroupSaveError &error) {
            notSaved = error.Message();
        }
    }
    if (notSaved.isEmpty())
        return;
    QString after;
    if (stamped.isEmpty() || saved) {
        after = done.isEmpty() ? QStringLiteral("The record is as it was.")
                               : QStringLiteral("The record is as it was; this copy needs no change in it.");
    } else {
        after = RecordLacksText(QStringLiteral("the member's ") + stamped, member.Group == TLoggerGroup::Current());
        if (const QString handed = handedOver ? handedOver() : QString(); !handed.isEmpty())
            after += u'\r' + handed;
    }
    TellGroupRecordNotSaved(done, notSaved, after);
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
    QString done;
    if (replace) {
        const TCopied copied =
            CopyMeasurementFile(member, MeasurementFile(QStringLiteral(".DAT")), QStringLiteral(".DAT"),
                                QStringLiteral("Once the group's folder is free and can be written, ") +
                                    ReconvertCurrentMenuPath() + QStringLiteral(" makes the copy."));
        if (copied == TCopied::NotMade)
            return;
        if (copied == TCopied::Made)
            done = CopyMadeText(member, QStringLiteral(".DAT"));
    } else {
        done = QStringLiteral("The group's earlier copy was kept: ") + FileListText({target}) + u'.';
    }
    NotifyMember(member, {TMemberEvent::DatCopyChanged}, done);
}

// The stamp and the copy go together: a copy that fails leaves the member's
// time as it was, so the group never shows this retrieval's time beside an
// older copy.
void CopyRetrievedDabToGroup(TGroupMember &member)
{
    const TDateTime now = Now();
    const TCopied copied =
        CopyMeasurementFile(member, MeasurementFile(QStringLiteral(".DAB")), QStringLiteral(".DAB"));
    if (copied == TCopied::NotMade)
        return;
    member.RetrievalTime = now;
    NotifyMember(member, {TMemberEvent::RetrievalTimeSet, TMemberEvent::DabCopyChanged},
                 copied == TCopied::Made ? CopyMadeText(member, QStringLiteral(".DAB")) : QString(),
                 QStringLiteral("retrieval time"));
}

void CopyStartedMddToGroup(TGroupMember &member, const QString &sequenceFileBase)
{
    const TDateTime now = Now();
    const TCopied copied =
        CopyMeasurementFile(member, sequenceFileBase + QStringLiteral(".MDD"), QStringLiteral(".MDD"));
    if (copied == TCopied::NotMade)
        return;
    member.StartTime = now;
    // A radio recorder of the group open in the program got its radio
    // schedule from the start too (CommitGroupSchedule); a group made with
    // New Group hands itself to the radio program at the start time's event,
    // whatever became of its record: said where the hand-off went through.
    const std::optional<TLoggerType> type = member.Type();
    const bool scheduled = type && RFTypes[*type] && member.Group == TLoggerGroup::Current();
    const TGroupListeners &listeners = member.Group->Listeners();
    const bool handsOver = scheduled && std::ranges::find(listeners, &RFLoggerAddedListener()) != listeners.end();
    NotifyMember(member, {TMemberEvent::StartTimeSet, TMemberEvent::MddCopyChanged},
                 copied == TCopied::Made ? CopyMadeText(member, QStringLiteral(".MDD")) : QString(),
                 scheduled ? QStringLiteral("start time and radio schedule") : QStringLiteral("start time"),
                 [handsOver] {
                     if (!handsOver || !RFLoggerAddedListener().HandedOver())
                         return QString();
                     return QStringLiteral("Pevo, the radio program, was handed the group with the record as it "
                                           "is; ") +
                            SendToPevoMenuPath() + QStringLiteral(" hands it over again once the record is written.");
                 });
}

} // namespace pelagon
