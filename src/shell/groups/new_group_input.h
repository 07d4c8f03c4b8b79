#pragma once

#include "core/groups/group_listener.h"

#include <QString>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelagon {

struct TGroupMember;

// The name dialog of a new group or a new member ("New Group" / "Add
// Sequence To Group"), free of widgets; TNewGroupInputForm shows it.
struct TNewGroupInputState {
    QString Caption = QStringLiteral("New Group");
    QString Label = QStringLiteral("Name");
    QString Name;
    QString DescriptionText; // as typed, with its line breaks
    // Characters (codes below 256) the name must not hold.
    std::bitset<256> Forbidden;
    // The name becomes a file name in the groups folder.
    bool NameIsFileName = false;

    // OK is offered once a name is typed.
    bool OkEnabled() const { return !Name.isEmpty(); }
    // "The <label> field cannot contain the following characters: " and each
    // forbidden character followed by a blank; empty when the name is free of them.
    QString ForbiddenCharactersMessage() const;
    // The checks of OK: a refused name is shown, and an existing group file of
    // that name is replaced only when the user agrees. False keeps the dialog open.
    bool OkPressed() const;
    // The description with every run of line-break characters as one 0xAC,
    // so it fits one line of a file.
    QString GetDescription() const;
};

// The forbidden characters of a group name: " * / : < > ? \ |
std::bitset<256> GroupNameForbiddenCharacters();

// Shows the dialog until OK is accepted or it is cancelled; true on OK, state
// then holding the answers.
using TNewGroupInputRunner = std::function<bool(TNewGroupInputState &state)>;
// Installs runner (an empty one restores the Qt dialog) and returns the old one.
TNewGroupInputRunner SetNewGroupInputRunner(TNewGroupInputRunner runner);

struct TNewGroupInput {
    QString Name;
    QString Description;
};
// The dialog with that caption, label, preset name and forbidden characters;
// the name and description on OK, none on Cancel.
std::optional<TNewGroupInput> ShowNewGroupInput(const QString &caption, const QString &label, const QString &name,
                                                const std::bitset<256> &forbidden, bool nameIsFileName = false);

// "New Group": asks for a name and description and makes a new current group
// listened to by the group viewer (once one is set), the recorder settings
// files, the group file and the radio hand-off. True when the dialog was
// accepted and the group made; a group file that cannot be written is told
// (ChangeOpenGroup), the group open all the same. False too, told, when the
// group open before holds what its record lacks and still cannot write it
// (LetOpenGroupGo): it stays open.
bool NewGroup();
// The group viewer's listener for the groups NewGroup makes; nullptr: none.
void SetGroupViewerListener(IGroupListener *viewer);

// The member of the current group for a recorder's sequence: the existing one,
// else a new one under an alias the user gives ("Add Sequence To Group",
// preset <sequence><recorder ID>). nullptr without a current group, on Cancel
// or when the group is full. A group file that cannot take the new member is
// told (ChangeOpenGroup), the member in the group all the same.
TGroupMember *AddSequenceToGroup(std::uint8_t reserved, std::uint8_t sequenceNr, std::uint16_t serial,
                                 std::int32_t type);

} // namespace pelagon
