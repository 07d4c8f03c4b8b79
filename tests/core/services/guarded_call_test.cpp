/*
 * Tests GuardedCall, Guarded and GuardedWorker, which run a callable, catch whatever escapes it,
 * show one OK box and write one log line. LoggedBoxes records the boxes shown and the lines added
 * to the log. ScopedApplicationTitle fixes the title used as the fallback caption. A table maps
 * each kind of exception to the text, caption, icon and log line it must produce. Further tests
 * cover a box that itself throws, a throwing timer slot, and a worker thread whose box is queued
 * to the GUI thread.
 */
#include "core/services/guarded_call.h"

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "support/logged_boxes.h"
#include "support/run_until.h"
#include "support/scoped_title.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using namespace pelagon;

namespace {

// What escapes, and how it must be told.
struct GuardCase {
    std::string Name;
    // Raises the exception under test when the guard runs it.
    std::function<void()> Throw;
    QString Caption; // given to the guard; empty: the program's title
    // The text the box must show.
    QString Text;
    // The caption the box must show, which is not always the one passed in.
    QString ShownCaption;
    // Compared against the box flags masked with MB_ICONMASK.
    int Icon;
    // The single line the guard must add to the event log.
    QString LogLine;
};

std::vector<GuardCase> GuardCases()
{
    // Must equal the title set in the test, because an empty caption falls back to the program's
    // title.
    const QString title = QStringLiteral("Pelagon 4.00");
    const QString cancelled = QStringLiteral("Wait cancelled");
    return {
        {"ProgramError", [] { throw EKelvaraError(QStringLiteral("G1.DAT could not be written: No space left on device")); },
         {}, QStringLiteral("G1.DAT could not be written: No space left on device"), title, MB_ICONERROR,
         QStringLiteral("Reconvert Data > Current: G1.DAT could not be written: No space left on device")},
        {"CancelledWait", [] { throw EWaitCancelled(QStringLiteral("G1 was not copied: the wait was cancelled.")); },
         {}, QStringLiteral("G1 was not copied: the wait was cancelled."), cancelled, MB_ICONWARNING,
         QStringLiteral("Wait cancelled: G1 was not copied: the wait was cancelled.")},
        {"CancelledWaitUnderOwnCaption", [] { throw EWaitCancelled(QStringLiteral("Not copied.")); },
         QStringLiteral("Unhandled error occured"), QStringLiteral("Not copied."), cancelled, MB_ICONWARNING,
         QStringLiteral("Wait cancelled: Not copied.")},
        {"StandardError", [] { throw std::out_of_range("register 45 is beyond the image (40 bytes)"); },
         QStringLiteral("Unhandled error occured"), QStringLiteral("register 45 is beyond the image (40 bytes)"),
         QStringLiteral("Unhandled error occured"), MB_ICONERROR,
         QStringLiteral("Reconvert Data > Current: register 45 is beyond the image (40 bytes)")},
        {"OutOfMemory", [] { throw std::bad_alloc(); }, {},
         QStringLiteral("There was not enough memory to finish the operation."), title, MB_ICONERROR,
         QStringLiteral("Reconvert Data > Current: There was not enough memory to finish the operation.")},
        {"UnknownKind", [] { throw 7; }, {}, QStringLiteral("The operation was stopped by an error of unknown kind."),
         title, MB_ICONERROR,
         QStringLiteral("Reconvert Data > Current: The operation was stopped by an error of unknown kind.")},
    };
}

TEST(GuardedCall, TellsWhatEscapesUnderACaptionAndLogsIt)
{
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    for (const GuardCase &c : GuardCases()) {
        SCOPED_TRACE(c.Name);
        test::LoggedBoxes logged;
        // The guard answers false whenever anything escapes the call.
        EXPECT_FALSE(GuardedCall(QStringLiteral("Reconvert Data > Current"), c.Throw, c.Caption));
        const auto boxes = logged.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_EQ(boxes[0].Caption, c.ShownCaption);
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, c.Icon);
        // The box offers only an OK button.
        EXPECT_EQ(boxes[0].Flags & MB_TYPEMASK, MB_OK);
        // Exactly one new log line per escape, prefixed by the place name passed to the guard.
        EXPECT_EQ(logged.NewLogLines(), QStringList{c.LogLine});
    }
}

TEST(GuardedCall, RunsTheCallAloneWhenNothingIsThrown)
{
    test::LoggedBoxes logged;
    int runs = 0;
    EXPECT_TRUE(GuardedCall(QStringLiteral("File > Exit"), [&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(logged.Boxes().empty());
    EXPECT_TRUE(logged.NewLogLines().isEmpty());
}

TEST(GuardedCall, ABoxThatCannotBeShownLeavesTheLogLineAndNothingLeaves)
{
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    // The box itself fails, as it would with no memory left.
    const TMessageSink previous = SetMessageSink([](const QString &, const QString &, int) -> int {
        throw std::bad_alloc();
    });
    EXPECT_FALSE(GuardedCall(QStringLiteral("Recorder > Retrieve Data"),
                             [] { throw EKelvaraError(QStringLiteral("The .DAT could not be read.")); }));
    // Restores the previous sink so later boxes are shown normally again.
    SetMessageSink(previous);
    // Filtered because the box's failure may add other lines. The line telling the original error
    // must still be there.
    EXPECT_EQ(logged.NewLogLines().filter(QStringLiteral("The .DAT could not be read.")),
              QStringList(QStringLiteral("Recorder > Retrieve Data: The .DAT could not be read.")));
}

// A slot and a timer: the event loop goes on after the exception is told.
TEST(Guarded, ASlotThatThrowsIsToldAndTheEventLoopGoesOn)
{
    test::ScopedCoreApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    bool later = false;
    // Guarded wraps the lambda into a callable the timer can fire. The exception is told inside
    // it, and the second timer's flag shows that the event loop kept running.
    QTimer::singleShot(0, &app.app(), Guarded(QStringLiteral("Battery remaining"), [] {
                           throw std::runtime_error("The battery file could not be read.");
                       }));
    QTimer::singleShot(0, &app.app(), [&later] { later = true; });
    // Processes events until the flag is set. The text names what was awaited in case of a
    // timeout.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return later; }, "the timer after the throwing one"));
    const auto boxes = logged.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The battery file could not be read."));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Pelagon 4.00"));
    EXPECT_EQ(logged.NewLogLines(),
              QStringList(QStringLiteral("Battery remaining: The battery file could not be read.")));
}

// A long-lived worker's box does not wait for its answer: the GUI thread can
// join the worker before it shows the box, which then comes after.
TEST(GuardedWorker, TheBoxIsQueuedSoThatTheThreadEndsUnanswered)
{
    test::ScopedCoreApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    std::thread worker([] {
        GuardedWorker(QStringLiteral("Online measurement"),
                      [] { throw EWaitCancelled(QStringLiteral("ONL not written: the wait was cancelled.")); });
    });
    // The join returns before any box is shown, because the worker queues its box instead of
    // waiting for an answer.
    worker.join();
    EXPECT_TRUE(logged.Boxes().empty());
    // The box only appears once the GUI thread processes its queued events.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return !logged.Boxes().empty(); }, "the queued box"));
    const auto boxes = logged.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Wait cancelled"));
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(logged.NewLogLines(),
              QStringList(QStringLiteral("Wait cancelled: ONL not written: the wait was cancelled.")));
}

} // namespace
