#pragma once

#include "shell/ticket/ticket.h"

#include <QString>
#include <QStringList>

#include <array>

namespace pelagon {

inline const QStringList TicketCategories = {QStringLiteral("Communication"), QStringLiteral("Recorder Setup (NMS)"),
                                             QStringLiteral("Measurement Data"), QStringLiteral("Suggestion"),
                                             QStringLiteral("Other")};

// What the compose form shows and the user enters, free of widgets.
struct TComposeTicketState {
    QString Name;
    QString Email;
    int Category = 0; // index into TicketCategories; -1 none
    std::array<bool, 3> RecorderDataAllowed{true, false, false};
    int RecorderData = 0;
    QString Subject;
    QString Description;
    QStringList Images; // full names
    QStringList Files;
    bool IncludeLog = true;
    bool IncludeScreenshot = true;
    bool IncludeSystemInfo = true;
    bool IncludeIni = true;

    // Which of Name, Email and Subject are empty (shown red).
    std::array<bool, 3> EmptyFields() const;
    bool IsValid() const;
    // Adds the file unless one of the same caption is listed already.
    static bool AddUnique(QStringList &list, const QString &fileName);
    TTicket ToTicket() const;
};

// The choices of recorder data: "None" always; "All Recorder Sequences" once a
// recorder is chosen; "Current Recorder Sequence" when it has a sequence.
std::array<bool, 3> AllowedRecorderData(bool notConnected, bool hasSequence);
// Fresh state: name and email from the settings, the best allowed choice.
TComposeTicketState PrepareComposeTicket(const std::array<bool, 3> &allowed, const QString &name, const QString &email);

} // namespace pelagon
