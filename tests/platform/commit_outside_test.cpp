#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"
#include "support/crashed_commit.h"
#include "support/folder_digest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace pelagon {
namespace {

// A data folder beside a folder of someone else's files: a record found in
// the data folder (planted, or received with a folder from someone else)
// must never lead a restore to touch a file outside the data folder.
class CommitOutsideTest : public ::testing::Test {
protected:
    CommitOutsideTest()
    {
        previous_ = SetCommitRecoveryListener([this](const TRecoveredSet &set) { told.push_back(set); });
    }
    ~CommitOutsideTest() override { SetCommitRecoveryListener(previous_); }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(outside));
        Put(data + "/R.DAB", "older dab");
        // Someone else's files, named as a commit would name its own: the
        // file, a second link to it, and a waiting new one.
        Put(outside + "/R.DAT", "their dat");
        ASSERT_EQ(::link(QFile::encodeName(outside + "/R.DAT").constData(),
                         QFile::encodeName(outside + "/R.DAT.~1").constData()),
                  0);
        Put(outside + "/R.DAT.~1.new", "their new dat");
        Put(outside + "/victim.txt", "their text");
    }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static quint64 Inode(const QString &path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return static_cast<quint64>(info.st_ino);
    }

    static qint64 Size(const QString &path) { return QFileInfo(path).size(); }

    // A record of one file, its new file the outside R.DAT.~1.new and its
    // older file the outside R.DAT, under the name and target given.
    QByteArray RecordNaming(char stage, const QByteArray &name, const QByteArray &target) const
    {
        const QString waiting = outside + "/R.DAT.~1.new";
        return "PELAGON SET COMMIT 1\nSTAGE " + QByteArray(1, stage) + "\nFILE 1 " +
               QByteArray::number(Inode(waiting)) + ' ' + QByteArray::number(Size(waiting)) + ' ' +
               QByteArray::number(Inode(outside + "/R.DAT")) + ' ' + name + ' ' + target + "\nFILE 1 " +
               QByteArray::number(Inode(data + "/R.DAB")) + " 9 - R.DAB R.DAB\nEND\n";
    }

    QString RecordPath() const { return data + '/' + QString::fromLatin1(CommitRecordName); }

    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString outside = root.filePath("outside");
    std::vector<TRecoveredSet> told;

private:
    TRecoveryListener previous_;
};

// Each way measured to lead a restore outside: a result name that is a link
// to an outside file, a folder on the way that is a link, the record itself
// a link, "../" and absolute names; each at every stage. The outside files
// stay byte for byte as they were; the data folder loses only the record;
// the user is told once.
TEST_F(CommitOutsideTest, APlantedRecordTouchesNoFileOutsideTheDataFolder)
{
    const QByteArray out = QFile::encodeName(outside);
    struct Case {
        const char *what;
        // Plants what the case needs besides the record and gives the record.
        std::function<QByteArray(char stage)> plant;
        // What the user is told (the text after the folder); empty: only
        // that the outside stays.
        QString told;
    };
    const QString settled = QStringLiteral("%1 lies outside the folder of the set");
    const Case cases[] = {
        {"a result name that is a link to an outside file",
         [&](char stage) {
             QFile::link(outside + "/R.DAT", data + "/R.DAT");
             return RecordNaming(stage, "R.DAT", out + "/R.DAT");
         },
         settled.arg(QDir::toNativeSeparators(outside + "/R.DAT"))},
        {"a folder on the way that is a link",
         [&](char stage) {
             QFile::link(outside, data + "/sub");
             return RecordNaming(stage, "sub/R.DAT", "sub/R.DAT");
         },
         settled.arg(QDir::toNativeSeparators(data + "/sub/R.DAT"))},
        {"a target named with ../",
         [&](char stage) {
             QFile::link("../outside/R.DAT", data + "/R.DAT");
             return RecordNaming(stage, "R.DAT", "../outside/R.DAT");
         },
         settled.arg(QDir::toNativeSeparators(outside + "/R.DAT"))},
        {"a target named in full",
         [&](char stage) {
             QFile::link(outside + "/R.DAT", data + "/R.DAT");
             return RecordNaming(stage, "R.DAT", out + "/R.DAT");
         },
         settled.arg(QDir::toNativeSeparators(outside + "/R.DAT"))},
        {"a target outside that no name leads to",
         [&](char stage) { return RecordNaming(stage, "R.DAT", "../outside/R.DAT"); },
         QDir::toNativeSeparators(data + "/R.DAT") + " no longer leads to " +
             QDir::toNativeSeparators(outside + "/R.DAT")},
        {"a name named with ../",
         [&](char stage) { return RecordNaming(stage, "../outside/R.DAT", "../outside/R.DAT"); },
         "Cannot read file \"" + QDir::toNativeSeparators(RecordPath()) +
             "\": line 3 names no file of a set\rThe record was removed. Files there whose names end in .~ and a "
             "number may hold the older or the new files."},
        {"a name named in full",
         [&](char stage) { return RecordNaming(stage, out + "/R.DAT", out + "/R.DAT"); },
         "Cannot read file \"" + QDir::toNativeSeparators(RecordPath()) +
             "\": line 3 names no file of a set\rThe record was removed. Files there whose names end in .~ and a "
             "number may hold the older or the new files."},
    };
    for (const Case &c : cases) {
        for (const char stage : {'K', 'R', 'B', 'F'}) {
            SCOPED_TRACE(std::string(c.what) + " at stage " + stage);
            QDir(data).removeRecursively();
            QDir(outside).removeRecursively();
            SetUp();
            Put(RecordPath(), c.plant(stage));
            const QStringList outsideBefore = test::FolderDigest(outside);
            QStringList dataBefore = test::FolderDigest(data);
            dataBefore.removeIf([](const QString &entry) { return entry.startsWith(CommitRecordName); });
            told.clear();

            const std::vector<TRecoveredSet> sets = RecoverInterruptedCommits({data}, 0);

            EXPECT_EQ(test::FolderDigest(outside), outsideBefore) << "the files outside stay as they were";
            EXPECT_EQ(test::FolderDigest(data), dataBefore) << "only the record went";
            ASSERT_EQ(told.size(), 1U);
            EXPECT_FALSE(told[0].Restored);
            EXPECT_FALSE(told[0].RecordKept);
            EXPECT_EQ(told[0].ErrorText, c.told);
        }
    }
}

// The record is a link to someone else's file holding a record's text: it
// is never read through, nor its stage written through; the link goes, the
// file it leads to stays as it was, and the user is told.
TEST_F(CommitOutsideTest, ARecordThatIsALinkIsRefusedRemovedAndTold)
{
    for (const char stage : {'K', 'R', 'B'}) {
        SCOPED_TRACE(stage);
        Put(outside + "/victim.txt", RecordNaming(stage, "R.DAB", "R.DAB"));
        ASSERT_TRUE(QFile::link(outside + "/victim.txt", RecordPath()));
        const QStringList outsideBefore = test::FolderDigest(outside);
        told.clear();

        const std::optional<TRecoveredSet> set = RecoverInterruptedCommit(data);

        ASSERT_TRUE(set.has_value());
        EXPECT_FALSE(set->Restored);
        EXPECT_FALSE(set->RecordKept);
        EXPECT_EQ(set->ErrorText, "Cannot read file \"" + QDir::toNativeSeparators(RecordPath()) +
                                      "\": the record is a symbolic link\rThe record was removed; no file was "
                                      "touched.");
        EXPECT_FALSE(QFileInfo(RecordPath()).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(RecordPath()));
        EXPECT_EQ(test::FolderDigest(outside), outsideBefore);
        EXPECT_EQ(told.size(), 1U);
    }
}

// A result file that the user made a link to a file outside the data
// folder: a commit still gives the file the link leads to its new bytes,
// as it always did, and leaves nothing beside it. Should the program end
// during that commit, the restore touches nothing outside: it leaves the
// new and the kept file under their own names and says which is where.
TEST_F(CommitOutsideTest, ACommitThroughALinkToAnOutsideFileUpdatesItsTargetButARestoreLeavesItAlone)
{
    QFile::remove(outside + "/R.DAT.~1");
    QFile::remove(outside + "/R.DAT.~1.new");
    QFile::remove(outside + "/victim.txt");
    ASSERT_TRUE(QFile::link(outside + "/R.DAT", data + "/R.DAT"));
    const std::vector<std::pair<QString, QByteArray>> set{{data + "/R.DAT", "new dat"}, {data + "/R.DAB", "new dab"}};
    ASSERT_EQ(test::CommitEndedAfterStep(1000, set), 0);
    QFile dat(outside + "/R.DAT");
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    EXPECT_EQ(dat.readAll(), "new dat");
    EXPECT_TRUE(QFileInfo(data + "/R.DAT").isSymLink());
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"R.DAT"});
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"R.DAB", "R.DAT"}));

    // Ended once the set was ready and the outside file had its new bytes;
    // each earlier try starts afresh.
    for (int step = 1;; ++step) {
        QDir(data).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(outside));
        Put(outside + "/R.DAT", "their dat");
        Put(data + "/R.DAB", "older dab");
        ASSERT_TRUE(QFile::link(outside + "/R.DAT", data + "/R.DAT"));
        ASSERT_EQ(test::CommitEndedAfterStep(step, set), 1);
        QFile placed(outside + "/R.DAT");
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        if (placed.readAll() == "new dat")
            break;
    }
    const QStringList outsideBefore = test::FolderDigest(outside);
    told.clear();
    const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(data);
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->Settled);
    EXPECT_EQ(restored->ErrorText,
              QDir::toNativeSeparators(outside + "/R.DAT") + " lies outside the folder of the set");
    EXPECT_TRUE(restored->WhereOutside.contains(QDir::toNativeSeparators(outside + "/R.DAT") + ": as found"));
    EXPECT_TRUE(restored->WhereOutside.contains(QDir::toNativeSeparators(outside + "/R.DAT.~1") +
                                                ": the older R.DAT, kept"));
    EXPECT_EQ(test::FolderDigest(outside), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

// The box of a set that had to be settled lists the files outside the data
// folder apart, as none it may ask the user to remove, however the record
// reached them; and it calls a file under a second name the older or the
// new one only where its identity (inode, and size for the new one) is the
// one the record names: what stands there may be a copy, or anything put
// there since.
TEST_F(CommitOutsideTest, ASettledSetListsTheFilesOutsideApartAndCallsAFileOlderOrNewOnlyByItsIdentity)
{
    const QByteArray out = QFile::encodeName(outside);
    const QString native = QDir::toNativeSeparators(data) + '/';
    struct Reach {
        const char *what;
        // Plants the way and gives R.DAT's name and target in the record.
        std::function<QByteArray()> plant;
        // Where R.DAT's files are then told to be.
        QString shown;
    };
    const Reach reaches[] = {
        {"a result name that is a link to a target named in full",
         [&] {
             QFile::link(outside + "/R.DAT", data + "/R.DAT");
             return "R.DAT " + out + "/R.DAT";
         },
         QDir::toNativeSeparators(outside) + '/'},
        {"a folder on the way that is a link",
         [&] {
             QFile::link(outside, data + "/sub");
             return QByteArray("sub/R.DAT sub/R.DAT");
         },
         native + "sub/"},
    };
    const auto dabLine = [&](const QString &fresh, qint64 size, const QByteArray &older) {
        return "FILE 1 " + QByteArray::number(Inode(fresh)) + ' ' + QByteArray::number(size) + ' ' + older +
               " R.DAB R.DAB\n";
    };
    const QString dab = data + "/R.DAB";
    const QString kept = data + "/R.DAB.~1";
    const QString waiting = data + "/R.DAB.~1.new";
    struct Case {
        const char *what;
        // Plants R.DAB's second names and gives its line of the record.
        std::function<QByteArray()> plant;
        QStringList where;
    };
    const Case cases[] = {
        {"the older file kept, the new one whole",
         [&] {
             EXPECT_EQ(::link(QFile::encodeName(dab).constData(), QFile::encodeName(kept).constData()), 0);
             Put(waiting, "new dab");
             return dabLine(waiting, 7, QByteArray::number(Inode(dab)));
         },
         {native + "R.DAB: as found", native + "R.DAB.~1: the older R.DAB, kept", native + "R.DAB.~1.new: the new R.DAB"}},
        {"a file under the kept name where the record names no older file",
         [&] {
             Put(kept, "someone's");
             Put(waiting, "new dab");
             return dabLine(waiting, 7, "-");
         },
         {native + "R.DAB: as found", native + "R.DAB.~1: as found", native + "R.DAB.~1.new: the new R.DAB"}},
        {"a copy of the older file under the kept name",
         [&] {
             QFile::copy(dab, kept);
             Put(waiting, "new dab");
             return dabLine(waiting, 7, QByteArray::number(Inode(dab)));
         },
         {native + "R.DAB: as found", native + "R.DAB.~1: as found", native + "R.DAB.~1.new: the new R.DAB"}},
        {"the new file cut short",
         [&] {
             EXPECT_EQ(::link(QFile::encodeName(dab).constData(), QFile::encodeName(kept).constData()), 0);
             Put(waiting, "new");
             return dabLine(waiting, 7, QByteArray::number(Inode(dab)));
         },
         {native + "R.DAB: as found", native + "R.DAB.~1: the older R.DAB, kept", native + "R.DAB.~1.new: as found"}},
        {"another file under the new name",
         [&] {
             Put(waiting, "new dab");
             return dabLine(dab, 7, "-");
         },
         {native + "R.DAB: as found", native + "R.DAB.~1.new: as found"}},
    };
    for (const Reach &reach : reaches) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(reach.what) + "; " + c.what);
            QDir(data).removeRecursively();
            QDir(outside).removeRecursively();
            SetUp();
            const QByteArray dat = reach.plant();
            const QString datNew = outside + "/R.DAT.~1.new";
            Put(RecordPath(), "PELAGON SET COMMIT 1\nSTAGE R\nFILE 1 " + QByteArray::number(Inode(datNew)) + ' ' +
                                  QByteArray::number(Size(datNew)) + ' ' +
                                  QByteArray::number(Inode(outside + "/R.DAT")) + ' ' + dat + '\n' + c.plant() +
                                  "END\n");
            told.clear();

            const std::optional<TRecoveredSet> settled = RecoverInterruptedCommit(data);

            ASSERT_TRUE(settled.has_value());
            EXPECT_TRUE(settled->Settled);
            EXPECT_EQ(settled->Where.join('\n').toStdString(), c.where.join('\n').toStdString());
            EXPECT_EQ(settled->WhereOutside.join('\n').toStdString(),
                      (QStringList{reach.shown + "R.DAT: as found", reach.shown + "R.DAT.~1: the older R.DAT, kept",
                                   reach.shown + "R.DAT.~1.new: the new R.DAT"})
                          .join('\n')
                          .toStdString());
        }
    }
}

} // namespace
} // namespace pelagon
