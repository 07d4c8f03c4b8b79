/*
 * Tests how the NMS definition chooses and runs its dialog: the form case per type, mode and
 * connection facts, the dialog class, the earliest start and its correction, the start-delay limit
 * and the interval-mode answer. The DefineNms fixture installs per-class dialog runners and checks
 * DefineNmsAndReport: which runner it calls, in what mode, and the save and report calls it makes
 * on the main window.
 */
#include "sequences/dialogs/nms_framework.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

#include <array>
#include <string>
#include <string_view>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;
using enum TNmsFormClass;

// Casts a bare type number to TLoggerType so the tables can list types by number.
TLoggerType T(int type)
{
    return static_cast<TLoggerType>(type);
}

class NmsFramework : public SequencesTest {};

// Every type's case for each mode and each combination of the facts: one
// string per type, single-interval mode first, then multi-interval; within a
// mode the facts count up as the bits NotConnected, HasSecondary, IsTVariant,
// RecorderOnLine (from the highest).
TEST_F(NmsFramework, EveryTypeChoosesItsFormCaseByModeAndFacts)
{
    // Each digit is one case, indexed by mode times 16 plus f, where f is NotConnected*8 +
    // HasSecondary*4 + IsTVariant*2 + RecorderOnLine. For type 2 in single mode, f 0 to 3 give 3,
    // f 4 and 5 (secondary, not the T variant) give 1, f 6 and 7 (T variant) give 3, and the same
    // pattern repeats with NotConnected set.
    const std::array<std::string_view, LoggerTypeCount> expected{
        "33333333333333334444444444444444", // 0
        "33333333333333334444444444444444", // 1
        "33331133113311333333113311331133", // 2
        "33333333333333333333333333333333", // 3
        "33331133113311333333113311331133", // 4
        "33331133113311333333113311331133", // 5
        "33333333333333333333333333333333", // 6
        "00000000000000000000000000000000", // 7
        "33333333333333334444444444444444", // 8
        "22222222323232322222222232323232", // 9
        "22222222323232322222222232323232", // 10
        "33331111111111113333111111111111", // 11
        "33331111111111113333111111111111", // 12
        "33331111111111113333111111111111", // 13
        "22222222323232322222222232323232", // 14
        "33331133113311333333113311331133", // 15
        "33331133113311333333113311331133", // 16
        "33331111111111113333111111111111", // 17
        "33331111111111113333111111111111", // 18
        "33331111111111113333111111111111", // 19
        "33331111111111113333111111111111", // 20
        "33331111111111113333111111111111", // 21
        "11111111111111111111111111111111", // 22
        "11111111111111111111111111111111", // 23
        "11111111111111111111111111111111", // 24
        "33333333333333333333333333333333", // 25
        "11111111111111111111111111111111", // 26
        "11111111111111111111111111111111", // 27
        "33333333333333334444444444444444", // 28
        "11111111111111111111111111111111", // 29
        "33333333333333334444444444444444", // 30
        "33333333333333333333333333333333", // 31
        "55555555555555555555555555555555", // 32
        "66666666666666666666666666666666", // 33
        "33333333333333333333333333333333", // 34
        "33333333333333334444444444444444", // 35
    };
    for (std::size_t type = 0; type < LoggerTypeCount; ++type) {
        std::string cases;
        for (const bool multi : {false, true})
            for (int f = 0; f < 16; ++f) {
                const TNmsFormFacts facts{.NotConnected = (f & 8) != 0,
                                          .HasSecondary = (f & 4) != 0,
                                          .IsTVariant = (f & 2) != 0,
                                          .RecorderOnLine = (f & 1) != 0};
                // Every case value in the table is a single digit, so one char per case is enough.
                cases += static_cast<char>('0' + NmsFormCaseOf(T(static_cast<int>(type)), multi, facts));
            }
        EXPECT_EQ(cases, expected[type]) << "type " << type;
        // The RF temperature recorders and the Quorvan have one interval only.
        const bool single = type == 24 || type == 27 || type == 32;
        // The view's answer of 2 is ignored for the single types, which get 1.
        EXPECT_EQ(AskIntervalMode(T(static_cast<int>(type)), [] { return 2; }), single ? 1 : 2) << "type " << type;
    }
}

TEST_F(NmsFramework, StartsBeforeTheLimitAreMovedToIt)
{
    const TDateTime now = EncodeDateTime(2024, 5, 6, 10, 0, 30, 0);
    const TDateTime limit = EncodeDateTime(2024, 5, 6, 10, 4, 0, 0);
    // 10:00:30 gives 10:04:00, four minutes on with the seconds dropped.
    EXPECT_NEAR(EarliestStart(now).value, limit.value, 1e-9);

    BoxRecorder boxes;
    TDateTime past = EncodeDateTime(2024, 5, 6, 9, 0, 0, 0);
    // A start before the limit is moved to it, the call returns true, and one correction box is
    // shown.
    EXPECT_TRUE(CorrectStartTime(past, now));
    EXPECT_NEAR(past.value, limit.value, 1e-9);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Start time correction");

    TDateTime later = EncodeDateTime(2024, 5, 6, 11, 0, 0, 0);
    // A start after the limit is left alone, returns false and adds no box.
    EXPECT_FALSE(CorrectStartTime(later, now));
    EXPECT_EQ(later, EncodeDateTime(2024, 5, 6, 11, 0, 0, 0));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(NmsFramework, StartDelayOfNewerFirmwareWithoutAStartDate)
{
    const TDateTime now = EncodeDateTime(2024, 5, 6, 10, 0, 0, 0);
    // For firmware 11 of type 4 the delay must stay below 45 days: 44.99 passes, exactly 45 fails
    // with one box.
    UseRecorder(T(4), 11); // newer firmware, no start date
    BoxRecorder boxes;
    EXPECT_TRUE(ValidateStartDelay(TDateTime(now.value + 44.99), now));
    EXPECT_FALSE(ValidateStartDelay(TDateTime(now.value + 45), now));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "The maximum start delay for this recorder is 45 days");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Invalid Start Date");
    // Firmware 17 of the same type accepts a 60 day delay without a box.
    UseRecorder(T(4), 17); // keeps a start date
    EXPECT_TRUE(ValidateStartDelay(TDateTime(now.value + 60), now));
}

// The menu passes the answer minus 1, so "single" never turns the
// multi-interval mode on; types 24, 27 and 32 get single unasked.
TEST_F(NmsFramework, IntervalModeAnswers)
{
    int asked = 0;
    const TIntervalModeView answerMultiple = [&] { ++asked; return 2; };
    for (const int type : {24, 27, 32}) {
        EXPECT_EQ(AskIntervalMode(T(type), answerMultiple), 1);
        // DefineModeFromAnswer maps 1 to 0 (single) and 2 to 1 (multi), so the single types can
        // never reach multi mode.
        EXPECT_EQ(DefineModeFromAnswer(AskIntervalMode(T(type), answerMultiple)), 0);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(AskIntervalMode(T(4), answerMultiple), 2);
    EXPECT_EQ(DefineModeFromAnswer(2), 1);
    EXPECT_EQ(AskIntervalMode(T(4), [] { return 1; }), 1);
    EXPECT_EQ(DefineModeFromAnswer(1), 0);
    // An answer of 0 is passed through unchanged.
    EXPECT_EQ(AskIntervalMode(T(4), [] { return 0; }), 0);
    // Only the first type-4 call used the counting view; the single types never called it.
    EXPECT_EQ(asked, 1);
}

TEST_F(NmsFramework, DialogClassByTypeAndMode)
{
    const struct {
        int Type;
        bool Multi;
        TNmsFormFacts Facts;
        TNmsFormClass Expected;
    } cases[] = {
        {0, true, {}, DefNMS2},
        {0, false, {}, DefNMS},
        {7, false, {}, DefGPS},
        {7, true, {}, DefMGPS},
        {4, false, {.NotConnected = true}, DefNMSTDPS},
        {4, false, {.NotConnected = true, .IsTVariant = true}, DefNMS}, // the -T variant has one sensor
        {4, false, {}, DefNMS},
        {23, false, {}, DefNMSTDPS},
        {24, false, {}, DefNMSTDPS},
        {10, false, {}, DefNMSL},
        {10, true, {.NotConnected = true}, DefDMN},
        {10, true, {.NotConnected = true, .RecorderOnLine = true}, DefDNMSL},
        {32, false, {}, DefNMSQuorvan},
        {32, true, {}, None},
        {33, true, {}, None},
        {33, false, {}, DefNMSTarnel},
        {25, false, {}, DefNMS},
    };
    for (const auto &c : cases) {
        // The trace value is type times 10 plus the mode, for example 101 for type 10 in multi
        // mode.
        SCOPED_TRACE(c.Type * 10 + c.Multi);
        EXPECT_EQ(ChooseNmsFormClass(T(c.Type), c.Multi, c.Facts), c.Expected);
    }
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

// TearDown clears the installed runners because they capture test locals by reference and would
// otherwise outlive them.
class DefineNms : public NmsFramework {
protected:
    void TearDown() override
    {
        // Covers every class these tests install a runner for, plus DefDMN.
        for (const TNmsFormClass c : {DefNMS, DefNMSTDPS, DefNMSQuorvan, DefDMN})
            SetNmsDialogRunner(c, {});
        NmsFramework::TearDown();
    }
};

// A class's dialog run with its defaults and a given start; a class without
// a dialog, or without one installed, defines nothing.
TEST_F(DefineNms, RunNmsDialogHandsOverDefaultsAndStart)
{
    bool defaults = false;
    TDateTime start{0.0};
    // Records the defaults flag and the start it is handed and reports the dialog as accepted.
    SetNmsDialogRunner(DefNMS, [&](bool useDefaults, TDateTime at) {
        defaults = useDefaults;
        start = at;
        return true;
    });
    EXPECT_TRUE(RunNmsDialog(DefNMS, true, TDateTime(45000.25)));
    EXPECT_TRUE(defaults);
    EXPECT_EQ(start, TDateTime(45000.25));
    // DefDMN has no runner installed and None has no dialog, so both define nothing.
    EXPECT_FALSE(RunNmsDialog(DefDMN, true, TDateTime(45000.25)));
    EXPECT_FALSE(RunNmsDialog(None, true, TDateTime(45000.25)));
}

// Type 33 has no multi-interval dialog: nothing runs and the mode returns.
TEST_F(DefineNms, NoDialogRestoresTheMode)
{
    UseRecorder(T(33), 1);
    SequenceSettings().MultiIntervalMode = false;
    // Type 33 has no multi-interval class, so nothing runs, the call fails and multi mode is back
    // to false afterwards.
    EXPECT_FALSE(DefineNmsAndReport(1, true));
    EXPECT_FALSE(SequenceSettings().MultiIntervalMode);
}

// The menu's single answer (1) passed as 1 - 1 keeps single-interval mode for
// the single-only types and runs their single-interval dialog.
TEST_F(DefineNms, SingleNeverTurnsMultiIntervalModeOn)
{
    for (const int type : {24, 27, 32}) {
        SCOPED_TRACE(type);
        UseRecorder(T(type), 1);
        SequenceSettings().MultiIntervalMode = true;
        bool multiWhenRun = true;
        // Records the mode as it stands when the dialog runs and reports a cancel.
        const TNmsDialogRunner runner = [&](bool, TDateTime) {
            multiWhenRun = SequenceSettings().MultiIntervalMode;
            return false;
        };
        SetNmsDialogRunner(DefNMSTDPS, runner);
        SetNmsDialogRunner(DefNMSQuorvan, runner);
        const int answer = AskIntervalMode(T(type), [] { return 2; });
        // The answer 2 becomes 1 for these types and then 0, the single mode.
        DefineNmsAndReport(DefineModeFromAnswer(answer), true);
        EXPECT_FALSE(multiWhenRun);
    }
}

TEST_F(DefineNms, ADefinedSequenceSavesTheSettingsAndShowsTheReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Sequences().NmsDirectory = dir.path();
    TCurrentLogger &logger = UseRecorder(T(4), 17);
    logger.RecorderID = QStringLiteral("TEST0042");
    SetNmsDialogRunner(DefNMS, [](bool useDefaults, TDateTime) { return !useDefaults; });
    TRecordingMainWindow &window = InstallRecordingMainWindow();
    EXPECT_TRUE(DefineNmsAndReport(0, true));
    // The report is named by the recorder ID with the .NMS extension in the NMS directory.
    const QString report = dir.filePath(QStringLiteral("TEST0042.NMS"));
    // The settings are saved before the report is shown, in that order and only once each.
    EXPECT_EQ(window.Calls(), (QStringList{QStringLiteral("SaveProgramSettings()"),
                                           QStringLiteral("ShowTextFile(") + report + QStringLiteral(", false)")}));
}

TEST_F(DefineNms, AskedModeAndTheExistingMultiDefinition)
{
    UseRecorder(T(4), 17);
    SequenceSettings().NmsMultiMode = true;
    int asked = 0;
    // With a multi definition already present, the asking view is never called and the call
    // succeeds.
    EXPECT_TRUE(DefineNmsAndReport(-1, false, [&] { return ++asked; }));
    EXPECT_EQ(asked, 0);
    SequenceSettings().NmsMultiMode = false;
    // With no multi definition, the view is asked and its answer of 0 ends the definition with
    // false.
    EXPECT_FALSE(DefineNmsAndReport(-1, false, [] { return 0; }));
}

} // namespace
} // namespace pelagon
