// A retrieval and a reconversion whose results folder another copy of the
// program holds and never lets go (it was stopped, or hangs on a dead
// share): each says so while it waits, the program keeps answering, and at
// the deadline or the user's Cancel nothing is replaced, the download is
// kept, and the refusal is told in a box and the log with the folder and
// the reason.
#include "acceptance_fixture.h"

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "link/widgets/retrieve_form.h"
#include "platform/folder_lock.h"
#include "shell/folder_wait_window.h"
#include "support/folder_digest.h"
#include "support/held_folder.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace pelagon::test {
namespace {

using namespace std::chrono_literals;

constexpr int HeldRoadMeasurements = 60;

// Calls shown with each window of the title as it is shown: what it said is
// seen however briefly it stood, on a machine however busy.
class THeldRoadShowWatch final : public QObject {
public:
    THeldRoadShowWatch(QString title, std::function<void(QWidget &)> shown)
        : title_(std::move(title)), shown_(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~THeldRoadShowWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow() &&
                                                                 window->windowTitle() == title_)
                shown_(*window);
        return false;
    }

private:
    const QString title_;
    const std::function<void(QWidget &)> shown_;
};

class HeldFolderRoadTest : public ConnectedZervaTest {
protected:
    // Beats of the test's 50 ms timer the user sees while the reconversion
    // waits before pressing its Cancel.
    static constexpr int TimersBeatingWhileWaiting = 3;

    // What one command chosen while the folder is held showed: the word
    // (the retrieval window's log, or the waiting window's text), the
    // boxes, the new log lines; and when each came, in ms from the click,
    // with the beats of a 50 ms timer by then.
    struct TOutcome {
        QString Word;
        std::vector<AskedBox> Boxes;
        QStringList LogLines;
        qint64 WordMs = -1;
        qint64 RefusalMs = -1;
        int BeatsAtWord = 0;
        int BeatsAtRefusal = 0;
    };

    void SetUp() override
    {
        AcceptanceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ConnectZerva(HeldRoadMeasurements));
        ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        base = Link().MeasurementBaseName;
        folder = QFileInfo(base).path();
        ASSERT_TRUE(QFileInfo::exists(base + ".DAT"));
    }

    // Chooses item while another process holds the results folder; cancel:
    // the user cancels the wait as soon as its word is shown.
    TOutcome ChooseWhileHeld(const char *item, bool cancel)
    {
        TOutcome outcome;
        boxes.clear();
        const THeldFolder other(folder);
        EXPECT_TRUE(other.Held());
        const TFolderWaitDeadline deadline(cancel ? PatientDeadline : RoadDeadline);
        QElapsedTimer clock;
        int beats = 0;
        QTimer beat;
        beat.setInterval(50);
        QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
        const auto sawWord = [&](const QString &word) {
            if (outcome.WordMs >= 0)
                return;
            outcome.Word = word;
            outcome.WordMs = clock.elapsed();
            outcome.BeatsAtWord = beats;
        };
        // The retrieval shows the word on its window's log, on a line of
        // its own that its end is added to.
        WhenWindow(QStringLiteral("Retrieve Data from Recorder"), [&, cancel](QWidget &window) {
            const QString log = qobject_cast<TRDform *>(&window)->LogText();
            const qsizetype at = log.indexOf(QStringLiteral("Another copy of the program"));
            if (at < 0)
                return false;
            const qsizetype line = log.lastIndexOf(u'\n', at) + 1;
            sawWord(log.mid(line).section(u'\n', 0, 0).section(u'\t', 0, 0));
            if (cancel)
                qobject_cast<TRDform *>(&window)->CancelButton()->click();
            return true;
        });
        // The reconversion, on the GUI thread, in a window of its own, its
        // word seen as it is shown. The user cancels once the program's
        // timers have beaten a few times while it waits: a wait that held
        // the GUI thread would let none of them, nor the Cancel, through
        // before its deadline.
        const THeldRoadShowWatch shown(QString::fromLatin1(FolderWaitCaption),
                                       [&](QWidget &window) { sawWord(window.findChild<QLabel *>()->text()); });
        WhenWindow(QString::fromLatin1(FolderWaitCaption), [&, cancel](QWidget &window) {
            if (!cancel)
                return true;
            if (beats - outcome.BeatsAtWord < TimersBeatingWhileWaiting)
                return false;
            window.findChild<QPushButton *>()->click();
            return true;
        });
        answerBox = [&](const QString &text) {
            if (outcome.RefusalMs < 0 && text.contains(QStringLiteral("another copy of the program"))) {
                outcome.RefusalMs = clock.elapsed();
                outcome.BeatsAtRefusal = beats;
            }
            return IDOK;
        };
        const qsizetype logStart = EventLogText().size();
        beat.start();
        clock.start();
        EXPECT_TRUE(Choose(item)) << item;
        beat.stop();
        answerBox = [](const QString &) { return IDOK; };
        outcome.Boxes = boxes;
        for (const QString &line : EventLogText().mid(logStart).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            outcome.LogLines.append(line.mid(line.indexOf(u']') + 1));
        std::printf("%s%s: word at %lld ms, refusal at %lld ms, %d beats of 50 ms between\n", item,
                    cancel ? " (cancelled)" : "", static_cast<long long>(outcome.WordMs),
                    static_cast<long long>(outcome.RefusalMs), outcome.BeatsAtRefusal - outcome.BeatsAtWord);
        return outcome;
    }

    // The refusal's box: the conversion stops at its set of result files,
    // named by one of them, with the folder and the reason. The user's own
    // Cancel is no failure: it is told first, as a warning.
    void ExpectRefusal(const TOutcome &outcome, bool cancelled)
    {
        const QString reason = cancelled ? CancelReason() : DeadlineReason();
        const QString told = cancelled ? reason.left(1).toUpper() + reason.mid(1) + '.' : reason;
        const AskedBox *refusal = nullptr;
        for (const AskedBox &box : outcome.Boxes)
            if (box.Text.contains(told))
                refusal = &box;
        ASSERT_NE(refusal, nullptr) << "no box said: " << told.toStdString() << "; boxes: " << BoxTexts(outcome);
        // A retrieval's box goes on with its kept download.
        const QString replaced = "\rNo result file was replaced.";
        if (cancelled) {
            EXPECT_TRUE(refusal->Text.startsWith(told + replaced)) << refusal->Text.toStdString();
            EXPECT_EQ(refusal->Caption.toStdString(), "Wait cancelled");
            EXPECT_EQ(refusal->Flags & MB_ICONMASK, MB_ICONWARNING);
        } else {
            EXPECT_TRUE(refusal->Text.startsWith("Cannot save file \"" + base + '.') &&
                        refusal->Text.contains("\": " + reason + '.' + replaced))
                << refusal->Text.toStdString();
            EXPECT_EQ(refusal->Caption.toStdString(), "File handle error");
            EXPECT_EQ(refusal->Flags & MB_ICONMASK, MB_ICONERROR);
        }
        const QString lead = cancelled ? "Wait cancelled: " : "Conversion failed: ";
        EXPECT_TRUE(outcome.LogLines.contains(lead + LogLineText(refusal->Text)))
            << outcome.LogLines.join(u'|').toStdString();
    }

    static std::string BoxTexts(const TOutcome &outcome)
    {
        QStringList texts;
        for (const AskedBox &box : outcome.Boxes)
            texts.append(box.Caption + ": " + box.Text);
        return texts.join(u'|').toStdString();
    }

    // The child that holds the folder runs this test's executable: another
    // copy of the program. The word names the button that cancels the wait
    // as its window shows it.
    QString Word(std::chrono::milliseconds deadline, const QString &cancel = QStringLiteral("Cancel")) const
    {
        return FolderWaitText({folder, false, deadline, HeldFolderHolder}, cancel);
    }
    QString DeadlineReason() const { return FolderWaitDeadlineText({folder, false, RoadDeadline, HeldFolderHolder}); }
    QString CancelReason() const { return FolderWaitCancelledText({folder, false, PatientDeadline, HeldFolderHolder}); }

    QString base;
    QString folder;
};

TEST_F(HeldFolderRoadTest, ARetrievalWaitsInItsWindowAndAtTheDeadlineOrCancelKeepsTheDownloadAndReplacesNothing)
{
    const QString name = QFileInfo(base).fileName();
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "deadline");
        const QStringList before = FolderDigest(folder);
        const TOutcome outcome = ChooseWhileHeld("RecorderRetrieveAndConvertData", cancel);
        const std::chrono::milliseconds deadline = cancel ? PatientDeadline : RoadDeadline;
        // The retrieval's word names the result files it waits to place.
        const QString word = "Placing " + name + ".DAB, " + name + ".DAC, " + name + ".DAT, " + name + ".OOR, " +
                             name + ".BPD, " + name + ".CIT: " +
                             Word(deadline, QStringLiteral("Cancel data retrieval"));
        EXPECT_EQ(outcome.Word.toStdString(), word.toStdString());
        EXPECT_TRUE(outcome.LogLines.contains(word)) << outcome.LogLines.join(u'|').toStdString();
        ExpectRefusal(outcome, cancel);
        // The new download took the .DAD's name, the earlier one kept under
        // a number; the results as they were.
        EXPECT_EQ(Read(base + ".DAD"), ExpectedDad(*recorder, static_cast<std::int32_t>(recording.Memory.size())));
        const QStringList after = FolderDigest(folder);
        for (const QString &entry : before) {
            const QString file = entry.section(u' ', 0, -2);
            if (!file.endsWith(".DAD") && !file.endsWith(".MIT") && !file.contains(u'#'))
                EXPECT_TRUE(after.contains(entry)) << entry.toStdString() << " changed";
        }
        EXPECT_TRUE(QFileInfo::exists(folder + (cancel ? "/2#" : "/1#") + name + ".DAD"));
    }
}

TEST_F(HeldFolderRoadTest, AReconversionWaitsInAWindowWhileTheProgramAnswersAndAtTheDeadlineOrCancelReplacesNothing)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "deadline");
        const QStringList before = FolderDigest(folder);
        const TOutcome outcome = ChooseWhileHeld("Current16", cancel);
        const std::chrono::milliseconds deadline = cancel ? PatientDeadline : RoadDeadline;
        EXPECT_EQ(outcome.Word.toStdString(), Word(deadline).toStdString());
        EXPECT_TRUE(outcome.LogLines.contains(Word(deadline))) << outcome.LogLines.join(u'|').toStdString();
        ExpectRefusal(outcome, cancel);
        EXPECT_EQ(FolderDigest(folder).join(u'\n').toStdString(), before.join(u'\n').toStdString());
        // The program's timers went on beating while it waited: the Cancel
        // that ended the wait came after them.
        if (cancel)
            EXPECT_GE(outcome.BeatsAtRefusal - outcome.BeatsAtWord, TimersBeatingWhileWaiting);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
    }
}

} // namespace
} // namespace pelagon::test
