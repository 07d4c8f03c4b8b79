/*
 * Tests the text viewer's printing commands. PrintMemoText tidies a memo's text for the page.
 * FilePrintActiveChild and FilePrintPreviewActiveChild send the active MDI child either to the
 * preview runner installed with SetPrintPreviewRunner or to a chart's own "PrintBtn" action.
 * GeneralPrintingRow gives a text window's selected text. Each test installs a runner lambda that
 * counts previews and keeps the printed document's text.
 */
#include "shell/text_viewer/general_printing.h"

#include "core/test_application.h"
#include "shell/text_viewer/table_child.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

using namespace pelagon;
using namespace pelagon::test;

namespace {

TEST(PrintMemoText, DropsReturnsAndTabsAfterLineFeeds)
{
    // Traced: the leading tab goes, each "\r\n" becomes "\n" and one tab after each line feed is
    // dropped, so the doubled tab before C keeps one and "\t\tX" keeps one too.
    EXPECT_EQ(PrintMemoText("\tA\r\n\tB\r\n\t\tC"), "A\nB\n\tC");
    EXPECT_EQ(PrintMemoText("\t\tX"), "\tX");
    EXPECT_EQ(PrintMemoText("plain"), "plain");
}

class GeneralPrintingTest : public ::testing::Test {
protected:
    // The runners capture this, so leaving one installed would let a later print call reach a
    // destroyed fixture.
    void TearDown() override { SetPrintPreviewRunner({}); }

    // Declared before area so the application exists before the QMdiArea widget is constructed.
    ScopedWidgetApplication application;
    QMdiArea area;
    int previews = 0;
    QString printed;
};

TEST_F(GeneralPrintingTest, NoChildPrintsNothing)
{
    SetPrintPreviewRunner([this](QTextDocument &, QWidget *) {
        ++previews;
        return true;
    });
    // With no active child neither command reaches the runner.
    FilePrintActiveChild(nullptr, nullptr);
    FilePrintPreviewActiveChild(nullptr, nullptr);
    EXPECT_EQ(previews, 0);
}

TEST_F(GeneralPrintingTest, OtherWindowsPrintNothingAndThrowNothing)
{
    SetPrintPreviewRunner([this](QTextDocument &, QWidget *) {
        ++previews;
        return true;
    });
    // A QLabel window is neither a text window nor a chart with a print action.
    QMdiSubWindow *child = area.addSubWindow(new QLabel("not a text window"));
    EXPECT_NO_THROW(FilePrintActiveChild(child, nullptr));
    EXPECT_EQ(previews, 0);
    // Such a window also yields an empty optional rather than a row.
    EXPECT_FALSE(GeneralPrintingRow(child).has_value());
}

TEST_F(GeneralPrintingTest, ATextWindowPrintsItsSelectionWithItsCaption)
{
    SetPrintPreviewRunner([this](QTextDocument &document, QWidget *) {
        ++previews;
        printed = document.toPlainText();
        return true;
    });
    auto *text = new TTableChild;
    // Each line's leading tab is dropped on the page, as PrintMemoText does.
    text->RichEdit1->setPlainText("\tfirst\n\tsecond\n\tthird");
    text->setWindowTitle("/data/3G1234.RIT");
    QMdiSubWindow *child = area.addSubWindow(text);
    FilePrintActiveChild(child, nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.contains("/data/3G1234.RIT"));
    EXPECT_TRUE(printed.contains("first\nsecond\nthird"));
    // Print Preview shows the same page.
    const QString page = printed;
    FilePrintPreviewActiveChild(child, nullptr);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(printed, page);

    QTextCursor cursor = text->RichEdit1->textCursor();
    // In "\tfirst\n\tsecond\n\tthird", index 7 is the second tab and 8 to 13 hold "second", so the
    // selection 8..14 is exactly that word.
    cursor.setPosition(8);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    text->RichEdit1->setTextCursor(cursor);
    const auto row = GeneralPrintingRow(child);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->MemoText, "second");
}

TEST_F(GeneralPrintingTest, AChartWindowPrintsThroughItsOwnButton)
{
    // The chart is a plain widget found only through its child action named "PrintBtn"; print and
    // preview each trigger it once, so pressed reaches 2.
    auto *chart = new QWidget;
    auto *print = new QAction(chart);
    print->setObjectName("PrintBtn");
    int pressed = 0;
    QObject::connect(print, &QAction::triggered, [&pressed] { ++pressed; });
    QMdiSubWindow *child = area.addSubWindow(chart);
    FilePrintActiveChild(child, nullptr);
    FilePrintPreviewActiveChild(child, nullptr);
    EXPECT_EQ(pressed, 2);
}

} // namespace
