#include "shell/update/update_apply.h"

#include "platform/file_writer.h"
#include "platform/write_fault.h"
#include "update/file_tree.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <set>

namespace pelagon {
namespace {

using test::TreeOf;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class UpdateApplyTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    const QString updates_ = dir_.filePath(QStringLiteral("updates"));
    const QString exe_ = dir_.filePath(QStringLiteral("bin/pelagon"));
    QMap<QString, QByteArray> before_;

    // The installation before the update: a file and a plain file named
    // like a folder of the archive are replaced, another file stays.
    void SetUp() override
    {
        WriteFile(exe_, "old program");
        WriteFile(updates_ + QStringLiteral("/b"), "old b");
        WriteFile(updates_ + QStringLiteral("/docs"), "old docs");
        WriteFile(updates_ + QStringLiteral("/keep.txt"), "kept");
        before_ = TreeOf(dir_.path());
        test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"),
                       {{QStringLiteral("pelagon"), "new program"},
                        {QStringLiteral("a.txt"), "new a"},
                        {QStringLiteral("b"), "new b"},
                        {QStringLiteral("docs/a.txt"), "new docs a"}});
    }

    bool Apply(bool &restartNeeded, QString &error, const TMoveEntry &move = {})
    {
        return ApplyApplicationArchive(updates_, QStringLiteral("P.4.1.zip"), QStringLiteral("pelagon"), exe_,
                                       restartNeeded, &error, move);
    }

    // The real move, except that the calls numbered in failing (from 1) fail.
    static TMoveEntry FailingMove(std::set<int> failing, int &calls)
    {
        return [failing, &calls](const QString &from, const QString &to, QString *reason) {
            if (failing.count(++calls)) {
                *reason = QStringLiteral("Input/output error");
                return false;
            }
            return RenameFile(from, to, reason);
        };
    }
};

TEST_F(UpdateApplyTest, EveryEntryAndTheExecutableTakeTheirPlaces)
{
    bool restartNeeded = false;
    QString error;
    ASSERT_TRUE(Apply(restartNeeded, error)) << error.toStdString();
    EXPECT_TRUE(restartNeeded);
    const QMap<QString, QByteArray> expected = {
        {"bin", "<folder>"},
        {"bin/pelagon", "new program"},
        {"updates", "<folder>"},
        {"updates/a.txt", "new a"},
        {"updates/b", "new b"},
        {"updates/docs", "<folder>"},
        {"updates/docs/a.txt", "new docs a"},
        {"updates/keep.txt", "kept"},
    };
    EXPECT_EQ(TreeOf(dir_.path()), expected);
    EXPECT_TRUE(QFileInfo(exe_).isExecutable());
}

TEST_F(UpdateApplyTest, AStepThatFailsPutsBackWhateverWasReplaced)
{
    // The moves in order: a.txt into place; b into place (the old b is kept
    // as a second link); the old docs aside, the new docs into place; the
    // executable into place.
    struct Case {
        int failing;
        const char *reason;
    };
    const Case cases[] = {
        {1, "a.txt cannot be moved into place: Input/output error"},
        {2, "b cannot be moved into place: Input/output error"},
        {3, "docs cannot be moved into place: Input/output error"},
        {4, "docs cannot be moved into place: Input/output error"},
        {5, "the executable cannot be replaced: Input/output error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        if (c.failing > 1)
            SetUp();
        int calls = 0;
        bool restartNeeded = false;
        QString error;
        EXPECT_FALSE(Apply(restartNeeded, error, FailingMove({c.failing}, calls)));
        EXPECT_EQ(error, QStringLiteral("P.4.1.zip: ") + QString::fromLatin1(c.reason));
        EXPECT_FALSE(restartNeeded);
        EXPECT_EQ(TreeOf(dir_.path()), before_);
    }
}

TEST_F(UpdateApplyTest, WhatCannotBePutBackIsNamedAndKept)
{
    // The new docs fails, and so does putting the old one back.
    int calls = 0;
    bool restartNeeded = false;
    QString error;
    EXPECT_FALSE(Apply(restartNeeded, error, FailingMove({4, 5}, calls)));
    EXPECT_EQ(error, QStringLiteral("P.4.1.zip: docs cannot be moved into place: Input/output error; docs could not "
                                    "be put back (Input/output error), the old one is kept as %1/replaced/docs")
                         .arg(updates_));
    EXPECT_FALSE(restartNeeded);
    QMap<QString, QByteArray> expected = before_;
    expected.remove("updates/docs");
    expected.insert("updates/replaced", "<folder>");
    expected.insert("updates/replaced/docs", "old docs");
    EXPECT_EQ(TreeOf(dir_.path()), expected);
}

TEST_F(UpdateApplyTest, AnotherUpdateLeavesTheKeptCopiesAloneAndNamesThem)
{
    struct Case {
        const char *kept;
        const char *named;
    };
    // Kept by a put-back that failed, or an old executable no update removed.
    const Case cases[] = {{"updates/replaced/docs", "updates/replaced/docs"}, {"bin/pelagon.old", "bin/pelagon.old"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kept);
        // Each case on a fresh installation.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        SetUp();
        bool restartNeeded = false;
        QString error;
        if (QString::fromLatin1(c.kept).startsWith(QStringLiteral("updates/"))) {
            int calls = 0;
            ASSERT_FALSE(Apply(restartNeeded, error, FailingMove({4, 5}, calls)));
            test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "newer program"},
                                                                     {QStringLiteral("docs/a.txt"), "newer docs a"}});
        } else {
            WriteFile(dir_.filePath(QString::fromLatin1(c.kept)), "old program");
        }
        QMap<QString, QByteArray> kept = TreeOf(dir_.path());
        kept.remove("updates/P.4.1.zip");
        ASSERT_TRUE(kept.contains(QString::fromLatin1(c.kept)));

        EXPECT_FALSE(Apply(restartNeeded, error));
        EXPECT_EQ(error, QStringLiteral("P.4.1.zip: an earlier update could not put back what it replaced and keeps "
                                        "the old copies as %1; put them back or remove them, then update again")
                             .arg(dir_.filePath(QString::fromLatin1(c.named))));
        EXPECT_FALSE(restartNeeded);
        EXPECT_EQ(TreeOf(dir_.path()), kept);
    }
}

TEST_F(UpdateApplyTest, AnExecutableThatCannotBeStagedLeavesNothingBehind)
{
    const ScopedWriteFault fault({QStringLiteral("pelagon.new"), 1, 3});
    bool restartNeeded = false;
    QString error;
    EXPECT_FALSE(Apply(restartNeeded, error));
    EXPECT_EQ(error, QStringLiteral("P.4.1.zip: the executable cannot be replaced: Cannot write file \"%1.new\": No "
                                    "space left on device")
                         .arg(exe_));
    EXPECT_FALSE(restartNeeded);
    EXPECT_EQ(TreeOf(dir_.path()), before_);
}

TEST_F(UpdateApplyTest, AnEntryNamedLikeAWorkingFolderIsRefusedBeforeAnythingMoves)
{
    for (const char *name : {"staging/x", "replaced"}) {
        SCOPED_TRACE(name);
        test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"),
                       {{QStringLiteral("pelagon"), "new program"}, {QString::fromLatin1(name), "x"}});
        bool restartNeeded = false;
        QString error;
        EXPECT_FALSE(Apply(restartNeeded, error));
        EXPECT_EQ(error, QStringLiteral("P.4.1.zip: %1 is the name of a folder the update works in")
                             .arg(QString::fromLatin1(name).section(u'/', 0, 0)));
        EXPECT_EQ(TreeOf(dir_.path()), before_);
    }
}

} // namespace
} // namespace pelagon
