// The acoustic receiver's test controller window over its controller: what
// the buttons start, what the window shows, and the recorder menu given
// back when it closes.
#include "telemetry/widgets/rx_controler_frame.h"

#include "acoustic/acoustic_test_links.h"
#include "core/test_application.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using namespace acoustic_test;

TEST(TRxControlerFrame, ShowsWhatItsControllerDoesAndGivesTheMenuBackWhenClosed)
{
    // The widget application has to exist before any widget is created.
    test::ScopedWidgetApplication application;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRecordedLink link;
    TSilentPort port;
    QMainWindow window;
    QMenu recorder;
    // The menu starts disabled; the frame must enable it again when it closes.
    recorder.setEnabled(false);
    // The QPointer turns null once the frame is deleted, which the end of the test checks; the
    // frame takes the controller by unique_ptr.
    QPointer<TRxControlerFrame> frame = new TRxControlerFrame(
        &window, &recorder, std::make_unique<TRxControler>(link.Link(), port.Link(), Table(dir, "a.Rx"), dir.path()));
    EXPECT_EQ(frame->objectName(), QStringLiteral("RxControlerFrame"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Test Controller"));
    auto *memo1 = frame->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *current = frame->findChild<QLabel *>(QStringLiteral("CurrentLbl"));
    ASSERT_NE(memo1, nullptr);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(frame->findChild<QPlainTextEdit *>(QStringLiteral("Memo2")), nullptr);
    QPushButton *stop = frame->Button(QStringLiteral("Stop"));
    ASSERT_NE(stop, nullptr);
    // Stop stays disabled while no operation runs.
    EXPECT_FALSE(stop->isEnabled());

    frame->Button(QStringLiteral("Retrieve MES packages"))->click();
    // The button sends command 0x01 on the recorder link, and the window mirrors the controller's
    // memo lines joined by newlines.
    EXPECT_EQ(link.commands, (std::vector<std::uint8_t>{0x01}));
    EXPECT_EQ(memo1->toPlainText(), frame->Controler().Memo().join(u'\n'));
    EXPECT_EQ(current->text(), QStringLiteral("Retrieve MES packages"));
    EXPECT_TRUE(stop->isEnabled());

    stop->click();
    EXPECT_EQ(current->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(stop->isEnabled());
    // Stop pauses the controller's worker and disables itself again.
    EXPECT_TRUE(frame->Controler().Worker().Paused());

    frame->Button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(frame->isVisible());
    // Close hides the frame and schedules its deletion, which only runs once the deferred-delete
    // events are delivered; by then the menu is enabled again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(recorder.isEnabled());
}

} // namespace
} // namespace pelagon
