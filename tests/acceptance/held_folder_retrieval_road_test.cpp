// A retrieval of a recorder that has not given its data yet, while another
// copy of the program holds a folder the retrieval replaces files in: the
// wait ends when the holder lets go, at the deadline or on Cancel; the
// retrieval window keeps every line the wait wrote (the files waited for,
// and how the wait ended), a refusal says what is
// written, what is kept and what to do next, the recorder is marked
// retrieved each way, and a Cancel of the wait, pressed once or again before
// its refusal is told, is no link fault.
#include "acceptance_fixture.h"

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "link/device/link_errors.h"
#include "link/widgets/retrieve_form.h"
#include "platform/folder_lock.h"
#include "shell/folder_wait_window.h"
#include "support/held_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

// A namespace of its own: the acceptance files are built together.
namespace pelagon::test::held_retrieval {
namespace {

using namespace std::chrono_literals;


enum class TEnd { Released, Deadline, Cancelled };

// What one retrieval showed: the retrieval window's lines as it closed and
// the name of its button, the boxes, the new event log lines.
struct TOutcome {
    QStringList WindowLines;
    QString CancelButton;
    std::vector<AskedBox> Boxes;
    QStringList LogLines;
};

class HeldFolderRetrievalRoadTest : public ConnectedZervaTest {
protected:
    void SetUp() override
    {
        AcceptanceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ConnectZerva(60));
        // Its data not given yet: the retrieval marks it retrieved.
        ASSERT_NE(recorder->Rid()[StateRegister], Retrieved);
        base = Link().MeasurementBaseName;
        used = Link().MemoryUsedBytes;
        folder = QDir::cleanPath(QFileInfo(base).absolutePath());
        name = QFileInfo(base).fileName();
        sequenceFolder =
            QDir::cleanPath(MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber));
    }

    // Retrieves while another process holds held. Once the wait's word is
    // shown (in the retrieval's window, or in the waiting window of the
    // main window's own replacements) the holder lets go or the user
    // cancels, as end says. A user who presses the retrieval's Cancel more
    // than once (presses in all) makes the later presses after the first
    // ended the wait and before its refusal is told: from the refusal's box
    // before it is answered, where the retrieval waits for that answer.
    TOutcome RetrieveWhileHeld(const QString &held, TEnd end, int presses = 1,
                               const char *item = "RecorderRetrieveAndConvertData")
    {
        EXPECT_TRUE(QDir().mkpath(held));
        std::optional<THeldFolder> other;
        other.emplace(held);
        EXPECT_TRUE(other->Held());
        const TFolderWaitDeadline deadline(end == TEnd::Deadline ? RoadDeadline : PatientDeadline);
        TOutcome outcome;
        const auto endWait = [&other, end](QPushButton *cancel) {
            if (end == TEnd::Released)
                other.reset();
            else if (end == TEnd::Cancelled)
                cancel->click();
        };
        QPointer<QPushButton> retrievalCancel;
        int pressesLeft = presses - 1;
        answerBox = [&](const QString &) {
            for (; pressesLeft > 0 && retrievalCancel; --pressesLeft)
                retrievalCancel->click();
            return IDOK;
        };
        WhenWindow(QStringLiteral("Retrieve Data from Recorder"), [&](QWidget &window) {
            auto *form = qobject_cast<TRDform *>(&window);
            retrievalCancel = form->CancelButton();
            if (outcome.CancelButton.isEmpty()) {
                outcome.CancelButton = form->CancelButton()->text();
                // Its last lines come as it closes.
                QObject::connect(form, &QDialog::finished,
                                 [form, &outcome] { outcome.WindowLines = form->LogText().split(u'\n'); });
            }
            if (held != folder || !form->LogText().contains(QStringLiteral("Another copy of the program")))
                return false;
            endWait(form->CancelButton());
            return true;
        });
        WhenWindow(QString::fromLatin1(FolderWaitCaption), [&](QWidget &window) {
            endWait(window.findChild<QPushButton *>());
            return true;
        });
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        EXPECT_TRUE(Choose(item)) << item;
        outcome.Boxes = boxes;
        answerBox = [](const QString &) { return IDOK; };
        EXPECT_EQ(pressesLeft, 0) << "the later presses found no box before the retrieval's end";
        for (const QString &line : EventLogText().mid(logStart).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            outcome.LogLines.append(line.mid(line.indexOf(u']') + 1));
        return outcome;
    }

    // The state register once the recorder has taken the last byte sent (an
    // unconfirmed write ends with a byte the program does not wait on).
    int SettledState(const QStringList &lines) const
    {
        if (lines.contains(QStringLiteral("Updating settings to recorder  \tOK")))
            EXPECT_TRUE(RunUntil([this] { return recorder->Rid()[StateRegister] == Retrieved; },
                                 "the recorder's state: retrieved"));
        return recorder->Rid()[StateRegister];
    }

    static std::string Shown(const TOutcome &outcome)
    {
        QStringList texts{QStringLiteral("window: ") + outcome.WindowLines.join(u'|')};
        for (const AskedBox &box : outcome.Boxes)
            texts.append(QStringLiteral("box ") + box.Caption + QStringLiteral(": ") + box.Text);
        return texts.join(u'\n').toStdString();
    }

    // A refusal's sentence as the log ends it before the next one.
    static QString Ended(const QString &sentence)
    {
        return sentence.endsWith(u'.') ? sentence : sentence + u'.';
    }

    // The retrieval window's line of a wait for the results folder begins
    // with the result files the wait is for.
    QString Placing() const
    {
        return "Placing " + name + ".DAB, " + name + ".DAC, " + name + ".DAT, " + name + ".OOR, " + name + ".BPD, " +
               name + ".CIT: ";
    }

    QString base;
    std::int32_t used = 0;
    QString folder;
    QString name;
    QString sequenceFolder;
};

struct TResultsCase {
    const char *Name;
    TEnd End;
    // A Stop earlier in the session (another operation's, cleared as each
    // clears it) is no Cancel of this wait.
    bool StoppedBefore;
    // The presses of the retrieval's Cancel, the later ones after the wait
    // ended and before its refusal is told.
    int Presses = 1;
};

class HeldResultsFolderTest : public HeldFolderRetrievalRoadTest,
                              public ::testing::WithParamInterface<TResultsCase> {};

TEST_P(HeldResultsFolderTest, TheWaitEndsAsItsHolderOrUserEndsItTheWindowKeepsItsLinesAndTheRecorderIsMarked)
{
    const TResultsCase c = GetParam();
    if (c.StoppedBefore) {
        ComForm().Delay().Stop();
        ComForm().Delay().ClearStopped();
    }
    const TOutcome outcome = RetrieveWhileHeld(folder, c.End, c.Presses);
    const std::chrono::milliseconds deadline = c.End == TEnd::Deadline ? RoadDeadline : PatientDeadline;
    // The word names the window's button as it reads.
    EXPECT_EQ(outcome.CancelButton.trimmed(), "Cancel data retrieval");
    // The wait's line names the files it waits for, and ends as the wait
    // ended.
    const QString word =
        Placing() + FolderWaitText({folder, false, deadline, test::HeldFolderHolder}, outcome.CancelButton.trimmed());
    const QStringList head{"Retrieving recorder ID..\tOK", "Testing ID..\t\tOK", "Retrieving data..\t\tOK",
                           "Making the 1. MIT file..\tOK"};
    const QStringList tail =
        c.End == TEnd::Released
            ? QStringList{"Converting the data..\tOK", word + "\tPlaced", "Making the MIT file..\tOK",
                          "Making the CIT file..\tOK", "Updating settings to recorder  \tOK"}
            : QStringList{"Converting the data..\tFault",
                          word + (c.End == TEnd::Cancelled ? "\tCancelled" : "\tGiven up"), "Data Retrieved OK.",
                          "But an error occured in the data-conversion!", "Updating settings to recorder  \tOK"};
    EXPECT_EQ(outcome.WindowLines.join(u'\n').toStdString(), (head + tail).join(u'\n').toStdString());
    EXPECT_TRUE(outcome.LogLines.contains(word)) << outcome.LogLines.join(u'\n').toStdString();
    if (c.End == TEnd::Released)
        EXPECT_TRUE(outcome.LogLines.contains(FolderWaitEndedText({folder, false, deadline, test::HeldFolderHolder})))
            << outcome.LogLines.join(u'\n').toStdString();

    // The recorder is marked retrieved each way, and no link fault is told.
    EXPECT_EQ(SettledState(outcome.WindowLines), Retrieved) << Shown(outcome);
    for (const AskedBox &box : outcome.Boxes)
        EXPECT_NE(box.Caption, QString::fromUtf8(CommFaultCaption)) << box.Text.toStdString();

    if (c.End == TEnd::Released) {
        // Only the converted data's own summary.
        ASSERT_EQ(outcome.Boxes.size(), 1U) << Shown(outcome);
        EXPECT_TRUE(outcome.Boxes.front().Text.startsWith(QStringLiteral("There are "))) << Shown(outcome);
        for (const char *ext : {".DAT", ".DAB", ".CIT"})
            EXPECT_TRUE(QFileInfo::exists(base + ext)) << ext;
        return;
    }
    // One box: what was not replaced and why, that the download is kept
    // and what converts it later. The user's own Cancel is told first, as
    // a warning: nothing failed.
    ASSERT_EQ(outcome.Boxes.size(), 1U) << Shown(outcome);
    const AskedBox &refusal = outcome.Boxes.front();
    const QString kept = "No result file was replaced.\rThe download is kept as " + name +
                         ".DAD: once the result files can be replaced there, File > Reconvert Data > Current "
                         "converts it.";
    QString logged;
    if (c.End == TEnd::Cancelled) {
        const QString reason = FolderWaitCancelledText({folder, false, deadline, test::HeldFolderHolder});
        EXPECT_EQ(refusal.Caption.toStdString(), "Wait cancelled");
        EXPECT_EQ(refusal.Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(refusal.Text.toStdString(),
                  (reason.left(1).toUpper() + reason.mid(1) + ".\r" + kept).toStdString());
        logged = "Wait cancelled: " + LogLineText(refusal.Text);
    } else {
        const QString reason = FolderWaitDeadlineText({folder, false, deadline, test::HeldFolderHolder});
        EXPECT_EQ(refusal.Caption.toStdString(), "File handle error");
        EXPECT_EQ(refusal.Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(refusal.Text.startsWith("Cannot save file \"" + base + '.')) << refusal.Text.toStdString();
        EXPECT_TRUE(refusal.Text.endsWith("\": " + reason + ".\r" + kept)) << refusal.Text.toStdString();
        // The log's line ends each of the box's sentences.
        logged = "Conversion failed: " + LogLineText(refusal.Text);
        EXPECT_TRUE(logged.contains(Ended(reason) + " No result file was replaced. The download is kept as "))
            << logged.toStdString();
    }
    EXPECT_TRUE(outcome.LogLines.contains(logged)) << outcome.LogLines.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.LogLines.contains(QStringLiteral("Recorder data retrieved: %1 of %1 bytes; not converted, no "
                                                         "result file was replaced.")
                                              .arg(used)))
        << outcome.LogLines.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(base + ".DAD"));
    EXPECT_FALSE(QFileInfo::exists(base + ".DAT"));
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldResultsFolderTest,
                         ::testing::Values(TResultsCase{"Released", TEnd::Released, false},
                                           TResultsCase{"Deadline", TEnd::Deadline, false},
                                           TResultsCase{"Cancelled", TEnd::Cancelled, false},
                                           TResultsCase{"CancelledTwice", TEnd::Cancelled, false, 2},
                                           TResultsCase{"CancelledThreeTimes", TEnd::Cancelled, false, 3},
                                           TResultsCase{"ReleasedAfterAStop", TEnd::Released, true}),
                         [](const ::testing::TestParamInfo<TResultsCase> &info) { return info.param.Name; });

// The retrieval's window, while it is up.
TRDform *ShownRetrievalForm()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TRDform *>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

// The Stops a cancelled wait took for itself are the link's again once its
// refusal's box is answered: "Cancel data retrieval" pressed while the
// recorder's settings are updated stops the link there, as it does in any
// retrieval. The press comes at the update's first pause: the link's pause
// is seen on the retrieval's thread, which goes on only once the window has
// shown the step and the user has pressed.
TEST_F(HeldFolderRetrievalRoadTest, ACancelPressedAfterTheRefusalWasAnsweredStopsTheSettingsUpdate)
{
    const QString settings = QStringLiteral("Updating settings to recorder");
    const auto pressed = std::make_shared<std::atomic<bool>>(false);
    TDelay &delay = ComForm().Delay();
    const TDelay::TWaitObserver before = delay.SetWaitObserver([pressed, settings](int, bool) {
        if (pressed->load() || QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        // Asked on the window's thread after the lines posted before it.
        const auto asked = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = asked->get_future();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asked, settings] {
                TRDform *form = ShownRetrievalForm();
                const bool now = form && form->LogText().split(u'\n').constLast() == settings;
                if (now)
                    form->CancelButton()->click();
                asked->set_value(now);
            },
            Qt::QueuedConnection);
        if (answered.wait_for(HangDeadline) != std::future_status::ready) {
            ADD_FAILURE() << "the window's thread did not look at the retrieval's window within "
                          << HangDeadline.count() << " s";
            return;
        }
        if (answered.get())
            pressed->store(true);
    });
    const auto restored = qScopeGuard([&delay, &before] { delay.SetWaitObserver(before); });

    const TOutcome outcome = RetrieveWhileHeld(folder, TEnd::Cancelled);
    EXPECT_TRUE(pressed->load()) << "the settings update never paused with its step shown";
    const QString word = Placing() + FolderWaitText({folder, false, PatientDeadline, test::HeldFolderHolder},
                                                    outcome.CancelButton.trimmed());
    const QStringList lines{"Retrieving recorder ID..\tOK",
                            "Testing ID..\t\tOK",
                            "Retrieving data..\t\tOK",
                            "Making the 1. MIT file..\tOK",
                            "Converting the data..\tFault",
                            word + "\tCancelled",
                            "Data Retrieved OK.",
                            "But an error occured in the data-conversion!",
                            settings + "  \tFault"};
    EXPECT_EQ(outcome.WindowLines.join(u'\n').toStdString(), lines.join(u'\n').toStdString());
    // The refusal as the wait's own Cancel, then the link's stop as any
    // stopped exchange is told.
    ASSERT_EQ(outcome.Boxes.size(), 2U) << Shown(outcome);
    EXPECT_EQ(outcome.Boxes[0].Caption.toStdString(), "Wait cancelled");
    EXPECT_EQ(outcome.Boxes[1].Caption.toStdString(), CommFaultCaption);
    EXPECT_EQ(outcome.Boxes[1].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(outcome.Boxes[1].Text.toStdString(),
              "Esc activation\rCommunication is terminated\rWriting settings to recorder failed");
    // The recorder is not marked retrieved: its settings were never written.
    EXPECT_EQ(recorder->Rid()[StateRegister], 3) << Shown(outcome);
}

TEST_F(HeldFolderRetrievalRoadTest, ACancelledCopyIntoTheSequenceFolderSaysWhichFilesAreWrittenAndWhichNot)
{
    const TOutcome outcome = RetrieveWhileHeld(sequenceFolder, TEnd::Cancelled);
    // The converted data's summary, then the refusal.
    ASSERT_EQ(outcome.Boxes.size(), 2U) << Shown(outcome);
    const AskedBox &refusal = outcome.Boxes.back();
    // Told as the user's choice first, as the results' own cancelled wait.
    EXPECT_EQ(refusal.Caption.toStdString(), "Wait cancelled");
    EXPECT_EQ(refusal.Flags & MB_ICONMASK, MB_ICONWARNING);
    const QString copies = sequenceFolder + "/0-" + name;
    const QStringList lines = refusal.Text.split(u'\r');
    ASSERT_EQ(lines.size(), 3) << refusal.Text.toStdString();
    const QString reason = FolderWaitCancelledText({sequenceFolder, false, PatientDeadline, test::HeldFolderHolder});
    EXPECT_EQ(lines[0].toStdString(), (reason.left(1).toUpper() + reason.mid(1) + '.').toStdString());
    // Each copy is named as not made, each result file as written.
    const QString notMade = "None of the copies was made, and no file was replaced: ";
    const QString written = "The result files themselves are written: ";
    EXPECT_TRUE(lines[1].startsWith(notMade) && lines[1].endsWith(" in \"" + sequenceFolder + "\"."))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(written) && lines[2].endsWith(" in \"" + folder + "\"."))
        << lines[2].toStdString();
    const QStringList copied = lines[1].mid(notMade.size()).section(" in \"", 0, 0).split(", ");
    const QStringList results = lines[2].mid(written.size()).section(" in \"", 0, 0).split(", ");
    EXPECT_EQ(copied.size(), results.size());
    for (const char *ext : {".DAT", ".CIT", ".DAB", ".OOR"}) {
        EXPECT_TRUE(results.contains(name + ext)) << ext;
        EXPECT_TRUE(copied.contains("0-" + name + ext)) << ext;
        EXPECT_TRUE(QFileInfo::exists(base + ext)) << ext;
        EXPECT_FALSE(QFileInfo::exists(copies + ext)) << ext;
    }
    EXPECT_TRUE(outcome.LogLines.contains("Wait cancelled: " + LogLineText(refusal.Text)))
        << outcome.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(SettledState(outcome.WindowLines), Retrieved) << Shown(outcome);
}

// File > Reconvert Data > Current makes a numbered copy of the results in
// the sequence folder: a Cancel of that copy's wait is told as the
// retrieval's own copies' is, as the user's choice.
TEST_F(HeldFolderRetrievalRoadTest, ACancelledNumberedCopyOfAReconversionIsToldAsTheUsersChoice)
{
    ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
    ASSERT_TRUE(QFileInfo::exists(base + ".DAT"));
    const TOutcome outcome = RetrieveWhileHeld(sequenceFolder, TEnd::Cancelled, 1, "Current16");
    ASSERT_FALSE(outcome.Boxes.empty());
    const AskedBox &refusal = outcome.Boxes.back();
    EXPECT_EQ(refusal.Caption.toStdString(), "Wait cancelled") << Shown(outcome);
    EXPECT_EQ(refusal.Flags & MB_ICONMASK, MB_ICONWARNING);
    const QStringList lines = refusal.Text.split(u'\r');
    ASSERT_EQ(lines.size(), 3) << refusal.Text.toStdString();
    const QString reason = FolderWaitCancelledText({sequenceFolder, false, PatientDeadline, test::HeldFolderHolder});
    EXPECT_EQ(lines[0].toStdString(), (reason.left(1).toUpper() + reason.mid(1) + '.').toStdString());
    EXPECT_TRUE(lines[1].startsWith("None of the copies was made, and no file was replaced: ") &&
                lines[1].endsWith(" in \"" + sequenceFolder + "\"."))
        << lines[1].toStdString();
    // The reconversion replaced the result files themselves all the same,
    // as many as it copies.
    const QString written = "The result files themselves are written: ";
    EXPECT_TRUE(lines[2].startsWith(written) && lines[2].endsWith(" in \"" + folder + "\"."))
        << lines[2].toStdString();
    const QStringList copied = lines[1].mid(lines[1].indexOf(": ") + 2).section(" in \"", 0, 0).split(", ");
    const QStringList results = lines[2].mid(written.size()).section(" in \"", 0, 0).split(", ");
    EXPECT_EQ(copied.size(), results.size());
    for (const QString &result : results)
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + result)) << result.toStdString();
    EXPECT_TRUE(outcome.LogLines.contains("Wait cancelled: " + LogLineText(refusal.Text)))
        << outcome.LogLines.join(u'\n').toStdString();
}

} // namespace
} // namespace pelagon::test::held_retrieval
