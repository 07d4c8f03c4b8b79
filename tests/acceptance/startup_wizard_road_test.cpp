// The road of a first start for each recorder type of the edition: the
// start-up answer "run the wizard" opens the connection wizard, whose tile of
// the recorder's port turns green once the software recorder echoes; the user
// selects it and presses Next, and the wizard connects and shows the recorder.
#include "acceptance_fixture.h"

#include "core/model/current_logger.h"
#include "shell/wizards/connection/connection_wizard_form.h"

#include <QLabel>
#include <QPushButton>

namespace pelagon::test {
namespace {

const QColor ReadyColour(0, 128, 0);

class StartupWizardRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {};

TEST_P(StartupWizardRoadTest, TheWizardFindsTheRecorderAndConnects)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    const QString port = served.Path();
    ASSERT_FALSE(port.isEmpty());

    bool tileSeen = false;
    bool nextPressed = false;
    QString typeText;
    QString serialText;
    WhenWindow(QStringLiteral("Connection Wizard"), [&](QWidget &window) {
        auto *wizard = qobject_cast<TForm1 *>(&window);
        EXPECT_TRUE(wizard) << "the window captioned \"Connection Wizard\" is not the wizard";
        if (!wizard)
            return true;
        TWizSimpleDevice *tile = wizard->Tile(port);
        if (!tile)
            return false;
        tileSeen = true;
        // Green once the recorder echoed.
        if (tile->StatusColour() != ReadyColour)
            return false;
        emit tile->Clicked();
        if (!wizard->NextBtn->isEnabled())
            return false;
        nextPressed = true;
        wizard->NextBtn->click();
        return true;
    });
    WhenWindow(QStringLiteral("Recorder Wizard"), [&](QWidget &window) {
        auto *wizard = qobject_cast<TForm1 *>(&window);
        if (!wizard)
            return true;
        typeText = wizard->RecorderTypeLbl->text();
        serialText = wizard->RecorderSerialLbl->text();
        wizard->CloseBtn->click();
        return true;
    });

    // Started as the user left it: the wizard at every start, the
    // recorder's port in the type's settings.
    WriteRegistryFile("[Recorder]\r\nNr=" + QByteArray::number(TypeNumber(type) + 1) +
                      "\r\n[Connection Wizard]\r\nStartup=2\r\n");
    WritePortSetting(type, port);
    TMainForm &mainForm = Restart();

    ASSERT_TRUE(tileSeen) << "no tile for " << port.toStdString();
    ASSERT_TRUE(nextPressed) << "the tile of " << port.toStdString() << " never turned green";
    const TCurrentLogger &logger = Core().CurrentLogger;
    ASSERT_TRUE(Core().RecorderOnLine) << "boxes: " << boxes.size()
                                       << (boxes.empty() ? std::string() : boxes.back().Text.toStdString());
    EXPECT_EQ(logger.GetLoggerType(), type);
    EXPECT_EQ(logger.Serial, Serial);
    EXPECT_EQ(Link().ComPortNumber, port);
    // The recorder page showed the recorder just read.
    EXPECT_FALSE(typeText.isEmpty());
    EXPECT_TRUE(serialText.contains(logger.RecorderID)) << serialText.toStdString();
    for (const char *ext : {".RID", ".RIT"})
        EXPECT_TRUE(QFileInfo::exists(ConnectState().RecorderBaseName + QLatin1String(ext))) << ext;
    EXPECT_TRUE(mainForm.windowTitle().contains(logger.RecorderID));

    // The main window answers the next command: Retrieve is offered on line.
    EXPECT_FALSE(Shell().OnlineRunning);
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("RecorderRetrieveAndConvertData")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, StartupWizardRoadTest, ::testing::ValuesIn(Edition3AllowedTypes),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
