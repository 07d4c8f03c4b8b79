/*
 * Tests the progress window TMF. It checks which labels and which OK button each Show call
 * reveals, and that calls from another thread are queued to the GUI thread and only take effect
 * when events are processed. It also covers the timer that closes the window after ShowFinished,
 * and the program-wide instance made and freed by CreateProgressWindow and FreeProgressWindow. The
 * fixture builds a fresh window in SetUp after its application, and Shown lists the visible parts
 * by object name.
 */
#include "core/widgets/progress_window.h"
#include "support/run_until.h"
#include "test_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace pelagon {
namespace {

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<TMF>(); }

    // Which labels and buttons are shown, in a fixed order.
    QString Shown() const
    {
        QStringList shown;
        // isHidden reads each part's own state, so Shown is right even while the whole window is
        // closed.
        for (QWidget *widget : {static_cast<QWidget *>(window->ConMes), static_cast<QWidget *>(window->LoadMes),
                                static_cast<QWidget *>(window->Line), static_cast<QWidget *>(window->Fine),
                                static_cast<QWidget *>(window->InitDB), static_cast<QWidget *>(window->btnOK)})
            if (!widget->isHidden())
                shown.append(widget->objectName());
        return shown.join(u' ');
    }

    // Declared before window, so the application is built first and is destroyed after the window.
    test::ScopedWidgetApplication app;
    std::unique_ptr<TMF> window;
};

TEST_F(ProgressWindow, StartsHiddenWithItsCaptions)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Please Wait !"));
    EXPECT_EQ(window->size(), QSize(252, 174));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Shown(), QString());
    EXPECT_EQ(window->ConMes->text(), QStringLiteral("Converting data (DAD->DAT) "));
    EXPECT_EQ(window->LoadMes->text(), QStringLiteral("Loading data "));
    EXPECT_EQ(window->Line->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Fine->text(), QStringLiteral("Finished"));
    EXPECT_EQ(window->InitDB->text(), QStringLiteral("Initializing Database "));
    EXPECT_EQ(window->btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(window->ConMes->font().pixelSize(), 16);
    EXPECT_EQ(window->Fine->font().pixelSize(), 19);
    EXPECT_EQ(window->Timer1->interval(), 700);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(window->InMainThread());
}

TEST_F(ProgressWindow, LoadingWithALineCounter)
{
    window->ShowLoading();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown(), QStringLiteral("LoadMes Line"));
    // ShowLoading resets the counter from its starting "1" to "0".
    EXPECT_EQ(window->Line->text(), QStringLiteral("0"));
    window->SetLineNumber(250);
    EXPECT_EQ(window->LoadMes->text(), QStringLiteral("Loading data "));
    EXPECT_EQ(window->Line->text(), QStringLiteral("250"));

    window->ShowInitializing();
    // Initializing adds InitDB to what loading shows instead of replacing it, unlike converting
    // below.
    EXPECT_EQ(Shown(), QStringLiteral("LoadMes Line InitDB"));
    window->CloseWindow();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ProgressWindow, ConvertingHidesTheOtherStates)
{
    window->ShowLoading();
    window->ShowConverting();
    EXPECT_EQ(Shown(), QStringLiteral("ConMes"));
    EXPECT_EQ(window->ConMes->text(), QStringLiteral("Converting data (DAD->DAT) "));
    // The argument replaces the converting caption.
    window->ShowConverting(QStringLiteral("Reconverting 3M0057.DAD "));
    EXPECT_EQ(window->ConMes->text(), QStringLiteral("Reconverting 3M0057.DAD "));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ProgressWindow, WorkerThreadCallsArePerformedOnTheGuiThread)
{
    std::thread worker([this] {
        EXPECT_FALSE(window->InMainThread());
        window->ShowLoading();
        window->SetLineNumber(250);
    });
    worker.join();
    EXPECT_FALSE(window->isVisible()) << "nothing changes before the GUI thread runs the queued calls";
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown(), QStringLiteral("LoadMes Line"));
    EXPECT_EQ(window->Line->text(), QStringLiteral("250"));

    std::thread closer([this] {
        window->ShowConverting(QStringLiteral("Converting "));
        window->CloseWindow();
    });
    closer.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->ConMes->text(), QStringLiteral("Converting "));
}

// The counter each queued change leaves behind: read as the next queued call
// reaches the window, and once more at the end.
class CounterTrail : public QObject {
public:
    // Each queued call reaches the window as a MetaCall event. The filter reads the counter before
    // that call runs and returns false so the call still goes through.
    explicit CounterTrail(TMF &window) : window_(window) { window_.installEventFilter(this); }
    ~CounterTrail() override { window_.removeEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            texts_.append(window_.Line->text());
        return false;
    }

    // After each queued call, oldest first.
    QStringList After() const { return texts_.mid(1) << window_.Line->text(); }

private:
    TMF &window_;
    QStringList texts_;
};

TEST_F(ProgressWindow, TwoQuickPostsShowTheLaterCounterTwice)
{
    CounterTrail trail(*window);
    std::thread worker([this] {
        window->ShowLoading();
        window->SetLineNumber(1);
        window->SetLineNumber(2);
    });
    worker.join();
    QCoreApplication::processEvents();
    // Readings before each call are "1", "0", "2", and "2" at the end. The first SetLineNumber's
    // delivery already leaves "2", so the two posts show the later value twice.
    EXPECT_EQ(trail.After().join(u' ').toStdString(), "0 2 2");
}

TEST_F(ProgressWindow, OkClosesTheFinishedWindow)
{
    window->ShowConverting();
    window->ShowFinished();
    EXPECT_EQ(Shown(), QStringLiteral("ConMes Fine btnOK"));
    // ShowFinished adds Fine and btnOK and starts Timer1. OK hides the window and its parts and
    // stops the timer.
    EXPECT_TRUE(window->Timer1->isActive());
    window->btnOK->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Shown(), QString());
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(ProgressWindow, FinishedWindowClosesItselfAfter700Ms)
{
    std::thread worker([this] {
        window->ShowConverting();
        window->ShowFinished();
    });
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 700);
    // Behaviour, not speed: wait for the timer to fire until only a hang
    // would keep it.
    EXPECT_TRUE(testing::RunUntil([&] { return !window->isVisible(); }, "the window's close by its timer"));
    EXPECT_EQ(Shown(), QString());
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(ProgressWindow, ProgramWideWindow)
{
    // No window exists before the first create. A second create keeps the same window, and freeing
    // sets the pointer back to null.
    EXPECT_EQ(MF(), nullptr);
    CreateProgressWindow();
    ASSERT_NE(MF(), nullptr);
    TMF *first = MF();
    CreateProgressWindow();
    EXPECT_EQ(MF(), first);
    EXPECT_FALSE(MF()->isVisible());
    FreeProgressWindow();
    EXPECT_EQ(MF(), nullptr);
}

} // namespace
} // namespace pelagon
