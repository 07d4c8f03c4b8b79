#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"
#include "support/crashed_commit.h"
#include "support/folder_digest.h"
#include "support/held_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pelagon {
namespace {


// What a folder holds, sub-folders and hidden files too: each file's
// contents, each link's target.
using TSnapshot = std::map<QString, QByteArray>;

// The commits below sync every file: on the memory file system where there
// is one, so that trying every step takes little time.
QString MemoryFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) + QStringLiteral("/set-commit-XXXXXX");
}

class SetCommitTest : public ::testing::Test {
protected:
    SetCommitTest() : folder(MemoryFolder())
    {
        previous_ = SetCommitRecoveryListener([this](const TRecoveredSet &set) { told.push_back(set); });
    }
    ~SetCommitTest() override { SetCommitRecoveryListener(previous_); }

    QString PathOf(const QString &name) const { return folder.filePath(name); }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TSnapshot Snapshot() const
    {
        TSnapshot snapshot;
        const QDir root(folder.path());
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString name = root.relativeFilePath(info.filePath());
            if (info.isSymLink())
                snapshot[name] = "-> " + QFile::encodeName(info.symLinkTarget());
            else if (info.isFile()) {
                QFile file(info.filePath());
                snapshot[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            }
        }
        return snapshot;
    }

    void Clear() const
    {
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }

    // Two older files, a name that is a link to a file in a sub-folder, and
    // (c.txt) a name that holds no file yet.
    void MakeOlderSet() const
    {
        Clear();
        Put(PathOf("a.txt"), "older a");
        Put(PathOf("b.txt"), "older b");
        QDir().mkpath(PathOf("real"));
        Put(PathOf("real/r.txt"), "older r");
        QFile::link(QStringLiteral("real/r.txt"), PathOf("link.txt"));
    }

    TSnapshot OlderSet() const
    {
        return {{"a.txt", "older a"},
                {"b.txt", "older b"},
                {"link.txt", "-> " + QFile::encodeName(PathOf("real/r.txt"))},
                {"real/r.txt", "older r"}};
    }

    TSnapshot NewerSet() const
    {
        return {{"a.txt", "new a"},
                {"b.txt", "new b"},
                {"c.txt", "new c"},
                {"link.txt", "-> " + QFile::encodeName(PathOf("real/r.txt"))},
                {"real/r.txt", "new r"}};
    }

    static QStringList SetNames() { return {"a.txt", "b.txt", "c.txt", "link.txt"}; }

    // The new set's files and their bytes.
    std::vector<std::pair<QString, QByteArray>> NewerFiles() const
    {
        return {{PathOf("a.txt"), "new a"}, {PathOf("b.txt"), "new b"}, {PathOf("c.txt"), "new c"},
                {PathOf("link.txt"), "new r"}};
    }

    // Writes the new set and commits it (with the writer's note); true when
    // it went into place.
    bool CommitNewerSet(const QString &note = {}) const
    {
        std::vector<std::unique_ptr<FileWriter>> writers;
        std::vector<FileWriter *> set;
        for (const auto &[path, bytes] : NewerFiles()) {
            writers.push_back(std::make_unique<FileWriter>());
            writers.back()->open(path);
            writers.back()->append(bytes);
            set.push_back(writers.back().get());
        }
        return CommitAllOrNone(set, note).Ok;
    }

    // Another copy commits the new set and ends after step k of the commit;
    // true when it did end there (false: the commit had fewer steps).
    bool CrashInsideCommit(int step, const QString &note = {}) const
    {
        const int status = test::CommitInCopy({step, NewerFiles(), note, std::nullopt});
        EXPECT_TRUE(status == 0 || status == CrashExitCode) << "step " << step << ": exit status " << status;
        return status == CrashExitCode;
    }

    // The stage byte of the record in the folder; 0 when there is none.
    char RecordStage() const
    {
        QFile record(PathOf(QString::fromLatin1(CommitRecordName)));
        const QByteArray bytes = record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
        return bytes.size() > CommitStageOffset ? bytes.at(CommitStageOffset) : '\0';
    }

    QTemporaryDir folder;
    std::vector<TRecoveredSet> told;

private:
    TRecoveryListener previous_;
};

// The program ends (as a kill ends it) after each step of a commit in turn;
// the restore that follows leaves one whole set, the older or the new one,
// and no second name, no new file and no record. Up to the step that calls
// the set ready the older set comes back; from there on the new set is
// completed. The one told says which.
TEST_F(SetCommitTest, ACommitEndedAfterAnyStepIsRestoredToOneWholeSet)
{
    int olderSets = 0;
    int newerSets = 0;
    int readyStep = 0;
    int step = 1;
    for (;; ++step) {
        SCOPED_TRACE(step);
        MakeOlderSet();
        told.clear();
        if (!CrashInsideCommit(step))
            break;
        QFile record(PathOf(QString::fromLatin1(CommitRecordName)));
        if (readyStep == 0 && record.open(QIODevice::ReadOnly) && record.readAll().at(CommitStageOffset) == 'R')
            readyStep = step;
        const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
        const TSnapshot after = Snapshot();
        const bool newer = after == NewerSet();
        if (!newer) {
            EXPECT_EQ(after, OlderSet());
        }
        EXPECT_EQ(newer, readyStep != 0);
        (newer ? newerSets : olderSets) += 1;
        // The last step removes the record: nothing is left to restore.
        if (!restored) {
            EXPECT_TRUE(newer);
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_TRUE(restored->Restored);
        EXPECT_FALSE(restored->RecordKept);
        EXPECT_EQ(restored->NewerSet, newer);
        EXPECT_EQ(restored->Folder, QDir::toNativeSeparators(folder.path()));
        EXPECT_EQ(restored->Names, SetNames());
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0].NewerSet, newer);

        // The restore may itself be ended after any of its steps: the next
        // one still leaves the set the first would have given. Tried (each
        // copy of the program started costs a fraction of a second) for a
        // commit ended before its set was ready, one ended among its
        // renames, and one ended after them.
        if (step != 1 && step != readyStep + 2 && step != readyStep + 5)
            continue;
        for (int restoreStep = 1;; ++restoreStep) {
            SCOPED_TRACE(restoreStep);
            MakeOlderSet();
            ASSERT_TRUE(CrashInsideCommit(step));
            const int status = test::RestoreCommitInCopy(folder.path(), restoreStep);
            ASSERT_TRUE(status == 0 || status == CrashExitCode) << status;
            RecoverInterruptedCommit(folder.path());
            EXPECT_EQ(Snapshot(), after);
            if (status == 0)
                break;
        }
    }
    // Every step was tried, and the commit that was not ended put the new
    // set in place.
    EXPECT_GT(readyStep, 1);
    EXPECT_GT(step, readyStep + 5);
    EXPECT_EQ(Snapshot(), NewerSet());
    EXPECT_GT(olderSets, 0);
    EXPECT_GT(newerSets, 0);
}

// A new file that is no longer whole (here cut short) cannot complete the
// set: the older set comes back instead, and the new file goes.
TEST_F(SetCommitTest, ANewFileNoLongerWholeGivesTheOlderSetBack)
{
    // The first step after the set is ready: the record says so, a
    // rename has given one name its new file, and the rest wait.
    int ready = 0;
    for (int step = 1; ready == 0; ++step) {
        MakeOlderSet();
        ASSERT_TRUE(CrashInsideCommit(step));
        QFile record(PathOf(QString::fromLatin1(CommitRecordName)));
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        const QByteArray bytes = record.readAll();
        if (bytes.at(CommitStageOffset) == 'R' && Snapshot().at("a.txt") == "new a")
            ready = step;
    }
    QStringList waiting = QDir(folder.path()).entryList({"*.new"}, QDir::Files | QDir::Hidden);
    ASSERT_FALSE(waiting.isEmpty());
    QFile::resize(PathOf(waiting.first()), 2);

    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_FALSE(restored->NewerSet);
    EXPECT_EQ(Snapshot(), OlderSet());
}

// The next commit into the folder restores an interrupted one first, tells
// of it, and then goes into place itself.
TEST_F(SetCommitTest, TheNextCommitIntoTheFolderRestoresAnInterruptedOneFirst)
{
    MakeOlderSet();
    ASSERT_TRUE(CrashInsideCommit(1));
    ASSERT_TRUE(QFile::exists(PathOf(QString::fromLatin1(CommitRecordName))));
    told.clear();
    Put(PathOf("source-a"), "copied a");
    Put(PathOf("source-b"), "copied b");
    QString error;
    ASSERT_TRUE(CopyFilesForceDir({{PathOf("source-a"), PathOf("a.txt")}, {PathOf("source-b"), PathOf("b.txt")}},
                                  &error))
        << error.toStdString();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_TRUE(told[0].Restored);
    EXPECT_FALSE(told[0].NewerSet);
    EXPECT_EQ(told[0].Names, SetNames());
    TSnapshot expected = OlderSet();
    expected["a.txt"] = "copied a";
    expected["b.txt"] = "copied b";
    expected["source-a"] = "copied a";
    expected["source-b"] = "copied b";
    EXPECT_EQ(Snapshot(), expected);
}

// An interrupted commit that can never be restored (its kept older copy is
// gone and a new file is damaged) is settled once: every file is left as it
// was found, the user is told which file is where, and the record goes, so
// that the next commit into the folder goes through and no later start
// finds it again. A record that is not whole is removed, as nothing can be
// done with it; both are told.
TEST_F(SetCommitTest, ARecordThatCanNeverBeRestoredIsSettledOnceAndTheNextCommitGoes)
{
    int step = 1;
    // Ended once a.txt has its new file: its kept older copy is then the only one.
    for (;; ++step) {
        MakeOlderSet();
        ASSERT_TRUE(CrashInsideCommit(step));
        if (Snapshot().at("a.txt") == "new a")
            break;
    }
    // The new b.txt is damaged, so the set cannot go forward; the older a.txt
    // is lost, so it cannot go back.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith("a.txt.~"))
            QFile::remove(PathOf(name));
        if (name.startsWith("b.txt.~") && name.endsWith(".new"))
            QFile::resize(PathOf(name), 1);
    }
    told.clear();
    TSnapshot settled = Snapshot();
    settled.erase(CommitRecordName);
    Put(PathOf("source"), "copied");
    QString error;
    EXPECT_TRUE(CopyFilesForceDir({{PathOf("source"), PathOf("b.txt")}, {PathOf("source"), PathOf("c.txt")}},
                                  &error))
        << error.toStdString();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_FALSE(told[0].Restored);
    EXPECT_FALSE(told[0].RecordKept);
    EXPECT_TRUE(told[0].Settled);
    EXPECT_EQ(told[0].ErrorText, "Neither the older nor the new file of a.txt is the one the record names");
    EXPECT_EQ(told[0].Record, QDir::toNativeSeparators(PathOf(CommitRecordName)));
    const QString native = QDir::toNativeSeparators(folder.path()) + "/";
    // The damaged new b.txt is the new file's inode, not its size: not called the new one.
    EXPECT_EQ(told[0].Where, (QStringList{native + "a.txt: as found", native + "b.txt: as found",
                                          native + "b.txt.~1: the older b.txt, kept",
                                          native + "b.txt.~1.new: as found", native + "c.txt.~1.new: the new c.txt",
                                          native + "real/r.txt: as found",
                                          native + "real/r.txt.~1: the older r.txt, kept",
                                          native + "real/r.txt.~1.new: the new r.txt"}));
    TSnapshot expected = settled;
    expected["source"] = "copied";
    expected["b.txt"] = "copied";
    expected["c.txt"] = "copied";
    EXPECT_EQ(Snapshot(), expected) << "every file of the settled set stays as it was found";
    told.clear();
    EXPECT_FALSE(RecoverInterruptedCommit(folder.path()).has_value());
    EXPECT_TRUE(told.empty());

    // A record cut short.
    MakeOlderSet();
    Put(PathOf(QString::fromLatin1(CommitRecordName)), "PELAGON SET COMMIT 1\nSTAGE R\nFILE 1 2 3 - a.txt a.txt\n");
    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(restored->Restored);
    EXPECT_FALSE(restored->RecordKept);
    EXPECT_EQ(restored->ErrorText, "Cannot read file \"" + QDir::toNativeSeparators(PathOf(CommitRecordName)) +
                                       "\": the record is cut short\rThe record was removed. Files there whose "
                                       "names end in .~ and a number may hold the older or the new files.");
    EXPECT_EQ(Snapshot(), OlderSet());
    EXPECT_EQ(told.size(), 1U);
}

// A restore that fails on its way (a name it must give is refused) keeps the
// record, marked as a put-back that failed, and stops the next commit into
// the folder before it touches a file; once the name can be given, the
// restore puts the older set back and says what happened: not that the
// program ended.
TEST_F(SetCommitTest, ARestoreThatFailsKeepsItsRecordAndStopsTheNextCommitUntilItGoesThrough)
{
    int step = 1;
    // Ended once a.txt has its new file.
    for (;; ++step) {
        MakeOlderSet();
        ASSERT_TRUE(CrashInsideCommit(step));
        QFile record(PathOf(QString::fromLatin1(CommitRecordName)));
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        if (Snapshot().at("a.txt") == "new a")
            break;
    }
    // Damaged, so that the older set is the one to give back.
    for (const QString &name : QDir(folder.path()).entryList({"b.txt.~*.new"}, QDir::Files | QDir::Hidden))
        QFile::resize(PathOf(name), 1);
    Put(PathOf("source"), "copied");
    told.clear();
    QString error;
    {
        const ScopedWriteFault refused({QStringLiteral("a.txt"), 1, 0, EBUSY, TFaultStep::Rename});
        EXPECT_FALSE(CopyFilesForceDir({{PathOf("source"), PathOf("b.txt")}, {PathOf("source"), PathOf("c.txt")}},
                                       &error));
        // Every other file went back; a.txt keeps its older file aside.
        TSnapshot after = Snapshot();
        ASSERT_TRUE(after.contains(CommitRecordName));
        EXPECT_EQ(after.at(CommitRecordName).at(CommitStageOffset), 'F');
        after.erase(CommitRecordName);
        TSnapshot expected = OlderSet();
        expected["a.txt"] = "new a";
        expected["a.txt.~1"] = "older a";
        expected["source"] = "copied";
        EXPECT_EQ(after, expected) << "no file was replaced";
    }
    EXPECT_EQ(error, "An earlier replacement of files in " + QDir::toNativeSeparators(folder.path()) +
                         " was interrupted and could not be undone or completed:\ra.txt: Device or resource busy\r"
                         "None of the copies was made, and no file was replaced: b.txt, c.txt in \"" +
                         QDir::toNativeSeparators(folder.path()) + "\".");
    ASSERT_EQ(told.size(), 1U);
    EXPECT_FALSE(told[0].Restored);
    EXPECT_TRUE(told[0].RecordKept);

    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_FALSE(restored->NewerSet);
    EXPECT_EQ(restored->Cause, TRecoveredSet::TCause::PutBackFailed);
    TSnapshot expected = OlderSet();
    expected["source"] = "copied";
    EXPECT_EQ(Snapshot(), expected);
}

// A data folder copied whole after a crash (cp -a) holds a record whose
// files are copies: no file under its names is the one it recorded. Its
// restore is settled once: the copies stay under their names, the user is
// told which is where, and the record goes, so that the next commit into
// the copied folder goes through. The folder it was copied from is restored
// as ever.
TEST_F(SetCommitTest, ARecordCopiedWithItsFolderIsSettledOnceAndTheCopyTakesNewFilesAgain)
{
    // Ended with the set ready and a.txt given its new file.
    for (int step = 1;; ++step) {
        MakeOlderSet();
        ASSERT_TRUE(CrashInsideCommit(step));
        if (RecordStage() == 'R' && Snapshot().at("a.txt") == "new a")
            break;
    }
    QTemporaryDir copyRoot(MemoryFolder());
    const QString copy = copyRoot.filePath("copy");
    ASSERT_EQ(QProcess::execute("cp", {"-a", folder.path(), copy}), 0);
    QStringList copied = test::FolderDigest(copy);
    copied.removeIf([](const QString &entry) { return entry.startsWith(CommitRecordName); });

    told.clear();
    const std::optional<TRecoveredSet> settled = RecoverInterruptedCommit(copy);
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(settled->Settled);
    EXPECT_FALSE(settled->Restored);
    EXPECT_FALSE(settled->RecordKept);
    EXPECT_EQ(settled->ErrorText, "Neither the older nor the new file of a.txt is the one the record names");
    const QString native = QDir::toNativeSeparators(copy) + "/";
    // Copies all: none is the older or the new file the record names.
    EXPECT_EQ(settled->Where,
              (QStringList{native + "a.txt: as found", native + "a.txt.~1: as found", native + "b.txt: as found",
                           native + "b.txt.~1: as found", native + "b.txt.~1.new: as found",
                           native + "c.txt.~1.new: as found", native + "real/r.txt: as found",
                           native + "real/r.txt.~1: as found", native + "real/r.txt.~1.new: as found"}));
    EXPECT_EQ(settled->WhereOutside, QStringList());
    EXPECT_EQ(told.size(), 1U);
    EXPECT_EQ(test::FolderDigest(copy), copied) << "every copy stays under its name; only the record went";

    // The next retrieval into the copy goes through, and no later start
    // finds anything.
    FileWriter a, b;
    a.open(copy + "/a.txt");
    b.open(copy + "/b.txt");
    a.append("retrieved a");
    b.append("retrieved b");
    const std::vector<FileWriter *> set{&a, &b};
    const TSetCommit commit = CommitAllOrNone(set);
    EXPECT_TRUE(commit.Ok) << commit.ErrorText.toStdString();
    told.clear();
    EXPECT_FALSE(RecoverInterruptedCommit(copy).has_value());
    EXPECT_TRUE(told.empty());

    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_TRUE(restored->NewerSet);
    EXPECT_EQ(Snapshot(), NewerSet());
}

// A rename of the set is refused, so the commit puts the older files back;
// the program ends after each step of that put-back in turn. The record says
// the put-back was under way, and the restore gives the older set back,
// never the new one, though every new file waits whole.
TEST_F(SetCommitTest, ACommitEndedWhilePuttingBackAfterARefusedRenameGivesTheOlderSetBack)
{
    int putBackEnded = 0;
    int newStanding = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        MakeOlderSet();
        // a.txt and b.txt take their new files, c.txt's is refused.
        const int status = test::CommitInCopy(
            {step, NewerFiles(), {}, TWriteFault{QStringLiteral("c.txt"), 1, 0, EBUSY, TFaultStep::Rename}});
        if (status != CrashExitCode) {
            EXPECT_EQ(status, 1) << "the commit fails on the refused rename";
            break;
        }
        if (RecordStage() != 'B')
            continue;
        ++putBackEnded;
        if (Snapshot().at("a.txt") == "new a")
            ++newStanding;
        told.clear();
        const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored);
        EXPECT_FALSE(restored->NewerSet);
        EXPECT_EQ(Snapshot(), OlderSet());
    }
    EXPECT_GT(putBackEnded, 2) << "the program ended during the put-back";
    EXPECT_GT(newStanding, 0) << "at least once while a new file still stood under its name";
}

// A name of the set is a link (the commit went through it to the file it
// leads to); after the crash and before the restore the user points the
// link elsewhere. The restore touches nothing, removes the record and says
// the name no longer leads to the file it recorded.
TEST_F(SetCommitTest, ANameWhoseLinkWasRepointedIsLeftAloneAndTheRecordGoesTold)
{
    // Ended with the set ready, link.txt's file not yet given its new one.
    for (int step = 1;; ++step) {
        MakeOlderSet();
        ASSERT_TRUE(CrashInsideCommit(step));
        if (RecordStage() == 'R' && Snapshot().at("a.txt") == "new a")
            break;
    }
    ASSERT_EQ(Snapshot().at("real/r.txt"), "older r");
    Put(PathOf("real/other.txt"), "other");
    ASSERT_TRUE(QFile::remove(PathOf("link.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("real/other.txt"), PathOf("link.txt")));
    TSnapshot before = Snapshot();
    before.erase(CommitRecordName);

    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(restored->Restored);
    EXPECT_FALSE(restored->RecordKept);
    EXPECT_TRUE(restored->Settled);
    EXPECT_EQ(restored->ErrorText, QDir::toNativeSeparators(PathOf("link.txt")) + " no longer leads to " +
                                       QDir::toNativeSeparators(PathOf("real/r.txt")));
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].ErrorText, restored->ErrorText);
    EXPECT_EQ(Snapshot(), before) << "no file was touched, and the record went";
}

// What the writer does after the set travels with the record, and is told
// with the set's restore.
TEST_F(SetCommitTest, TheWritersNoteIsToldWithTheRestore)
{
    MakeOlderSet();
    const QString note = QStringLiteral("Then the copies are made: é, 100 % and a line\rend.");
    ASSERT_TRUE(CrashInsideCommit(1, note));
    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_EQ(restored->Note, note);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].Note, note);
    EXPECT_EQ(Snapshot(), OlderSet());
}

// A record the restore would refuse as too large is never written: the
// commit is refused before any file is replaced.
TEST_F(SetCommitTest, ACommitWhoseRecordWouldBeLargerThanARestoreReadsIsRefused)
{
    MakeOlderSet();
    FileWriter a, b;
    a.open(PathOf("a.txt"));
    b.open(PathOf("b.txt"));
    a.append("new a");
    b.append("new b");
    const std::vector<FileWriter *> set{&a, &b};
    const TSetCommit commit = CommitAllOrNone(set, QString(17 * 1024 * 1024, u'n'));
    EXPECT_FALSE(commit.Ok);
    EXPECT_TRUE(commit.Restored);
    EXPECT_EQ(commit.ErrorText, "Cannot write file \"" + QDir::toNativeSeparators(PathOf(CommitRecordName)) +
                                    "\": the record of the files would be larger than 16 MiB");
    EXPECT_EQ(Snapshot(), OlderSet());
}

// At stage Keep no name holds a new file yet: a record that takes the file
// under a name for its new one (planted, or stale) costs that name nothing.
// Only the set's own second names go.
TEST_F(SetCommitTest, AtStageKeepARestoreRemovesNothingButTheSetsOwnNames)
{
    MakeOlderSet();
    const auto inode = [this](const char *name) { return QByteArray::number(InodeOf(PathOf(name)).value_or(0)); };
    // a.txt's file taken for the new one, a.txt.~1.new something else; b.txt
    // kept as a second link, its new file not yet named.
    Put(PathOf("a.txt.~1.new"), "waiting a");
    ASSERT_EQ(::link(QFile::encodeName(PathOf("b.txt")).constData(), QFile::encodeName(PathOf("b.txt.~1")).constData()),
              0);
    Put(PathOf(QString::fromLatin1(CommitRecordName)),
        "PELAGON SET COMMIT 1\nSTAGE K\nFILE 1 " + inode("a.txt") + " 7 - a.txt a.txt\nFILE 1 1 7 " + inode("b.txt") +
            " b.txt b.txt\nEND\n");
    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_FALSE(restored->NewerSet);
    TSnapshot expected = OlderSet();
    expected["a.txt.~1.new"] = "waiting a";
    EXPECT_EQ(Snapshot(), expected) << "every name keeps its file";
}

// A record in a folder another copy of the program holds belongs to a
// commit that is going on: a start, or a commit of this copy into another
// folder, leaves it alone and tells nothing; once the other copy lets the
// folder go, the record is one its end left, and is restored.
TEST_F(SetCommitTest, ARecordWhoseOwnerIsAliveIsLeftAlone)
{
    MakeOlderSet();
    ASSERT_TRUE(CrashInsideCommit(3));
    const TSnapshot found = Snapshot();
    ASSERT_TRUE(found.contains(CommitRecordName));
    told.clear();
    {
        const test::THeldFolder other(folder.path());
        ASSERT_TRUE(other.Held());
        // Only tried: a wait for the folder fails at once, naming it.
        const test::TNoFolderWait noWait;
        EXPECT_FALSE(RecoverInterruptedCommit(folder.path()).has_value());
        EXPECT_TRUE(RecoverInterruptedCommits({folder.path()}, 0).empty());
        EXPECT_EQ(Snapshot(), found);
        EXPECT_TRUE(told.empty());
    }
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(folder.path());
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Restored);
    EXPECT_EQ(Snapshot(), OlderSet());
}

// At start-up the program looks through its folders, down to a depth.
TEST_F(SetCommitTest, InterruptedCommitsAreFoundInTheFoldersBelowARootDownToTheDepth)
{
    Clear();
    const QString deep = PathOf("one/two");
    QDir().mkpath(deep);
    Put(deep + "/x", "older x");
    Put(deep + "/y", "older y");
    ASSERT_EQ(test::CommitEndedAfterStep(1, {{deep + "/x", "new x"}, {deep + "/y", "new y"}}), 1);
    EXPECT_TRUE(RecoverInterruptedCommits({folder.path()}, 1).empty());
    EXPECT_TRUE(QFile::exists(deep + "/" + CommitRecordName));
    const std::vector<TRecoveredSet> sets = RecoverInterruptedCommits({folder.path(), deep}, 2);
    ASSERT_EQ(sets.size(), 1U) << "each folder is looked at once";
    EXPECT_EQ(sets[0].Folder, QDir::toNativeSeparators(deep));
    EXPECT_EQ(sets[0].Names, (QStringList{"x", "y"}));
    EXPECT_FALSE(QFile::exists(deep + "/" + CommitRecordName));
    EXPECT_EQ(QDir(deep).entryList(QDir::Files | QDir::Hidden), (QStringList{"x", "y"}));
}

// The record reads back as it was written; bytes that are no whole record
// are refused with the reason, and no name may leave the record's folder.
TEST(CommitRecordTest, ReadsBackWhatIsWrittenAndRefusesWhatIsNoRecord)
{
    TCommitRecord record;
    record.Stage = TCommitStage::Replace;
    record.Entries.push_back({"12C0057.DAT", "12C0057.DAT", 1, 1234, 5678, 99});
    record.Entries.push_back({"sub/with space%.txt", "../real/r.txt", 3, 7, 0, std::nullopt});
    const QByteArray bytes = CommitRecordBytes(record);
    EXPECT_EQ(bytes, "PELAGON SET COMMIT 1\nSTAGE R\n"
                     "FILE 1 1234 5678 99 12C0057.DAT 12C0057.DAT\n"
                     "FILE 3 7 0 - sub/with%20space%25.txt ../real/r.txt\n"
                     "END\n");
    EXPECT_EQ(bytes.at(CommitStageOffset), 'R');
    QString reason;
    EXPECT_EQ(ParseCommitRecord(bytes, &reason), record);

    struct Case {
        QByteArray bytes;
        const char *reason;
    };
    const QByteArray head = "PELAGON SET COMMIT 1\nSTAGE K\n";
    const Case cases[] = {
        {"", "not the record of a commit"},
        {"PELAGON SET COMMIT 2\nSTAGE K\nEND\n", "not the record of a commit"},
        {"PELAGON SET COMMIT 1\nSTAGE X\nEND\n", "unknown stage"},
        {"PELAGON SET COMMIT 1\nSTAGE KK\nEND\n", "unknown stage"},
        {head + "FILE 1 2 3 - a a\n", "the record is cut short"},
        {head + "FILE 1 2 3 - a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 0 2 3 - a a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 99999999999 2 3 - a a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 -2 3 - a a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 + a a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - /etc/passwd a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - ../a a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - a/./b a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - a%00b a\nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - a \nEND\n", "line 3 names no file of a set"},
        {head + "FILE 1 2 3 - a a\nFILE 1 2 3 - b b\nFILE 1 2 3 - c\nEND\n", "line 5 names no file of a set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        reason.clear();
        EXPECT_FALSE(ParseCommitRecord(c.bytes, &reason).has_value());
        EXPECT_EQ(reason, c.reason);
    }
    // No file at all: nothing to restore, but a record.
    EXPECT_TRUE(ParseCommitRecord(head + "END\n", &reason).has_value());
}

} // namespace
} // namespace pelagon
