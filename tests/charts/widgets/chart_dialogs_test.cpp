/*
 * Drives the dialogs around a TDataChart: saving, loading and deleting chart templates, the boxes
 * and log lines their file failures give, the axis settings dialog's checks, clicks that open
 * dialogs, the series list form and its guarded context menu, per-end axis scaling and the live
 * chart editor. The fixture swaps the message sink in SetUp for one that records every text and
 * answers with `answer`, and puts the old sink back in TearDown. Each test builds its charts
 * through Open, so every chart is shown and laid out before it is probed.
 */
#include "charts/widgets/chart_dialogs.h"
#include "charts/widgets/chart_editor.h"
#include "charts/widgets/chart_templates_dialog.h"
#include "charts/widgets/data_chart.h"

#include "charts/templates/chart_template.h"
#include "core/results/data_table.h"
#include "core/services/message_box.h"
#include "core/test_application.h"
#include "platform/write_fault.h"
#include "support/scoped_title.h"
#include "support/day_fractions.h"
#include "support/logged_boxes.h"
#include "support/menu_seam.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace pelagon {
namespace {

using test::Minute;

// Builds 30 rows a minute apart from 10 Dec 2026, with Temperature = i on axis 0 and Pressure =
// 100 - i on axis 1. Row gapRow gets a null first value; -1 matches no row, so that table has no
// gap.
std::unique_ptr<TData> Table(int gapRow)
{
    auto table = std::make_unique<TData>();
    table->AddAxisLine(0, QStringLiteral("Temperature"), qRgb(255, 0, 0), false);
    table->AddAxisLine(1, QStringLiteral("Pressure"), qRgb(0, 0, 255), false);
    table->SetColumnCount(2);
    table->AddSeriesLine(0, QStringLiteral("Temp"), qRgb(255, 0, 0), 0, QStringLiteral("T"), 2);
    table->AddSeriesLine(1, QStringLiteral("Press"), qRgb(0, 0, 255), 1, QStringLiteral("P"), 1);
    table->AddRecorderLine(1, QStringLiteral("Model"), 1234);
    const double day = EncodeDate(2026, 12, 10).value;
    for (int i = 0; i < 30; ++i)
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute),
                      {i == gapRow ? TDataValue() : TDataValue(i), 100.0 - i});
    return table;
}

class ChartDialogsTest : public ::testing::Test {
protected:
    // Shows the chart, processes events and replots, so that its axis rectangles, ranges and title
    // layout exist before a test reads them or clicks on them.
    std::unique_ptr<TDataChart> Open(int gapRow)
    {
        auto chart = std::make_unique<TDataChart>(Table(gapRow), false);
        chart->resize(900, 500);
        chart->show();
        QApplication::processEvents();
        chart->Plot()->replot();
        return chart;
    }

    void SetUp() override
    {
        // Every message text goes into `messages` and is answered with `answer`. With IDYES,
        // questions such as the delete confirmation go ahead. The sink in place before is kept for
        // TearDown.
        previous = SetMessageSink([this](const QString &text, const QString &, int) {
            messages << text;
            return answer;
        });
    }
    // Puts the previous sink back so that the recording lambda, which captures this fixture, is
    // not called after the fixture is gone.
    void TearDown() override { SetMessageSink(previous); }

    test::ScopedWidgetApplication application;
    TMessageSink previous;
    QStringList messages;
    int answer = IDYES;
    // The templates folder lies under this temporary directory, so each test starts with no
    // templates and leaves none behind.
    QTemporaryDir root;
};

TEST_F(ChartDialogsTest, ATemplateCarriesTheLookToAnotherChartAndKeepsItsGaps)
{
    auto first = Open(-1);
    auto second = Open(12);
    // Changes in colour, markers, visibility and axis inversion make the loaded look tell apart
    // from the second chart's default.
    TChartLook look = first->Look();
    look.Series[0].Colour = qRgb(0, 200, 0);
    look.Series[0].Markers = true;
    look.Series[1].Visible = false;
    look.Axes[1].Inverted = true;
    first->ApplyLook(look);

    TGMTChartTemplates dialog;
    const QString folder = root.filePath(QStringLiteral("Templates/GMT"));
    // Prepare succeeds even though the test never creates the folder. It fails only in the case
    // where a file stands in the folder path.
    ASSERT_TRUE(dialog.Prepare(*first, 12, QStringLiteral("Measurement time:"), 2, folder));
    // The callback gets the file name the dialog proposes and fills in the description. Returning
    // true writes the template and adds it to the list.
    dialog.Save([](const QString &name, QString &description) {
        EXPECT_EQ(name, "13_2-1.sct");
        description = QStringLiteral("Green");
        return true;
    });
    ASSERT_EQ(dialog.List()->count(), 1);
    // Cancel saves nothing.
    dialog.Save([](const QString &, QString &) { return false; });
    EXPECT_EQ(dialog.List()->count(), 1);

    // Preparing again for another chart with another prefix shows no description until a template
    // is selected.
    ASSERT_TRUE(dialog.Prepare(*second, 12, QStringLiteral("Other:"), 2, folder));
    EXPECT_EQ(dialog.DescriptionText(), "Description: ");
    dialog.Select(QStringLiteral("13_2-1.sct"));
    EXPECT_EQ(dialog.DescriptionText(), "Description: Green");
    // Selecting alone hands back the template's prefix.
    EXPECT_EQ(dialog.TimeTitlePrefix(), "Measurement time:");
    // Load applies the template's look to the second chart. Its rows, including the null in row
    // 12, stay as they were.
    dialog.Load();
    EXPECT_EQ(second->Look().Series, look.Series);
    EXPECT_TRUE(second->Look().Axes[1].Inverted);
    // The data is untouched: the gap is still a gap.
    EXPECT_EQ(second->Data().GetNullCount(0), 1);
    EXPECT_EQ(second->Data().RowCount(), 30);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ChartDialogsTest, DeleteAndDamagedTemplatesAreReported)
{
    auto chart = Open(-1);
    const QString folder = root.filePath(QStringLiteral("Templates/GMT"));
    TGMTChartTemplates dialog;
    ASSERT_TRUE(dialog.Prepare(*chart, 12, QStringLiteral("Measurement time:"), 2, folder));
    dialog.Save([](const QString &, QString &description) {
        description = QStringLiteral("x");
        return true;
    });
    // With the description file gone, Delete can remove the .sct but fails on the .desc.
    QFile::remove(folder + QStringLiteral("/13_2-1.desc"));
    dialog.Select(QStringLiteral("13_2-1.sct"));
    dialog.Delete();
    // The sink sees the confirmation question first, which IDYES accepts, and then the failure on
    // the description. The list still empties because the template file itself is gone.
    EXPECT_EQ(messages, QStringList({"Are you sure you want to delete 13_2-1.sct ?", "Unable to delete 13_2-1.desc"}));
    EXPECT_EQ(dialog.List()->count(), 0);

    messages.clear();
    QFile damaged(folder + QStringLiteral("/13_2-7.sct"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A well-formed file with a version the loader refuses. Load must report the file by name and
    // leave the chart's look unchanged.
    damaged.write("{\"format\":\"pelagon-chart-template\",\"version\":99}");
    damaged.close();
    ASSERT_TRUE(dialog.Prepare(*chart, 12, QStringLiteral("Measurement time:"), 2, folder));
    const TChartLook before = chart->Look();
    dialog.Select(QStringLiteral("13_2-7.sct"));
    dialog.Load();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("13_2-7.sct")));
    EXPECT_EQ(chart->Look(), before);
}

// A template file or folder the dialog cannot use is told and kept in the
// event log in the same words.
TEST_F(ChartDialogsTest, TemplateFileFailuresAreLoggedWithTheWordsOfTheirBoxes)
{
    auto chart = Open(-1);
    const QString folder = root.filePath(QStringLiteral("Templates/GMT"));
    TGMTChartTemplates dialog;
    ASSERT_TRUE(dialog.Prepare(*chart, 12, QStringLiteral("Measurement time:"), 2, folder));
    dialog.Save([](const QString &, QString &description) {
        description = QStringLiteral("x");
        return true;
    });
    QFile::remove(folder + QStringLiteral("/13_2-1.desc"));
    // A plain file named Blocked, so a folder path beneath it cannot be created; the "folder" case
    // uses this.
    QFile blocker(root.filePath(QStringLiteral("Blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Flags and the caption are compared exactly, while the text only has to contain Names.
    struct Case {
        const char *Name;
        std::function<void()> Run;
        int Flags;
        const char *Names; // what the text must name
    };
    // The cases run in order on one dialog and build on each other. Delete empties the list, save
    // under a write fault leaves it empty, description saves anew and then puts a folder where the
    // .desc was, and folder fails in Prepare.
    const std::vector<Case> cases{
        {"delete",
         [&] {
             dialog.Select(QStringLiteral("13_2-1.sct"));
             dialog.Delete();
         },
         MB_OK | MB_ICONWARNING, "Unable to delete 13_2-1.desc"},
        {"save",
         [&] {
             // While this guard lives, writing a file ending in ".desc" fails; the expected box
             // text shows the failure as "No space left on device". The template is not listed
             // afterwards.
             const ScopedWriteFault fault(TWriteFault{QStringLiteral(".desc")});
             dialog.Save([](const QString &, QString &description) {
                 description = QStringLiteral("y");
                 return true;
             });
             EXPECT_EQ(dialog.List()->count(), 0);
         },
         MB_OK | MB_ICONSTOP, "13_2-1.desc\": No space left on device"},
        {"description",
         [&] {
             dialog.Save([](const QString &, QString &description) {
                 description = QStringLiteral("z");
                 return true;
             });
             QFile::remove(folder + QStringLiteral("/13_2-1.desc"));
             // A directory in the description's place: reading the description fails and the label
             // shows no text, but the failure is still reported.
             ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/13_2-1.desc")));
             dialog.Select(QStringLiteral("13_2-1.sct"));
             EXPECT_EQ(dialog.DescriptionText(), "Description: ");
         },
         MB_OK | MB_ICONSTOP, "13_2-1.desc\": file to open is a directory"},
        {"folder",
         [&] { EXPECT_FALSE(dialog.Prepare(*chart, 12, QString(), 2, root.filePath(QStringLiteral("Blocked/GMT")))); },
         MB_OK | MB_ICONSTOP, "Blocked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh LoggedBoxes per case, so the boxes and log lines checked come only from that
        // case.
        const test::LoggedBoxes logged;
        c.Run();
        // The delete question comes first and is no failure.
        std::vector<test::LoggedBoxes::Box> boxes = logged.Boxes();
        // Only the question box is dropped; the single box left must be the failure.
        std::erase_if(boxes, [](const test::LoggedBoxes::Box &box) { return (box.Flags & MB_ICONMASK) == MB_ICONQUESTION; });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Flags, c.Flags);
        // The failure boxes have an empty caption. The next check relies on this: with no caption,
        // the log line is the text alone.
        EXPECT_EQ(boxes[0].Caption, QString());
        EXPECT_TRUE(boxes[0].Text.contains(QString::fromUtf8(c.Names))) << boxes[0].Text.toStdString();
        // An empty caption leaves the text alone in the log.
        EXPECT_EQ(logged.NewLogLines(), QStringList{boxes[0].Text});
    }
}

TEST_F(ChartDialogsTest, AxisSettingsFixTheRangeAndRefuseBadEnds)
{
    auto chart = Open(-1);
    TAxisSettingsDlg dialog;
    dialog.Prepare(chart->AxisSettingsOf(1), false);
    EXPECT_EQ(dialog.windowTitle(), "Axis Settings");
    // The range is made manual and shown, so that the fixed ends can be edited.
    dialog.State().SetAutomatic(false);
    dialog.ShowState();
    // Each end is checked against the other as it changes. As the first message shows, 50 lies
    // above the current maximum. Then -10 lies below the minimum of 50, which the MinLabel check
    // shows was kept despite the warning.
    dialog.ChangeMinimum(QStringLiteral("50"));
    dialog.ChangeMaximum(QStringLiteral("-10"));
    EXPECT_EQ(messages, QStringList({"Minimum value must be less than or equal to maximum value!",
                                     "Maximum value must be greater than or equal to minimum value!"}));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("MinLabel"))->text(), "50");
    // A non-number is not refused here; it is refused by TryAccept, which returns false, keeps the
    // dialog open and puts the focus on the Change Max button.
    dialog.ChangeMaximum(QStringLiteral("x1"));
    TAxisSettings axis = chart->AxisSettingsOf(1);
    EXPECT_FALSE(dialog.TryAccept(axis));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "\"x1\" is not a valid floating point value!");
    // The dialog stays open; the end is changed through its button, where the focus waits.
    const auto buttons = dialog.findChildren<QPushButton *>();
    const auto changeMax = std::find_if(buttons.begin(), buttons.end(),
                                        [](QPushButton *b) { return b->text() == "Change Max"; });
    ASSERT_NE(changeMax, buttons.end());
    EXPECT_EQ(dialog.focusWidget(), *changeMax);
    dialog.ChangeMaximum(QStringLiteral("80"));
    // With 50..80 the ends agree, so TryAccept fills `axis` with a fixed range, which
    // ApplyAxisSettings then puts on the chart.
    ASSERT_TRUE(dialog.TryAccept(axis));
    chart->ApplyAxisSettings(1, axis);
    EXPECT_EQ(chart->AxisSettingsOf(1).Minimum, 50);
    EXPECT_EQ(chart->AxisSettingsOf(1).Maximum, 80);
    EXPECT_FALSE(chart->AxisSettingsOf(1).Automatic);

    // Axis 0 is the time axis. Its Title is the prefix of the x-axis label, which goes on with ":
    // " and further text.
    TAxisSettings time = chart->AxisSettingsOf(0);
    EXPECT_TRUE(time.DateTime);
    EXPECT_EQ(time.Title, "Measurement time:");
    time.Title = QStringLiteral("Zeit:");
    chart->ApplyAxisSettings(0, time);
    EXPECT_EQ(chart->TimeTitlePrefix(), "Zeit:");
    EXPECT_TRUE(chart->Plot()->xAxis->label().startsWith(QStringLiteral("Zeit: ")));
}

// A click as the mouse makes it: press and release at one point.
void Click(QWidget *widget, QPoint at)
{
    // The events are sent synchronously to the widget, without the event loop. The press carries
    // the left button among the held buttons, and the release carries none, as real mouse events
    // do.
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(ChartDialogsTest, ClickingAnAxisOrTheTitleOpensItsDialog)
{
    auto chart = Open(-1);
    QCustomPlot *plot = chart->Plot();
    QStringList opened;
    // Each dialog that opens is named and closed again.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    closer.start();

    // The first value axis: right of the plotting area, at mid height.
    QCPAxis *axis = plot->axisRect()->axis(QCPAxis::atRight, 1);
    ASSERT_NE(axis, nullptr);
    const int y = plot->axisRect()->rect().center().y();
    QPoint onAxis;
    // Scans rightwards at mid height from just past the axis rectangle until selectTest reports a
    // hit. The axis's drawn width depends on its labels and font, so the point is found rather
    // than computed.
    for (int x = plot->axisRect()->rect().right() + 1; x < plot->width() && onAxis.isNull(); ++x)
        if (axis->selectTest(QPointF(x, y), false) >= 0)
            onAxis = QPoint(x, y);
    ASSERT_FALSE(onAxis.isNull());
    Click(plot, onAxis);
    EXPECT_EQ(opened, QStringList({"Axis Settings"}));

    // The first title line gives the layout's top element text, which the test then clicks at its
    // centre.
    chart->SetTitleLine1(QStringLiteral("Pond 3"));
    const auto *title = qobject_cast<QCPTextElement *>(plot->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    Click(plot, title->outerRect().center());
    EXPECT_EQ(opened, QStringList({"Axis Settings", "Chart Title"}));

    // Inside the plotting area a click moves the cursor and opens nothing.
    Click(plot, plot->axisRect()->rect().center());
    EXPECT_EQ(opened.size(), 2);
    // The click inside the plot area sets the cursor to a row, so CursorRow is no longer negative.
    EXPECT_GE(chart->CursorRow(), 0);
}

TEST_F(ChartDialogsTest, TheTitleTakesANewFirstLine)
{
    auto chart = Open(-1);
    chart->SetTitleLine1(QStringLiteral("Pond 3"));
    EXPECT_EQ(chart->Setup().TitleLine1, "Pond 3");
    const auto *title = qobject_cast<QCPTextElement *>(chart->Plot()->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("Pond 3")));
}

TEST_F(ChartDialogsTest, SeriesListShowsAndHidesAtOnce)
{
    auto chart = Open(-1);
    std::vector<bool> seen(2, true);
    // The callback gets the series index and its new state on every change, before any accept.
    TActiveSeriesListForm form({QStringLiteral("Temp"), QStringLiteral("Press")}, {true, true},
                               [&](int series, bool on) { seen[static_cast<std::size_t>(series)] = on; });
    EXPECT_EQ(form.windowTitle(), "Series List");
    form.List()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(seen, std::vector<bool>({true, false}));
    // Invert flips each state: {true, false} becomes {false, true}. All then sets every series
    // visible.
    form.Popup(2); // Invert
    EXPECT_EQ(seen, std::vector<bool>({false, true}));
    form.Popup(0); // All
    EXPECT_EQ(form.Visible(), std::vector<bool>({true, true}));

    chart->Plot()->plottable(1)->setVisible(false);
    // Accepting hides the table column of each series whose plottable is hidden. Series 1 maps to
    // column 3 and series 0 to column 2. Called with false, the column shows again.
    chart->SeriesListAccepted(true);
    EXPECT_TRUE(chart->Table()->isColumnHidden(3));
    EXPECT_FALSE(chart->Table()->isColumnHidden(2));
    chart->SeriesListAccepted(false);
    EXPECT_FALSE(chart->Table()->isColumnHidden(3));
}

// What the series list's context menu throws as it opens, and what each of
// its commands throws, is told in a box and logged under the list's title
// and the command: never left to end the program.
TEST_F(ChartDialogsTest, WhatTheSeriesListsMenuThrowsIsToldUnderItsPath)
{
    // The application title becomes the caption of every error box below.
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    TActiveSeriesListForm form({QStringLiteral("Temp"), QStringLiteral("Press")}, {true, true}, [](int, bool) {});
    test::LoggedBoxes logged;
    test::ThrowingMenuSeam seam;
    const auto thrower = [] { throw std::runtime_error("The series list could not be read."); };
    QListWidget &list = *form.List();
    {
        const test::PopupWatch closeAtOnce([](QMenu &) {});
        const auto opened =
            seam.Run(list, 1, thrower, [&list] { emit list.customContextMenuRequested(QPoint(1, 1)); });
        EXPECT_EQ(opened.Guarded, 1);
        EXPECT_FALSE(opened.Escaped);
    }

    QStringList commands;
    // Each pass opens the menu anew and triggers the item at `index` inside the seam. The texts
    // are collected in menu order.
    for (int index = 0; index < 3; ++index) {
        const test::PopupWatch choose([&](QMenu &menu) {
            if (QAction *item = menu.actions().value(index)) {
                commands.append(item->text());
                const auto chosen = seam.Run(*item, 1, thrower, [item] { item->trigger(); });
                EXPECT_EQ(chosen.Guarded, 1) << item->text().toStdString();
                EXPECT_FALSE(chosen.Escaped) << item->text().toStdString();
            }
        });
        emit list.customContextMenuRequested(QPoint(1, 1));
    }
    EXPECT_EQ(commands, (QStringList{QStringLiteral("All"), QStringLiteral("None"), QStringLiteral("Invert")}));
    // Visibility is unchanged; none of the thrown commands took effect.
    EXPECT_EQ(form.Visible(), std::vector<bool>({true, true}));
    const auto boxes = logged.Boxes();
    // Four boxes: one for opening the menu and one for each of the three commands.
    ASSERT_EQ(boxes.size(), 4u);
    for (const auto &box : boxes) {
        EXPECT_EQ(box.Text, QStringLiteral("The series list could not be read."));
        EXPECT_EQ(box.Caption, QStringLiteral("Pelagon 4.00"));
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
    }
    // Each log line is prefixed with the list's title and, for a command, the command's text. The
    // boxes carry the bare message under the application's caption.
    EXPECT_EQ(logged.NewLogLines(), (QStringList{QStringLiteral("Series List: The series list could not be read."),
                                                 QStringLiteral("Series List: All: The series list could not be read."),
                                                 QStringLiteral("Series List: None: The series list could not be read."),
                                                 QStringLiteral("Series List: Invert: The series list could not be read.")}));
}

TEST_F(ChartDialogsTest, EachAxisEndScalesItselfOrStaysFixed)
{
    auto chart = Open(-1);
    const double day = EncodeDate(2026, 12, 10).value;
    TAxisSettings temperature = chart->AxisSettingsOf(1);
    EXPECT_TRUE(temperature.Automatic && temperature.AutoMinimum && temperature.AutoMaximum);
    // The minimum fixed, the maximum left to the chart.
    temperature.Automatic = false;
    temperature.AutoMinimum = false;
    temperature.Minimum = -50;
    chart->ApplyAxisSettings(1, temperature);
    temperature = chart->AxisSettingsOf(1);
    EXPECT_FALSE(temperature.Automatic);
    EXPECT_FALSE(temperature.AutoMinimum);
    EXPECT_TRUE(temperature.AutoMaximum);
    EXPECT_EQ(temperature.Minimum, -50);
    EXPECT_LT(temperature.Maximum, 31);

    // New rows: the automatic ends follow them, the fixed one stays.
    chart->Data().AddRow(31, TDateTime(day + 30 * Minute), {200.0, 50.0});
    chart->RefreshFromData();
    EXPECT_EQ(chart->AxisSettingsOf(1).Minimum, -50);
    EXPECT_GT(chart->AxisSettingsOf(1).Maximum, 200);
    EXPECT_LT(chart->AxisSettingsOf(2).Minimum, 50);
    EXPECT_GT(chart->AxisSettingsOf(0).Maximum, day + 30 * Minute);

    // A template keeps each end as it is: fixed or open.
    const TChartLook look = chart->Look();
    EXPECT_EQ(look.Axes[0].Minimum, -50);
    EXPECT_FALSE(look.Axes[0].Maximum);
    EXPECT_FALSE(look.Axes[1].Minimum || look.Axes[1].Maximum);
    // A fresh chart with only 30 rows takes the fixed -50 but computes its own automatic maximum,
    // which stays below 31.
    auto other = Open(-1);
    other->ApplyLook(look);
    EXPECT_EQ(other->AxisSettingsOf(1).Minimum, -50);
    EXPECT_TRUE(other->AxisSettingsOf(1).AutoMaximum);
    EXPECT_LT(other->AxisSettingsOf(1).Maximum, 31);

    // A fixed start of time: the value axes scale over the rows in view.
    TAxisSettings time = chart->AxisSettingsOf(0);
    // Fixing the time axis at minute 20 limits the view to rows 20..30. There the pressure 100 - i
    // peaks at 80, so axis 2's automatic maximum lands between 79 and 82.
    time.Automatic = false;
    time.AutoMinimum = false;
    time.Minimum = day + 20 * Minute;
    chart->ApplyAxisSettings(0, time);
    EXPECT_EQ(chart->AxisSettingsOf(0).Minimum, day + 20 * Minute);
    EXPECT_GT(chart->AxisSettingsOf(0).Maximum, day + 30 * Minute);
    EXPECT_GT(chart->AxisSettingsOf(2).Maximum, 79); // rows 20..30 of 100 - i
    EXPECT_LT(chart->AxisSettingsOf(2).Maximum, 82);

    // Hiding a series rescales its automatic axis without it.
    chart->Plot()->plottable(1)->setVisible(false);
    // With its only series hidden, axis 2 has nothing to scale over, so reapplying its settings
    // leaves its maximum where it was.
    TAxisSettings pressure = chart->AxisSettingsOf(2);
    chart->ApplyAxisSettings(2, pressure);
    EXPECT_EQ(chart->AxisSettingsOf(2).Maximum, pressure.Maximum) << "no active series: the axis stays";

    // A zoom fixes every end; undoing it gives every end back to the chart.
    chart->ZoomTo(day + 22 * Minute, day + 25 * Minute);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FALSE(chart->AxisSettingsOf(axis).AutoMinimum || chart->AxisSettingsOf(axis).AutoMaximum) << axis;
    chart->UndoZoom();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(chart->AxisSettingsOf(axis).Automatic) << axis;
    EXPECT_GT(chart->AxisSettingsOf(1).Minimum, -10);
}

TEST_F(ChartDialogsTest, TheChartEditorChangesLookAndTextsAtOnceButNoData)
{
    auto chart = Open(7);
    QAction *button = chart->Action(QStringLiteral("EditBtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Chart Edit");

    // The editor applies each setter to the chart at once. No accept is involved anywhere in this
    // test.
    TChartEditor editor(*chart);
    EXPECT_EQ(editor.windowTitle(), "Edit chart");
    editor.SetTitleLines(QStringLiteral("Pond 3"), QStringLiteral("North"));
    EXPECT_EQ(chart->Setup().TitleLine1, "Pond 3");
    const auto *title = qobject_cast<QCPTextElement *>(chart->Plot()->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Pond 3\nNorth");
    editor.SetBackground(qRgb(240, 240, 200));
    EXPECT_EQ(chart->Look().Background, qRgb(240, 240, 200));

    editor.SelectSeries(1);
    editor.SetSeriesColour(qRgb(0, 200, 0));
    EXPECT_EQ(chart->Plot()->plottable(1)->pen().color(), QColor(0, 200, 0));
    // The width 99 is clamped to 10 by the chart, and the editor's own state shows that clamped
    // width rather than the value asked for.
    editor.SetSeriesPen(99, 3);
    EXPECT_EQ(chart->Look().Series[1].PenWidth, 10);
    EXPECT_EQ(chart->Look().Series[1].PenStyle, 3);
    EXPECT_EQ(editor.Edit().Look.Series[1].PenWidth, 10) << "the editor shows what the chart took";
    editor.SetSeriesTitle(QStringLiteral("Druck"));
    EXPECT_EQ(chart->Plot()->plottable(1)->name(), "Druck");
    editor.SetSeriesMarkers(true);
    EXPECT_TRUE(chart->Look().Series[1].Markers);
    // The series is moved onto value axis 0, counted as Look.Axes counts.
    editor.SetSeriesAxis(0);
    EXPECT_EQ(chart->Look().Series[1].Axis, 0);
    editor.SetSeriesVisible(false);
    EXPECT_FALSE(chart->Plot()->plottable(1)->visible());
    // A fresh chart with the same table gives the default look that series 0 must still have.
    EXPECT_EQ(chart->Look().Series[0], Open(7)->Look().Series[0]) << "series 0 is not touched";

    // The editor counts the time axis as 0, so its axis 2 is Look.Axes[1], the pressure axis.
    // AxisTitles lists only the value axes.
    editor.SelectAxis(2);
    editor.SetAxisInverted(true);
    editor.SetAxisGrid(true);
    editor.SetAxisColour(qRgb(10, 20, 30));
    editor.SetAxisTitle(QStringLiteral("bar"));
    EXPECT_TRUE(chart->Look().Axes[1].Inverted);
    EXPECT_TRUE(chart->Look().Axes[1].Grid);
    EXPECT_EQ(chart->Look().Axes[1].Colour, qRgb(10, 20, 30));
    EXPECT_EQ(chart->EditState().AxisTitles, QStringList({"Temperature", "bar"}));
    // Editor axis 0 is the time axis: its title sets the time prefix and the start of the x-axis
    // label.
    editor.SelectAxis(0);
    editor.SetAxisTitle(QStringLiteral("Zeit:"));
    EXPECT_EQ(chart->TimeTitlePrefix(), "Zeit:");
    EXPECT_TRUE(chart->Plot()->xAxis->label().startsWith(QStringLiteral("Zeit: ")));

    // The data: untouched, the gap still a gap.
    EXPECT_EQ(chart->Data().GetNullCount(0), 1);
    EXPECT_EQ(chart->Data().RowCount(), 30);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace pelagon
