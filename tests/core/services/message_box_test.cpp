/*
 * Tests the message-box service, mostly by swapping in a recording sink and checking what reaches
 * it: which thread answered, the text, caption and flags, the cautious answer when no window can
 * show, and the one-line log of a failure. RecordingSink installs itself through SetMessageSink
 * and puts the previous sink back when it is destroyed. RunOnWorker keeps the GUI thread's event
 * loop running while a worker calls in, so the worker's box can be served on the GUI thread. For
 * the real QMessageBox, ScopedScreenBox installs it and BoxClicker answers it by polling the
 * top-level widgets, so the application must exist before either is made.
 */
#include "core/services/message_box.h"
#include "core/services/event_log.h"
#include "core/widgets/message_box_qt.h"

#include "log_test_home.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

using namespace pelagon;

namespace {

// One box as the sink saw it; onGuiThread is false whenever no application exists.
struct BoxCall {
    QString text;
    QString caption;
    int flags;
    bool onGuiThread;
};

// Records every box and answers with a chosen button.
class RecordingSink {
public:
    // The lambda captures this, so sinks must be destroyed in the reverse order of their creation,
    // or an older sink would restore a dangling one.
    explicit RecordingSink(int answer) : answer_(answer)
    {
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            const QCoreApplication *app = QCoreApplication::instance();
            // The sink can run on the GUI thread while a worker reads calls(), so both sides take
            // the lock.
            std::lock_guard guard(lock_);
            // With no application, app is null and the call counts as off the GUI thread.
            calls_.push_back({text, caption, flags, app && QThread::currentThread() == app->thread()});
            return answer_;
        });
    }
    ~RecordingSink() { SetMessageSink(previous_); }

    // Returns a copy taken under the lock, so the caller keeps a steady snapshot while boxes may
    // still arrive.
    std::vector<BoxCall> calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }

private:
    int answer_;
    mutable std::mutex lock_;
    std::vector<BoxCall> calls_;
    TMessageSink previous_;
};

// Runs body on a worker thread while the GUI thread keeps its event loop
// going, as it does behind a modal progress window.
void RunOnWorker(const std::function<void()> &body)
{
    // The loop is the finished signal's context, so the lambda runs on this thread and quits the
    // loop here.
    QThread *worker = QThread::create(body);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // A deadline only a hang reaches: a worker left waiting on a box fails
    // the test instead of holding it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    worker->start();
    // While this loop runs, requests that the worker queues to the GUI thread are processed, as
    // they would be behind a modal window.
    loop.exec();
    if (!finished) {
        ADD_FAILURE() << "the worker never finished";
        return; // the thread is left to the end of the run
    }
    // finished is emitted just before the thread ends, so wait() makes sure it has ended before it
    // is deleted.
    worker->wait();
    delete worker;
}

// A text a worker could never send through the old single-string transport:
// long, with the old separator in it.
QString LongTextWithSeparators()
{
    // The loop appends until the text first reaches 2000 characters, so every run gives the same
    // text with ';' and '\r' throughout.
    QString text = QStringLiteral("File C:;data;1M0001.DAT is in use (by another program)\rTerminating conversion!");
    while (text.size() < 2000)
        text += QStringLiteral(" more; and more;");
    return text;
}

// Each set of flags gets Cancel where it offers one, otherwise No, Abort or OK; neither
// MB_DEFBUTTON1 nor the icon or foreground bits change the answer.
TEST(RefusalAnswer, IsTheCautiousButtonOfEachSet)
{
    const std::vector<std::pair<int, int>> cases = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1, IDNO},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_SETFOREGROUND | MB_ICONERROR, IDOK},
    };
    for (const auto &[flags, answer] : cases)
        EXPECT_EQ(RefusalAnswer(flags), answer) << flags;
}

// Only meaningful while no application exists in the process; the assert stops the test if one is
// still alive.
TEST(ShowKelvaraMessage, WithoutApplicationTheSinkAnswersOnTheCallingThread)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    RecordingSink sink(IDYES);
    EXPECT_EQ(ShowKelvaraMessage("Quit Pelagon?", "Confirm", MB_YESNO | MB_ICONQUESTION), IDYES);
    const std::vector<BoxCall> calls = sink.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Quit Pelagon?");
    EXPECT_EQ(calls[0].caption, "Confirm");
    EXPECT_EQ(calls[0].flags, MB_YESNO | MB_ICONQUESTION);
}

// The box as asked; the log line on one line, led by the caption or by the
// lead given for it.
TEST(ShowLoggedFailure, ShowsTheBoxAndLogsItsTextOnOneLine)
{
    // A null Lead calls the overload without one, so the caption leads the log line.
    struct TCase {
        const char *Lead; // nullptr: the caption's
        const char *Caption;
        const char *Logged;
    };
    // Cases: the caption leads; a given lead replaces the caption; an empty lead, or an empty
    // caption with no lead, leaves the text alone in the log.
    const TCase cases[] = {
        {nullptr, "File handle error", "File handle error: Cannot save file \"A.DAT\": Disk full. No file was replaced."},
        {"Conversion failed", "File handle error",
         "Conversion failed: Cannot save file \"A.DAT\": Disk full. No file was replaced."},
        {"", "File handle error", "Cannot save file \"A.DAT\": Disk full. No file was replaced."},
        {nullptr, "", "Cannot save file \"A.DAT\": Disk full. No file was replaced."},
    };
    const QString text = QStringLiteral("Cannot save file \"A.DAT\": Disk full\rNo file was replaced.");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Logged);
        // A home of its own for each case, so the log holds only this case's line.
        test::TemporaryHome home;
        RecordingSink sink(IDOK);
        const QString caption = QString::fromUtf8(c.Caption);
        const int answer = c.Lead ? ShowLoggedFailure(text, caption, MB_OK | MB_ICONERROR, QString::fromUtf8(c.Lead))
                                  : ShowLoggedFailure(text, caption, MB_OK | MB_ICONERROR);
        EXPECT_EQ(answer, IDOK);
        const std::vector<BoxCall> calls = sink.calls();
        ASSERT_EQ(calls.size(), 1u);
        // The box keeps the '\r', while the log line turns it into ". ", as in "Disk full. No file
        // was replaced.".
        EXPECT_EQ(calls[0].text, text);
        EXPECT_EQ(calls[0].caption, caption);
        EXPECT_EQ(calls[0].flags, MB_OK | MB_ICONERROR);
        QFile log(EventLog::LogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // One line ended by '\n' splits into that line and an empty rest, hence 2.
        ASSERT_EQ(lines.size(), 2) << "one line, ended";
        EXPECT_TRUE(lines[0].endsWith(QByteArray("]") + c.Logged + "\r")) << lines[0].toStdString();
    }
}

// No sink is installed, so the refusal answer comes back, first without any application and then
// with one that has no widgets.
TEST(ShowKelvaraMessage, WithoutWindowsTheCautiousAnswerComesBack)
{
    EXPECT_EQ(ShowKelvaraMessage("Erase the memory?", "Erase", MB_YESNO), IDNO);
    test::ScopedCoreApplication app;
    EXPECT_EQ(ShowKelvaraMessage("Erase the memory?", "Erase", MB_OKCANCEL), IDCANCEL);
}

// On the GUI thread the sink runs within the call, not later.
TEST(ShowKelvaraMessage, OnTheGuiThreadTheBoxIsShownAtOnce)
{
    test::ScopedWidgetApplication app;
    RecordingSink sink(IDOK);
    EXPECT_EQ(ShowKelvaraMessage("Done", "Info", MB_OK | MB_ICONINFORMATION), IDOK);
    const std::vector<BoxCall> calls = sink.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onGuiThread);
}

TEST(ShowKelvaraMessage, AWorkerWaitsForTheAnswerFromTheGuiThread)
{
    test::ScopedWidgetApplication app;
    RecordingSink sink(IDNO);
    const QString text = LongTextWithSeparators();
    // Atomic because the worker writes these and this thread reads them once it has finished.
    std::atomic<int> answer = 0;
    std::atomic<std::size_t> callsSeenByWorker = 0;
    RunOnWorker([&] {
        answer = ShowKelvaraMessage(text, "File handle error", MB_YESNO | MB_ICONERROR);
        // Read on the worker right after the answer: a count of 1 shows the sink had already run
        // when the worker went on.
        callsSeenByWorker = sink.calls().size();
    });
    EXPECT_EQ(answer, IDNO);
    // The worker was held until the box had been answered.
    EXPECT_EQ(callsSeenByWorker, 1u);
    const std::vector<BoxCall> calls = sink.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onGuiThread);
    // The long text with separators arrives whole, not cut or split.
    EXPECT_EQ(calls[0].text, text);
    EXPECT_EQ(calls[0].caption, "File handle error");
    EXPECT_EQ(calls[0].flags, MB_YESNO | MB_ICONERROR);
}

// Caption comes before text here, the reverse of ShowKelvaraMessage.
TEST(ThreadSafeMessageBox, WithoutWaitReturnsZeroAtOnceAlsoOnTheGuiThread)
{
    test::ScopedWidgetApplication app;
    RecordingSink sink(IDOK);
    EXPECT_EQ(ThreadSafeMessageBox("Caption", "From the GUI thread", MB_OK, false), 0);
    // Without waiting, the GUI thread's box was not shown within the call either.
    EXPECT_TRUE(sink.calls().empty());

    std::atomic<int> answer = -1;
    RunOnWorker([&] { answer = ThreadSafeMessageBox("Caption", "From a worker; whole", MB_OK, false); });
    EXPECT_EQ(answer, 0);

    // Runs any deferred box still queued; the GUI thread's box comes first, then the worker's.
    QCoreApplication::processEvents();
    const std::vector<BoxCall> calls = sink.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "From the GUI thread");
    EXPECT_EQ(calls[1].text, "From a worker; whole");
    EXPECT_TRUE(calls[0].onGuiThread);
    EXPECT_TRUE(calls[1].onGuiThread);
}

// Clicks a button of the first message box that shows up and reports what the
// box looked like.
class BoxClicker {
public:
    // A 5 ms timer on the GUI thread keeps firing inside a modal box's own loop, so the box can be
    // answered while the call under test is still waiting in it.
    explicit BoxClicker(QMessageBox::StandardButton button) : button_(button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }

    // Filled in by Poll from the box it clicks; read once the call has returned.
    QString text, caption;
    QWidget *parent = nullptr;
    QPoint centre;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QList<QMessageBox::StandardButton> buttons;

private:
    void Poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            // Stopped first, so a clicker answers only one box.
            timer_.stop();
            text = box->text();
            caption = box->windowTitle();
            parent = box->parentWidget();
            centre = box->geometry().center();
            icon = box->icon();
            defaultButton = box->standardButton(box->defaultButton());
            for (QAbstractButton *b : box->buttons())
                buttons.append(box->standardButton(b));
            // The click ends the box with that standard button, which is turned into the answer
            // the caller gets.
            box->button(button_)->click();
            return;
        }
    }

    QMessageBox::StandardButton button_;
    QTimer timer_;
};

// The real box, as the program installs it at start-up.
struct ScopedScreenBox {
    // Declared after the application, so it is destroyed first; the empty function clears the real
    // box again.
    ScopedScreenBox() { InstallScreenMessageBox(); }
    ~ScopedScreenBox() { SetScreenMessageBox({}); }
};

TEST(ShowKelvaraMessage, AWorkerGetsTheButtonPressedOnTheRealBox)
{
    test::ScopedWidgetApplication app;
    ScopedScreenBox screen;
    BoxClicker clicker(QMessageBox::No);
    std::atomic<int> answer = 0;
    RunOnWorker([&] {
        answer = ShowKelvaraMessage("Line 1\rLine 2 <b>as is</b>", "Caption",
                                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    });
    EXPECT_EQ(answer, IDNO);
    // The '\r' becomes a line break, and the markup is shown as plain text.
    EXPECT_EQ(clicker.text, "Line 1\nLine 2 <b>as is</b>");
    EXPECT_EQ(clicker.caption, "Caption");
    EXPECT_EQ(clicker.icon, QMessageBox::Question);
    // MB_DEFBUTTON2 of a Yes/No set makes No the default.
    EXPECT_EQ(clicker.defaultButton, QMessageBox::No);
    EXPECT_EQ(clicker.buttons.size(), 2);
    EXPECT_TRUE(clicker.buttons.contains(QMessageBox::Yes));
}

TEST(ShowKelvaraMessage, TheRealBoxOffersTheButtonsOfTheFlags)
{
    test::ScopedWidgetApplication app;
    ScopedScreenBox screen;
    struct Case {
        int flags;
        QMessageBox::StandardButton click;
        int answer;
        QMessageBox::Icon icon;
        int buttonCount;
    };
    // MB_SETFOREGROUND adds neither an icon nor a button.
    const std::vector<Case> cases = {
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, IDOK, QMessageBox::Information, 1},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Cancel, IDCANCEL, QMessageBox::Warning, 2},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, QMessageBox::Ignore, IDIGNORE, QMessageBox::Critical, 3},
        {MB_YESNOCANCEL, QMessageBox::Yes, IDYES, QMessageBox::NoIcon, 3},
        {MB_RETRYCANCEL | MB_SETFOREGROUND, QMessageBox::Retry, IDRETRY, QMessageBox::NoIcon, 2},
    };
    for (const Case &c : cases) {
        // A new clicker for each case, since each one stops after its first box.
        BoxClicker clicker(c.click);
        EXPECT_EQ(ShowKelvaraMessage("Text", "Caption", c.flags), c.answer) << c.flags;
        EXPECT_EQ(clicker.icon, c.icon) << c.flags;
        EXPECT_EQ(clicker.buttons.size(), c.buttonCount) << c.flags;
    }
}

TEST(ShowKelvaraMessage, TheBoxIsCentredOverTheMainWindowNotTheScreen)
{
    test::ScopedWidgetApplication app;
    ScopedScreenBox screen;
    QWidget mainWindow;
    mainWindow.setGeometry(40, 30, 955, 630);
    mainWindow.show();
    // Another window of the program in front, as a chart or report can be.
    QWidget other;
    other.setGeometry(700, 500, 200, 100);
    other.show();
    // The active window is not the main one, yet the box must still take the main window as its
    // parent.
    other.activateWindow();
    SetMessageBoxOwner(&mainWindow);

    BoxClicker clicker(QMessageBox::Ok);
    EXPECT_EQ(ShowKelvaraMessage("Device error", "Communication Fault!", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(clicker.parent, &mainWindow);
    // Allows 40 pixels so that window frames and rounding do not fail it.
    EXPECT_LE((clicker.centre - mainWindow.geometry().center()).manhattanLength(), 40);

    // A window that is not shown (yet) owns no box.
    mainWindow.hide();
    EXPECT_NE(MessageBoxParent(), &mainWindow);
    // Resets the owner so that no later test sees a pointer to this stack widget.
    SetMessageBoxOwner(nullptr);
}

// A window kept above the main window belongs to it for the window system,
// once the main window shows; the main window never to itself.
TEST(MessageBoxOwner, AWindowKeptAboveTheMainWindowBelongsToItOnceItShows)
{
    test::ScopedWidgetApplication app;
    QWidget mainWindow;
    QDialog kept;
    // A widget never shown may have no window handle, and then no owner.
    const auto owner = [](const QWidget &window) {
        return window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
    };
    KeepAboveMainWindow(kept);
    EXPECT_EQ(owner(kept), nullptr) << "no main window";
    SetMessageBoxOwner(&mainWindow);
    // Setting the owner is not enough: while the main window is hidden, the call gives no
    // transient parent.
    KeepAboveMainWindow(kept);
    EXPECT_EQ(owner(kept), nullptr) << "the main window not shown yet";
    mainWindow.show();
    KeepAboveMainWindow(kept);
    kept.show();
    // Called again once the main window shows, the kept dialog now belongs to it for the window
    // system.
    EXPECT_EQ(owner(kept), mainWindow.windowHandle());
    KeepAboveMainWindow(mainWindow);
    EXPECT_EQ(owner(mainWindow), nullptr);
    SetMessageBoxOwner(nullptr);
}

} // namespace
