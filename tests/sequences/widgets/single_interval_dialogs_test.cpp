// The single-interval sequence dialog, the start-date dialog and the
// template forms, driven through their widgets offscreen.
#include "sequences/widgets/single_interval_dialogs.h"
#include "sequences/widgets/template_forms.h"

#include "core/test_application.h"
#include "sequences/dialogs/nms_framework.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// Runs act on the modal dialog with the given caption once it is shown;
// retries while another dialog is still on top.
void WhenShown(const QString &caption, std::function<void(QWidget *dialog)> act, int tries = 200)
{
    // The first try runs on the next turn of the event loop, and each retry waits 10 ms. After 200
    // retries without the dialog, the assertion fails and the retries stop.
    QTimer::singleShot(tries == 200 ? 0 : 10, [caption, act = std::move(act), tries]() mutable {
        QWidget *dialog = QApplication::activeModalWidget();
        // The visibility check is needed because the active modal widget can still be an earlier
        // dialog, or one not yet shown.
        if (!dialog || dialog->windowTitle() != caption || !dialog->isVisible()) {
            ASSERT_GT(tries, 0) << caption.toStdString();
            WhenShown(caption, std::move(act), tries - 1);
            return;
        }
        // act runs inside the dialog's modal loop. A nested WhenShown must therefore be queued
        // before the click that opens the next dialog.
        act(dialog);
    });
}

const QString SetSequence = QStringLiteral("Set New Measurement Sequence");
const QString SelectCaption = QStringLiteral("Select Template");
const QString StartCaption = QStringLiteral("Recorder Start Date & Time");

// Finds the child with this type and object name. If there is none, it records a failure and
// returns nullptr.
template <class W>
W *Child(QWidget *dialog, const char *name)
{
    W *w = dialog->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Click(QWidget *dialog, const char *name)
{
    // Clicks only when the button was found.
    if (auto *button = Child<QPushButton>(dialog, name))
        button->click();
}

class SingleIntervalDialogs : public SequencesTest {
protected:
    void SetUp() override
    {
        // Each case gets a temporary sequence folder and template list, plus a not-connected
        // recorder. The single-interval and template widget dialogs are installed as the views.
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        Sequences().TemplateListFile = dir_.filePath(QStringLiteral("Templets.INI"));
        UseRecorder(static_cast<TLoggerType>(4), 17).NotConnected = true;
        InstallSingleIntervalDialogs(nullptr);
        InstallTemplateDialogs(nullptr);
        auto &s = SequenceSettings();
        // The order is hours, minutes, seconds, matching HSpin, MSpin and SSpin, so 0:05:00 here.
        s.SingleInterval = {0, 5, 0};
        // A start well ahead, whole minutes: an hour from now.
        const double start = std::floor((Now().value + 1.0 / 24) * MinsPerDay) / MinsPerDay;
        // The whole days are the date and the fraction is the time of day, which is how the
        // settings keep a start.
        s.NmsLastStartDate = TDateTime(std::floor(start));
        s.NmsLastStartTime = TDateTime(start - std::floor(start));
        start_ = start;
    }
    void TearDown() override
    {
        SetTemplateViews({}, {});
        SequencesTest::TearDown();
    }

    test::ScopedWidgetApplication app;
    QTemporaryDir dir_;
    double start_ = 0;
};

TEST_F(SingleIntervalDialogs, OpensWithTheStoredValuesAndOkStoresTheEdit)
{
    WhenShown(SetSequence, [this](QWidget *dialog) {
        EXPECT_EQ(Child<QSpinBox>(dialog, "HSpin")->value(), 0);
        EXPECT_EQ(Child<QSpinBox>(dialog, "MSpin")->value(), 5);
        EXPECT_EQ(Child<QSpinBox>(dialog, "SSpin")->value(), 0);
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(TDateTime(start_), hour, minute, second, msec);
        EXPECT_EQ(Child<QSpinBox>(dialog, "StartTimeHourSpn")->value(), hour);
        EXPECT_EQ(Child<QSpinBox>(dialog, "StartTimeMinSpn")->value(), minute);
        // The date picker's lower bound is a fixed date, not today.
        EXPECT_EQ(Child<QDateEdit>(dialog, "StartDatePck")->minimumDate(), QDate(2001, 7, 3));
        EXPECT_EQ(Child<QPushButton>(dialog, "DefaultBtn")->text(), "Use Default");
        Child<QSpinBox>(dialog, "HSpin")->setValue(2);
        Child<QSpinBox>(dialog, "MSpin")->setValue(30);
        Click(dialog, "OKBtn2");
    });
    EXPECT_TRUE(RunNmsDialog(TNmsFormClass::DefNMS, false, Now()));
    const auto &single = SequenceSettings().SingleInterval;
    EXPECT_EQ(single[0], 2);
    EXPECT_EQ(single[1], 30);
    EXPECT_EQ(single[2], 0);
    // OK keeps the start unchanged, so the stored date plus time still equals start_.
    EXPECT_NEAR(SequenceSettings().NmsStartDate.value + SequenceSettings().NmsStartTime.value, start_, 1e-6);
}

TEST_F(SingleIntervalDialogs, CancelKeepsTheStoredValues)
{
    const auto before = SequenceSettings().SingleInterval;
    const TDateTime startBefore = SequenceSettings().NmsStartDate;
    WhenShown(SetSequence, [](QWidget *dialog) {
        // The change is made only in the widget; Cancel must leave the stored interval and start
        // date as they were.
        Child<QSpinBox>(dialog, "MSpin")->setValue(44);
        Click(dialog, "CancelBtn2");
    });
    EXPECT_FALSE(RunNmsDialog(TNmsFormClass::DefNMS, false, Now()));
    EXPECT_EQ(SequenceSettings().SingleInterval, before);
    EXPECT_EQ(SequenceSettings().NmsStartDate.value, startBefore.value);
}

TEST_F(SingleIntervalDialogs, AnAllZeroIntervalIsCorrectedInTheOpenDialog)
{
    BoxRecorder boxes;
    WhenShown(SetSequence, [](QWidget *dialog) {
        // With 0:00:00, the first OK shows an "Interval correction" box, sets the seconds to 10
        // and keeps the dialog open. The second OK then accepts.
        Child<QSpinBox>(dialog, "MSpin")->setValue(0);
        Click(dialog, "OKBtn2");
        // Still open, showing the corrected interval.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Child<QSpinBox>(dialog, "SSpin")->value(), 10);
        Click(dialog, "OKBtn2");
    });
    EXPECT_TRUE(RunNmsDialog(TNmsFormClass::DefNMS, false, Now()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Interval correction");
    EXPECT_EQ(SequenceSettings().SingleInterval[2], 10);
}

TEST_F(SingleIntervalDialogs, SavedAsTemplateThenChosenAndUndoneByPrevious)
{
    // First run: save 0:07:00 as a template with a description.
    WhenShown(SetSequence, [](QWidget *dialog) {
        Child<QSpinBox>(dialog, "MSpin")->setValue(7);
        Child<QCheckBox>(dialog, "SaveAsTemplateChk")->setChecked(true);
        // Ticking SaveAsTemplateChk makes OK open the description prompt, so its handler is queued
        // before the click.
        WhenShown(QStringLiteral("Save NMS as Template"), [](QWidget *description) {
            Child<QLineEdit>(description, "PL")->setText(QStringLiteral("seven minutes"));
            Click(description, "OKBtn");
        });
        Click(dialog, "OKBtn2");
    });
    ASSERT_TRUE(RunNmsDialog(TNmsFormClass::DefNMS, false, Now()));
    // The save created a list file with one entry.
    ASSERT_EQ(Sequences().Templates.Count, 1);

    // Second run: type 0:09:00, take the template, then "Previous".
    WhenShown(SetSequence, [](QWidget *dialog) {
        // The save tick does not carry over into the next run.
        EXPECT_FALSE(Child<QCheckBox>(dialog, "SaveAsTemplateChk")->isChecked());
        Child<QSpinBox>(dialog, "MSpin")->setValue(9);
        WhenShown(SelectCaption, [](QWidget *list) {
            EXPECT_EQ(Child<QComboBox>(list, "TemplateLys")->currentText(), "seven minutes");
            EXPECT_EQ(Child<QComboBox>(list, "IT")->currentText(), "Single Interval");
            Click(list, "OKBtn");
        });
        // TemplateBtn opens the select dialog, and the handler above takes its one entry, which
        // loads 7 minutes. PreviousBtn then brings back the 9 minutes typed before.
        Click(dialog, "TemplateBtn");
        EXPECT_EQ(Child<QSpinBox>(dialog, "MSpin")->value(), 7);
        Click(dialog, "PreviousBtn");
        EXPECT_EQ(Child<QSpinBox>(dialog, "MSpin")->value(), 9);
        Click(dialog, "CancelBtn2");
    });
    EXPECT_FALSE(RunNmsDialog(TNmsFormClass::DefNMS, false, Now()));
    // Cancel keeps the settings, so the 7 minutes stored by the first run remain.
    EXPECT_EQ(SequenceSettings().SingleInterval[1], 7);
}

TEST_F(SingleIntervalDialogs, TheHeartRateRecorderGetsTheTwoSensorDialog)
{
    // With MultiIntervalMode off, this recorder makes ChooseNmsFormClass return a class whose
    // dialog has the same caption but shows the sensor controls.
    UseRecorder(static_cast<TLoggerType>(23), 12).NotConnected = true;
    SequenceSettings().MultiIntervalMode = false;
    BoxRecorder boxes;
    WhenShown(SetSequence, [](QWidget *dialog) {
        EXPECT_FALSE(Child<QSpinBox>(dialog, "SSpin")->isVisibleTo(dialog));
        auto *psdef = Child<QComboBox>(dialog, "Psdef");
        ASSERT_EQ(psdef->count(), 2);
        EXPECT_EQ(psdef->itemText(1), "Temperature as primary");
        EXPECT_FALSE(Child<QSpinBox>(dialog, "TdSpin")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(dialog, "HeartFiltVal")->isVisibleTo(dialog));
        psdef->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // dialog's handler, which enables the secondary counter.
        psdef->activated(1);
        auto *counter = Child<QSpinBox>(dialog, "TdSpin");
        EXPECT_TRUE(counter->isEnabled());
        counter->setValue(4);
        // A counter of 4 is refused. OK raises it to 5, shows a "Secondary counter error" box and
        // keeps the dialog open; the second OK accepts.
        Click(dialog, "OKBtn2");
        EXPECT_EQ(counter->value(), 5);
        Click(dialog, "OKBtn2");
    });
    EXPECT_TRUE(RunNmsDialog(ChooseNmsFormClass(), false, Now()));
    EXPECT_EQ(SequenceSettings().SinglePrimary, 1);
    EXPECT_EQ(SequenceSettings().SingleSecondaryCount, 5);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Secondary counter error");
}

TEST_F(SingleIntervalDialogs, TheTransmitterDialogStoresOnOkAndReopensWithItOnCancel)
{
    UseRecorder(static_cast<TLoggerType>(33), 17).NotConnected = true;
    SequenceSettings().MultiIntervalMode = false;
    // Two days after the start date, at 06:15, built from day fractions: 6/24 of a day plus 15
    // minutes.
    const TDateTime transmission(std::floor(start_) + 2 + 6.0 / 24 + 15.0 / MinsPerDay);
    const auto transmissionFrame = [](QWidget *dialog) {
        return Child<QWidget>(dialog, "TransmissionTimeFrame");
    };
    WhenShown(SetSequence, [&](QWidget *dialog) {
        EXPECT_TRUE(Child<QCheckBox>(dialog, "Blink")->isVisibleTo(dialog));
        EXPECT_EQ(Child<QSpinBox>(dialog, "PulseSpin")->maximum(), 32767);
        EXPECT_EQ(Child<QSpinBox>(dialog, "PulseIntervalSpin")->maximum(), 32767);
        EXPECT_EQ(Child<QSpinBox>(dialog, "PackageIntervalSpin")->maximum(), 255);
        Child<QSpinBox>(dialog, "PulseSpin")->setValue(710);
        Child<QSpinBox>(dialog, "PulseIntervalSpin")->setValue(1800);
        Child<QSpinBox>(dialog, "PackageIntervalSpin")->setValue(42);
        QWidget *frame = transmissionFrame(dialog);
        ASSERT_NE(frame, nullptr);
        // TDateTime counts days from 1899-12-30, so the whole days of the value give the calendar
        // date.
        Child<QDateEdit>(frame, "StartDatePck")->setDate(QDate(1899, 12, 30).addDays(qint64(transmission.value)));
        Child<QSpinBox>(frame, "StartTimeHourSpn")->setValue(6);
        Child<QSpinBox>(frame, "StartTimeMinSpn")->setValue(15);
        Child<QCheckBox>(dialog, "TestTP")->setChecked(true);
        Child<QCheckBox>(dialog, "Blink")->setChecked(true);
        Click(dialog, "OKBtn2");
    });
    ASSERT_TRUE(RunNmsDialog(ChooseNmsFormClass(), false, Now()));
    // A copy is kept so the cancelled run below can be compared against it.
    const TTarnelTxSequenceSettings stored = Sequences().TarnelTx;
    EXPECT_EQ(stored.Pulse, (TTarnelTxPulseSetting{710, 1800, 42}));
    EXPECT_TRUE(stored.TestTP);
    EXPECT_TRUE(stored.Blink);
    EXPECT_NEAR(stored.TransmissionTime.value, transmission.value, 1e-6);

    // Reopened: the last values are shown; the edits of a cancelled run are dropped.
    WhenShown(SetSequence, [&](QWidget *dialog) {
        EXPECT_EQ(Child<QSpinBox>(dialog, "PulseSpin")->value(), 710);
        EXPECT_EQ(Child<QSpinBox>(dialog, "PulseIntervalSpin")->value(), 1800);
        EXPECT_EQ(Child<QSpinBox>(dialog, "PackageIntervalSpin")->value(), 42);
        EXPECT_TRUE(Child<QCheckBox>(dialog, "TestTP")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(dialog, "Blink")->isChecked());
        QWidget *frame = transmissionFrame(dialog);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Child<QSpinBox>(frame, "StartTimeHourSpn")->value(), 6);
        EXPECT_EQ(Child<QSpinBox>(frame, "StartTimeMinSpn")->value(), 15);
        // These edits end in Cancel and must not reach the stored transmitter settings.
        Child<QSpinBox>(dialog, "PulseSpin")->setValue(999);
        Child<QCheckBox>(dialog, "TestTP")->setChecked(false);
        Child<QSpinBox>(frame, "StartTimeHourSpn")->setValue(9);
        Click(dialog, "CancelBtn2");
    });
    EXPECT_FALSE(RunNmsDialog(ChooseNmsFormClass(), false, Now()));
    EXPECT_EQ(Sequences().TarnelTx.Pulse, stored.Pulse);
    EXPECT_TRUE(Sequences().TarnelTx.TestTP);
    EXPECT_EQ(Sequences().TarnelTx.TransmissionTime, stored.TransmissionTime);
}

TEST_F(SingleIntervalDialogs, TemplateListDeleteThenCancelLeavesTheFile)
{
    // Two entries with Index 1, so MST1 is selected when the list opens.
    QByteArray bytes = "[Templates]\r\n";
    for (int n = 0; n < 2; ++n) {
        const QByteArray k = QByteArray::number(n);
        bytes += k + " Name=MST" + k + "\r\n" + k + " Desc=desc " + k + "\r\n" + k + " IT=Single Interval\r\n" + k
                 + " PRT=Tessel V\r\n";
    }
    bytes += "[Count]\r\nIndex=1\r\nNumber=2\r\n";
    {
        QFile file(Sequences().TemplateListFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    WhenShown(SelectCaption, [](QWidget *list) {
        auto *names = Child<QComboBox>(list, "TemplateName");
        EXPECT_EQ(names->currentText(), "MST1");
        // A delete shrinks every combo box together. The second delete is refused because only one
        // entry is left.
        Click(list, "DeleteTemplatebtn");
        EXPECT_EQ(names->count(), 1);
        EXPECT_EQ(Child<QComboBox>(list, "PRT")->count(), 1);
        // The last entry stays.
        Click(list, "DeleteTemplatebtn");
        EXPECT_EQ(names->count(), 1);
        // Cancel must leave the file exactly as written, even after the deletion made in the
        // dialog.
        Click(list, "CanselBtn");
    });
    EXPECT_FALSE(SelectTemplate(TemplateListView()));
    QFile file(Sequences().TemplateListFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(SingleIntervalDialogs, TheStartDateDialogAnswersThePickedMinute)
{
    // The dialog shows the hour and minute of start, and seconds are dropped. Picking minute 20 on
    // 2030-05-09 therefore gives 2030-05-09 07:20:00.
    TDateTime start = EncodeDateTime(2030, 5, 6, 7, 8, 9, 0);
    WhenShown(StartCaption, [](QWidget *dialog) {
        EXPECT_EQ(Child<QSpinBox>(dialog, "StartTimeHourSpn")->value(), 7);
        Child<QSpinBox>(dialog, "StartTimeMinSpn")->setValue(20);
        Child<QDateEdit>(dialog, "StartDatePck")->setDate(QDate(2030, 5, 9));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(RunStartDateTimeDialog(start, nullptr));
    EXPECT_NEAR(start.value, EncodeDateTime(2030, 5, 9, 7, 20, 0, 0).value, 1e-9);

    // Rejected, RunStartDateTimeDialog returns false and leaves start as it was.
    WhenShown(StartCaption, [](QWidget *dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    const TDateTime kept = start;
    EXPECT_FALSE(RunStartDateTimeDialog(start, nullptr));
    EXPECT_EQ(start.value, kept.value);
}

} // namespace
} // namespace pelagon
