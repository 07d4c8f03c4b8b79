/*
 * Holds the compose form's entries as plain data, checks that name, email and subject are filled,
 * keeps the attached file lists free of duplicate captions, and turns the entries into a TTicket.
 * PrepareComposeTicket builds the starting state from the choices AllowedRecorderData allows.
 * ToTicket is the last step, used once the form has been accepted.
 */
#include "shell/ticket/compose_ticket.h"

namespace pelagon {

std::array<bool, 3> TComposeTicketState::EmptyFields() const
{
    // Trimming first means a field of only spaces counts as empty and is marked red.
    return {Name.trimmed().isEmpty(), Email.trimmed().isEmpty(), Subject.trimmed().isEmpty()};
}

bool TComposeTicketState::IsValid() const
{
    const std::array<bool, 3> empty = EmptyFields();
    return !empty[0] && !empty[1] && !empty[2];
}

bool TComposeTicketState::AddUnique(QStringList &list, const QString &fileName)
{
    // Two names count as one file when their captions match, that is the file name plus its
    // absolute native folder; the check walks the whole list.
    const QString caption = TicketFileCaption(fileName);
    for (const QString &listed : list) {
        if (TicketFileCaption(listed) == caption)
            return false;
    }
    list.append(fileName);
    return true;
}

TTicket TComposeTicketState::ToTicket() const
{
    TTicket ticket;
    ticket.Name = Name;
    ticket.Email = Email;
    // Any index outside the list, such as -1, counts as no choice. With five categories, index 0
    // gives "3" and index 4 gives "7". No choice also gives 5 + 2 = "7", but with an empty
    // category line.
    const bool chosen = Category >= 0 && Category < TicketCategories.size();
    ticket.Category = QString::number(chosen ? Category + 3 : TicketCategories.size() + 2);
    ticket.Subject = Subject;
    // CR is the line break here, the same one Read puts in place of the form's newlines.
    ticket.Description = QStringLiteral("Category: ") + (chosen ? TicketCategories.at(Category) : QString())
                         + QStringLiteral("\r\r") + Description + QStringLiteral("\r\rIncluded Files:");
    // Images come first, then other files, each as its caption on a line of its own.
    for (const QStringList *list : {&Images, &Files}) {
        for (const QString &file : *list)
            ticket.Description += QLatin1Char('\r') + TicketFileCaption(file);
    }
    ticket.RecorderData = static_cast<std::uint8_t>(RecorderData);
    ticket.IncludeLog = IncludeLog;
    ticket.IncludeScreenshot = IncludeScreenshot;
    ticket.IncludeSystemInfo = IncludeSystemInfo;
    ticket.IncludeIni = IncludeIni;
    ticket.Images = Images;
    ticket.Files = Files;
    return ticket;
}

std::array<bool, 3> AllowedRecorderData(bool notConnected, bool hasSequence)
{
    if (notConnected)
        return {true, false, false};
    return {true, hasSequence, true};
}

TComposeTicketState PrepareComposeTicket(const std::array<bool, 3> &allowed, const QString &name, const QString &email)
{
    TComposeTicketState state;
    state.Name = name;
    state.Email = email;
    state.RecorderDataAllowed = allowed;
    // Prefers the current sequence (1), then all sequences (2), then none (0). For example, {true,
    // false, true} gives 2.
    state.RecorderData = allowed[1] ? 1 : (allowed[2] ? 2 : 0);
    return state;
}

} // namespace pelagon
