/*
 * Runs tMarluneUpdate end to end against a local HTTP responder and a temporary folder laid out as
 * data/updates, data/hlp and bin/pelagon. ServeRelease publishes an index, a zip archive, its
 * SHA-256, a help index and one help file. RecordingUpdateView stands in for the window: it
 * records messages, results, questions and restart prompts, ticks every group when asked to
 * select, and ignores every failed file. RunCheck starts Check and polls Busy until the update is
 * idle. Each test then checks what the view was told and what the executable, help folder and
 * updates folder hold, including cases with tmpfs mounts for separate file systems, a full disk
 * and a busy mount point.
 */
#include "shell/update/program_update.h"
#include "shell/update/update_schedule.h"

#include "core/services/event_log.h"
#include "core/services/restored_sets.h"
#include "core/test_application.h"
#include "platform/step_engine.h"
#include "shell_fixture.h"
#include "support/full_disk.h"
#include "support/http_responder.h"
#include "support/logged_boxes.h"
#include "update/file_tree.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <zip.h>

namespace pelagon {
namespace {

using test::HttpResponder;

// Records what the update shows and answers as told.
class RecordingUpdateView : public IUpdateView {
public:
    QStringList Messages;
    QStringList Results;
    QStringList ChangeLog;
    QStringList Questions;
    int Selections = 0;
    // SelectFiles ticks every group while this is true; when false it declines the selection and
    // returns false.
    bool TickAll = true;
    // The answer to AskRestart; tests set it false to check that no restart follows (Restarts
    // stays 0).
    bool Restart_ = true;
    int RestartQuestions = 0;
    int Restarts = 0;
    // Optional hook, run after a message, a result or a declined selection, the points at which a
    // check can end.
    std::function<void()> Done;

    void ShowMessage(const QString &text) override
    {
        Messages.append(text);
        if (Done)
            Done();
    }
    bool SelectFiles(TUpdateCheckTree &tree, const QStringList &changeLog) override
    {
        ++Selections;
        ChangeLog = changeLog;
        if (!TickAll) {
            if (Done)
                Done();
            return false;
        }
        // Clicking every group header ticks every file the update offers, so the archive and the
        // help file are both fetched.
        for (int g = 0; g < tree.GroupCount(); ++g)
            tree.HeaderClick(g, true);
        return true;
    }
    void ShowProgress(TMultiDownloader &) override {}
    TDownloadDecision AskDownloadQuestion(const TDownloadQuestion &question) override
    {
        Questions.append(question.Caption + QLatin1Char('|') + question.Text);
        // Every failed file is ignored, so a failure makes the pass end "Update incomplete" and
        // never stops the whole pass.
        return TDownloadDecision::Ignore;
    }
    void ShowResult(const QString &caption, const QString &text, TIcon) override
    {
        Results.append(caption + QLatin1Char('|') + text);
        if (Done)
            Done();
    }
    bool AskRestart() override
    {
        ++RestartQuestions;
        return Restart_;
    }
    void Restart() override { ++Restarts; }
};

// Builds a one-entry archive in a temporary folder and returns its bytes before the folder is
// removed; the entry name is used as given, so "../pelagon" yields an entry that points outside
// its folder.
QByteArray ZipWith(const QString &name, const QByteArray &content)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The source does not free the buffer, and content stays alive until zip_close below has
    // written it.
    zip_source_t *source = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
    zip_file_add(archive, name.toUtf8().constData(), source, 0);
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class ProgramUpdateTest : public test::ShellFixture {
protected:
    test::ScopedCoreApplication app_;
    HttpResponder server_;
    QTemporaryDir dir_;
    RecordingUpdateView view_;
    std::unique_ptr<tMarluneUpdate> update_;

    // The executable is created holding "old program", so every test can tell whether it was
    // replaced with "new program".
    void SetUp() override
    {
        ShellFixture::SetUp();
        update_ = std::make_unique<tMarluneUpdate>(view_);
        update_->ProgramName = QStringLiteral("Pelagon");
        update_->OwnVersion = QStringLiteral("4.07");
        update_->UpdatesFolder = dir_.filePath(QStringLiteral("data/updates"));
        update_->HelpFolder = dir_.filePath(QStringLiteral("data/hlp"));
        QDir().mkpath(dir_.filePath(QStringLiteral("bin")));
        update_->ExeFile = dir_.filePath(QStringLiteral("bin/pelagon"));
        QFile exe(update_->ExeFile);
        exe.open(QIODevice::WriteOnly);
        exe.write("old program");
        exe.close();
        update_->BaseUrl = server_.BaseUrl(QStringLiteral("/"));
        // No file here comes late: only a stalled answer on a loaded machine
        // would reach it.
        update_->ReadTimeoutMs = 10000;
    }

    // The index's first line is the archive size (or sizeLine when one is given), then version
    // 4.1, which is newer than OwnVersion 4.07, and a change line; the help index lists User
    // Manual.pdf with the size 3, matching the 3 bytes served for it.
    void ServeRelease(const QByteArray &archive, const QByteArray &sha, const QByteArray &sizeLine = {})
    {
        const QString base = QStringLiteral("/updates/Pelagon/");
        // A default sizeLine is a null QByteArray; a given string, even "0", replaces the real
        // size.
        server_.Serve(base + QStringLiteral("Pelagon_Log.txt"),
                      (sizeLine.isNull() ? QByteArray::number(archive.size()) : sizeLine) + "\r\n4.1\r\n- faster\r\n");
        server_.Serve(base + QStringLiteral("Pelagon.4.1.zip"), archive);
        server_.Serve(base + QStringLiteral("Pelagon.4.1.zip.sha256"), sha);
        server_.Serve(base + QStringLiteral("Pelagon_hlp.txt"), "User Manual.pdf\t46000.5\t3\r\n");
        server_.Serve(base + QStringLiteral("User Manual.pdf"), "pdf");
    }

    // Waits by polling Busy every 10 ms, with a 180 s guard, until the update is idle.
    void RunCheck(bool silent)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!update_->Busy())
                loop.quit();
        });
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        update_->Check(silent);
        poll.start(10);
        // Check can end at once, for example with no server set; then there is nothing to wait for
        // and the loop is skipped.
        if (update_->Busy())
            loop.exec();
    }

    static QByteArray Sha256Of(const QByteArray &archive)
    {
        return QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    }

    // Puts the executable on a file system of its own, as an installation
    // under /opt or /usr is apart from the data folder under /home.
    void MoveExeToItsOwnFileSystem(test::ScopedTmpfs &disk)
    {
        // Without a mount there is no separate file system, and the SetUp executable stays as it
        // is.
        if (!disk.Mounted())
            return;
        QFile exe(update_->ExeFile);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("old program");
        exe.close();
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    }

    QByteArray Exe() const
    {
        QFile exe(update_->ExeFile);
        exe.open(QIODevice::ReadOnly);
        return exe.readAll();
    }
};

// A full pass: the archive's entry replaces the executable and stays executable, the help file
// lands in the help folder, the staging folder is gone, UpdateLast becomes today, and the accepted
// restart question leads to one Restart.
TEST_F(ProgramUpdateTest, FetchesChecksAndAppliesTheTickedFiles)
{
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + "  Pelagon.4.1.zip\n");
    RunCheck(false);
    ASSERT_EQ(view_.Results, QStringList{QStringLiteral("Update complete|Selected files have been updated ")})
        << view_.Messages.join(QLatin1Char(';')).toStdString();
    // The first index line is the archive size, so the change log shown starts with the version
    // line.
    EXPECT_EQ(view_.ChangeLog.mid(1), (QStringList{"4.1", "- faster"}));
    EXPECT_EQ(Exe(), "new program");
    EXPECT_TRUE(QFileInfo(update_->ExeFile).isExecutable());
    EXPECT_TRUE(update_->RestartNeeded());
    EXPECT_EQ(view_.Restarts, 1);
    EXPECT_TRUE(QFile::exists(update_->HelpFolder + QStringLiteral("/User Manual.pdf")));
    EXPECT_FALSE(QFileInfo::exists(update_->UpdatesFolder + QStringLiteral("/staging")));
    EXPECT_EQ(Shell().RegistryValues.UpdateLast, TodayDayNumber());
    EXPECT_FALSE(update_->Busy());
}

// Two refusals: a checksum of 64 'a' characters that cannot match, and a correctly summed archive
// whose entry "../pelagon" would land in data/pelagon beside the updates folder; both must leave
// the old executable, ask for no restart and create nothing there.
TEST_F(ProgramUpdateTest, AChecksumMismatchOrARefusedArchiveAppliesNothing)
{
    const QByteArray good = ZipWith(QStringLiteral("pelagon"), "new program");
    const QByteArray evil = ZipWith(QStringLiteral("../pelagon"), "evil");
    struct Case {
        QByteArray archive;
        QByteArray sha;
    };
    const Case cases[] = {
        {good, QByteArray(64, 'a')},
        {evil, QCryptographicHash::hash(evil, QCryptographicHash::Sha256).toHex()},
    };
    for (const Case &c : cases) {
        view_.Results.clear();
        ServeRelease(c.archive, c.sha);
        // Created inside the loop so that NewLogLines holds only this case's lines.
        const test::LoggedBoxes logged;
        RunCheck(false);
        ASSERT_EQ(view_.Results.size(), 1);
        EXPECT_TRUE(view_.Results[0].startsWith(QStringLiteral("Update error|An error occured\r")));
        EXPECT_TRUE(view_.Results[0].contains(QStringLiteral("Pelagon.4.1.zip")));
        // The failure the update window tells is in the event log too, on one line.
        const QString reason = view_.Results[0].section(QStringLiteral("\r"), 1);
        EXPECT_EQ(logged.NewLogLines().filter(QStringLiteral("Update error")),
                  QStringList{QStringLiteral("Update error: An error occured. ") + reason});
        EXPECT_EQ(Exe(), "old program");
        EXPECT_FALSE(update_->RestartNeeded());
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("data/pelagon"))));
    }
}

// The help file is now refused with not found; it is ignored, the pass is incomplete, yet the
// archive that did arrive is still applied.
TEST_F(ProgramUpdateTest, AnIgnoredFileMakesThePassIncomplete)
{
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    server_.Serve(QStringLiteral("/updates/Pelagon/User Manual.pdf"), "pdf", HttpResponder::TFault::NotFound);
    view_.Restart_ = false;
    RunCheck(false);
    EXPECT_EQ(view_.Results, QStringList{QStringLiteral("Update incomplete|Not all files were updated ")});
    EXPECT_EQ(Exe(), "new program"); // what did arrive is applied
    EXPECT_EQ(view_.Restarts, 0);
}

// The index names 4.07, the running version: a requested check says so, and a silent one shows
// nothing and offers no selection.
TEST_F(ProgramUpdateTest, NothingNewSaysSoOnlyWhenAsked)
{
    server_.Serve(QStringLiteral("/updates/Pelagon/Pelagon_Log.txt"), "10\r\n4.07\r\n");
    RunCheck(false);
    EXPECT_EQ(view_.Messages, QStringList{QStringLiteral("No updates available")});
    EXPECT_TRUE(view_.ChangeLog.isEmpty());
    view_.Messages.clear();
    RunCheck(true);
    EXPECT_TRUE(view_.Messages.isEmpty());
    EXPECT_EQ(view_.Selections, 0);
}

// With no server, a silent check says nothing and a requested one says so; a plain http address
// outside loopback adds one more message; Check never becomes busy in either case.
TEST_F(ProgramUpdateTest, WithoutServerOrOverPlainHttpNothingIsFetched)
{
    update_->BaseUrl.clear();
    update_->Check(true);
    EXPECT_TRUE(view_.Messages.isEmpty());
    update_->Check(false);
    EXPECT_EQ(view_.Messages, QStringList{QStringLiteral("No update server is set")});
    update_->BaseUrl = QStringLiteral("http://updates.example.org/");
    update_->Check(false);
    EXPECT_EQ(view_.Messages.size(), 2);
    EXPECT_FALSE(update_->Busy());
}

// An archive size of "0" or of a word is refused before the archive is requested; the help index
// is emptied so that nothing else could be offered, and a silent rerun stays quiet and still
// fetches nothing.
TEST_F(ProgramUpdateTest, AnIndexWithoutAUsableArchiveSizeIsRefusedAndSaysSo)
{
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    for (const char *const sizeLine : {"0", "many"}) {
        SCOPED_TRACE(sizeLine);
        view_.Messages.clear();
        ServeRelease(archive, Sha256Of(archive), sizeLine);
        server_.Serve(QStringLiteral("/updates/Pelagon/Pelagon_hlp.txt"), "");
        RunCheck(false);
        EXPECT_EQ(view_.Messages, QStringList{QStringLiteral("The update index Pelagon_Log.txt gives the archive size "
                                                             "\"%1\", not a number of bytes: the update to 4.1 is refused")
                                                  .arg(QString::fromLatin1(sizeLine))});
        EXPECT_EQ(view_.Selections, 0);
        EXPECT_EQ(server_.Requests(QStringLiteral("/updates/Pelagon/Pelagon.4.1.zip")), 0);
        EXPECT_EQ(Exe(), "old program");
        EXPECT_FALSE(update_->Busy());

        view_.Messages.clear();
        RunCheck(true);
        EXPECT_TRUE(view_.Messages.isEmpty());
        EXPECT_EQ(server_.Requests(QStringLiteral("/updates/Pelagon/Pelagon.4.1.zip")), 0);
    }
}

// The index lists one byte more than the archive has; the downloader asks, the view ignores, and
// the pass is incomplete with the old executable kept.
TEST_F(ProgramUpdateTest, AnArchiveOfAnotherSizeThanListedSaysSoAndAppliesNothing)
{
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, Sha256Of(archive), QByteArray::number(archive.size() + 1));
    RunCheck(false);
    EXPECT_EQ(view_.Questions,
              QStringList{QStringLiteral("Update file error|The size of Pelagon.4.1.zip does not match the update "
                                         "index: %1 bytes received, %2 bytes listed")
                              .arg(archive.size())
                              .arg(archive.size() + 1)});
    EXPECT_EQ(view_.Results, QStringList{QStringLiteral("Update incomplete|Not all files were updated ")});
    EXPECT_EQ(Exe(), "old program");
    EXPECT_FALSE(update_->RestartNeeded());
}

// A listed size of 0 is compared with the 3 bytes that arrive, so the help file is refused and
// never written to the help folder.
TEST_F(ProgramUpdateTest, AHelpFileListedWithZeroBytesIsComparedWithWhatArrives)
{
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, Sha256Of(archive));
    server_.Serve(QStringLiteral("/updates/Pelagon/Pelagon_hlp.txt"), "User Manual.pdf\t46000.5\t0\r\n");
    view_.Restart_ = false;
    RunCheck(false);
    EXPECT_EQ(view_.Questions, QStringList{QStringLiteral("Update file error|The size of User Manual.pdf does not match "
                                                          "the update index: 3 bytes received, 0 bytes listed")});
    EXPECT_EQ(view_.Results, QStringList{QStringLiteral("Update incomplete|Not all files were updated ")});
    EXPECT_FALSE(QFileInfo::exists(update_->HelpFolder + QStringLiteral("/User Manual.pdf")));
}

// bin is a 1 MiB tmpfs apart from the data folder; after the replacement, pelagon must be the only
// file left there, with no temporary copy beside it.
TEST_F(ProgramUpdateTest, TheExecutableIsReplacedOnAnotherFileSystemThanTheData)
{
    test::ScopedTmpfs disk(QFileInfo(update_->ExeFile).path(), 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    MoveExeToItsOwnFileSystem(disk);
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, Sha256Of(archive));
    RunCheck(false);
    ASSERT_EQ(view_.Results, QStringList{QStringLiteral("Update complete|Selected files have been updated ")});
    EXPECT_EQ(Exe(), "new program");
    EXPECT_TRUE(QFileInfo(update_->ExeFile).isExecutable());
    EXPECT_TRUE(update_->RestartNeeded());
    EXPECT_EQ(QDir(QFileInfo(update_->ExeFile).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("pelagon")});
}

// On a full 64 KiB tmpfs the 20000-byte program cannot be written as "<exe>.new"; the error names
// that file, the old executable stays, and only the filler and pelagon remain.
TEST_F(ProgramUpdateTest, AFullDiskBesideTheExecutableKeepsTheOldOneAndSaysSo)
{
    test::ScopedTmpfs disk(QFileInfo(update_->ExeFile).path(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    MoveExeToItsOwnFileSystem(disk);
    ASSERT_TRUE(disk.Fill());
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), QByteArray(20000, 'n'));
    ServeRelease(archive, Sha256Of(archive));
    view_.Restart_ = false;
    RunCheck(false);
    ASSERT_EQ(view_.Results.size(), 1);
    EXPECT_EQ(view_.Results[0], QStringLiteral("Update error|An error occured\rPelagon.4.1.zip: the executable cannot be "
                                               "replaced: Cannot write file \"%1.new\": No space left on device")
                                    .arg(update_->ExeFile));
    EXPECT_EQ(Exe(), "old program");
    EXPECT_FALSE(update_->RestartNeeded());
    EXPECT_EQ(QDir(QFileInfo(update_->ExeFile).path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("pelagon")}));
}

// A folder that holds files stands at the name of the record an update
// keeps in the updates folder: no record of an interrupted update, and not
// the program's to remove. The update is refused in the update window's one
// box, which says the record could not be used and what to do; the restore
// shows no box of its own, and nothing is touched.
TEST_F(ProgramUpdateTest, AFolderAtTheRecordsNameRefusesTheUpdateInOneBoxThatSaysToMoveIt)
{
    // A folder stands where the update keeps its record; the file in it makes the folder
    // non-empty.
    const QString record = update_->UpdatesFolder + QStringLiteral("/.pelagon-update");
    ASSERT_TRUE(QDir().mkpath(record));
    {
        QFile theirs(record + QStringLiteral("/theirs.txt"));
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("their text");
    }
    const QByteArray archive = ZipWith(QStringLiteral("pelagon"), "new program");
    ServeRelease(archive, Sha256Of(archive));
    // A snapshot of the updates folder, compared after the run to show nothing was added, removed
    // or changed.
    const QMap<QString, QByteArray> before = test::TreeOf(update_->UpdatesFolder);
    // TellRestoredSet is the commit-recovery listener only for this run and the previous one is
    // put back after it, so the check of logged boxes covers what the restore would show.
    const TRecoveryListener previous = SetCommitRecoveryListener(TellRestoredSet);
    const test::LoggedBoxes logged;
    RunCheck(false);
    SetCommitRecoveryListener(previous);

    const QString text = QStringLiteral("An error occured\rPelagon.4.1.zip: a record of an update of the program's "
                                        "files in %1 could not be used: Cannot read file \"%2\": the record is a "
                                        "folder that holds files\rMove that folder out of %1, then try again.")
                             .arg(update_->UpdatesFolder, record);
    EXPECT_EQ(view_.Results, QStringList{QStringLiteral("Update error|") + text});
    EXPECT_TRUE(logged.Boxes().empty()) << "no box of the restore";
    // The logged line is the window's text passed through LogLineText after "Update error: ".
    EXPECT_EQ(logged.NewLogLines().filter(QStringLiteral("Update error")),
              QStringList{QStringLiteral("Update error: ") + LogLineText(text)});
    EXPECT_EQ(test::TreeOf(update_->UpdatesFolder), before) << "nothing in the updates folder was touched";
    EXPECT_EQ(Exe(), "old program");
    EXPECT_FALSE(update_->RestartNeeded());
}

// docs is a tmpfs mount, so moving it fails with "Device or resource busy"; the update must then
// undo what it did: the updates folder matches its snapshot, neither a.txt appears, the executable
// is the old one with nothing beside it, and no restart is asked.
TEST_F(ProgramUpdateTest, AnEntryThatCannotTakeItsPlaceLeavesTheOldProgramAndAsksNoRestart)
{
    // A folder that is a mount point cannot be moved aside.
    const QString docs = update_->UpdatesFolder + QStringLiteral("/docs");
    test::ScopedTmpfs disk(docs, 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    const QString zip = dir_.filePath(QStringLiteral("release.zip"));
    // Three entries, so one replaces a plain file, one goes under the mounted folder, and one is
    // the executable.
    test::WriteZip(zip, {{QStringLiteral("a.txt"), "new a"},
                         {QStringLiteral("docs/a.txt"), "new docs"},
                         {QStringLiteral("pelagon"), "new program"}});
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray archive = file.readAll();
    ServeRelease(archive, Sha256Of(archive));
    const QMap<QString, QByteArray> before = test::TreeOf(update_->UpdatesFolder);
    RunCheck(false);
    EXPECT_EQ(view_.Results, QStringList{QStringLiteral("Update error|An error occured\rPelagon.4.1.zip: docs cannot be "
                                                        "moved into place: Device or resource busy")});
    // Nothing of the update is left behind: no staged entry, no empty
    // folder of what it replaced.
    EXPECT_EQ(test::TreeOf(update_->UpdatesFolder), before);
    EXPECT_EQ(Exe(), "old program");
    EXPECT_FALSE(QFileInfo::exists(update_->UpdatesFolder + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/a.txt")));
    EXPECT_FALSE(update_->RestartNeeded());
    EXPECT_EQ(view_.RestartQuestions, 0);
    EXPECT_EQ(QDir(QFileInfo(update_->ExeFile).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("pelagon")});
}

} // namespace
} // namespace pelagon
