#include "shell/main_form.h"

#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/test_application.h"
#include "sequences/sequence_state.h"
#include "shell/start_application.h"
#include "shell/type_change/new_rec_form.h"
#include "shell_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace pelagon::test {
namespace {

// The running main window: "New Recorder Type" through its dialog, and the
// imported-files (LI) recent list.
class NewRecorderTypeMainFormTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        qputenv(NoSplashVariable, "1");
        form = StartApplication(EditionAllowedTypes(), BuildEdition);
        QCoreApplication::processEvents();
        boxes.clear();
    }

    void TearDown() override
    {
        form.reset();
        qunsetenv(NoSplashVariable);
        ResetConversionState();
        ResetSequenceState();
        ShellTest::TearDown();
    }

    // Answers the dialog that the next modal loop shows: picks type, then OK
    // (or Cancel). Records the dialog's caption and the preselected entry.
    void AnswerTypeDialog(TLoggerType type, bool ok)
    {
        QTimer::singleShot(0, [this, type, ok] {
            auto *dialog = dynamic_cast<TNewRecForm *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogCaption = dialog->windowTitle();
            preselected = dialog->RecorderCombo->currentText();
            const int index = dialog->RecorderCombo->findText(RecorderTypeChoiceName(type));
            ASSERT_GE(index, 0);
            dialog->RecorderCombo->setCurrentIndex(index);
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    }

    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
    QString dialogCaption;
    QString preselected;
};

TEST_F(NewRecorderTypeMainFormTest, NewRecorderTypeChangesTheTypeThroughItsDialog)
{
    TMainForm &mainForm = *form;
    const TLoggerType before = Core().CurrentLogger.GetLoggerType();
    mainForm.MdiArea()->addSubWindow(new QLabel("chart"))->show();
    Sequences().Nms.Options.HeartExtraMeasurements = true;
    Conversion().OutOfRange.DvOorMethod = 3;

    AnswerTypeDialog(TesselZervaNr, false);
    mainForm.MenuAction("FileNewRecorderType")->trigger();
    EXPECT_EQ(dialogCaption, ProgramName() + " - Select Recorder Type");
    EXPECT_EQ(preselected, RecorderTypeChoiceName(before));
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), before);
    EXPECT_EQ(mainForm.MdiArea()->subWindowList().size(), 1);

    AnswerTypeDialog(TesselZervaNr, true);
    mainForm.MenuAction("FileNewRecorderType")->trigger();
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
    EXPECT_TRUE(mainForm.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(mainForm.windowTitle(), ApplicationTitle() + " - Tessel zerva - " + DataFolder() + "/Tessel zerva/");
    EXPECT_EQ(IniFile(RegistryFileName()).ReadInteger("Recorder", "Nr", 0), 6);
    EXPECT_EQ(Core().RidImage.size(), RecorderTypes[TesselZervaNr].RIDLength);
    EXPECT_TRUE(Core().CurrentLogger.NotConnected);
    EXPECT_FALSE(Sequences().Nms.Options.HeartExtraMeasurements);
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NewRecorderTypeMainFormTest, ImportedFileEntriesShowAndOpenTheirFiles)
{
    TMainForm &mainForm = *form;
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone.dat");
    const QString sound = dir.filePath("call.wav");
    const QString ampersand = dir.filePath("a&b.dat");
    for (const QString &name : {sound, ampersand}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A data file with a header and no rows.
        if (name == ampersand)
            file.write("#2\tDate & Time:\t1\r\n");
    }
    QStringList &list = Shell().RecentImports;
    for (const QString &name : {gone, sound, ampersand})
        mainForm.UpdateRecentList(list, name, false, "LI");

    EXPECT_EQ(list, (QStringList{ampersand, sound, gone}));
    QAction *first = mainForm.MenuAction("LI1");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), "&1 " + dir.filePath("a&&b.dat"));
    EXPECT_TRUE(mainForm.MenuAction("LI3")->isVisible());
    EXPECT_FALSE(mainForm.MenuAction("LI4")->isVisible());

    // A file that has gone: the box, and the list and menu go on working.
    mainForm.MenuAction("LI3")->trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, gone + "\rPlease use the browser");
    EXPECT_EQ(boxes[0].Caption, "File not found");

    // A sound file opens nothing; another file goes to the data views, by its
    // full name with the doubled "&" undone (the chart, not installed here,
    // names it in the log).
    mainForm.MenuAction("LI2")->trigger();
    mainForm.MenuAction("LI1")->trigger();
    EXPECT_EQ(boxes.size(), 1U);
    const QString log = EventLogText();
    EXPECT_FALSE(log.contains("call.wav"));
    EXPECT_TRUE(log.contains(ampersand)) << log.toStdString();

    // Choosing it again, in other letter case, moves the entry to the top.
    mainForm.UpdateRecentList(list, gone.toUpper(), false, "LI");
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(mainForm.MenuAction("LI1")->text(), "&1 " + gone);
}

TEST(NewRecForm, ShowsTheStateAndStoresTheChoice)
{
    ScopedWidgetApplication application;
    TNewRecState state;
    state.Load({TesselSarvoNr, TesselCTDNr, TesselGPSNr}, TesselCTDNr);

    TNewRecForm form;
    EXPECT_EQ(form.windowTitle(), ProgramName() + " - Select Recorder Type");
    form.Load(state);
    ASSERT_EQ(form.RecorderCombo->count(), 3);
    EXPECT_EQ(form.RecorderCombo->itemText(2), RecorderTypeChoiceName(TesselGPSNr));
    EXPECT_EQ(form.RecorderCombo->currentIndex(), 1);

    form.RecorderCombo->setCurrentIndex(2);
    form.StoreInto(state);
    ASSERT_TRUE(state.Validate());
    EXPECT_EQ(state.Store(), TesselGPSNr);

    // An empty list leaves nothing chosen, and nothing to store.
    state.Load({}, TesselCTDNr);
    form.Load(state);
    form.StoreInto(state);
    EXPECT_FALSE(state.Validate());
}

} // namespace
} // namespace pelagon::test
