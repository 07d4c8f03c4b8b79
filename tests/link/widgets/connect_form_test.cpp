// The connect window over the posts of its worker, and a connect from the
// window against the software recorder.
#include "link/widgets/connect_form.h"

#include "core/model/model_table.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link_window_fixture.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"
#include "support/recording_services.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pelagon {
namespace {

using ConnectFormTest = LinkWindowTest;

// The user's Esc on a window.
void PressEscape(QWidget &window)
{
    // sendEvent delivers the key press synchronously, so whatever the window does with Esc has
    // happened by the time this returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
}

TEST_F(ConnectFormTest, TheWindowShowsWhatTheWorkerPostsAndCancelStopsTheLink)
{
    TF10Form form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Connecting and Retrieving ID"));
    // Trace of the posts: the first replace writes the only line, the second overwrites it,
    // AddLine appends a second line, and the last replace overwrites that one, giving the two
    // lines checked below.
    TF10GuiUpdate::ReplaceLastLine(QStringLiteral("Connecting to recorder"));
    TF10GuiUpdate::ReplaceLastLine(QStringLiteral("Connecting to recorder 1"));
    TF10GuiUpdate::AddLine(QStringLiteral("Retrieving recorder EP-ID"));
    TF10GuiUpdate::ReplaceLastLine(QStringLiteral("Retrieving recorder EP-ID..\tOK"));
    TF10GuiUpdate::EnableCancel(false);
    // The posts reach the form only when the event loop runs, so every check of the log or the
    // Cancel button comes after processing events.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LogText(), QStringLiteral("Connecting to recorder 1\nRetrieving recorder EP-ID..\tOK"));
    EXPECT_FALSE(form.CancelButton()->isEnabled());

    TF10GuiUpdate::EnableCancel(true);
    QCoreApplication::processEvents();
    form.CancelButton()->click();
    // Cancel acts on the installed link object, whose delay records the stop; the form itself
    // stays open.
    EXPECT_TRUE(ComForm().Delay().Stopped());
    // Closing the window only stops the link: the worker gives the result.
    form.show();
    // reject() here stands for the window's close and does not hide it; only the worker's posted
    // result does.
    form.reject();
    EXPECT_TRUE(form.isVisible());
    // The worker's result both closes the window and becomes its result(), here the fault code.
    TF10GuiUpdate::SetModalResult(ModalResultFault);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ModalResultFault);
}

// Past the wake Cancel is greyed: Esc, the window's close (its button, or
// Alt+F4 from the window manager) do what the greyed Cancel does, nothing.
TEST_F(ConnectFormTest, KeysThatCloseTheWindowDoNothingWhileCancelIsGreyed)
{
    TF10Form form;
    form.show();
    TF10GuiUpdate::EnableCancel(false);
    QCoreApplication::processEvents();
    ASSERT_FALSE(form.CancelButton()->isEnabled());
    // The three ways a user can close the window; while Cancel is greyed, each must leave the link
    // running and the window shown.
    const std::function<void()> keys[] = {
        [&form] { PressEscape(form); },
        [&form] { form.close(); },
        [&form] { form.reject(); },
    };
    for (const auto &key : keys) {
        key();
        QCoreApplication::processEvents();
        EXPECT_FALSE(ComForm().Delay().Stopped());
        EXPECT_TRUE(form.isVisible());
    }
    // With Cancel offered again, Esc is Cancel.
    TF10GuiUpdate::EnableCancel(true);
    QCoreApplication::processEvents();
    PressEscape(form);
    EXPECT_TRUE(ComForm().Delay().Stopped());
    EXPECT_TRUE(form.isVisible()) << "the worker closes the window";
    // Undoes the stop the Esc made so the fixture's link object is clean, then posts the worker's
    // result so the window closes before the test ends.
    ComForm().Delay().ClearStopped();
    ComForm().Delay().ResetEvent();
    TF10GuiUpdate::SetModalResult(ModalResultFault);
    QCoreApplication::processEvents();
}

TEST_F(ConnectFormTest, AConnectFromTheWindowReachesTheRecorder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Core().DataDirectory = dir.path();
    // The simulated recorder's serial 57 is what the connect should read back into the current
    // logger below.
    sim::TRecorderSim recorder(TesselZervaNr, 57);
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    test::UseRecorder(TesselZervaNr, 1);
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselZervaNr].BaudRate);
    Link().ComPortNumber = served.Path();

    // Runs the whole connect sequence against the served port; it returns 1 here, and the state
    // must show the link connected.
    EXPECT_EQ(RunConnectAndRetrieveId(0), 1);
    EXPECT_TRUE(ConnectState().Connected);
    EXPECT_EQ(Core().CurrentLogger.Serial, 57);
    CloseRecorderPort();
}

} // namespace
} // namespace pelagon
