/*
 * Checks that TTicketKeyFilter runs its first callback once for an F1 release and its second once
 * for a Print release. It does so even when the same release event is handed to the filter at a
 * child and again at its window. A key press, or the release of any other key, runs neither
 * callback.
 */
#include "shell/ticket/ticket_forms.h"

#include "core/test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelagon {
namespace {

TEST(TTicketKeyFilter, RunsOncePerKeyReleaseWhereverItArrives)
{
    test::ScopedWidgetApplication app;
    QWidget window;
    QWidget child(&window);
    int tickets = 0;
    int screenshots = 0;
    // The two lambdas only count their calls, so the expectations at the end show which releases
    // ran each callback and how often.
    TTicketKeyFilter filter(&window, [&] { ++tickets; }, [&] { ++screenshots; });
    QKeyEvent f1(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    f1.setTimestamp(100);
    // The same event seen at the child and then at its window.
    filter.eventFilter(&child, &f1);
    // This is the same event object with timestamp 100, now at the window. The expected ticket
    // count of one means this second sighting must not run the callback again.
    filter.eventFilter(&window, &f1);
    QKeyEvent print(QEvent::KeyRelease, Qt::Key_Print, Qt::NoModifier);
    print.setTimestamp(200);
    filter.eventFilter(&child, &print);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    press.setTimestamp(300);
    // A press of F1, not a release, must not add a ticket.
    filter.eventFilter(&child, &press);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    // A release of a key other than F1 or Print must not run either callback.
    filter.eventFilter(&child, &other);
    // The counts are read only after pending events have run, so a callback the filter queues
    // rather than calls directly is still counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(tickets, 1);
    EXPECT_EQ(screenshots, 1);
}

} // namespace
} // namespace pelagon
