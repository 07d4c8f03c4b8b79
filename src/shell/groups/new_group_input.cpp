/*
 * Backs the name dialog used for new groups and new group members. It checks a typed name, turns
 * the description into one line, and drives making a group or adding a sequence member.
 * ShowNewGroupInput fills a TNewGroupInputState and hands it to the installed runner. That runner
 * is the Qt form unless SetNewGroupInputRunner replaced it, and its OK path calls OkPressed.
 * NewGroup and AddSequenceToGroup both go through ShowNewGroupInput and then change the open group
 * inside ChangeOpenGroup. The runner and the viewer listener live in function-local statics shared
 * by every call.
 */
#include "shell/groups/new_group_input.h"

#include "core/groups/logger_group.h"
#include "core/model/current_logger.h"
#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_title.h"
#include "core/util/base_name.h"
#include "shell/groups/group_listeners.h"
#include "shell/groups/group_record.h"
#include "shell/groups/new_group_input_form.h"

#include <QFileInfo>

#include <utility>

namespace pelagon {

namespace {

// The character that stands for a line break in one-line texts.
constexpr char16_t LineBreakMark = 0xAC;

// The default runner, and also the one put back when an empty runner is installed.
bool RunDialog(TNewGroupInputState &state)
{
    return ExecuteNewGroupInputForm(state);
}

// A function-local static is initialised on first use, so a runner can be installed before any
// dialog is shown.
TNewGroupInputRunner &InstalledRunner()
{
    static TNewGroupInputRunner runner = RunDialog;
    return runner;
}

// Returns a reference so SetGroupViewerListener can overwrite the pointer in place; it starts as
// nullptr, which NewGroup reads as no viewer.
IGroupListener *&ViewerListener()
{
    static IGroupListener *viewer = nullptr;
    return viewer;
}

// Both CR and LF count as breaks, so a CR LF pair is one run of two break characters.
bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

// Characters with codes of 256 and above are never refused, because the bitset covers only codes 0
// to 255. The message lists every forbidden code in ascending order, not just the ones found. With
// the group-name set, the name "a:b" gets all nine characters listed, not only the colon.
QString TNewGroupInputState::ForbiddenCharactersMessage() const
{
    bool refused = false;
    for (const QChar c : Name)
        if (c.unicode() < Forbidden.size() && Forbidden.test(c.unicode()))
            refused = true;
    if (!refused)
        return {};
    QString message = QStringLiteral("The ") + Label + QStringLiteral(" field cannot contain the following characters: ");
    for (std::size_t code = 0; code < Forbidden.size(); ++code)
        if (Forbidden.test(code))
            message += QChar(static_cast<char16_t>(code)) + QStringLiteral(" ");
    return message;
}

// The checks run in order and the first failure stops: forbidden characters, then the dot names
// for file names, then an existing .GRP file. Only the last one asks a question; the others only
// tell.
bool TNewGroupInputState::OkPressed() const
{
    if (const QString message = ForbiddenCharactersMessage(); !message.isEmpty()) {
        ShowKelvaraMessage(message, ApplicationTitle(), MB_OK);
        return false;
    }
    // Only names that become file names are tested with IsPlainBaseName.
    if (NameIsFileName && !IsPlainBaseName(Name)) {
        ShowKelvaraMessage(QStringLiteral("The ") + Label + QStringLiteral(" field cannot be \".\" or \"..\""),
                           ApplicationTitle(), MB_OK);
        return false;
    }
    // Any answer other than IDYES returns false, which keeps the dialog open with the typed name.
    if (QFileInfo::exists(GroupsFolder() + u'/' + Name + QStringLiteral(".GRP")) &&
        ThreadSafeMessageBox(QStringLiteral("Group exists"), QStringLiteral("Overwrite existing group?"),
                             MB_YESNO | MB_ICONEXCLAMATION, true) != IDYES)
        return false;
    return true;
}

// Each run of CR and LF characters, of any length or mix, becomes one LineBreakMark; every other
// character passes unchanged. Example: "a\r\nb\n\nc" gives a, mark, b, mark, c, so blank lines
// disappear.
QString TNewGroupInputState::GetDescription() const
{
    QString text;
    // The result is never longer than the input, so one reservation is enough.
    text.reserve(DescriptionText.size());
    for (qsizetype i = 0; i < DescriptionText.size(); ++i) {
        if (!IsLineBreak(DescriptionText[i])) {
            text += DescriptionText[i];
            continue;
        }
        text += QChar(LineBreakMark);
        // Skips the rest of the run; the loop's own ++i then lands on the first character after
        // it.
        while (i + 1 < DescriptionText.size() && IsLineBreak(DescriptionText[i + 1]))
            ++i;
    }
    return text;
}

std::bitset<256> GroupNameForbiddenCharacters()
{
    std::bitset<256> forbidden;
    // Each character goes through unsigned char before set, so no code can turn into a negative
    // index.
    for (const char c : {'"', '*', '/', ':', '<', '>', '?', '\\', '|'})
        forbidden.set(static_cast<unsigned char>(c));
    return forbidden;
}

TNewGroupInputRunner SetNewGroupInputRunner(TNewGroupInputRunner runner)
{
    // Calling an empty std::function throws std::bad_function_call, so an empty runner is swapped
    // for the default before it can reach ShowNewGroupInput.
    if (!runner)
        runner = RunDialog;
    // std::exchange hands back the previous runner, so the caller can restore it afterwards.
    return std::exchange(InstalledRunner(), std::move(runner));
}

std::optional<TNewGroupInput> ShowNewGroupInput(const QString &caption, const QString &label, const QString &name,
                                                const std::bitset<256> &forbidden, bool nameIsFileName)
{
    // Caption and Label are overwritten. DescriptionText starts empty, so the dialog never shows
    // an earlier description.
    TNewGroupInputState state;
    state.Caption = caption;
    state.Label = label;
    state.Name = name;
    state.Forbidden = forbidden;
    state.NameIsFileName = nameIsFileName;
    // On true the runner is expected to have written the answers back into state; the description
    // is flattened only then.
    if (!InstalledRunner()(state))
        return std::nullopt;
    return TNewGroupInput{state.Name, state.GetDescription()};
}

bool NewGroup()
{
    // The file-name check is on, and the group-name set of forbidden characters applies.
    const std::optional<TNewGroupInput> input = ShowNewGroupInput(
        QStringLiteral("New Group"), QStringLiteral("Name"), QString(), GroupNameForbiddenCharacters(), true);
    // The dialog comes first. On Cancel, LetOpenGroupGo is never asked and the open group is
    // untouched. When LetOpenGroupGo refuses, the typed answers are dropped.
    if (!input || !LetOpenGroupGo(QStringLiteral("no new group was made")))
        return false;
    // When a viewer is set it goes first in the list; the three other listeners are added to every
    // new group.
    TGroupListeners listeners;
    if (IGroupListener *viewer = ViewerListener())
        listeners.push_back(viewer);
    listeners.insert(listeners.end(), {&IniGroupListener(), &FileGroupListener(), &RFLoggerAddedListener()});
    // True is returned whatever ChangeOpenGroup reports about the lambda; the label names the
    // failed step in its message.
    ChangeOpenGroup(QStringLiteral("the new group"), [&] {
        // The listener list is moved into the new group, so the local list is of no further use.
        TLoggerGroup::CreateNewCurrent(input->Name, input->Description, std::move(listeners), Core().Edition);
    });
    return true;
}

// Only groups made by later NewGroup calls pick this up; groups made earlier keep the listener
// list they were given.
void SetGroupViewerListener(IGroupListener *viewer)
{
    ViewerListener() = viewer;
}

TGroupMember *AddSequenceToGroup(std::uint8_t reserved, std::uint8_t sequenceNr, std::uint16_t serial,
                                 std::int32_t type)
{
    TLoggerGroup *group = TLoggerGroup::Current();
    // Without a current group, no dialog is shown.
    if (!group)
        return nullptr;
    // A member with the same sequence number, serial and type is returned without showing the
    // dialog, so a sequence is added only once.
    if (TGroupMember *member = group->FindMember(sequenceNr, serial, type))
        return member;
    // An unknown type number leaves the preset empty. Otherwise the preset is the sequence number
    // followed by the recorder ID text: for sequence 3 it starts with "3".
    const std::optional<TLoggerType> loggerType = LoggerTypeFromNumber(type);
    const QString preset =
        loggerType ? QString::number(sequenceNr) + TCurrentLogger::MakeRecorderID(*loggerType, serial) : QString();
    // An all-clear forbidden set and no file-name check: no character is refused and the dot names
    // are allowed.
    const std::optional<TNewGroupInput> input =
        ShowNewGroupInput(QStringLiteral("Add Sequence To Group"), QStringLiteral("Alias"), preset, {});
    if (!input)
        return nullptr;
    // A member whose record is not written stays in the group open in the
    // program: the caller's road (a sequence start) goes on with it.
    ChangeOpenGroup(QStringLiteral("the new member \"") + input->Name.left(MaxAliasLength) + u'"',
                    [&] { group->AddMember(input->Name, input->Description, reserved, sequenceNr, serial, type); });
    // The member is searched for again after the change. Finding none is taken to mean the group
    // was full, which is logged, and nullptr is returned.
    TGroupMember *member = group->FindMember(sequenceNr, serial, type);
    if (!member)
        EventLog::Add(QStringLiteral("Group ") + group->GetName() + QStringLiteral(" is full: sequence not added"));
    return member;
}

} // namespace pelagon
