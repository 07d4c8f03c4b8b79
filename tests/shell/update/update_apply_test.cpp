#include "shell/update/update_apply.h"

#include "core/services/restored_sets.h"
#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"
#include "shell/update/update_record.h"
#include "support/crashed_commit.h"
#include "update/apply_in_copy.h"
#include "support/folder_digest.h"
#include "support/child_role.h"
#include "support/held_folder.h"
#include "update/file_tree.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// The inode number of what stands at path, as a record's field (0: nothing).
QByteArray InodeField(const QString &path)
{
    return QByteArray::number(InodeOf(path).value_or(0));
}

// A planted record's entry line: the new file's inode is that of newOf, the
// older one's that of olderOf (none: empty).
QByteArray EntryLine(const QString &newOf, const QString &olderOf, const QString &target, const QString &source,
                     const QString &kept)
{
    return "ENTRY " + InodeField(newOf) + ' ' + (olderOf.isEmpty() ? QByteArray("-") : InodeField(olderOf)) + ' ' +
           EncodeRecordPath(target) + ' ' + EncodeRecordPath(source) + ' ' + EncodeRecordPath(kept) + '\n';
}

// What differs between two listings of a folder (test::FolderDigest): each
// entry gone ("-") or new ("+"), one a line; empty when none.
std::string DigestChange(const QStringList &before, const QStringList &after)
{
    QStringList change;
    for (const QString &entry : before)
        if (!after.contains(entry))
            change.append(QStringLiteral("- ") + entry);
    for (const QString &entry : after)
        if (!before.contains(entry))
            change.append(QStringLiteral("+ ") + entry);
    return change.join(u'\n').toStdString();
}

// What stands at a path: a link and where it leads, or the file's bytes.
std::string Standing(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "a link to " + info.symLinkTarget().toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<nothing>");
}

class UpdateApplyTest : public ::testing::Test {
protected:
    UpdateApplyTest()
    {
        previous_ = SetCommitRecoveryListener([this](const TRecoveredSet &set) { told_.push_back(set); });
    }
    ~UpdateApplyTest() override { SetCommitRecoveryListener(previous_); }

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

    // Another copy applies the archive and ends after step k of the apply;
    // true when it did end there (false: the apply had fewer steps and went
    // through).
    bool ApplyEndedAfterStep(int step)
    {
        const int status =
            test::ApplyInCopy(updates_, QStringLiteral("P.4.1.zip"), QStringLiteral("pelagon"), exe_, step);
        EXPECT_TRUE(status == 0 || status == CrashExitCode) << "step " << step << ": exit status " << status;
        return status == CrashExitCode;
    }

    // SetUp's installation and archive afresh.
    void Reinstall()
    {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        SetUp();
    }

    // SetUp's installation with an older folder the archive replaces by a
    // new one as well.
    void InstallWithManual()
    {
        Reinstall();
        WriteFile(updates_ + QStringLiteral("/manual/old.pdf"), "old manual");
        test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"),
                       {{QStringLiteral("pelagon"), "new program"},
                        {QStringLiteral("a.txt"), "new a"},
                        {QStringLiteral("b"), "new b"},
                        {QStringLiteral("docs/a.txt"), "new docs a"},
                        {QStringLiteral("manual/new.pdf"), "new manual"}});
    }

    // The stage byte of the update's record (0: none) as an apply of
    // InstallWithManual's archive leaves it after the given step, seen in
    // this process through a pause there (SetCallAfterCommitStep); -1 when
    // the apply had fewer steps.
    int RecordStageAfterStep(int step)
    {
        InstallWithManual();
        const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
        bool reached = false;
        char stage = 0;
        SetCallAfterCommitStep(step, [&] {
            reached = true;
            QFile recorded(record);
            if (recorded.open(QIODevice::ReadOnly))
                stage = recorded.readAll().at(UpdateStageOffset);
        });
        bool restartNeeded = false;
        QString error;
        EXPECT_TRUE(Apply(restartNeeded, error)) << error.toStdString();
        SetCallAfterCommitStep(0, {});
        return reached ? stage : -1;
    }

    // Ends an apply of SetUp's archive once docs has its new folder, the
    // executable still the old one. The step is sought once a test; a test
    // that ends the apply there again starts one copy, not one a step.
    void EndApplyOnceDocsIsPlaced()
    {
        for (int step = docsPlacedStep_ > 0 ? docsPlacedStep_ : 1;; ++step) {
            Reinstall();
            ASSERT_TRUE(ApplyEndedAfterStep(step)) << "the apply ends before docs is placed";
            if (QFileInfo(updates_ + QStringLiteral("/docs")).isDir()) {
                docsPlacedStep_ = step;
                break;
            }
            ASSERT_EQ(docsPlacedStep_, 0) << "docs was placed after step " << docsPlacedStep_ << " before, not now";
        }
        ASSERT_EQ(TreeOf(dir_.path()).value("bin/pelagon"), "old program");
        ASSERT_TRUE(QFileInfo::exists(updates_ + QStringLiteral("/replaced/docs")));
    }
    int docsPlacedStep_ = 0;

    // The apply ended as EndApplyOnceDocsIsPlaced leaves it, its record in
    // the previous version's words: stage "R" there gives the older
    // installation back.
    void EndApplyWithARecordOfThePreviousVersion()
    {
        EndApplyOnceDocsIsPlaced();
        const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        ASSERT_TRUE(bytes.startsWith("PELAGON UPDATE 2\nSTAGE B\n"));
        bytes.replace(0, 25, "PELAGON UPDATE 1\nSTAGE R\n");
        QFile::remove(record);
        WriteFile(record, bytes);
    }

    // The installation after the update of SetUp's archive.
    static QMap<QString, QByteArray> Updated()
    {
        return {
            {"bin", "<folder>"},
            {"bin/pelagon", "new program"},
            {"updates", "<folder>"},
            {"updates/a.txt", "new a"},
            {"updates/b", "new b"},
            {"updates/docs", "<folder>"},
            {"updates/docs/a.txt", "new docs a"},
            {"updates/keep.txt", "kept"},
        };
    }

    QString Native(const QString &relative) const { return QDir::toNativeSeparators(dir_.filePath(relative)); }

    std::vector<TRecoveredSet> told_;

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

private:
    TRecoveryListener previous_;
};

TEST_F(UpdateApplyTest, EveryEntryAndTheExecutableTakeTheirPlaces)
{
    bool restartNeeded = false;
    QString error;
    ASSERT_TRUE(Apply(restartNeeded, error)) << error.toStdString();
    EXPECT_TRUE(restartNeeded);
    EXPECT_EQ(TreeOf(dir_.path()), Updated());
    EXPECT_TRUE(QFileInfo(exe_).isExecutable());
}

TEST_F(UpdateApplyTest, AStepThatFailsPutsBackWhateverWasReplaced)
{
    // The moves in order: the old docs aside (a folder has no second link);
    // then into place a.txt, b (the old b is kept as a second link), the
    // new docs and the executable.
    struct Case {
        int failing;
        const char *reason;
    };
    const Case cases[] = {
        {1, "docs cannot be moved into place: Input/output error"},
        {2, "a.txt cannot be moved into place: Input/output error"},
        {3, "b cannot be moved into place: Input/output error"},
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

// What cannot be put back is named and kept, with the record of the apply
// at the stage that says so: the next start puts it back and tells what
// happened (not that the program ended), and the next update then applies.
TEST_F(UpdateApplyTest, WhatCannotBePutBackIsNamedAndKeptUntilTheNextStartPutsItBack)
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
    // The new docs waits where it was unpacked, for the restore to remove
    // with the rest of the work.
    expected.insert("updates/staging", "<folder>");
    expected.insert("updates/staging/pelagon", "new program");
    expected.insert("updates/staging/docs", "<folder>");
    expected.insert("updates/staging/docs/a.txt", "new docs a");
    QMap<QString, QByteArray> found = TreeOf(dir_.path());
    const QByteArray record = found.take("updates/" + QString::fromLatin1(UpdateRecordName));
    EXPECT_EQ(found, expected);
    ASSERT_GT(record.size(), UpdateStageOffset);
    EXPECT_EQ(record.at(UpdateStageOffset), 'F');

    told_.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_FALSE(restored->NewerSet);
    EXPECT_EQ(restored->Cause, TRecoveredSet::TCause::PutBackFailed);
    EXPECT_EQ(told_.size(), 1U);
    EXPECT_EQ(TreeOf(dir_.path()), before_);

    test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "new program"},
                                                             {QStringLiteral("a.txt"), "new a"},
                                                             {QStringLiteral("b"), "new b"},
                                                             {QStringLiteral("docs/a.txt"), "new docs a"}});
    EXPECT_TRUE(Apply(restartNeeded, error)) << error.toStdString();
    EXPECT_EQ(TreeOf(dir_.path()), Updated());
}

TEST_F(UpdateApplyTest, AnotherUpdateLeavesTheKeptCopiesAloneAndNamesThem)
{
    struct Case {
        const char *kept;
        const char *named;
    };
    // Left by a restore that could not tell which entry was which, or an old
    // executable no update removed.
    const Case cases[] = {{"updates/replaced/docs", "updates/replaced/docs"}, {"bin/pelagon.old", "bin/pelagon.old"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kept);
        // Each case on a fresh installation.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        SetUp();
        bool restartNeeded = false;
        QString error;
        WriteFile(dir_.filePath(QString::fromLatin1(c.kept)), "old copy");
        QMap<QString, QByteArray> kept = TreeOf(dir_.path());
        kept.remove("updates/P.4.1.zip");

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

// The program ends (as a kill ends it) after each step of an apply in turn;
// the restore at the next start leaves one whole installation, the older or
// the new one, and nothing kept aside, staged or recorded. Up to the step
// that records every entry in place the older installation comes back (an
// apply ended before its record was written leaves only its work, removed
// untold); from there on the new one is completed. Each restore is told
// once, saying which.
TEST_F(UpdateApplyTest, AnApplyEndedAfterAnyStepIsRestoredToOneWholeInstallation)
{
    InstallWithManual();
    QMap<QString, QByteArray> older = TreeOf(dir_.path());
    older.remove("updates/P.4.1.zip");
    QMap<QString, QByteArray> newer = Updated();
    newer.insert("updates/manual", "<folder>");
    newer.insert("updates/manual/new.pdf", "new manual");
    const QStringList names{"a.txt", "b", "docs", "manual", QDir::toNativeSeparators(exe_)};
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);

    int recordStep = 0;
    int placedStep = 0;
    int step = 1;
    for (;; ++step) {
        SCOPED_TRACE(step);
        InstallWithManual();
        told_.clear();
        if (!ApplyEndedAfterStep(step))
            break;
        QFile recorded(record);
        const bool hasRecord = recorded.open(QIODevice::ReadOnly);
        if (hasRecord && recordStep == 0)
            recordStep = step;
        if (hasRecord && placedStep == 0 && recorded.readAll().at(UpdateStageOffset) == 'R')
            placedStep = step;
        const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
        const QMap<QString, QByteArray> after = TreeOf(dir_.path());
        const bool updated = after == newer;
        if (!updated) {
            EXPECT_EQ(after, older);
        }
        EXPECT_EQ(updated, placedStep != 0);
        if (!hasRecord) {
            EXPECT_FALSE(restored.has_value());
            EXPECT_TRUE(told_.empty());
            continue;
        }
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored);
        EXPECT_FALSE(restored->RecordKept);
        EXPECT_TRUE(restored->ProgramUpdate);
        EXPECT_EQ(restored->NewerSet, updated);
        EXPECT_EQ(restored->Folder, QDir::toNativeSeparators(updates_));
        EXPECT_EQ(restored->Names, names);
        ASSERT_EQ(told_.size(), 1U);
        EXPECT_EQ(told_[0].NewerSet, updated);
    }
    // Every step was tried: some before the record, the entries' steps, the
    // drops after the record said every entry was in place; and the apply
    // that was not ended put the new installation in place.
    EXPECT_GT(recordStep, 1);
    EXPECT_GT(placedStep, recordStep + 8);
    EXPECT_GT(step, placedStep + 3);
    EXPECT_EQ(TreeOf(dir_.path()), newer);
}

// The restore of an interrupted apply may itself be ended after any of its
// steps: the next one still gives the installation the first would have
// given. Tried for an apply ended right after its record, one ended
// half-way through its entries, and one ended as it drops the older ones;
// each a case of its own, as every step of a restore starts two copies.
enum class TEndedApply { RightAfterItsRecord, HalfWayThroughItsEntries, AsItDropsTheOlderOnes };

class UpdateRestoreEndedTest : public UpdateApplyTest, public ::testing::WithParamInterface<TEndedApply> {};

INSTANTIATE_TEST_SUITE_P(Applies, UpdateRestoreEndedTest,
                         ::testing::Values(TEndedApply::RightAfterItsRecord, TEndedApply::HalfWayThroughItsEntries,
                                           TEndedApply::AsItDropsTheOlderOnes),
                         [](const ::testing::TestParamInfo<TEndedApply> &info) {
                             switch (info.param) {
                             case TEndedApply::RightAfterItsRecord:
                                 return std::string("RightAfterItsRecord");
                             case TEndedApply::HalfWayThroughItsEntries:
                                 return std::string("HalfWayThroughItsEntries");
                             case TEndedApply::AsItDropsTheOlderOnes:
                                 break;
                             }
                             return std::string("AsItDropsTheOlderOnes");
                         });

TEST_P(UpdateRestoreEndedTest, ARestoreEndedAfterAnyStepGivesTheInstallationTheFirstWouldHave)
{
    // The steps after which the record is first there and first says every
    // entry is in place, as AnApplyEndedAfterAnyStepIsRestoredToOneWholeInstallation
    // finds them in copies that end there.
    int recordStep = 0;
    int placedStep = 0;
    for (int step = 1; placedStep == 0; ++step) {
        const int stage = RecordStageAfterStep(step);
        ASSERT_NE(stage, -1) << "the apply ended before its record said every entry is in place";
        if (stage != 0 && recordStep == 0)
            recordStep = step;
        if (stage == 'R')
            placedStep = step;
    }
    const int step = GetParam() == TEndedApply::RightAfterItsRecord        ? recordStep
                     : GetParam() == TEndedApply::HalfWayThroughItsEntries ? recordStep + 4
                                                                            : placedStep + 1;
    SCOPED_TRACE(step);
    InstallWithManual();
    ASSERT_TRUE(ApplyEndedAfterStep(step));
    ASSERT_TRUE(RecoverInterruptedUpdate(updates_, exe_).has_value());
    const QMap<QString, QByteArray> after = TreeOf(dir_.path());
    for (int restoreStep = 1;; ++restoreStep) {
        SCOPED_TRACE(restoreStep);
        InstallWithManual();
        ASSERT_TRUE(ApplyEndedAfterStep(step));
        const int status = test::RestoreUpdateInCopy(updates_, exe_, restoreStep);
        ASSERT_TRUE(status == 0 || status == CrashExitCode) << status;
        RecoverInterruptedUpdate(updates_, exe_);
        EXPECT_EQ(TreeOf(dir_.path()), after);
        if (status == 0)
            break;
    }
}

// The next update after an interrupted one restores the older installation
// first, tells of it, and is then applied as any other: no "could not put
// back" refusal for what a crash left.
TEST_F(UpdateApplyTest, TheNextUpdateRestoresAnInterruptedOneAndThenApplies)
{
    // Applied with no start in between, and after a start.
    for (const bool startFirst : {false, true}) {
        SCOPED_TRACE(startFirst);
        EndApplyOnceDocsIsPlaced();
        told_.clear();
        if (startFirst) {
            ASSERT_TRUE(RecoverInterruptedUpdate(updates_, exe_).has_value());
            ASSERT_EQ(told_.size(), 1U);
            told_.clear();
        }
        test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "new program"},
                                                                 {QStringLiteral("a.txt"), "new a"},
                                                                 {QStringLiteral("b"), "new b"},
                                                                 {QStringLiteral("docs/a.txt"), "new docs a"}});
        bool restartNeeded = false;
        QString error;
        EXPECT_TRUE(Apply(restartNeeded, error)) << error.toStdString();
        EXPECT_TRUE(restartNeeded);
        EXPECT_EQ(TreeOf(dir_.path()), Updated());
        if (!startFirst) {
            ASSERT_EQ(told_.size(), 1U);
            EXPECT_TRUE(told_[0].Restored);
            EXPECT_FALSE(told_[0].NewerSet);
            EXPECT_EQ(told_[0].Names, (QStringList{"a.txt", "b", "docs", QDir::toNativeSeparators(exe_)}));
        } else {
            EXPECT_TRUE(told_.empty());
        }
    }
}

// An interrupted apply that can never be restored (here its kept older docs
// is gone) is settled once: every entry is left as it was found, the user is
// told which is where, and the record goes; the kept copies then stop the
// next update before it touches a file. A record that is no whole record is
// removed, as nothing can be done with it; one that names another
// installation's executable is settled. Each is told.
TEST_F(UpdateApplyTest, AnInterruptedApplyThatCannotBeRestoredIsToldAndStopsTheNextUpdate)
{
    EndApplyOnceDocsIsPlaced();
    QFile::remove(updates_ + QStringLiteral("/replaced/docs"));
    test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "newer program"}});
    QMap<QString, QByteArray> untouched = TreeOf(dir_.path());
    untouched.remove("updates/P.4.1.zip");
    untouched.remove("updates/" + QString::fromLatin1(UpdateRecordName));
    told_.clear();
    bool restartNeeded = false;
    QString error;
    EXPECT_FALSE(Apply(restartNeeded, error));
    EXPECT_EQ(error, "P.4.1.zip: an earlier update could not put back what it replaced and keeps the old copies as " +
                         Native("updates/replaced/b") + ", " + Native("bin/pelagon.old") +
                         "; put them back or remove them, then update again");
    EXPECT_FALSE(restartNeeded);
    EXPECT_EQ(TreeOf(dir_.path()), untouched) << "nothing but the record was touched";
    ASSERT_EQ(told_.size(), 1U);
    EXPECT_FALSE(told_[0].Restored);
    EXPECT_FALSE(told_[0].RecordKept);
    EXPECT_TRUE(told_[0].Settled);
    EXPECT_EQ(told_[0].ErrorText, "Neither the older nor the new file of docs is the one the record names");
    EXPECT_TRUE(told_[0].Where.contains(Native("updates/docs") + ": as found"));
    EXPECT_TRUE(told_[0].Where.contains(Native("updates/replaced/b") + ": the older b, kept"));
    EXPECT_TRUE(told_[0].Where.contains(Native("bin/pelagon.new") + ": the new pelagon"));

    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool kept;
        QString text;
    };
    const Case cases[] = {
        {"cut short", "PELAGON UPDATE 1\nSTAGE R\nENTRY 1 - a.txt staging/a.txt replaced/a.txt\n", false,
         "Cannot read file \"" + Native("updates/" + QString::fromLatin1(UpdateRecordName)) +
             "\": the record is cut short\rThe record was removed. Older files of the program that the update kept "
             "aside may lie in " +
             Native("updates/replaced") + " or as " + Native("bin/pelagon.old") + "."},
        {"another installation",
         "PELAGON UPDATE 1\nSTAGE R\nENTRY 1 - /opt/other/pelagon /opt/other/pelagon.new /opt/other/pelagon.old\nEND\n",
         false, "/opt/other/pelagon lies outside the folder of the set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reinstall();
        WriteFile(record, c.bytes);
        told_.clear();
        const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
        ASSERT_TRUE(restored.has_value());
        EXPECT_FALSE(restored->Restored);
        EXPECT_EQ(restored->RecordKept, c.kept);
        EXPECT_EQ(restored->ErrorText, c.text);
        EXPECT_EQ(QFileInfo::exists(record), c.kept);
        EXPECT_EQ(told_.size(), 1U);
        QMap<QString, QByteArray> expected = before_;
        if (c.kept)
            expected.insert("updates/" + QString::fromLatin1(UpdateRecordName), c.bytes);
        expected.insert("updates/P.4.1.zip", TreeOf(dir_.path()).value("updates/P.4.1.zip"));
        EXPECT_EQ(TreeOf(dir_.path()), expected) << "no file of the installation was touched";
    }
}

// The record of the previous version, found at a start: its stage "R"
// ("replacing") gives the older installation back, as it always did. It is
// first rewritten in this version's form, through a file beside it that a
// run ended between writing and renaming it may have left: that one goes.
TEST_F(UpdateApplyTest, ARecordOfThePreviousVersionIsRestored)
{
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    struct Case {
        const char *what;
        // Bytes left at the record's name + ".new"; null: nothing.
        QByteArray stray;
    };
    const Case cases[] = {
        {"alone", QByteArray()},
        {"beside a rewrite written whole", "PELAGON UPDATE 2\nSTAGE B\nEND\n"},
        {"beside a rewrite cut short", "PELAGON UPDATE 2\nST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EndApplyWithARecordOfThePreviousVersion();
        if (!c.stray.isNull())
            WriteFile(record + QStringLiteral(".new"), c.stray);
        told_.clear();
        const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored) << restored->ErrorText.toStdString();
        EXPECT_FALSE(restored->NewerSet);
        EXPECT_EQ(TreeOf(dir_.path()), before_);
        EXPECT_EQ(told_.size(), 1U);
    }
}

// A record of the previous version that cannot be rewritten in this
// version's form is not acted on: its stage byte would be rewritten in a form
// that version cannot read. It is left as it was, with every file, and the
// reason is told; the next try, once the rewrite can be done, restores it.
TEST_F(UpdateApplyTest, ARecordOfThePreviousVersionThatCannotBeRewrittenIsLeftAsItWas)
{
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    struct Case {
        const char *what;
        TWriteFault fault;
        QString reason;
    };
    const Case cases[] = {
        {"a full disk", {QString::fromLatin1(UpdateRecordName) + QStringLiteral(".new"), 1, 0, ENOSPC, TFaultStep::Write},
         "Cannot write file \"" + Native("updates/" + QString::fromLatin1(UpdateRecordName) + ".new") +
             "\": No space left on device"},
        {"its name held busy", {QStringLiteral("/") + QString::fromLatin1(UpdateRecordName), 1, 0, EBUSY, TFaultStep::Rename},
         "Cannot write file \"" + Native("updates/" + QString::fromLatin1(UpdateRecordName)) +
             "\": Device or resource busy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EndApplyWithARecordOfThePreviousVersion();
        const QMap<QString, QByteArray> found = TreeOf(dir_.path());
        ASSERT_TRUE(found.value("updates/" + QString::fromLatin1(UpdateRecordName)).startsWith("PELAGON UPDATE 1\n"));
        told_.clear();
        {
            const ScopedWriteFault fault(c.fault);
            const std::optional<TRecoveredSet> failed = RecoverInterruptedUpdate(updates_, exe_);
            ASSERT_TRUE(failed.has_value());
            EXPECT_FALSE(failed->Restored);
            EXPECT_TRUE(failed->RecordKept);
            EXPECT_EQ(failed->ErrorText.toStdString(), c.reason.toStdString());
        }
        EXPECT_EQ(TreeOf(dir_.path()), found) << "the record and every file as they were";
        ASSERT_EQ(told_.size(), 1U);
        EXPECT_EQ(told_[0].ErrorText, c.reason);

        const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored) << restored->ErrorText.toStdString();
        EXPECT_EQ(TreeOf(dir_.path()), before_);
    }
}

// While another copy of the program applies an update (it holds the updates
// folder), a start leaves its record and its work alone and tells nothing.
TEST_F(UpdateApplyTest, AStartLeavesAnotherCopysApplyAlone)
{
    EndApplyOnceDocsIsPlaced();
    WriteFile(updates_ + QStringLiteral("/staging/more"), "being unpacked");
    const QMap<QString, QByteArray> found = TreeOf(dir_.path());
    told_.clear();
    {
        const test::THeldFolder other(updates_);
        ASSERT_TRUE(other.Held());
        // Only tried: a wait for the folder fails at once, naming it.
        const test::TNoFolderWait noWait;
        EXPECT_FALSE(RecoverInterruptedUpdate(updates_, exe_).has_value());
        EXPECT_EQ(TreeOf(dir_.path()), found);
        EXPECT_TRUE(told_.empty());
    }
    ASSERT_TRUE(RecoverInterruptedUpdate(updates_, exe_).has_value());
    EXPECT_EQ(told_.size(), 1U);
}

// A record planted in the updates folder never leads a restore outside it:
// a work folder that is a link to someone else's folder, a kept or new
// entry named with ../, the record itself a link. Every file outside stays
// byte for byte as it was; the user is told once.
TEST_F(UpdateApplyTest, APlantedRecordTouchesNoFileOutsideTheUpdatesFolder)
{
    const QString outside = dir_.filePath(QStringLiteral("outside"));
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    struct Case {
        const char *what;
        std::function<QByteArray(char stage)> plant;
        QString told;
    };
    const QString settled = QStringLiteral("%1 lies outside the folder of the set");
    const Case cases[] = {
        {"the folder of the kept entries a link",
         [&](char stage) {
             QFile::link(outside, updates_ + "/replaced");
             QFile::remove(updates_ + "/b");
             return "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + "\nENTRY 1 " + InodeField(outside + "/b") +
                    " b staging/b replaced/b\nEND\n";
         },
         settled.arg(Native("updates/replaced/b"))},
        {"the folder of the new entries a link",
         [&](char stage) {
             QFile::link(outside, updates_ + "/staging");
             return "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + "\nENTRY " + InodeField(outside + "/x") +
                    " - x staging/x replaced/x\nEND\n";
         },
         settled.arg(Native("updates/staging/x"))},
        {"a work folder a link",
         [&](char stage) {
             QFile::link(outside, updates_ + "/staging");
             return "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + "\nENTRY 1 - a.txt s/a.txt r/a.txt\nWORK " +
                    InodeField(outside) + " staging\nEND\n";
         },
         QString()},
        {"an entry named with ../",
         [&](char stage) {
             return "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + "\nENTRY " + InodeField(outside + "/x") +
                    " - ../outside/x staging/x replaced/x\nEND\n";
         },
         "Cannot read file \"" + Native("updates/" + QString::fromLatin1(UpdateRecordName)) +
             "\": line 3 names no entry of an update\rThe record was removed. Older files of the program that the "
             "update kept aside may lie in " +
             Native("updates/replaced") + " or as " + Native("bin/pelagon.old") + "."},
        {"the record a link",
         [&](char stage) {
             WriteFile(outside + "/victim", "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + "\nENTRY " +
                                                InodeField(outside + "/x") + " - x ../outside/x replaced/x\nEND\n");
             QFile::link(outside + "/victim", record);
             return QByteArray();
         },
         "Cannot read file \"" + Native("updates/" + QString::fromLatin1(UpdateRecordName)) +
             "\": the record is a symbolic link\rThe record was removed; no file was touched."},
    };
    for (const Case &c : cases) {
        for (const char stage : {'K', 'R', 'B', 'F'}) {
            SCOPED_TRACE(std::string(c.what) + " at stage " + stage);
            Reinstall();
            QFile::remove(updates_ + QStringLiteral("/P.4.1.zip"));
            WriteFile(outside + "/b", "their b");
            WriteFile(outside + "/x", "their x");
            const QByteArray bytes = c.plant(stage);
            if (!bytes.isEmpty())
                WriteFile(record, bytes);
            const QStringList outsideBefore = test::FolderDigest(outside);
            QMap<QString, QByteArray> installed = TreeOf(updates_);
            installed.remove(QString::fromLatin1(UpdateRecordName));
            told_.clear();

            RecoverInterruptedUpdate(updates_, exe_);

            EXPECT_EQ(test::FolderDigest(outside), outsideBefore) << "the files outside stay as they were";
            EXPECT_FALSE(QFileInfo(record).exists() || QFileInfo(record).isSymLink());
            ASSERT_EQ(told_.size(), 1U);
            if (!c.told.isEmpty()) {
                EXPECT_FALSE(told_[0].Restored);
                EXPECT_EQ(told_[0].ErrorText, c.told);
                EXPECT_EQ(TreeOf(updates_), installed) << "no entry was touched";
            }
        }
    }
}

// A record planted in the data folder never puts a file of its choosing in
// the executable's place, nor moves the executable away: the executable's
// entry is taken only with its own two names beside it, each holding nothing
// or a plain file, and its older file recorded; a record that names any of
// the three otherwise is settled. At every stage the executable stays byte
// for byte, no file outside the updates folder changes, and the user is told
// once. A new or kept file in the updates folder that is a link to the
// executable is moved as a link, never what it leads to.
TEST_F(UpdateApplyTest, APlantedRecordNeverReplacesTheExecutable)
{
    const QString bin = dir_.filePath(QStringLiteral("bin"));
    const QString other = dir_.filePath(QStringLiteral("other"));
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    const QString inUpdates = updates_ + QStringLiteral("/replaced/pelagon");
    const QString elsewhere = other + QStringLiteral("/pelagon");
    const QString newExe = UpdatedExeNew(exe_);
    const QString oldExe = UpdatedExeOld(exe_);
    struct Case {
        const char *what;
        // Plants what the record names; returns its entry lines.
        std::function<QByteArray()> plant;
        // The record names the executable's names otherwise than an apply.
        bool settled;
    };
    const Case cases[] = {
        {"the older executable kept in the updates folder",
         [&] { return EntryLine(exe_, inUpdates, exe_, newExe, QStringLiteral("replaced/pelagon")); }, true},
        {"the new executable waiting in the updates folder",
         [&] { return EntryLine(inUpdates, exe_, exe_, QStringLiteral("replaced/pelagon"), oldExe); }, true},
        {"the older executable kept in another folder",
         [&] { return EntryLine(exe_, elsewhere, exe_, newExe, elsewhere); }, true},
        {"the new executable waiting in another folder",
         [&] { return EntryLine(elsewhere, exe_, exe_, elsewhere, oldExe); }, true},
        {"the older executable kept as a link",
         [&] {
             QFile::link(inUpdates, oldExe);
             return EntryLine(exe_, oldExe, exe_, newExe, oldExe);
         },
         true},
        {"the new executable waiting as a link",
         [&] {
             QFile::link(inUpdates, newExe);
             return EntryLine(newExe, exe_, exe_, newExe, oldExe);
         },
         true},
        {"the executable's entry without its older file",
         [&] { return EntryLine(exe_, QString(), exe_, newExe, oldExe); }, true},
        {"the executable another entry's new file",
         [&] { return EntryLine(exe_, QString(), QStringLiteral("a.txt"), exe_, QStringLiteral("replaced/a.txt")); },
         true},
        {"the executable another entry's kept file",
         [&] { return EntryLine(updates_ + "/b", exe_, QStringLiteral("b"), QStringLiteral("staging/b"), exe_); },
         true},
        {"the executable's new name another entry's target",
         [&] {
             return EntryLine(inUpdates, QString(), newExe, QStringLiteral("replaced/pelagon"),
                              QStringLiteral("replaced/x"));
         },
         true},
        {"the executable reached through a link to its folder",
         [&] {
             QFile::link(bin, updates_ + "/bin");
             return EntryLine(inUpdates, exe_, QStringLiteral("bin/pelagon"), QStringLiteral("replaced/pelagon"),
                              QStringLiteral("replaced/old"));
         },
         true},
        {"a new file in the updates folder a link to the executable",
         [&] {
             QFile::link(exe_, updates_ + "/staging/a.txt");
             return EntryLine(updates_ + "/staging/a.txt", QString(), QStringLiteral("a.txt"),
                              QStringLiteral("staging/a.txt"), QStringLiteral("replaced/a.txt"));
         },
         false},
        {"a kept file in the updates folder a link to the executable",
         [&] {
             QFile::link(exe_, updates_ + "/replaced/b");
             return EntryLine(updates_ + "/b", updates_ + "/replaced/b", QStringLiteral("b"),
                              QStringLiteral("staging/b"), QStringLiteral("replaced/b"));
         },
         false},
    };
    for (const Case &c : cases) {
        for (const char stage : {'K', 'R', 'B', 'F'}) {
            SCOPED_TRACE(std::string(c.what) + " at stage " + stage);
            Reinstall();
            QFile::remove(updates_ + QStringLiteral("/P.4.1.zip"));
            WriteFile(inUpdates, "planted program");
            WriteFile(elsewhere, "planted elsewhere");
            QDir().mkpath(updates_ + QStringLiteral("/staging"));
            const QByteArray bytes = "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + '\n' + c.plant() + "END\n";
            const QStringList binBefore = test::FolderDigest(bin);
            const QStringList otherBefore = test::FolderDigest(other);
            const QStringList updatesBefore = test::FolderDigest(updates_);
            WriteFile(record, bytes);
            told_.clear();

            const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);

            EXPECT_EQ(Standing(exe_), "old program");
            EXPECT_EQ(DigestChange(binBefore, test::FolderDigest(bin)), "") << "the executable's folder changed";
            EXPECT_EQ(DigestChange(otherBefore, test::FolderDigest(other)), "") << "the other folder changed";
            ASSERT_TRUE(restored.has_value());
            ASSERT_EQ(told_.size(), 1U);
            if (c.settled) {
                EXPECT_TRUE(restored->Settled);
                EXPECT_FALSE(restored->RecordKept);
                EXPECT_FALSE(PathExists(record));
                EXPECT_EQ(DigestChange(updatesBefore, test::FolderDigest(updates_)), "") << "an entry was touched";
                const QString box = RestoredSetText(told_[0]);
                EXPECT_TRUE(box.contains(QDir::toNativeSeparators(record))) << box.toStdString();
                EXPECT_TRUE(box.contains(u"could not be restored")) << box.toStdString();
            }
        }
    }
}

// A record of another installation that shares the data folder (its files
// lie outside the updates folder and are not this program's) is settled
// once: nothing is touched, the box names the record and the files, the
// record goes, and the next update is applied.
TEST_F(UpdateApplyTest, ARecordOfAnotherInstallationIsSettledOnceAndTheNextUpdateApplies)
{
    const QString other = dir_.filePath(QStringLiteral("other"));
    const QString theirs = other + QStringLiteral("/bin/pelagon");
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    struct Case {
        const char *what;
        // The record's entry lines, once the other installation's files are there.
        std::function<QByteArray()> entries;
        // The file the box names.
        QString named;
    };
    const Case cases[] = {
        {"its executable",
         [&] {
             return EntryLine(theirs + ".new", theirs + ".old", theirs, theirs + ".new", theirs + ".old");
         },
         theirs},
        {"a file of its own beside an entry here",
         [&] {
             return "ENTRY " + InodeField(updates_ + "/b") + ' ' + InodeField(other + "/notes.txt") + " b staging/b " +
                    EncodeRecordPath(other + "/notes.txt") + '\n';
         },
         other + "/notes.txt"},
    };
    for (const Case &c : cases) {
        for (const char stage : {'K', 'R', 'B', 'F'}) {
            SCOPED_TRACE(std::string(c.what) + " at stage " + stage);
            Reinstall();
            WriteFile(theirs, "their program");
            WriteFile(theirs + ".new", "their new program");
            WriteFile(theirs + ".old", "their old program");
            WriteFile(other + "/notes.txt", "their notes");
            const QStringList otherBefore = test::FolderDigest(other);
            QMap<QString, QByteArray> found = TreeOf(dir_.path());
            found.remove("updates/P.4.1.zip");
            WriteFile(record, "PELAGON UPDATE 2\nSTAGE " + QByteArray(1, stage) + '\n' + c.entries() + "END\n");
            told_.clear();

            bool restartNeeded = false;
            QString error;
            ASSERT_TRUE(Apply(restartNeeded, error)) << error.toStdString();

            EXPECT_EQ(DigestChange(otherBefore, test::FolderDigest(other)), "") << "the other installation changed";
            ASSERT_EQ(told_.size(), 1U);
            EXPECT_TRUE(told_[0].Settled);
            EXPECT_FALSE(told_[0].RecordKept);
            const QString box = RestoredSetText(told_[0]);
            EXPECT_TRUE(box.contains(QDir::toNativeSeparators(record))) << box.toStdString();
            EXPECT_TRUE(box.contains(QDir::toNativeSeparators(c.named))) << box.toStdString();
            QMap<QString, QByteArray> updated = Updated();
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                if (it.key().startsWith("other"))
                    updated.insert(it.key(), it.value());
            EXPECT_EQ(TreeOf(dir_.path()), updated);
            EXPECT_FALSE(RecoverInterruptedUpdate(updates_, exe_).has_value());
            EXPECT_EQ(told_.size(), 1U) << "told once";
        }
    }
}

// A record of the previous version whose restore fails is kept in a form
// the next start reads: that start restores it.
TEST_F(UpdateApplyTest, ARecordOfThePreviousVersionWhoseRestoreFailsIsRestoredAtTheNextTry)
{
    EndApplyWithARecordOfThePreviousVersion();
    const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    told_.clear();
    {
        TWriteFault busy;
        busy.NameEnd = QStringLiteral("/docs");
        busy.Error = EBUSY;
        busy.Step = TFaultStep::Rename;
        const ScopedWriteFault fault(busy);
        const std::optional<TRecoveredSet> failed = RecoverInterruptedUpdate(updates_, exe_);
        ASSERT_TRUE(failed.has_value());
        EXPECT_FALSE(failed->Restored);
        EXPECT_TRUE(failed->RecordKept);
        EXPECT_EQ(failed->ErrorText, "docs: Device or resource busy");
    }
    QFile kept(record);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    QString reason;
    EXPECT_TRUE(ParseUpdateRecord(kept.readAll(), &reason).has_value()) << reason.toStdString();

    const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored) << restored->ErrorText.toStdString();
    EXPECT_FALSE(restored->NewerSet);
    EXPECT_EQ(restored->Cause, TRecoveredSet::TCause::PutBackFailed);
    EXPECT_EQ(TreeOf(dir_.path()), before_);
    EXPECT_EQ(told_.size(), 2U);
}

// A work folder of an interrupted apply that was replaced since by a new
// folder (here with a user's file in it) is not the apply's: the restore
// keeps it and what it holds.
TEST_F(UpdateApplyTest, AWorkFolderReplacedSinceIsKeptWithItsFile)
{
    struct Case {
        const char *folder;
        // The record's stage when the apply ended: the older installation
        // comes back (its new files waited in staging), or the new one is
        // completed (its older files were kept in replaced).
        char stage;
    };
    for (const Case c : {Case{"staging", 'B'}, Case{"replaced", 'R'}}) {
        SCOPED_TRACE(c.folder);
        const QString record = updates_ + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
        for (int step = 1;; ++step) {
            Reinstall();
            ASSERT_TRUE(ApplyEndedAfterStep(step)) << "the apply ends before its record says " << c.stage;
            QFile recorded(record);
            if (recorded.open(QIODevice::ReadOnly) && recorded.readAll().at(UpdateStageOffset) == c.stage)
                break;
        }
        const QString work = updates_ + QStringLiteral("/") + QString::fromLatin1(c.folder);
        ASSERT_TRUE(QFileInfo(work).isDir());
        // The new folder is made while the old one still stands, so that it
        // cannot have the old one's inode.
        ASSERT_TRUE(QDir().rename(work, work + QStringLiteral(".gone")));
        WriteFile(work + QStringLiteral("/mine.txt"), "a user's file");
        ASSERT_TRUE(QDir(work + QStringLiteral(".gone")).removeRecursively());
        told_.clear();

        const std::optional<TRecoveredSet> restored = RecoverInterruptedUpdate(updates_, exe_);

        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored) << restored->ErrorText.toStdString();
        QMap<QString, QByteArray> expected = c.stage == 'R' ? Updated() : before_;
        expected.insert("updates/" + QString::fromLatin1(c.folder), "<folder>");
        expected.insert("updates/" + QString::fromLatin1(c.folder) + "/mine.txt", "a user's file");
        EXPECT_EQ(TreeOf(dir_.path()), expected);
    }
}

// The copy whose apply another copy comes in on (args: the updates folder,
// the archive's name, the executable's name and file, and where it stops:
// "step N" after the apply's step N, "move N" at its move N). It says it
// stopped (a byte), goes on when told (a byte, or its input's end), and
// ends with its apply's outcome.
int ApplyPausedRole(const QStringList &args)
{
    if (args.size() != 6)
        return 3;
    const int at = args[5].toInt();
    const auto pause = [] {
        const char mark = 1;
        char go = 0;
        if (!test::WriteAll(test::ChildOutput, &mark, 1) || ::read(test::ChildInput, &go, 1) < 0)
            ::_exit(4);
    };
    int calls = 0;
    const TMoveEntry move = [&](const QString &from, const QString &to, QString *reason) {
        if (args[4] == QLatin1String("move") && ++calls == at)
            pause();
        return RenameFile(from, to, reason);
    };
    if (args[4] == QLatin1String("step"))
        SetCallAfterCommitStep(at, pause);
    bool restartNeeded = false;
    QString error;
    if (ApplyApplicationArchive(args[0], args[1], args[2], args[3], restartNeeded, &error, move))
        return 0;
    std::fprintf(stderr, "the paused copy's apply failed: %s\n", qPrintable(error));
    return 1;
}
const test::TChildRole ApplyPaused{"apply-paused", ApplyPausedRole};

// A second copy of the program that comes in while this one applies an
// update leaves the apply's files alone and tells nothing, and the apply
// then ends as it would have: a start (which restores an interrupted apply)
// or an apply of its own (refused at its deadline, its archive removed),
// right after the extraction (the staging folder stands, no record yet) or
// half-way (the record written, the older docs kept aside and a.txt
// placed). The copy applying is the test program started again.
TEST_F(UpdateApplyTest, ASecondCopyLeavesAnApplyGoingOnAlone)
{
    struct TCase {
        const char *Name;
        const char *Stop; // where the applying copy stops
        int At;
        bool SecondApplies; // else it starts
    };
    const TCase cases[] = {
        {"a start after the extraction", "step", 1, false},
        {"an apply after the extraction", "step", 1, true},
        {"a start half-way", "move", 3, false},
        {"an apply half-way", "move", 3, true},
    };
    const test::TFolderWaitDeadline deadline(std::chrono::seconds(1));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Reinstall();
        test::TChildProcess first("apply-paused",
                                  {updates_, QStringLiteral("P.4.1.zip"), QStringLiteral("pelagon"), exe_,
                                   QString::fromLatin1(c.Stop), QString::number(c.At)},
                                  test::HolderLife);
        char mark = 0;
        ASSERT_TRUE(first.Read(&mark, 1, test::HolderStartBound))
            << "the applying copy did not stop at its " << c.Stop << " " << c.At << " within "
            << test::HolderStartBound.count() << " s";
        if (c.SecondApplies)
            test::WriteZip(updates_ + QStringLiteral("/P.4.2.zip"), {{QStringLiteral("a.txt"), "second a"}});
        QMap<QString, QByteArray> found = TreeOf(dir_.path());
        told_.clear();
        std::optional<TRecoveredSet> start;
        bool applied = true;
        QString error;
        test::TRecordingFolderWaiter waiter;
        const char go = 1;
        const bool returned = test::RunWaitWithin(
            std::chrono::seconds(1) + test::WaitGrace, waiter,
            [&] {
                if (!c.SecondApplies) {
                    start = RecoverInterruptedUpdate(updates_, exe_);
                    return;
                }
                bool restartNeeded = false;
                applied = ApplyApplicationArchive(updates_, QStringLiteral("P.4.2.zip"), QStringLiteral("pelagon"),
                                                  exe_, restartNeeded, &error);
            },
            [&] { first.Write(&go, 1); });
        const QMap<QString, QByteArray> afterSecond = TreeOf(dir_.path());
        first.Write(&go, 1);
        const std::optional<int> status = first.Wait(test::HangDeadline);
        if (!returned)
            return;
        if (c.SecondApplies) {
            EXPECT_FALSE(applied);
            const QString refusal =
                FolderWaitDeadlineText({updates_, false, std::chrono::seconds(1), test::HeldFolderHolder});
            EXPECT_TRUE(error.startsWith(QStringLiteral("P.4.2.zip: ")) && error.endsWith(refusal))
                << error.toStdString();
            found.remove(QStringLiteral("updates/P.4.2.zip"));
        } else {
            EXPECT_FALSE(start.has_value());
        }
        EXPECT_EQ(afterSecond, found) << "the second copy touched the apply's files";
        EXPECT_TRUE(told_.empty());
        EXPECT_EQ(status, 0) << "the apply failed";
        EXPECT_EQ(TreeOf(dir_.path()), Updated());
    }
}

// An update over an earlier one whose put-back failed, and whose restore
// fails again now, is refused with that reason, and the box tells it.
TEST_F(UpdateApplyTest, AnUpdateOverAnEarlierOneWhoseRestoreFailsAgainTellsWhy)
{
    int calls = 0;
    bool restartNeeded = false;
    QString error;
    // The new docs fails, and so does putting the old one back.
    ASSERT_FALSE(Apply(restartNeeded, error, FailingMove({4, 5}, calls)));
    test::WriteZip(updates_ + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "newer program"}});
    QMap<QString, QByteArray> found = TreeOf(dir_.path());
    found.remove("updates/P.4.1.zip");
    told_.clear();
    {
        TWriteFault busy;
        busy.NameEnd = QStringLiteral("/docs");
        busy.Error = EBUSY;
        busy.Step = TFaultStep::Rename;
        const ScopedWriteFault fault(busy);
        EXPECT_FALSE(Apply(restartNeeded, error));
    }
    EXPECT_EQ(error, "P.4.1.zip: an earlier update was interrupted and its files could not be restored: docs: Device "
                     "or resource busy");
    EXPECT_EQ(TreeOf(dir_.path()), found);
    ASSERT_EQ(told_.size(), 1U);
    EXPECT_EQ(RestoredSetText(told_[0]),
              "An update of the program's files in " + QDir::toNativeSeparators(updates_) +
                  " failed, and not every older file could be put back then.\rThe files (a.txt, b, docs, " +
                  QDir::toNativeSeparators(exe_) +
                  ") could not be restored:\rdocs: Device or resource busy\rThe program tries again at its next start "
                  "and before it next applies an update.");
}

// The record reads back as it was written; bytes that are no whole record
// are refused with the reason, and no relative path may leave the folder.
TEST(UpdateRecordTest, ReadsBackWhatIsWrittenAndRefusesWhatIsNoRecord)
{
    TUpdateRecord record;
    record.Stage = TStepStage::Replace;
    record.Entries.push_back({"docs", "staging/docs", "replaced/docs", 12, 34});
    record.Entries.push_back({"new file%.txt", "staging/new file%.txt", "replaced/new file%.txt", 56, std::nullopt});
    record.Entries.push_back({"/opt/p/pelagon", "/opt/p/pelagon.new", "/opt/p/pelagon.old", 78, 90});
    record.WorkFolders.push_back({"staging", 5});
    const QByteArray bytes = UpdateRecordBytes(record);
    EXPECT_EQ(bytes, "PELAGON UPDATE 2\nSTAGE R\n"
                     "ENTRY 12 34 docs staging/docs replaced/docs\n"
                     "ENTRY 56 - new%20file%25.txt staging/new%20file%25.txt replaced/new%20file%25.txt\n"
                     "ENTRY 78 90 /opt/p/pelagon /opt/p/pelagon.new /opt/p/pelagon.old\n"
                     "WORK 5 staging\n"
                     "END\n");
    EXPECT_EQ(bytes.at(UpdateStageOffset), 'R');
    QString reason;
    EXPECT_EQ(ParseUpdateRecord(bytes, &reason), record);
    // The previous version's record is read with its stages' meanings: "R"
    // gave the older installation back, "D" the new one.
    struct Earlier {
        QByteArray stage;
        TStepStage read;
    };
    for (const Earlier &earlier : {Earlier{"R", TStepStage::Restore}, Earlier{"D", TStepStage::Replace}}) {
        SCOPED_TRACE(earlier.stage.toStdString());
        const std::optional<TUpdateRecord> read =
            ParseUpdateRecord("PELAGON UPDATE 1\nSTAGE " + earlier.stage + "\nENTRY 12 34 docs staging/docs "
                              "replaced/docs\nEND\n", &reason);
        ASSERT_TRUE(read.has_value()) << reason.toStdString();
        EXPECT_EQ(read->Stage, earlier.read);
        EXPECT_EQ(read->Entries, (std::vector<TUpdateRecordEntry>{{"docs", "staging/docs", "replaced/docs", 12, 34}}));
    }

    struct Case {
        QByteArray bytes;
        const char *reason;
    };
    const QByteArray head = "PELAGON UPDATE 1\nSTAGE R\n";
    const Case cases[] = {
        {"", "not the record of an update"},
        {"PELAGON SET COMMIT 1\nSTAGE K\nEND\n", "not the record of an update"},
        {"PELAGON UPDATE 1\nSTAGE K\nEND\n", "unknown stage"},
        {"PELAGON UPDATE 2\nSTAGE D\nEND\n", "unknown stage"},
        {"PELAGON UPDATE 3\nSTAGE R\nEND\n", "not the record of an update"},
        {head + "ENTRY 1 - a s k\n", "the record is cut short"},
        {head + "ENTRY 1 - a s kEND\n", "line 3 has no end"},
        {head + "ENTRY 1 - a s\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY x - a s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 + a s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 - ../a s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 - a/./b s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 - /opt/../etc/p s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 - a%00b s k\nEND\n", "line 3 names no entry of an update"},
        {head + "ENTRY 1 - a s k\nWORK 1 /tmp\nEND\n", "line 4 names no entry of an update"},
        {head + "ENTRY 1 - a s k\nWORK 1 ..\nEND\n", "line 4 names no entry of an update"},
        {head + "FILE 1 2 3 - a a\nEND\n", "line 3 names no entry of an update"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        reason.clear();
        EXPECT_FALSE(ParseUpdateRecord(c.bytes, &reason).has_value());
        EXPECT_EQ(reason, c.reason);
    }
}

} // namespace
} // namespace pelagon
