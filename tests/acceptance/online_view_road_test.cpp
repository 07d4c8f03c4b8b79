// Recorder > "&Online Measurements" for each recorder type of the edition
// that has an online view: a few readings come in, one row (and its echo)
// per reading the recorder answered, and the view closes with the link free.
// The user's waiting between polls is shortened; the polls themselves are
// the program's own.
#include "acceptance_fixture.h"

#include "charts/widgets/data_chart.h"
#include "charts/widgets/online_frame.h"
#include "charts/widgets/online_window.h"
#include "core/model/type_families.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace pelagon::test {
namespace {

constexpr int Readings = 3;
constexpr std::uint8_t ReadingCommand = 0x02;
// The echo lines of the readings so far: a temperature and pressure reading
// is echoed as three byte lines; a temperature-only recorder packs two
// readings into three, the first of them at once with an empty partner.
int EchoLines(int readings)
{
    return Core().CurrentLogger.IsTVariant() ? 3 * ((readings + 1) / 2) : 3 * readings;
}

std::vector<TLoggerType> OnlineTypes()
{
    std::vector<TLoggerType> types;
    std::copy_if(Edition3AllowedTypes.begin(), Edition3AllowedTypes.end(), std::back_inserter(types),
                 [](TLoggerType type) { return HasOnlineMeasurement[type]; });
    return types;
}

class OnlineViewRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {
protected:
    // Readings the recorder was asked for since `from` commands.
    int ReadingsAsked(const sim::TRecorderSim &recorder, std::size_t from) const
    {
        const std::vector<std::uint8_t> commands = recorder.Commands();
        return static_cast<int>(std::count(commands.begin() + static_cast<std::ptrdiff_t>(from), commands.end(),
                                           ReadingCommand));
    }
};

TEST_P(OnlineViewRoadTest, AFewReadingsThenTheViewCloses)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    TMainForm &mainForm = Start(type, served.Path());
    Core().AutoDataRetrieve = 1;
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    const std::size_t commandsBefore = recorder.Commands().size();
    const std::size_t chartsBefore = charts->windows.size();

    // The types with a window of their own run it inside the command: the
    // user watches a few readings, presses "Quit", then "Close".
    QString memo;
    WhenWindow(QStringLiteral("OnLMeasForm"), [&](QWidget &window) {
        auto *lines = window.findChild<QTextEdit *>(QStringLiteral("M"));
        auto *quit = window.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
        if (!lines || !quit)
            return true;
        if (ReadingsAsked(recorder, commandsBefore) < Readings)
            return false;
        quit->click();
        return true;
    });

    ASSERT_TRUE(Choose("MeasOnline"));
    if (QWidget *window = ShownWindow(QStringLiteral("OnLMeasForm"))) {
        // The window's run is over: its readings went to the .ONL, which
        // opened in a chart.
        memo = window->findChild<QTextEdit *>(QStringLiteral("M"))->toPlainText();
        const int asked = ReadingsAsked(recorder, commandsBefore);
        EXPECT_GE(asked, Readings);
        ASSERT_EQ(charts->windows.size(), chartsBefore + 1) << "no chart on the .ONL; memo: " << memo.toStdString();
        ASSERT_FALSE(charts->rows.empty());
        EXPECT_EQ(charts->rows.back(), asked) << memo.toStdString();
        EXPECT_GE(memo.count(u'\n') + 1, asked) << memo.toStdString();
        window->findChild<QPushButton *>(QStringLiteral("Clbut"))->click();
        EXPECT_FALSE(window->isVisible());
    } else {
        // A frame docked in a chart window: the polls run while the user
        // watches, then "Exit".
        ASSERT_EQ(charts->windows.size(), chartsBefore + 1) << "no online chart opened";
        auto *chart = dynamic_cast<TDataChart *>(charts->windows.back());
        ASSERT_TRUE(chart);
        QPointer<TOnlTarnel2Frame> frame = chart->findChild<TOnlTarnel2Frame *>();
        ASSERT_TRUE(frame) << "no online frame in the chart window";
        EXPECT_TRUE(Shell().OnlineRunning);
        frame->Timer()->setInterval(20);
        const TData &shown = chart->Data();
        ASSERT_TRUE(RunUntil([&] { return shown.RowCount() >= Readings; }, std::to_string(Readings) + " rows"))
            << "rows: " << shown.RowCount() << " readings asked: " << ReadingsAsked(recorder, commandsBefore);
        frame->Timer()->stop();
        // The poll on its way, if any, comes back and its reading is in
        // before the rows are counted.
        ASSERT_TRUE(RunUntil([&] { return !frame->Polling(); }, "the end of the poll on its way"));
        EXPECT_TRUE(RunUntil([&] { return shown.RowCount() >= ReadingsAsked(recorder, commandsBefore); },
                             "a row for each reading asked"));
        const int rows = shown.RowCount();
        const QString echo = frame->Logic().EchoFileName();
        EXPECT_EQ(rows, ReadingsAsked(recorder, commandsBefore));
        EXPECT_EQ(LineCount(echo), EchoLines(rows))
            << echo.toStdString() << ":\n" << Read(echo).toStdString();
        // The temperatures the recorder sent: a slow wave about 15 degrees.
        const std::span<const double> temperatures = shown.GetColumnValues(0);
        for (int i = 0; i < rows; ++i)
            EXPECT_NEAR(temperatures[static_cast<std::size_t>(i)], 15.0, 1.5) << "row " << i;
        const QString saved = frame->Logic().FilePath(2);
        frame->ExitButton()->click();
        ASSERT_TRUE(RunUntil([&] { return !frame && !Shell().OnlineRunning; }, "the online view's close on Exit"));
        // The frame's end saved the readings: its .ONL holds each row.
        const QString online = QString::fromLatin1(Read(saved));
        EXPECT_TRUE(online.contains(QStringLiteral("#D\tData:\t%1\t").arg(rows))) << online.toStdString();
        EXPECT_EQ(online.count(QRegularExpression(QStringLiteral("\r\n\\d+\t"))), rows) << online.toStdString();
    }

    // The link is free and the recorder menu answers again.
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(mainForm.Menu(QStringLiteral("Recorder1"))->isEnabled());
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("MeasOnline")->isEnabled());
    EXPECT_TRUE(Core().RecorderOnLine);
}

// File > Exit ends the program whatever online view runs or stays open:
// the run ends with the readings it took in the file, its window or frame
// goes, the port closes and the main window's close lets the program end.
struct ExitCase {
    const char *Name;
    TLoggerType Type;
    bool Frame;     // the type's view is a frame in a chart window
    bool QuitFirst; // the user pressed "Quit" before (windows only)
};

class OnlineExitRoadTest : public OnlineViewRoadTest {};

TEST_F(OnlineExitRoadTest, ExitEndsTheOnlineRunItsWindowAndThePort)
{
    const ExitCase cases[] = {
        {"window running", TesselSarvoFNr, false, false},
        {"window after Quit", TesselSarvoFNr, false, true},
        {"frame running", TesselZervaNr, true, false},
    };
    for (const ExitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        sim::TRecorderSim recorder(c.Type, Serial);
        testing::ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        TMainForm &mainForm = Start(c.Type, served.Path());
        Core().AutoDataRetrieve = 1;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        int closed = 0;
        QObject::connect(&mainForm, &TMainForm::Closed, [&closed] { ++closed; });
        const std::size_t commandsBefore = recorder.Commands().size();
        const std::size_t chartsBefore = charts->windows.size();
        const bool frame = c.Frame;

        QString onlineFile;
        if (!frame) {
            // The user acts once; the exit's own waiting may call the step
            // again before it returns.
            auto acted = std::make_shared<bool>(false);
            WhenWindow(QStringLiteral("OnLMeasForm"), [this, acted, &recorder, commandsBefore,
                                                       quitFirst = c.QuitFirst](QWidget &window) {
                if (*acted)
                    return true;
                if (ReadingsAsked(recorder, commandsBefore) < Readings)
                    return false;
                *acted = true;
                if (quitFirst)
                    window.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
                else
                    form->MenuAction("FileExit1")->trigger();
                return true;
            });
        }
        ASSERT_TRUE(Choose("MeasOnline"));
        if (frame) {
            ASSERT_EQ(charts->windows.size(), chartsBefore + 1);
            auto *chart = dynamic_cast<TDataChart *>(charts->windows.back());
            ASSERT_TRUE(chart);
            QPointer<TOnlTarnel2Frame> running = chart->findChild<TOnlTarnel2Frame *>();
            ASSERT_TRUE(running);
            running->Timer()->setInterval(20);
            ASSERT_TRUE(
                RunUntil([&] { return chart->Data().RowCount() >= Readings; }, std::to_string(Readings) + " rows"));
            onlineFile = running->Logic().FilePath(2);
            mainForm.MenuAction("FileExit1")->trigger();
            EXPECT_FALSE(running);
        } else {
            if (c.QuitFirst) {
                ASSERT_TRUE(ShownWindow(QStringLiteral("OnLMeasForm")));
                mainForm.MenuAction("FileExit1")->trigger();
            }
            // No chart of the .ONL opens while the program ends, unless the
            // user's "Quit" ended the run before.
            EXPECT_EQ(charts->windows.size(), chartsBefore + (c.QuitFirst ? 1 : 0));
        }
        Settle();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(ShownWindow(QStringLiteral("OnLMeasForm")));
        EXPECT_FALSE(Shell().OnlineRunning);
        EXPECT_FALSE(ComForm().RecorderPort().IsOpen());
        if (frame) {
            // The frame's end saved every reading it took.
            const QString online = QString::fromLatin1(Read(onlineFile));
            EXPECT_TRUE(online.contains(QStringLiteral("#D\tData:\t"))) << online.toStdString();
        }
        EndProgram();
        CloseRecorderPort();
    }
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, OnlineViewRoadTest, ::testing::ValuesIn(OnlineTypes()),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
