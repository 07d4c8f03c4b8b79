// The flash-erase and sleep windows over what their workers send, and an
// erase from the window against the software recorder.
#include "link/widgets/flash_erase_form.h"
#include "link/widgets/sleep_mode_form.h"

#include "core/model/model_table.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link_window_fixture.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"
#include "support/recording_services.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using FlashEraseFormTest = LinkWindowTest;

// The Close button starts greyed and only a failed result enables it; the log follows the TF9
// posts as the connect window's does.
TEST_F(FlashEraseFormTest, CloseIsOnlyOfferedWhenTheEraseHasFailed)
{
    TETMSFForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Erase Total Flash in Sarvo-F "));
    EXPECT_EQ(form.CloseButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(form.CloseButton()->isEnabled());
    // AddLine writes the first line and both replaces overwrite it, so the log is the single
    // "Fault" line.
    TF9GuiUpdate::AddLine(QStringLiteral("Erasing page:\t2"));
    TF9GuiUpdate::ReplaceLastLine(QStringLiteral("Erasing page:\t3"));
    TF9GuiUpdate::ReplaceLastLine(QStringLiteral("Erasing page:\tFault"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LogText(), QStringLiteral("Erasing page:\tFault"));

    // Nothing closes it half-way.
    form.show();
    // A close request in the middle of the erase leaves the window shown.
    form.reject();
    EXPECT_TRUE(form.isVisible());

    // A result of 0 keeps the window open with Close enabled, and clicking Close ends the dialog
    // with result 3 rather than 0.
    TF9GuiUpdate::SetResult(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.CloseButton()->isEnabled());
    form.CloseButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 3);
}

TEST_F(FlashEraseFormTest, SuccessClosesTheWindowByItself)
{
    TETMSFForm form;
    form.show();
    // A result of 1 closes the window with no click and keeps 1 as its result.
    TF9GuiUpdate::SetResult(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 1);
}

TEST_F(FlashEraseFormTest, AnEraseFromTheWindowErasesTheSoftwareRecorder)
{
    sim::TRecorderSim recorder(TesselSarvoFNr, 77, 13);
    // Fills part of the simulated memory so the erase has something to clear, which MemoryUsed
    // checks afterwards.
    recorder.FillMemory(2, 4000);
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    test::UseRecorder(TesselSarvoFNr, 13);
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselSarvoFNr].BaudRate);
    Link().ComPortNumber = served.Path();
    // The port is opened here before the erase call, unlike in the connect test, where the
    // sequence runs on its own.
    ASSERT_TRUE(OpenRecorderPort(TesselSarvoFNr));

    EXPECT_TRUE(EraseTotalFlashWithProgress());
    // The simulator records every page and sector it erased, so the counts check the full sweep.
    EXPECT_EQ(recorder.ErasedPages().size(), 254u);
    EXPECT_EQ(recorder.ErasedSectors().size(), 15u) << "15 sectors before firmware 14";
    EXPECT_EQ(recorder.MemoryUsed(), 0u);
    CloseRecorderPort();
}

TEST_F(FlashEraseFormTest, SleepWindowOverwritesItsLinesByIndex)
{
    TSMForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sleep Mode"));
    form.AddLine(QStringLiteral("Retrieving recorder ID"));
    form.AddLine(QStringLiteral("Testing ID"));
    form.ReplaceLine(0, QStringLiteral("Retrieving recorder ID..\tOK"));
    EXPECT_EQ(form.LogText(), QStringLiteral("Retrieving recorder ID..\tOK\nTesting ID"));
    form.ClearLog();
    form.AddLine(QStringLiteral("Retrieving recorder ID"));
    EXPECT_EQ(form.LogText(), QStringLiteral("Retrieving recorder ID"));
}

} // namespace
} // namespace pelagon
