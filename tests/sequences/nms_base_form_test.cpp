/*
 * Drives TNmsBaseForm::Execute through a FakeForm that replaces the modal show, the clock and an
 * extra seconds check. The tests cover the start shown when the last start is past, whether
 * defaults run without the dialog when they pass validation, and how AskStartDateTime truncates or
 * keeps the start.
 */
#include "sequences/dialogs/nms_base_form.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// A fixed clock keeps the start-time rules deterministic: 10:00:30 gives an earliest start of
// 10:04:00.
const TDateTime Clock0 = EncodeDateTime(2024, 5, 6, 10, 0, 30, 0);

// A dialog whose interval check wants the seconds at 10 at least.
class FakeForm : public TNmsBaseForm {
public:
    int Shown = 0;
    bool AnswerOk = true;
    int Seconds = 0;
    bool Cancelled = false;

protected:
    // Counts the shows and answers as preset, standing in for the user's OK or Cancel.
    bool ShowModal() override
    {
        ++Shown;
        return AnswerOk;
    }
    TDateTime Clock() const override { return Clock0; }
    // Runs the base apply first so the seconds element (index 2) of the file's interval is read
    // after the definition is loaded.
    void ApplyDefinitionFile(bool fromTemplate) override
    {
        TNmsBaseForm::ApplyDefinitionFile(fromTemplate);
        Seconds = Sequences().Nms.File.NmsFileInterval[2];
    }
    // A first failing check corrects Seconds to 10 and returns false; the next check then passes,
    // so defaults below 10 seconds lead to exactly one show.
    bool ValidateInput() override
    {
        if (!TNmsBaseForm::ValidateInput())
            return false;
        if (Seconds >= 10)
            return true;
        Seconds = 10;
        return false;
    }
    void CancelEdit() override { Cancelled = true; }
};

class NmsBaseForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        // Type 23 and not connected, so the form works without a live recorder.
        UseRecorder(static_cast<TLoggerType>(23), 1).NotConnected = true;
    }
    QTemporaryDir dir_;
};

TEST_F(NmsBaseForm, APastStartShowsNowPlusFourMinutes)
{
    // A last start in 2020 is past, so the frame start falls back to the clock: 10:00:30 plus four
    // minutes is 10:04:30, shown as 10:04:00 with the seconds dropped.
    SequenceSettings().NmsLastStartDate = EncodeDate(2020, 1, 1);
    SequenceSettings().NmsLastStartTime = TDateTime();
    FakeForm form;
    form.AnswerOk = false;
    // AnswerOk false makes Execute fail and calls CancelEdit.
    EXPECT_FALSE(form.Execute(false, Clock0));
    EXPECT_EQ(form.FrameStart, EncodeDateTime(2024, 5, 6, 10, 4, 0, 0));
    EXPECT_TRUE(form.Cancelled);
    EXPECT_EQ(form.DefaultCaption, "Use Default");
}

// The built-in default gives 0:01:00, which the check corrects: the dialog
// shows instead of storing the file's values unchecked.
TEST_F(NmsBaseForm, DefaultsThatNeedCorrectingShowTheDialog)
{
    FakeForm form;
    EXPECT_TRUE(form.Execute(true, EncodeDateTime(2024, 5, 6, 12, 0, 45, 0)));
    EXPECT_EQ(form.Shown, 1);
    EXPECT_EQ(form.Seconds, 10);
    // The start taken from 12:00:45 is stored as 12:00:00, without its seconds.
    EXPECT_EQ(SequenceSettings().NmsStartTime.value, EncodeTime(12, 0, 0, 0).value);

    // Defaults that pass run without the dialog.
    NmsTemplateName() = QStringLiteral("Good");
    // A 30 second interval passes the fake check, so these defaults need no correction.
    Sequences().Nms.File.NmsFileInterval = {0, 0, 30, 0, 0};
    ASSERT_TRUE(SaveNmsDefinitionFile(NmsTemplateKind, TDateTime(45000)));
    // QFile::rename does not overwrite, so any existing "--------.INI" is removed before the saved
    // template takes that name.
    QFile::remove(dir_.filePath(QStringLiteral("--------.INI")));
    ASSERT_TRUE(QFile::rename(dir_.filePath(QStringLiteral("Good.INI")), dir_.filePath(QStringLiteral("--------.INI"))));
    FakeForm quiet;
    EXPECT_TRUE(quiet.Execute(true, EncodeDateTime(2024, 5, 6, 12, 0, 0, 0)));
    // The defaults from that file pass validation, so the dialog is never shown.
    EXPECT_EQ(quiet.Shown, 0);
}

TEST_F(NmsBaseForm, AskStartDateTimeDropsTheSeconds)
{
    TDateTime start = EncodeDateTime(2024, 5, 6, 10, 0, 0, 0);
    // The view returns 8:15:42; AskStartDateTime keeps 8:15:00.
    EXPECT_TRUE(AskStartDateTime(start, [](TDateTime &t) {
        t = EncodeDateTime(2024, 6, 1, 8, 15, 42, 0);
        return true;
    }));
    EXPECT_EQ(start, EncodeDateTime(2024, 6, 1, 8, 15, 0, 0));
    // A cancelled view returns false and leaves the start as it was.
    EXPECT_FALSE(AskStartDateTime(start, [](TDateTime &) { return false; }));
    EXPECT_EQ(start, EncodeDateTime(2024, 6, 1, 8, 15, 0, 0));
}

} // namespace
} // namespace pelagon
