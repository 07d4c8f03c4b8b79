/*
 * Checks the test helper that passes only when the program showed exactly one error box with the
 * expected text and caption and logged one matching line. Each case runs its Tell step under a
 * fresh LoggedBoxes recorder, inside one core application shared by all cases. It then asks
 * ToldOnceAsError for a verdict within the case's wait limit. For a failing case, the helper's
 * message must match word for word, listing each box with its flags and then the log lines.
 */
#include "support/told_once.h"

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// What the program tells before the check; the check asks for the box
// "G1.DAT could not be read." under "Pelagon 4.00", logged under
// "Online measurement".
struct TToldOnceCase {
    std::string Name;
    std::function<void()> Tell;
    // Whether ToldOnceAsError must succeed for this case.
    bool Passes;
    std::string Seen; // the failure's words, when it fails
    // How long the check lets the program run for a box: short only where
    // none ever comes.
    int MaxMs = 60000;
};

// Logs the text under lead and then shows it with MB_OK plus the given icon. The log line comes
// out as lead, a colon and the text, as the expected messages show.
void Told(const QString &text, const QString &caption, int icon, const QString &lead)
{
    LogFailure(text, lead);
    ShowKelvaraMessage(text, caption, MB_OK | icon);
}

std::vector<TToldOnceCase> ToldOnceCases()
{
    const QString text = QStringLiteral("G1.DAT could not be read.");
    const QString title = QStringLiteral("Pelagon 4.00");
    const QString lead = QStringLiteral("Online measurement");
    return {
        {"OneBoxAndItsLogLine", [=] { Told(text, title, MB_ICONERROR, lead); }, true, ""},
        {"QueuedFromTheEventLoop",
         [=] {
             // The queued connection delays the call until the event loop runs. So this case
             // passes only if the check keeps the loop turning while it waits for the box.
             QMetaObject::invokeMethod(
                 QCoreApplication::instance(), [=] { Told(text, title, MB_ICONERROR, lead); }, Qt::QueuedConnection);
         },
         true, ""},
        {"NoBox", [] {}, false, "the wait for a box reached its deadline (0.2 s); 0 box(es): log: \"\"", 200},
        {"TwoBoxes",
         [=] {
             // Two identical boxes fail even though each one is right; the message lists both
             // boxes and both log lines.
             Told(text, title, MB_ICONERROR, lead);
             Told(text, title, MB_ICONERROR, lead);
         },
         false,
         "2 box(es): \"G1.DAT could not be read.\" under \"Pelagon 4.00\" flags 16; \"G1.DAT could not be read.\" "
         "under \"Pelagon 4.00\" flags 16; log: \"Online measurement: G1.DAT could not be read.\" \"Online "
         "measurement: G1.DAT could not be read.\""},
        {"AnotherCaption", [=] { Told(text, QStringLiteral("Error"), MB_ICONERROR, lead); }, false,
         "1 box(es): \"G1.DAT could not be read.\" under \"Error\" flags 16; log: \"Online measurement: G1.DAT "
         "could not be read.\""},
        {"AWarning", [=] { Told(text, title, MB_ICONWARNING, lead); }, false,
         "1 box(es): \"G1.DAT could not be read.\" under \"Pelagon 4.00\" flags 48; log: \"Online measurement: "
         "G1.DAT could not be read.\""},
        {"NotLogged", [=] { ShowKelvaraMessage(text, title, MB_OK | MB_ICONERROR); }, false,
         "1 box(es): \"G1.DAT could not be read.\" under \"Pelagon 4.00\" flags 16; log: \"\""},
        {"LoggedUnderAnotherLead", [=] { Told(text, title, MB_ICONERROR, QStringLiteral("Connect")); }, false,
         "1 box(es): \"G1.DAT could not be read.\" under \"Pelagon 4.00\" flags 16; log: \"Connect: G1.DAT could "
         "not be read.\""},
    };
}

TEST(ToldOnceAsError, PassesOnlyForOneErrorBoxAndItsLogLine)
{
    // The queued case needs an application object whose event loop can deliver the posted call;
    // one object serves all cases.
    test::ScopedCoreApplication application;
    for (const TToldOnceCase &c : ToldOnceCases()) {
        SCOPED_TRACE(c.Name);
        // A new recorder for each case, so boxes and log lines from one case are not counted in
        // the next.
        test::LoggedBoxes logged;
        c.Tell();
        const ::testing::AssertionResult result =
            test::ToldOnceAsError(logged, QStringLiteral("G1.DAT could not be read."), QStringLiteral("Pelagon 4.00"),
                                  QStringLiteral("Online measurement: G1.DAT could not be read."), c.MaxMs);
        // The helper's message is streamed on a mismatch, so a wrong verdict shows what the check
        // saw.
        EXPECT_EQ(static_cast<bool>(result), c.Passes) << result.message();
        if (!c.Passes)
            EXPECT_EQ(result.message(), c.Seen);
    }
}

} // namespace
} // namespace pelagon
