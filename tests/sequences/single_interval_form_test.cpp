/*
 * Tests the interval definition dialogs by subclassing them and overriding ShowModal, so no window
 * opens. TypedForm enters an interval and presses OK, while Applier only applies a definition
 * file. BoxRecorder collects the message boxes shown meanwhile. Each test points NmsDirectory at a
 * temporary directory and, where a file is needed, saves it as recorder type 23 before switching
 * to type 4. Loading it back then warns about both the recorder type and the interval mode.
 */
#include "sequences/dialogs/gps_forms.h"
#include "sequences/dialogs/multi_interval_form.h"
#include "sequences/dialogs/single_interval_form.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// The dialog as a user answers it: the interval typed, then OK pressed until
// the dialog accepts.
class TypedForm : public TDefNMSForm {
public:
    // Copied into Interval on each ShowModal, before any OK press.
    THms Typed{};
    // One press means the interval was accepted as typed; two means a correction box forced a
    // second press.
    int OkPresses = 0;

protected:
    bool ShowModal() override
    {
        Interval = Typed;
        // Bounded: a form that never takes OK fails the count, not the run.
        do
            ++OkPresses;
        while (!OKBtnClick() && OkPresses < 5);
        // Reports the dialog as closed by OK, even if five presses never succeeded.
        return true;
    }
};

class SingleIntervalForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        // Every test in this fixture runs against recorder type 4, index 17, marked not connected.
        UseRecorder(static_cast<TLoggerType>(4), 17).NotConnected = true;
    }
    QTemporaryDir dir_;
};

TEST_F(SingleIntervalForm, ACorrectedIntervalIsStored)
{
    // 0:0:0 is raised to ten seconds, 1:0:30 loses its seconds, and 0:2:0 is kept without a box.
    const struct {
        THms Typed;
        THms Stored;
        const char *Box;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, "Sec. was changed to 10"},
        {{1, 0, 30}, {1, 0, 0}, "Sec. was cleared"},
        {{0, 2, 0}, {0, 2, 0}, nullptr},
    };
    for (const auto &c : cases) {
        // Labels the case as hhmmss digits, such as 10030 for 1:0:30.
        SCOPED_TRACE(c.Typed[0] * 10000 + c.Typed[1] * 100 + c.Typed[2]);
        TypedForm form;
        form.Typed = c.Typed;
        BoxRecorder boxes;
        EXPECT_TRUE(form.Execute(false, Now()));
        const auto &single = SequenceSettings().SingleInterval;
        EXPECT_EQ((THms{single[0], single[1], single[2]}), c.Stored);
        EXPECT_EQ(form.OkPresses, c.Box ? 2 : 1);
        if (c.Box) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].Caption, "Interval correction");
            EXPECT_TRUE(boxes.Boxes()[0].Text.contains(QString::fromLatin1(c.Box)));
        }
        EXPECT_EQ(Sequences().Nms.File.NmsFileInterval[0], c.Stored[0]);
        // Row 3 holding SingleIntervalCount shows that OK also stored the full definition.
        EXPECT_EQ(Sequences().Nms.File.NmsFileRows[3].Dn, SingleIntervalCount);
    }
}

TEST_F(SingleIntervalForm, AMultiIntervalTemplateForAnotherTypeWarnsTwice)
{
    // The template is saved under type 23 in multi-interval mode, then the recorder becomes type 4
    // again, so applying it raises both warnings.
    UseRecorder(static_cast<TLoggerType>(23), 1);
    NmsTemplateName() = QStringLiteral("Other");
    Sequences().Nms.File.NmsFileMultiInterval = 1;
    Sequences().Nms.File.NmsFileInterval = {0, 5, 0, 0, 0};
    ASSERT_TRUE(SaveNmsDefinitionFile(NmsTemplateKind, Now()));
    UseRecorder(static_cast<TLoggerType>(4), 17).NotConnected = true;

    class Chooser : public TDefNMSForm {
    public:
        void Apply() { ApplyDefinitionFile(true); }

    protected:
        bool ShowModal() override { return false; }
    } form;
    BoxRecorder boxes;
    form.Apply();
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Template was defined for "));
    EXPECT_EQ(boxes.Texts()[1], "Template was defined for Multible Intervals");
    // Despite the warnings, the first three file entries are still taken as the interval.
    EXPECT_EQ(form.Interval, (THms{0, 5, 0}));
}

// A form of the given kind that applies the definition file at once.
template <typename Form>
class Applier : public Form {
public:
    // Exposes the protected ApplyDefinitionFile so a test can call it directly.
    void Apply(bool fromTemplate) { this->ApplyDefinitionFile(fromTemplate); }

protected:
    bool ShowModal() override { return false; }
};

// Returns every box text shown while applying, in order, so an empty result means no warning.
template <typename Form>
std::vector<QString> WarningsOf(bool fromTemplate)
{
    Applier<Form> form;
    BoxRecorder boxes;
    form.Apply(fromTemplate);
    return boxes.Texts();
}

TEST_F(SingleIntervalForm, EveryDialogWarnsOfAnotherTypesFileAndOfTheOtherIntervalMode)
{
    struct Case {
        const char *Form;
        int FileMulti;
        std::vector<QString> (*Warnings)(bool);
        const char *FromTemplate;
        const char *FromRecorder;
    };
    // The mode warning's wording differs by dialog and by source, down to capitalisation, so each
    // text is written out.
    const Case cases[] = {
        {"single", 1, WarningsOf<TDefNMSForm>, "Template was defined for Multible Intervals",
         "Measurement Settings are defined in Multi Interval mode"},
        {"gps", 1, WarningsOf<TDefGPSForm>, "Template was defined for Multible Intervals",
         "Measurement Settings are defined in Multi Interval mode"},
        {"multi", 0, WarningsOf<TDefDMNForm>, "Template was defined for a Single Interval",
         "Measurement Settings are defined for a Single Interval"},
        {"two", 0, WarningsOf<TDefNMS2Form>, "Template was defined for a Single Interval",
         "Measurement Settings are defined for a Single interval"},
        {"multi gps", 0, WarningsOf<TDefMGPSForm>, "Template was defined for a Single Interval",
         "Measurement Settings are defined in a Single Interval mode"},
    };
    for (const Case &c : cases) {
        for (const bool fromTemplate : {true, false}) {
            SCOPED_TRACE(std::string(c.Form) + (fromTemplate ? " template" : " recorder file"));
            UseRecorder(static_cast<TLoggerType>(23), 1);
            NmsTemplateName() = QStringLiteral("Other");
            Sequences().Nms.File.NmsFileMultiInterval = c.FileMulti;
            ASSERT_TRUE(SaveNmsDefinitionFile(NmsTemplateKind, Now()));
            UseRecorder(static_cast<TLoggerType>(4), 17).NotConnected = true;
            // The type warning comes first and names the file's type; the mode warning follows.
            const std::vector<QString> expected{QStringLiteral("Template was defined for Tessel hulma-HRT"),
                                                QString::fromLatin1(fromTemplate ? c.FromTemplate : c.FromRecorder)};
            EXPECT_EQ(c.Warnings(fromTemplate), expected);

            // A file of the recorder's own type and interval mode says nothing.
            Sequences().Nms.File.NmsFileMultiInterval = 1 - c.FileMulti;
            ASSERT_TRUE(SaveNmsDefinitionFile(NmsTemplateKind, Now()));
            EXPECT_EQ(c.Warnings(fromTemplate), std::vector<QString>{});
        }
    }
}

} // namespace
} // namespace pelagon
