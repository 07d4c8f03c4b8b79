/*
 * Tests the state behind the new-group input dialog, and the dialog's form. The name checks run
 * when OK is pressed, and each refusal or question appears as a recorded box. Line breaks in the
 * description are folded into one mark per run. The checks first call TNewGroupInputState
 * directly, then go through TNewGroupInputForm, which loads a state, runs the same checks from its
 * OK button and stores the edited fields back into the state.
 */
#include "core/groups/logger_group.h"
#include "shell/groups/new_group_input.h"
#include "shell/groups/new_group_input_form.h"
#include "core/test_application.h"
#include "shell_test_support.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pelagon::test {
namespace {

class NewGroupInput : public ShellTest {
protected:
    // Builds a state for a group's name. It uses the group-name set of forbidden characters and
    // sets NameIsFileName. The tests below pair this with the "." and ".." refusal and with the
    // existing-group question.
    static TNewGroupInputState GroupNameState(const QString &name)
    {
        TNewGroupInputState state;
        state.Name = name;
        state.Forbidden = GroupNameForbiddenCharacters();
        state.NameIsFileName = true;
        return state;
    }
};

TEST_F(NewGroupInput, ForbiddenCharactersAreListedInCodeOrder)
{
    // The '?' in the name makes the check fail. The message then lists every forbidden character
    // in order, each followed by a space.
    const TNewGroupInputState state = GroupNameState(QStringLiteral("Trip?"));
    EXPECT_EQ(state.ForbiddenCharactersMessage(),
              QStringLiteral("The Name field cannot contain the following characters: \" * / : < > ? \\ | "));
    EXPECT_FALSE(state.OkPressed());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, state.ForbiddenCharactersMessage());

    // This state keeps its default forbidden set, under an Alias label. No characters are listed,
    // so '?' and '/' pass and OK succeeds.
    TNewGroupInputState alias;
    alias.Label = QStringLiteral("Alias");
    alias.Name = QStringLiteral("a?b/c");
    EXPECT_EQ(alias.ForbiddenCharactersMessage(), QString());
    EXPECT_TRUE(alias.OkPressed());
}

TEST_F(NewGroupInput, NamesThatAreNoFileNameAreRefused)
{
    // The boxes are cleared before each name, so each refusal is counted on its own: exactly one
    // box per name.
    for (const QString &name : {QStringLiteral("."), QStringLiteral("..")}) {
        boxes.clear();
        EXPECT_FALSE(GroupNameState(name).OkPressed());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, QStringLiteral("The Name field cannot be \".\" or \"..\""));
    }
    // A dot inside a name is allowed. Only the whole names "." and ".." are refused.
    EXPECT_TRUE(GroupNameState(QStringLiteral("a.b")).OkPressed());
}

TEST_F(NewGroupInput, ExistingGroupIsReplacedOnlyWhenTheUserAgrees)
{
    // An empty .GRP file with the same name in the groups folder makes "Trip" an existing group.
    QDir().mkpath(GroupsFolder());
    QFile file(GroupsFolder() + QStringLiteral("/Trip.GRP"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TNewGroupInputState state = GroupNameState(QStringLiteral("Trip"));
    EXPECT_FALSE(state.OkPressed());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Group exists"));
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Overwrite existing group?"));
    EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONEXCLAMATION);
    // The first OkPressed came back false under the default answer. Answering Yes now lets the
    // same state through. A name with no file raises no question at all.
    answerBox = [](const QString &) { return IDYES; };
    EXPECT_TRUE(state.OkPressed());
    EXPECT_TRUE(GroupNameState(QStringLiteral("Other")).OkPressed());
}

TEST_F(NewGroupInput, LineBreakRunsBecomeOneMark)
{
    TNewGroupInputState state;
    // CR LF, a lone LF and a lone CR each count as a break. A run of them, such as the three LFs
    // after b, becomes one ¬ mark, and a trailing break keeps its mark.
    state.DescriptionText = QStringLiteral("a\r\nb\n\n\nc\rd\r\n");
    EXPECT_EQ(state.GetDescription(), QStringLiteral("a\u00ACb\u00ACc\u00ACd\u00AC"));
}

TEST_F(NewGroupInput, FormOffersOkOnlyWithAName)
{
    ScopedApplication<QApplication> app;
    TNewGroupInputForm form;
    // The empty name leaves OK disabled. The Alias label replaces "Name" in the text of any
    // refusal box.
    TNewGroupInputState state = GroupNameState(QString());
    state.Caption = QStringLiteral("Add Sequence To Group");
    state.Label = QStringLiteral("Alias");
    form.Load(state);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Add Sequence To Group"));
    EXPECT_FALSE(form.OkBtn->isEnabled());
    form.GroupNameTxt->setText(QStringLiteral("x"));
    EXPECT_TRUE(form.OkBtn->isEnabled());
    // '|' is in the group-name set, so this click is refused, the dialog is not accepted and one
    // box names the Alias field.
    form.GroupNameTxt->setText(QStringLiteral("x|y"));
    form.GroupDescriptionTxt->setPlainText(QStringLiteral("one\ntwo"));
    form.OkBtn->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("The Alias field cannot contain")));
    form.GroupNameTxt->setText(QStringLiteral("xy"));
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // StoreInto copies the form's fields back into the state, so the description's single newline
    // comes back as one mark.
    form.StoreInto(state);
    EXPECT_EQ(state.GetDescription(), QStringLiteral("one\u00ACtwo"));
}

} // namespace
} // namespace pelagon::test
