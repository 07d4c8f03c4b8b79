#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "fresh_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelagon {
namespace {

using MainWindowServices = FreshState;

std::vector<std::string> CallsOf(const THeadlessMainWindow &window)
{
    std::vector<std::string> calls;
    for (const QString &call : window.Calls())
        calls.push_back(call.toStdString());
    return calls;
}

TEST_F(MainWindowServices, HeadlessWindowRecordsCallsAndLoadsNothing)
{
    THeadlessMainWindow &window = ResetMainWindowServices();
    IMainWindowServices &services = MainWindow();
    EXPECT_EQ(&services, &window);

    services.CalcMidStartDateTime();
    services.LoadRecorderSettings();
    services.SaveRecorderSettings();
    services.SaveConversionStatistics();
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

    EXPECT_EQ(CallsOf(window), (std::vector<std::string>{
                                   "CalcMidStartDateTime()",
                                   "LoadRecorderSettings()",
                                   "SaveRecorderSettings()",
                                   "SaveConversionStatistics()",
                                   "LoadSeqReconNr()",
                                   "LoadProgramSettings()",
                                   "SaveProgramSettings()",
                                   "LoadRbdFile(/d/M0057.RBD)",
                                   "LoadListingImage(/d/1M0057.MED)",
                                   "LoadMrdFile(/d/M0057.MRD)",
                                   "SaveImageNmsDefinition(1)",
                                   "DetectDataFileFormat(1\t01.02.15)",
                                   "ShowTextFile(/d/M0057.RIT, false)",
                                   "FileReconvertDataExecute()",
                                   "EnableLinkMenuItems()",
                                   "SetDateTimeInOneColumn(true)",
                               }));
    window.ClearCalls();
    EXPECT_TRUE(window.Calls().isEmpty());
}

TEST_F(MainWindowServices, HeadlessWindowKeepsDataFileAndPathWithSeparator)
{
    THeadlessMainWindow &window = ResetMainWindowServices();
    EXPECT_TRUE(window.DataFileName().isEmpty());
    EXPECT_TRUE(window.GetDataPath().isEmpty());

    window.SetDataFileName(QStringLiteral("/d/M0057/3M0057.DAD"));
    window.SetDataPath(QStringLiteral("/d/M0057"));
    EXPECT_EQ(window.DataFileName().toStdString(), "/d/M0057/3M0057.DAD");
    EXPECT_EQ(window.GetDataPath().toStdString(), "/d/M0057/");
    window.SetDataPath(QStringLiteral("/d/M0058/"));
    EXPECT_EQ(window.GetDataPath().toStdString(), "/d/M0058/");
}

TEST_F(MainWindowServices, HeadlessWindowFindsNoGroup)
{
    THeadlessMainWindow &window = ResetMainWindowServices();
    bool stepRan = false;
    window.WithSequenceGroupMember(3, 57, TesselSarvoNr, -1, [&](TLoggerGroup &, TGroupMember &) { stepRan = true; });
    EXPECT_FALSE(stepRan);
    EXPECT_EQ(CallsOf(window), (std::vector<std::string>{"WithSequenceGroupMember(3, 57, 2, -1)"}));
}

TEST_F(MainWindowServices, HeadlessWindowChangesTheRecorderTypeWhenItDiffers)
{
    THeadlessMainWindow &window = ResetMainWindowServices();
    window.SetRecorderType(TesselHeartNr);
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselHeartNr);
    EXPECT_EQ(Core().RidImage.size(), 231u);
    EXPECT_EQ(Link().ReceiveBuffer.size(), 231u);

    Core().RidImage[100] = 9; // the same type again keeps the images
    window.SetRecorderType(TesselHeartNr);
    EXPECT_EQ(Core().RidImage[100], 9);
    EXPECT_EQ(CallsOf(window), (std::vector<std::string>{"SetRecorderType(23)", "SetRecorderType(23)"}));
}

class CountingWindow : public THeadlessMainWindow {
public:
    bool LoadRbdFile(const QString &) override
    {
        ++RbdLoads;
        return true;
    }
    int RbdLoads = 0;
};

TEST_F(MainWindowServices, InstalledServicesReplaceTheHeadlessOnes)
{
    auto counting = std::make_unique<CountingWindow>();
    CountingWindow *installed = counting.get();
    const auto previous = SetMainWindowServices(std::move(counting));
    ASSERT_NE(previous, nullptr);

    EXPECT_TRUE(MainWindow().LoadRbdFile(QStringLiteral("/d/M0057.RBD")));
    EXPECT_EQ(installed->RbdLoads, 1);

    SetMainWindowServices(nullptr);
    EXPECT_NE(dynamic_cast<THeadlessMainWindow *>(&MainWindow()), nullptr);
    EXPECT_FALSE(MainWindow().LoadRbdFile(QStringLiteral("/d/M0057.RBD")));
}

} // namespace
} // namespace pelagon
