/*
 * Tests handing a data file or a group file to sibling programs without starting any process. The
 * fixture swaps the process starter and the locator dialog for lambdas that record each start and
 * count each dialog, and it sets the sibling timings. It also points TMPDIR at its own temporary
 * folder; TearDown undoes each of these steps. FakeSibling listens as a running sibling would and
 * keeps the frames it receives. Executable writes a small shell-script file into the folder so
 * that paths can be stored and checked.
 */
#include "core/groups/logger_group.h"
#include "core/test_application.h"
#include "platform/app_paths.h"
#include "shell/companion/quillane_hand_off.h"
#include "shell/companion/sibling_programs.h"
#include "shell_test_support.h"
#include "support/fake_sibling.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace pelagon::test {
namespace {

using testing::FakeSibling;
using testing::StartedProcess;

class HandOffTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The core application is created after ShellTest::SetUp and reset before
        // ShellTest::TearDown, mirroring that order.
        app_.emplace();
        ASSERT_TRUE(folder_.isValid());
        // Every start is recorded, even one that is made to fail, and the result is whatever
        // startSucceeds holds at that moment.
        SetProcessStarter([this](const QString &program, const QStringList &arguments, const QString &directory) {
            started.push_back({program, arguments, directory});
            return startSucceeds;
        });
        // Each call counts as one dialog shown and answers with browsed, which is an empty string
        // unless a test sets it; that stands for a cancelled dialog.
        SetQuillaneLocator([this] {
            ++dialogsShown;
            return browsed;
        });
        SiblingTimings() = {3, 20, 2000};
        // Local sockets live in the temporary folder: one of the test's own
        // keeps parallel tests (and a sibling really running) apart.
        oldTemp_ = qgetenv("TMPDIR");
        // The old value is kept in oldTemp_ so that TearDown can put it back. An empty old value
        // is treated as unset.
        qputenv("TMPDIR", QFile::encodeName(folder_.path()));
    }
    void TearDown() override
    {
        // Empty functions and default timings undo the hooks, so later tests do not reach this
        // fixture's lambdas.
        SetProcessStarter({});
        SetQuillaneLocator({});
        SiblingTimings() = {};
        if (oldTemp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp_);
        app_.reset();
        ShellTest::TearDown();
    }

    QString Executable(const QString &name, bool executable = true)
    {
        const QString path = folder_.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // With executable false the file stays without the execute bit, for cases where the path
        // exists but cannot be run.
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    std::optional<ScopedCoreApplication> app_;
    QTemporaryDir folder_;
    QByteArray oldTemp_;
    std::vector<StartedProcess> started;
    bool startSucceeds = true;
    int dialogsShown = 0;
    QString browsed;
};

TEST_F(HandOffTest, AQuillaneExecutableIsNamedQuillaneInAnyCaseAndRuns)
{
    // The name is compared without case, with or without ".exe". A longer name, a file that cannot
    // be run, a path that does not exist and an empty string all fail.
    EXPECT_TRUE(IsQuillaneExecutable(Executable("QUILLANE")));
    EXPECT_TRUE(IsQuillaneExecutable(Executable("quillane.exe")));
    EXPECT_FALSE(IsQuillaneExecutable(Executable("quillane2")));
    EXPECT_FALSE(IsQuillaneExecutable(Executable("Quillane.bin.old", false)));
    EXPECT_FALSE(IsQuillaneExecutable(folder_.path() + "/Quillane"));
    EXPECT_FALSE(IsQuillaneExecutable(QString()));
}

TEST_F(HandOffTest, WithoutAValidPathTheDialogAsksAndCancelHandsNothingOver)
{
    // The stored path lies in a folder that does not exist, so the dialog is asked. Its empty
    // answer gives Cancelled, and nothing is started.
    SetSiblingExecutable(QStringLiteral("Quillane"), folder_.path() + "/gone/Quillane");
    EXPECT_EQ(QuillaneOpenFile(QStringLiteral("/data/1C0123.DAT")), TQuillaneHandOff::Cancelled);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(started.empty());
}

TEST_F(HandOffTest, ANotRunningQuillaneIsStartedWithTheFileAsItsOnlyArgument)
{
    // No stored path, so the first hand-off shows the dialog. The browsed file is started with the
    // data file as its only argument, in the executable's folder.
    browsed = Executable("Quillane");
    EXPECT_EQ(QuillaneOpenFile(QStringLiteral("/data/1C0123.DAT")), TQuillaneHandOff::Started);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Program, browsed);
    EXPECT_EQ(started[0].Arguments, QStringList{"/data/1C0123.DAT"});
    EXPECT_EQ(started[0].WorkingDirectory, folder_.path());
    // The chosen path is kept: the dialog is not shown again.
    EXPECT_EQ(SiblingExecutable(QStringLiteral("Quillane")), browsed);
    EXPECT_EQ(QuillaneOpenFile(QStringLiteral("/data/2C0123.DAT")), TQuillaneHandOff::Started);
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(HandOffTest, ARunningQuillaneGetsTheNameWithItsTerminator)
{
    // A stored runnable path plus a listening fake sibling means the name is sent as a message,
    // and no process is started.
    SetSiblingExecutable(QStringLiteral("Quillane"), Executable("Quillane"));
    FakeSibling quillane(QStringLiteral("Quillane"));
    ASSERT_TRUE(quillane.Listening());
    const QString name = QStringLiteral("/d/3456789012345.DAT");
    // The name is 20 characters and the payload is 21, one more for the terminator.
    ASSERT_EQ(name.size(), 20);
    EXPECT_EQ(QuillaneOpenFile(name), TQuillaneHandOff::Sent);
    const std::vector<TCompanionFrame> messages = quillane.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Id, CompanionOpenFileId);
    EXPECT_EQ(messages[0].Payload.size(), 21);
    EXPECT_EQ(FileNameFromPayload(messages[0].Payload), name);
    EXPECT_TRUE(started.empty());
}

TEST_F(HandOffTest, SendingAGroupToPevoGivesEachResult)
{
    TLoggerGroup group(GroupsFolder() + QStringLiteral("/Bay.GRP"), {});
    // The result codes, traced: 1 for a null group, 2 with no stored path and again with a path
    // that cannot be run, 3 when the start fails, and 4 when it succeeds.
    EXPECT_EQ(SendGroupToSibling(nullptr, PevoProgram), 1);
    // No stored path.
    EXPECT_EQ(SendGroupToSibling(&group, PevoProgram), 2);
    SetSiblingExecutable(QStringLiteral("Pevo"), Executable("pevo", false));
    EXPECT_EQ(SendGroupToSibling(&group, PevoProgram), 2);
    SetSiblingExecutable(QStringLiteral("Pevo"), Executable("pevo"));
    startSucceeds = false;
    EXPECT_EQ(SendGroupToSibling(&group, PevoProgram), 3);
    startSucceeds = true;
    EXPECT_EQ(SendGroupToSibling(&group, PevoProgram), 4);
    // Two starts are recorded: the failed one, and then the successful one, which is started[1]
    // and has no arguments.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(started[1].Arguments.isEmpty());
    {
        FakeSibling pevo(QStringLiteral("Pevo"));
        ASSERT_TRUE(pevo.Listening());
        // With Pevo listening, the group file's path is sent as a message and the result is 0.
        EXPECT_EQ(SendGroupToSibling(&group, PevoProgram), 0);
        ASSERT_EQ(pevo.Messages().size(), 1u);
        EXPECT_EQ(pevo.Messages()[0].Id, CompanionGroupFileId);
        EXPECT_EQ(FileNameFromPayload(pevo.Messages()[0].Payload), GroupsFolder() + QStringLiteral("/Bay.GRP"));
    }
    // Still two: sending to the running sibling started nothing.
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(HandOffTest, AGroupForQuillaneGoesThroughItsFileHandOff)
{
    TLoggerGroup group(GroupsFolder() + QStringLiteral("/Bay.GRP"), {});
    browsed = Executable("Quillane");
    // For Quillane, the group file is opened like a data file, started with its path as the only
    // argument, and the result is 0.
    EXPECT_EQ(SendGroupToSibling(&group, QuillaneProgram), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Arguments, QStringList{GroupsFolder() + QStringLiteral("/Bay.GRP")});
}

} // namespace
} // namespace pelagon::test
