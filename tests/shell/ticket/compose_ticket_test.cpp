/*
 * Tests the state behind the compose-ticket dialog and the system information text.
 * PrepareComposeTicket starts a state from the allowed recorder data choices, a name and an
 * address. EmptyFields and IsValid decide whether the ticket can be sent, and ToTicket builds the
 * TTicket with its category code and a description that lists the images. WriteSystemInfo lays out
 * three bracketed sections of CRLF lines.
 */
#include "shell/ticket/compose_ticket.h"
#include "shell/ticket/system_info.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ComposeTicket, AnEmptySubjectAloneIsMarked)
{
    // With all three choices allowed RecorderData starts at 1, and only the third field, the
    // subject, is empty.
    TComposeTicketState state = PrepareComposeTicket({true, true, true}, QStringLiteral("Ann"), QStringLiteral("a@b"));
    EXPECT_EQ(state.RecorderData, 1);
    EXPECT_EQ(state.EmptyFields(), (std::array<bool, 3>{false, false, true}));
    EXPECT_FALSE(state.IsValid());
    state.Subject = QStringLiteral("Port");
    EXPECT_TRUE(state.IsValid());
}

TEST(ComposeTicket, TheDescriptionListsTheIncludedFiles)
{
    TComposeTicketState state = PrepareComposeTicket({true, false, false}, {}, {});
    // Category 1 becomes code "4", titled "Recorder Setup (NMS)" in the description, and -1
    // becomes "7".
    state.Category = 1;
    state.Description = QStringLiteral("text");
    EXPECT_TRUE(TComposeTicketState::AddUnique(state.Images, QStringLiteral("/tmp/a.png")));
    EXPECT_TRUE(TComposeTicketState::AddUnique(state.Images, QStringLiteral("/tmp/b.png")));
    // A duplicate path is refused, so the list keeps two images.
    EXPECT_FALSE(TComposeTicketState::AddUnique(state.Images, QStringLiteral("/tmp/a.png")));
    const TTicket ticket = state.ToTicket();
    EXPECT_EQ(ticket.Category, QStringLiteral("4"));
    // Parts are separated by "\r", and each image is listed as its name followed by its folder in
    // brackets.
    EXPECT_EQ(ticket.Description, QStringLiteral("Category: Recorder Setup (NMS)\r\rtext\r\rIncluded Files:"
                                                 "\ra.png (/tmp)\rb.png (/tmp)"));
    state.Category = -1;
    EXPECT_EQ(state.ToTicket().Category, QStringLiteral("7"));
}

TEST(ComposeTicket, RecorderDataChoicesFollowTheRecorder)
{
    // The first pair allows only the first choice; the second allows the first and the third.
    EXPECT_EQ(AllowedRecorderData(true, true), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(AllowedRecorderData(false, false), (std::array<bool, 3>{true, false, true}));
    // When the third choice is allowed the state starts at 2; from AllowedRecorderData(true,
    // false) it starts at 0.
    EXPECT_EQ(PrepareComposeTicket(AllowedRecorderData(false, false), {}, {}).RecorderData, 2);
    EXPECT_EQ(PrepareComposeTicket(AllowedRecorderData(true, false), {}, {}).RecorderData, 0);
}

TEST(WriteSystemInfo, WritesTheThreeSections)
{
    TSystemInfoFacts facts;
    facts.Application = QStringLiteral("Pelagon");
    facts.Online = true;
    const QByteArray text = WriteSystemInfo(facts);
    // Sections come in the order Application, Logger, Operating System, booleans are written TRUE
    // or FALSE, and the text ends with a blank line.
    EXPECT_TRUE(text.startsWith("[Application Settings]\r\nApplication: Pelagon\r\n"));
    EXPECT_TRUE(text.contains("UserDef: FALSE\r\n\r\n[Logger Settings]\r\n"));
    EXPECT_TRUE(text.contains("Online: TRUE\r\n\r\n[Operating System]\r\n"));
    EXPECT_TRUE(text.contains("\r\nKernel: "));
    EXPECT_TRUE(text.endsWith("\r\n\r\n"));
}

} // namespace
} // namespace pelagon
