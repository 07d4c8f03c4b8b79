#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "platform/step_engine.h"
#include "platform/step_record.h"
#include "support/folder_digest.h"
#include "support/held_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// The restore's decisions at their edges, from a record planted with the
// files it names: what the program's end leaves, and what a user (or someone
// else) may have done in the folder since.
class RestoreEdgesTest : public ::testing::Test {
protected:
    RestoreEdgesTest()
    {
        previous_ = SetCommitRecoveryListener([this](const TRecoveredSet &set) { told.push_back(set); });
    }
    ~RestoreEdgesTest() override { SetCommitRecoveryListener(previous_); }

    void SetUp() override { Reset(); }

    // An empty data folder, and no folder beside it.
    void Reset()
    {
        QDir(data).removeRecursively();
        QDir(beside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        told.clear();
    }

    QString In(const QString &name) const { return data + u'/' + name; }
    QString RecordPath() const { return In(QString::fromLatin1(CommitRecordName)); }
    static QString Native(const QString &path) { return QDir::toNativeSeparators(path); }
    // Texts and listings as a failure shows them.
    static std::string Text(const QString &text) { return text.toStdString(); }
    static std::string Text(const QStringList &lines) { return lines.join(u'\n').toStdString(); }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static quint64 Inode(const QString &path)
    {
        const std::optional<quint64> inode = InodeOf(path);
        EXPECT_TRUE(inode.has_value()) << path.toStdString();
        return inode.value_or(0);
    }

    // A file half-way through a commit as the program leaves it before the
    // names are given: the older file under its name and kept as name.~1 (a
    // second link), the new one waiting whole as name.~1.new. Its record
    // entry (path: relative to the data folder, or in full).
    TCommitRecordEntry Waiting(const QString &path, const QString &name) const
    {
        const QString full = QDir(data).absoluteFilePath(path);
        Put(full, "older " + QFile::encodeName(name));
        EXPECT_EQ(::link(QFile::encodeName(full).constData(), QFile::encodeName(full + ".~1").constData()), 0);
        Put(full + ".~1.new", "new " + QFile::encodeName(name));
        return {name, path, 1, Inode(full + ".~1.new"), QFileInfo(full + ".~1.new").size(), Inode(full)};
    }

    // The new file takes its name, as the program does at stage R.
    void Placed(const QString &path) const
    {
        const QString full = QDir(data).absoluteFilePath(path);
        ASSERT_EQ(::rename(QFile::encodeName(full + ".~1.new").constData(), QFile::encodeName(full).constData()), 0);
    }

    void Plant(char stage, const std::vector<TCommitRecordEntry> &entries) const
    {
        TCommitRecord record;
        record.Stage = static_cast<TCommitStage>(stage);
        record.Entries = entries;
        Put(RecordPath(), CommitRecordBytes(record));
    }

    // The data folder as it was, but for the record.
    QStringList DigestWithoutRecord() const
    {
        QStringList digest = test::FolderDigest(data);
        digest.removeIf([](const QString &entry) { return entry.startsWith(CommitRecordName); });
        return digest;
    }

    // The restore a start makes, and what it told.
    std::optional<TRecoveredSet> Restore()
    {
        told.clear();
        std::optional<TRecoveredSet> set = RecoverInterruptedCommit(data);
        EXPECT_EQ(told.size(), set ? 1U : 0U) << "the user is told of what the restore did";
        return set;
    }

    QTemporaryDir root;
    const QString data = root.filePath("data");
    // A folder beside it whose name begins with the data folder's.
    const QString beside = root.filePath("data2");
    std::vector<TRecoveredSet> told;

private:
    TRecoveryListener previous_;
};

// A name of the set holds a file that is neither its older nor its new one
// (the user saved there after the program ended): at every stage the set is
// settled, that file stays as it is, and the user is told which name it is.
TEST_F(RestoreEdgesTest, AFileOfNeitherSetAtAResultNameSettlesTheSetAndStaysUntouched)
{
    for (const char stage : {'K', 'R', 'B', 'F'}) {
        SCOPED_TRACE(stage);
        Reset();
        const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
        const TCommitRecordEntry b = Waiting("b.txt", "b.txt");
        // From stage R on, a name may hold its new file already.
        if (stage != 'K')
            Placed("b.txt");
        Plant(stage, {a, b});
        ASSERT_TRUE(QFile::remove(In("a.txt")));
        Put(In("a.txt"), "saved after the end");
        const QStringList before = DigestWithoutRecord();

        const std::optional<TRecoveredSet> set = Restore();

        ASSERT_TRUE(set.has_value());
        EXPECT_TRUE(set->Settled);
        EXPECT_FALSE(set->Restored);
        EXPECT_FALSE(set->RecordKept);
        EXPECT_EQ(Text(set->ErrorText),
                  Text("Neither the older nor the new file of a.txt is the one the record names"));
        EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "every file stays as found; only the record went";
    }
}

// The new file took its name, and was cut short there since: the set cannot
// be completed with it, so the older set comes back, and the cut file goes.
TEST_F(RestoreEdgesTest, ANewFileCutShortUnderItsResultNameGivesTheOlderSetBack)
{
    const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
    const TCommitRecordEntry b = Waiting("b.txt", "b.txt");
    Placed("a.txt");
    Plant('R', {a, b});
    ASSERT_TRUE(QFile::resize(In("a.txt"), 2));

    const std::optional<TRecoveredSet> set = Restore();

    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->Restored) << set->ErrorText.toStdString();
    EXPECT_FALSE(set->NewerSet);
    const QStringList digest = test::FolderDigest(data);
    ASSERT_EQ(digest.size(), 2) << digest.join(u'\n').toStdString();
    EXPECT_TRUE(digest[0].startsWith("a.txt "));
    EXPECT_TRUE(digest[1].startsWith("b.txt "));
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile file(In(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), "older " + std::string(name));
    }
}

// A name of the set lies below a link that leads to itself: it cannot be
// looked at (the system says so), so nothing can be decided. The record
// stays for a later try, nothing is touched, and the reason is told.
TEST_F(RestoreEdgesTest, ANameThatCannotBeLookedAtKeepsTheRecordAndTellsWhy)
{
    const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("loop"), In("loop")));
    Plant('K', {a, {"loop/b.txt", "loop/b.txt", 1, 1, 5, std::nullopt}});
    const QStringList before = test::FolderDigest(data);

    const std::optional<TRecoveredSet> set = Restore();

    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->RecordKept);
    EXPECT_FALSE(set->Restored);
    EXPECT_FALSE(set->Settled);
    EXPECT_EQ(Text(set->ErrorText),
              Text("Cannot read file \"" + Native(In("loop/b.txt")) + "\": Too many levels of symbolic links"));
    EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "nothing touched, the record kept";
}

// A record that names one path in two places (planted, or damaged) could
// have one file's step undo another's: the set is settled, nothing touched.
TEST_F(RestoreEdgesTest, ARecordThatNamesOnePathTwiceIsSettledTouchingNothing)
{
    struct Case {
        const char *what;
        char stage;
        // Plants the files and gives the record's entries.
        std::function<std::vector<TCommitRecordEntry>()> plant;
        QString twice;
    };
    const Case cases[] = {
        {"two entries with one target", 'K',
         [&] {
             const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
             return std::vector<TCommitRecordEntry>{a, a};
         },
         "a.txt"},
        {"two entries with one target", 'R',
         [&] {
             const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
             return std::vector<TCommitRecordEntry>{a, a};
         },
         "a.txt"},
        {"one entry's kept name another's target", 'K',
         [&] {
             const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
             return std::vector<TCommitRecordEntry>{a, {"a.txt.~1", "a.txt.~1", 1, 1, 5, a.OlderInode}};
         },
         "a.txt.~1"},
        {"one entry's kept name another's target", 'R',
         [&] {
             const TCommitRecordEntry a = Waiting("a.txt", "a.txt");
             Placed("a.txt");
             // The older file taken for the second entry's new one, whole.
             return std::vector<TCommitRecordEntry>{
                 a, {"a.txt.~1", "a.txt.~1", 1, *a.OlderInode, QFileInfo(In("a.txt.~1")).size(), a.OlderInode}};
         },
         "a.txt.~1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at stage " + c.stage);
        Reset();
        Plant(c.stage, c.plant());
        const QStringList before = DigestWithoutRecord();

        const std::optional<TRecoveredSet> set = Restore();

        ASSERT_TRUE(set.has_value());
        EXPECT_TRUE(set->Settled);
        EXPECT_FALSE(set->Restored);
        EXPECT_FALSE(set->RecordKept);
        EXPECT_EQ(Text(set->ErrorText), Text("The record names " + Native(In(c.twice)) + " twice"));
        EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "nothing touched; only the record went";
    }
}

// The folder beside the data folder whose name begins with the data
// folder's ("data2" beside "data") is outside it: a record that leads there
// touches nothing in it, at any stage.
TEST_F(RestoreEdgesTest, AFolderBesideWhoseNameBeginsWithTheDataFoldersIsOutsideIt)
{
    struct Case {
        const char *what;
        QString target;
    };
    const Case cases[] = {
        {"a target named with ../", QStringLiteral("../data2/R.DAT")},
        {"a target named in full", beside + "/R.DAT"},
    };
    for (const Case &c : cases) {
        for (const char stage : {'K', 'R', 'B', 'F'}) {
            SCOPED_TRACE(std::string(c.what) + " at stage " + stage);
            Reset();
            ASSERT_TRUE(QDir().mkpath(beside));
            TCommitRecordEntry dat = Waiting(beside + "/R.DAT", "R.DAT");
            dat.Target = c.target;
            ASSERT_TRUE(QFile::link(beside + "/R.DAT", In("R.DAT")));
            Plant(stage, {dat, Waiting("R.DAB", "R.DAB")});
            const QStringList besideBefore = test::FolderDigest(beside);
            const QStringList dataBefore = DigestWithoutRecord();

            const std::optional<TRecoveredSet> set = Restore();

            ASSERT_TRUE(set.has_value());
            EXPECT_TRUE(set->Settled);
            EXPECT_FALSE(set->RecordKept);
            EXPECT_EQ(Text(set->ErrorText), Text(Native(beside + "/R.DAT") + " lies outside the folder of the set"));
            EXPECT_EQ(Text(test::FolderDigest(beside)), Text(besideBefore)) << "nothing beside is touched";
            EXPECT_EQ(Text(test::FolderDigest(data)), Text(dataBefore));
        }
    }
}

// A set over two folders, the second held by another copy of the program
// (its own commit there is going on): the record is left alone, and the
// user told why; once that copy lets go, the set is restored.
TEST_F(RestoreEdgesTest, ASetWhoseSecondFolderAnotherCopyHoldsIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(In("sub")));
    Plant('K', {Waiting("a.txt", "a.txt"), Waiting("sub/s.txt", "sub/s.txt")});
    const QStringList before = test::FolderDigest(data);
    {
        const test::THeldFolder other(In("sub"));
        ASSERT_TRUE(other.Held());
        // Only tried: a wait for the folder fails at once, naming it.
        const test::TNoFolderWait noWait;

        const std::optional<TRecoveredSet> set = Restore();

        ASSERT_TRUE(set.has_value());
        EXPECT_TRUE(set->RecordKept);
        EXPECT_FALSE(set->Restored);
        EXPECT_FALSE(set->Settled);
        EXPECT_EQ(Text(set->ErrorText),
                  Text("Another copy of the program holds the folder \"" + Native(In("sub")) + "\" now"));
        EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "the record and every file stay";
    }
    const std::optional<TRecoveredSet> set = Restore();
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->Restored) << set->ErrorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

// Something that is no file stands at the record's name (a folder, a pipe, a
// socket): it is no record, and goes, so that the next commit into the
// folder goes through; told once. A folder that holds files is not the
// program's to empty: it stays, every commit into the folder is refused
// saying what to do, and only that refusal tells it (no second box, none at
// a start).
TEST_F(RestoreEdgesTest, NoFileAtTheRecordsNameIsRemovedAndTheNextCommitGoes)
{
    const QString removed = "Cannot read file \"" + Native(RecordPath()) + "\": the record is not a file\rThe record "
                            "was removed; no file was touched.";
    struct Case {
        const char *what;
        std::function<void()> plant;
        // The record's name is freed.
        bool removed;
    };
    const Case cases[] = {
        {"an empty folder", [&] { ASSERT_TRUE(QDir().mkpath(RecordPath())); }, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(RecordPath()).constData(), 0600), 0); }, true},
        {"a socket",
         [&] {
             const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(listener, 0);
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             const QByteArray path = QFile::encodeName(RecordPath());
             ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
             std::copy(path.begin(), path.end(), address.sun_path);
             EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
             ::close(listener);
         },
         true},
        {"a folder that holds a file",
         [&] {
             ASSERT_TRUE(QDir().mkpath(RecordPath()));
             Put(RecordPath() + "/theirs.txt", "their text");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Put(In("a.txt"), "older a");
        Put(In("b.txt"), "older b");
        c.plant();
        // A pipe is never read here: the read would wait for a writer.
        const QStringList before = c.removed ? QStringList() : test::FolderDigest(data);

        FileWriter a, b;
        a.open(In("a.txt"));
        b.open(In("b.txt"));
        a.append("new a");
        b.append("new b");
        const std::vector<FileWriter *> files{&a, &b};
        const TSetCommit commit = CommitAllOrNone(files);

        if (c.removed) {
            ASSERT_EQ(told.size(), 1U);
            EXPECT_EQ(told[0].Cause, TRecoveredSet::TCause::UnusableRecord);
            EXPECT_FALSE(told[0].RecordKept);
            EXPECT_EQ(Text(told[0].ErrorText), Text(removed));
            EXPECT_TRUE(commit.Ok) << commit.ErrorText.toStdString();
            EXPECT_FALSE(PathExists(RecordPath()));
            QFile placed(In("a.txt"));
            ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
            EXPECT_EQ(placed.readAll().toStdString(), "new a");
            continue;
        }
        EXPECT_EQ(told.size(), 0U) << "told by the refusal alone";
        EXPECT_FALSE(commit.Ok);
        const QString taken = "Cannot read file \"" + Native(RecordPath()) + "\": the record is a folder that holds "
                              "files\rMove that folder out of " + Native(data) + ", then try again.";
        EXPECT_EQ(Text(commit.ErrorText),
                  Text("A record of a replacement of files in " + Native(data) + " could not be used:\r" + taken));
        EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "nothing replaced, nothing of theirs touched";
        // A start finds it as the commit did, and tells nobody.
        const std::optional<TRecoveredSet> found = RecoverInterruptedCommit(data);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(found->NameTaken);
        EXPECT_TRUE(found->RecordKept);
        EXPECT_EQ(Text(found->ErrorText), Text(taken));
        EXPECT_EQ(told.size(), 0U);
        EXPECT_EQ(Text(test::FolderDigest(data)), Text(before));
    }
}

// Two writers of one set on one file, one of them through a link to it: the
// second would replace what the first placed. The commit is refused before
// any file is replaced.
TEST_F(RestoreEdgesTest, ASetThatNamesOneFileTwiceIsRefusedAndNothingReplaced)
{
    Put(In("a.txt"), "older a");
    Put(In("b.txt"), "older b");
    ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), In("link.txt")));
    const QStringList before = test::FolderDigest(data);

    FileWriter a, b, link;
    a.open(In("a.txt"));
    b.open(In("b.txt"));
    link.open(In("link.txt"));
    a.append("new a");
    b.append("new b");
    link.append("new a through the link");
    const std::vector<FileWriter *> files{&a, &b, &link};
    const TSetCommit commit = CommitAllOrNone(files);

    EXPECT_FALSE(commit.Ok);
    EXPECT_TRUE(commit.Restored);
    EXPECT_EQ(Text(commit.ErrorText),
              Text("Cannot save file \"" + Native(In("link.txt")) + "\": the set names that file twice"));
    EXPECT_EQ(Text(test::FolderDigest(data)), Text(before)) << "nothing replaced, nothing left beside";
}

// A plan as one line: its outcome, each step, and the reason.
std::string RestorePlanText(const TRestorePlan &plan)
{
    static const char *const outcomes[] = {"older", "newer", "settle", "retry"};
    QStringList parts{QString::fromLatin1(outcomes[static_cast<int>(plan.Outcome)])};
    for (const TRestoreStep &step : plan.Steps) {
        switch (step.Kind) {
        case TRestoreStep::TKind::Stage:
            parts.append(QStringLiteral("stage ") + QChar::fromLatin1(static_cast<char>(step.Stage)));
            break;
        case TRestoreStep::TKind::Rename:
            parts.append(QStringLiteral("%1: rename %2 to %3").arg(step.File).arg(step.From, step.To));
            break;
        case TRestoreStep::TKind::Remove:
            parts.append(QStringLiteral("%1: remove %2").arg(step.File).arg(step.From));
            break;
        case TRestoreStep::TKind::RemoveTree:
            parts.append(QStringLiteral("%1: remove folder %2").arg(step.File).arg(step.From));
            break;
        }
    }
    if (!plan.Reason.isEmpty())
        parts.append(plan.Reason);
    return parts.join(QStringLiteral("; ")).toStdString();
}

// The same decisions apart from the files: what a restore does with a set
// from what stands under each name.
TEST(RestorePlanTest, DecidesFromWhatStandsUnderEachName)
{
    const auto fileOf = [](const QString &name, bool older) {
        TStepFile file;
        file.Shown = name;
        file.Name = file.Target = "/d/" + name;
        file.Kept = file.Target + ".~1";
        file.New = file.Target + ".~1.new";
        file.NewInode = 2;
        file.NewSize = 5;
        if (older)
            file.OlderInode = 1;
        return file;
    };
    const TStepFile a = fileOf("a", true);
    const TStepFile c = fileOf("c", false);
    // A second file whose target is a's kept name.
    TStepFile onKept = fileOf("x", true);
    onKept.Target = a.Kept;
    const auto facts = [](TFound target, TFound kept, TFound fresh) {
        TFileFacts fact;
        fact.Target = target;
        fact.Kept = kept;
        fact.New = fresh;
        fact.TargetAndKeptFiles = target != TFound::None && kept != TFound::None;
        return fact;
    };
    const TFileFacts foreign = facts(TFound::Other, TFound::Older, TFound::Newer);
    const TFileFacts waiting = facts(TFound::Older, TFound::Older, TFound::Newer);
    TFileFacts unreadable = waiting;
    unreadable.Unreadable = QStringLiteral("Cannot read file \"/d/a\": Too many levels of symbolic links");

    const std::string neither = "settle; neither the older nor the new file of a is the one the record names";
    struct Case {
        const char *what;
        TStepStage stage;
        std::vector<TStepFile> files;
        std::vector<TFileFacts> facts;
        std::string plan;
    };
    const Case cases[] = {
        {"a file of neither set at the target, stage R", TStepStage::Replace, {a}, {foreign}, neither},
        {"a file of neither set at the target, stage K", TStepStage::Keep, {a}, {foreign}, neither},
        {"a file of neither set at the target, stage B", TStepStage::Restore, {a}, {foreign}, neither},
        {"a file of neither set at the target, stage F", TStepStage::PutBackFailed, {a}, {foreign}, neither},
        {"a file of neither set where there was no older one, stage R", TStepStage::Replace, {c},
         {facts(TFound::Other, TFound::None, TFound::Newer)}, "older; stage B; 0: remove /d/c.~1.new"},
        {"the new file cut short at the target, stage R", TStepStage::Replace, {a},
         {facts(TFound::Cut, TFound::Older, TFound::None)}, "older; stage B; 0: rename /d/a.~1 to /d/a"},
        {"the new file whole at the target, stage R", TStepStage::Replace, {a},
         {facts(TFound::Newer, TFound::Older, TFound::None)}, "newer; 0: remove /d/a.~1"},
        {"a name that cannot be looked at", TStepStage::Replace, {a}, {unreadable},
         "retry; Cannot read file \"/d/a\": Too many levels of symbolic links"},
        {"two entries with one target", TStepStage::Keep, {a, a}, {waiting, waiting},
         "settle; the record names /d/a twice"},
        {"one entry's kept name another's target", TStepStage::Replace, {a, onKept}, {waiting, waiting},
         "settle; the record names /d/a.~1 twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStepSet set;
        set.Stage = c.stage;
        set.Files = c.files;
        EXPECT_EQ(RestorePlanText(PlanRestore(set, c.facts, {})), c.plan);
    }
}

} // namespace
} // namespace pelagon
