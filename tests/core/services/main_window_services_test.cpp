/*
 * Tests the default main-window services installed by SetMainWindowServices(nullptr). Each feature
 * that is not built writes "Name(args) is not available in this version" to the event log and
 * answers with a failure value such as false or 0. Data file name, data path and recorder type
 * really are kept. Installed services replace the default until null reinstalls it. FreshState
 * resets shared state, and the TemporaryHome keeps the log apart.
 */
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "fresh_state.h"
#include "log_test_home.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// The defaults write to the event log, which lives in a home of its own here.
class MainWindowServices : public FreshState {
protected:
    void SetUp() override
    {
        FreshState::SetUp();
        // Null installs the default window, whatever an earlier test left installed.
        SetMainWindowServices(nullptr);
    }

    // The event log's messages, without their time stamps.
    static std::vector<std::string> LogMessages()
    {
        std::vector<std::string> messages;
        QFile file(EventLog::LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        // For each line, the message is what follows the first ']' with its final '\r' chopped.
        // "[stamp]LoadSeqReconNr() ...\r" gives "LoadSeqReconNr() ...". The empty tail after the
        // last LF has no ']' and is skipped.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const qsizetype end = line.indexOf(']'); end >= 0)
                messages.push_back(line.mid(end + 1).chopped(1).toStdString());
        return messages;
    }

    test::TemporaryHome home_;
};

TEST_F(MainWindowServices, DefaultWindowLogsEveryUnbuiltFeatureAndAnswersFailure)
{
    IMainWindowServices &services = MainWindow();
    // The installed object must be the default window class itself or derive from it.
    ASSERT_NE(dynamic_cast<TDefaultMainWindow *>(&services), nullptr);

    services.CalcMidStartDateTime();
    services.LoadRecorderSettings();
    services.SaveRecorderSettings();
    services.SaveConversionStatistics();
    // The failure values are 0 for LoadSeqReconNr and false for the loaders and
    // DetectDataFileFormat, as checked here.
    EXPECT_EQ(services.LoadSeqReconNr(), 0);
    services.LoadProgramSettings();
    services.SaveProgramSettings();
    EXPECT_FALSE(services.LoadRbdFile(QStringLiteral("/d/M0057.RBD")));
    EXPECT_FALSE(services.LoadListingImage(QStringLiteral("/d/1M0057.MED")));
    EXPECT_FALSE(services.LoadMrdFile(QStringLiteral("/d/M0057.MRD")));
    services.SaveImageNmsDefinition(1);
    EXPECT_FALSE(services.DetectDataFileFormat(QStringLiteral("1\t01.02.15")));
    services.ShowTextFile(QStringLiteral("/d/M0057.RIT"), false);
    services.FileReconvertDataExecute();
    services.EnableLinkMenuItems();
    services.SetDateTimeInOneColumn(true);

    // Arguments are logged as given: strings bare, booleans as false or true, tabs kept, and
    // several arguments joined by ", ".
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "CalcMidStartDateTime() is not available in this version",
                                 "LoadRecorderSettings() is not available in this version",
                                 "SaveRecorderSettings() is not available in this version",
                                 "SaveConversionStatistics() is not available in this version",
                                 "LoadSeqReconNr() is not available in this version",
                                 "LoadProgramSettings() is not available in this version",
                                 "SaveProgramSettings() is not available in this version",
                                 "LoadRbdFile(/d/M0057.RBD) is not available in this version",
                                 "LoadListingImage(/d/1M0057.MED) is not available in this version",
                                 "LoadMrdFile(/d/M0057.MRD) is not available in this version",
                                 "SaveImageNmsDefinition(1) is not available in this version",
                                 "DetectDataFileFormat(1\t01.02.15) is not available in this version",
                                 "ShowTextFile(/d/M0057.RIT, false) is not available in this version",
                                 "FileReconvertDataExecute() is not available in this version",
                                 "EnableLinkMenuItems() is not available in this version",
                                 "SetDateTimeInOneColumn(true) is not available in this version",
                             }));
}

TEST_F(MainWindowServices, DefaultWindowKeepsDataFileAndPathWithSeparator)
{
    IMainWindowServices &window = MainWindow();
    EXPECT_TRUE(window.DataFileName().isEmpty());
    EXPECT_TRUE(window.GetDataPath().isEmpty());

    window.SetDataFileName(QStringLiteral("/d/M0057/3M0057.DAD"));
    window.SetDataPath(QStringLiteral("/d/M0057"));
    EXPECT_EQ(window.DataFileName().toStdString(), "/d/M0057/3M0057.DAD");
    // A path without a trailing '/' gets one appended. A path that already ends in '/' is kept
    // unchanged.
    EXPECT_EQ(window.GetDataPath().toStdString(), "/d/M0057/");
    window.SetDataPath(QStringLiteral("/d/M0058/"));
    EXPECT_EQ(window.GetDataPath().toStdString(), "/d/M0058/");
    // The data file and path accessors log nothing.
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(MainWindowServices, DefaultWindowFindsNoGroupAndSaysSo)
{
    bool stepRan = false;
    // The default finds no group, so the step is never called. TesselSarvoNr appears in the log as
    // 2.
    MainWindow().WithSequenceGroupMember(3, 57, TesselSarvoNr, -1,
                                         [&](TLoggerGroup &, TGroupMember &) { stepRan = true; });
    EXPECT_FALSE(stepRan);
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"WithSequenceGroupMember(3, 57, 2, -1) is not available in this version"}));
}

TEST_F(MainWindowServices, DefaultWindowChangesTheRecorderTypeWhenItDiffers)
{
    IMainWindowServices &window = MainWindow();
    window.SetRecorderType(TesselHeartNr);
    // Switching type resizes both RidImage and ReceiveBuffer to 231 bytes for this type.
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselHeartNr);
    EXPECT_EQ(Core().RidImage.size(), 231u);
    EXPECT_EQ(Link().ReceiveBuffer.size(), 231u);

    // A marker byte shows whether the images were rebuilt.
    Core().RidImage[100] = 9; // the same type again keeps the images
    window.SetRecorderType(TesselHeartNr);
    // Setting the same type again keeps the marker, so the images were left in place.
    EXPECT_EQ(Core().RidImage[100], 9);
    EXPECT_TRUE(LogMessages().empty());
}

// Overrides only LoadRbdFile. Every other call still behaves as the default.
class CountingWindow : public TDefaultMainWindow {
public:
    bool LoadRbdFile(const QString &) override
    {
        ++RbdLoads;
        return true;
    }
    int RbdLoads = 0;
};

TEST_F(MainWindowServices, InstalledServicesReplaceTheDefaultOnes)
{
    auto counting = std::make_unique<CountingWindow>();
    CountingWindow *installed = counting.get();
    // Returns the services installed before, here the default one.
    const auto previous = SetMainWindowServices(std::move(counting));
    ASSERT_NE(previous, nullptr);

    EXPECT_TRUE(MainWindow().LoadRbdFile(QStringLiteral("/d/M0057.RBD")));
    EXPECT_EQ(installed->RbdLoads, 1);

    // Null reinstalls a default window, whose LoadRbdFile fails again.
    SetMainWindowServices(nullptr);
    EXPECT_NE(dynamic_cast<TDefaultMainWindow *>(&MainWindow()), nullptr);
    EXPECT_FALSE(MainWindow().LoadRbdFile(QStringLiteral("/d/M0057.RBD")));
}

} // namespace
} // namespace pelagon
