/*
 * Tests the template dialogs through plain callables instead of widgets: a view fills a prompt or
 * acts on a TTemplateListState, then returns OK or cancel. PutList writes a Templets.INI whose
 * entries are keyed "n Name", "n Desc", "n IT" and "n PRT", followed by a [Count] section.
 * AskTemplateDescription, TTemplateListState and SelectTemplate are then run against that file.
 * TearDown clears the installed template views so later cases find none.
 */
#include "sequences/templates/template_dialogs.h"
#include "sequences/sequence_state.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;

class Templates : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        Sequences().TemplateListFile = dir_.filePath(QStringLiteral("Templets.INI"));
    }
    void TearDown() override
    {
        SetTemplateViews({}, {});
        SequencesTest::TearDown();
    }
    void PutList(int count) const
    {
        // Writes entries MST0 to MST(count-1), each with the description "desc n". For example,
        // PutList(3) gives Index=2 and Number=3, so the last entry is the selected one.
        QByteArray bytes = "[Templates]\r\n";
        for (int n = 0; n < count; ++n) {
            const QByteArray k = QByteArray::number(n);
            bytes += k + " Name=MST" + k + "\r\n" + k + " Desc=desc " + k + "\r\n" + k + " IT=Single Interval\r\n" + k
                     + " PRT=Tessel V\r\n";
        }
        bytes += "[Count]\r\nIndex=" + QByteArray::number(count - 1) + "\r\nNumber=" + QByteArray::number(count) + "\r\n";
        QFile file(Sequences().TemplateListFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ListBytes() const
    {
        QFile file(Sequences().TemplateListFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A view that answers OK with the given text, keeping what it was shown.
    TTemplateDescriptionView Answer(const QString &text, bool ok = true)
    {
        // Captures this, so shown_ keeps the prompt exactly as the dialog code filled it, before
        // the typed text overwrites it. The returned bool is the user's OK or cancel.
        return [this, text, ok](TTemplateDescriptionPrompt &prompt) {
            shown_ = prompt;
            prompt.Text = text;
            return ok;
        };
    }

    QTemporaryDir dir_;
    TTemplateDescriptionPrompt shown_;
};

TEST_F(Templates, SavingAsksForADescription)
{
    PutList(2);
    NmsTemplateName() = QStringLiteral("MST77");
    // An empty answer makes a description from the number of listed templates, so PutList(2) gives
    // "2 - No description". A cancelled prompt returns 0 and leaves the old description.
    const struct {
        const char *Typed;
        bool Ok;
        int Result;
        const char *Stored;
    } cases[] = {
        {"", true, 1, "2 - No description"},
        {"deep dive", true, 1, "deep dive"},
        {"typed but cancelled", false, 0, "before"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // The description is reset before each case so that the cancelled case can show it
        // untouched.
        NmsFileDescription() = QStringLiteral("before");
        EXPECT_EQ(AskTemplateDescription(Answer(QString::fromLatin1(c.Typed), c.Ok)), c.Result);
        EXPECT_EQ(NmsFileDescription(), c.Stored);
        EXPECT_EQ(shown_.Caption, "Save NMS as Template");
        EXPECT_TRUE(shown_.ShowName);
        EXPECT_EQ(shown_.TemplateName, "MST77");
        // When saving, the prompt opens with empty text, whatever the description held before.
        EXPECT_TRUE(shown_.Text.isEmpty());
    }
}

TEST_F(Templates, TheServiceUsesTheInstalledView)
{
    PutList(1);
    // Only the description view is installed here, and the list view is left empty.
    SetTemplateViews(Answer(QString()), {});
    EXPECT_NE(SequenceServices().AskTemplateDescription(), 0);
    EXPECT_EQ(NmsFileDescription(), "1 - No description");
}

TEST_F(Templates, EditingADescription)
{
    PutList(3);
    LoadTemplateList();
    TTemplateListState state(Sequences().Templates);
    state.Select(0);
    EXPECT_TRUE(state.EditDescription(Answer(QString())));
    EXPECT_EQ(shown_.Caption, "Edit Template Description");
    EXPECT_FALSE(shown_.ShowName);
    EXPECT_EQ(shown_.Text, "desc 0");
    // An empty answer while editing stores "0" for entry 0; it does not keep "desc 0".
    EXPECT_EQ(state.List().Descs[0], "0");
    state.Select(2);
    EXPECT_TRUE(state.EditDescription(Answer(QStringLiteral("new"))));
    EXPECT_EQ(state.List().Descs[2], "new");
    // A cancelled edit returns false and changes neither the description nor the selection.
    EXPECT_FALSE(state.EditDescription(Answer(QStringLiteral("dropped"), false)));
    EXPECT_EQ(state.List().Descs[2], "new");
    EXPECT_EQ(state.Selected(), 2);
}

TEST_F(Templates, DeletingKeepsTheListsInStepAndTheLastEntry)
{
    PutList(3);
    LoadTemplateList();
    TTemplateListState state(Sequences().Templates);
    // After loading, the selection starts at the file's Index, which is 2 for three entries.
    EXPECT_EQ(state.Selected(), 2);
    state.Select(1);
    state.Delete();
    EXPECT_EQ(state.List().Names, (QStringList{"MST0", "MST2"}));
    EXPECT_EQ(state.List().Descs, (QStringList{"desc 0", "desc 2"}));
    EXPECT_EQ(state.List().Types.size(), 2);
    EXPECT_EQ(state.List().Models.size(), 2);
    // Deleting entry 1 removes it from all four lists together and leaves entry 0 selected; the
    // next Delete therefore removes MST0.
    EXPECT_EQ(state.Selected(), 0);
    state.Delete();
    EXPECT_EQ(state.List().Names, QStringList{"MST2"});
    // With one entry left, deleting is refused, and a further Delete changes nothing.
    EXPECT_FALSE(state.CanDelete());
    state.Delete();
    EXPECT_EQ(state.List().Names, QStringList{"MST2"});
}

TEST_F(Templates, CancelLeavesTheListFileAsItWas)
{
    PutList(3);
    const QByteArray before = ListBytes();
    // The deletion happens inside a cancelled dialog, so the list file must stay byte for byte as
    // it was.
    EXPECT_FALSE(SelectTemplate([](TTemplateListState &state) {
        state.Delete();
        return false;
    }));
    EXPECT_EQ(ListBytes(), before);
}

TEST_F(Templates, OkRewritesTheListAndPicksTheTemplate)
{
    PutList(3);
    // Deleting MST0 leaves MST1 and MST2, so selecting 1 picks MST2. On OK the file is rewritten
    // with Count 2 and Index 1.
    EXPECT_TRUE(SelectTemplate([](TTemplateListState &state) {
        state.Select(0);
        state.Delete();
        state.Select(1);
        return true;
    }));
    EXPECT_EQ(NmsTemplateName(), "MST2");
    const TTemplateList list = ReadTemplateList(IniFile(Sequences().TemplateListFile));
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Index, 1);
    EXPECT_EQ(list.Names, (QStringList{"MST1", "MST2"}));
}

TEST_F(Templates, AnEmptyListIsReported)
{
    BoxRecorder boxes;
    bool shown = false;
    // No list file was written, so SelectTemplate reports the empty list in a box and never calls
    // the view.
    EXPECT_FALSE(SelectTemplate([&](TTemplateListState &) { return shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("There are no templates listed")});
}

} // namespace
} // namespace pelagon
