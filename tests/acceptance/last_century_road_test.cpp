// A retrieved recorder reconverted into the last century, as a user does it
// through the menus: the start put in "Data Reconvert Definition " with the
// timestamps beyond the connection left out, Reconvert Data > Current, and
// the charts of the .DAT and of the compensated pressure counts (.BPD). The
// rows, the charts' times and their time axes carry the years 1998, 1999 and
// 2000 as the files' two-digit years are read, and a row after midnight its
// new day.
#include "acceptance_fixture.h"

#include "charts/widgets/data_chart.h"
#include "conversion/widgets/data_definition_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>

#include <qcustomplot.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelagon::test {
namespace {

// The software recorder's realistic memory measures every ten minutes.
constexpr int Measurements = 6;

struct TCenturyCase {
    const char *Name;
    QDateTime Start;
    // Each row's date and time as the files write them, the same as a
    // chart's table holds it, and the time axis's title of the charts.
    std::vector<std::string> Rows;
    std::vector<std::string> Charted;
    const char *AxisTitle;
};

void PrintTo(const TCenturyCase &c, std::ostream *out)
{
    *out << c.Name;
}

class LastCenturyRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TCenturyCase> {
protected:
    // The date and time of each row of a result file: one field, or two.
    static std::vector<std::string> RowStamps(const QString &path)
    {
        std::vector<std::string> rows;
        for (QByteArray line : Read(path).split('\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() < 3)
                rows.push_back("<short row>");
            else if (fields[1].contains(' '))
                rows.push_back(fields[1].toStdString());
            else
                rows.push_back((fields[1] + ' ' + fields[2]).toStdString());
        }
        return rows;
    }

    // The times of a chart's table, to the second.
    static std::vector<std::string> ChartStamps(const TData &data)
    {
        std::vector<std::string> stamps;
        for (const TDateTime time : data.GetTimes())
            stamps.push_back(FormatDateTime(u"dd.mm.yyyy hh:nn:ss", time).toStdString());
        return stamps;
    }

    static QString AxisTitle(IDataChartWindow *window)
    {
        auto *chart = dynamic_cast<TDataChart *>(window);
        if (!chart)
            return QStringLiteral("<no chart window>");
        chart->Plot()->replot();
        return chart->Plot()->xAxis->label();
    }
};

TEST_P(LastCenturyRoadTest, ReconvertedIntoTheLastCenturyTheRowsAndChartsKeepTheirYears)
{
    const TCenturyCase &c = GetParam();
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(Measurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    Start(TesselZervaNr, served.Path());
    Core().AutoDataRetrieve = 1;
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
    const QString base = Link().MeasurementBaseName;
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(Choose("RecorderDisconnect1"));

    // A later start: the stored recorder, its latest measurement.
    Restart();
    Core().ViewDatAfterReconversion = true;
    ASSERT_TRUE(Choose("LF1"));
    ASSERT_TRUE(Choose("FileOpenLatestMeasurement"));
    // The connection was today: every measurement of the last century lies before it.
    ASSERT_NE(Link().CurrentClockRecord.PCTime, TDateTime());

    // Edit > Data Reconvert Definition: the start, and no timestamps beyond
    // the connection.
    bool defined = false;
    WhenWindow(QStringLiteral("Data Reconvert Definition "), [&](QWidget &window) {
        auto *form = dynamic_cast<TDRForm *>(&window);
        auto *buttons = window.findChild<QDialogButtonBox *>();
        if (!form || !buttons)
            return false;
        form->StartDate->setDate(c.Start.date());
        form->StartHour->setValue(c.Start.time().hour());
        form->StartMinute->setValue(c.Start.time().minute());
        form->IntervalsFromMid->click();
        form->RemoveFutureTimestamps->setChecked(true);
        buttons->button(QDialogButtonBox::Ok)->click();
        defined = true;
        return true;
    });
    ASSERT_TRUE(Choose("EditReconvertDataDefinition"));
    ASSERT_TRUE(defined) << "the dialog was not shown";
    EXPECT_TRUE(Core().RemoveFutureTimestamps);

    // Reconvert Data > Current: the rows, and the chart on the .DAT.
    const std::size_t chartsBefore = charts->windows.size();
    ASSERT_TRUE(Choose("Current16"));
    EXPECT_EQ(RowStamps(base + ".DAT"), c.Rows);
    EXPECT_EQ(RowStamps(base + ".BPD"), c.Rows);
    ASSERT_EQ(charts->windows.size(), chartsBefore + 1) << "no chart window opened on the reconverted .DAT";
    // The chart reads the two-digit years back as the conversion dated them.
    ASSERT_TRUE(charts->windows.back());
    EXPECT_EQ(ChartStamps(charts->windows.back()->Data()), c.Charted);
    EXPECT_EQ(AxisTitle(charts->windows.back()).toStdString(), c.AxisTitle);

    // View > Data Trend and Table > the compensated pressure counts, Current: its
    // table's date-times, after midnight on the new day.
    ASSERT_TRUE(Choose("ViewPressCorrCurrent"));
    ASSERT_EQ(charts->windows.size(), chartsBefore + 2) << "no chart window opened on the .BPD";
    ASSERT_TRUE(charts->windows.back());
    EXPECT_EQ(ChartStamps(charts->windows.back()->Data()), c.Charted);
    EXPECT_EQ(AxisTitle(charts->windows.back()).toStdString(), c.AxisTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LastCenturyRoadTest,
    ::testing::Values(
        TCenturyCase{"In1998AcrossAMidnight",
                     QDateTime(QDate(1998, 6, 15), QTime(23, 35)),
                     {"15.06.98 23:35:00", "15.06.98 23:45:00", "15.06.98 23:55:00", "16.06.98 00:05:00",
                      "16.06.98 00:15:00", "16.06.98 00:25:00"},
                     {"15.06.1998 23:35:00", "15.06.1998 23:45:00", "15.06.1998 23:55:00", "16.06.1998 00:05:00",
                      "16.06.1998 00:15:00", "16.06.1998 00:25:00"},
                     "Measurement time: 1998-06-15 - 1998-06-16"},
        TCenturyCase{"From1999Into2000",
                     QDateTime(QDate(1999, 12, 31), QTime(23, 35)),
                     {"31.12.99 23:35:00", "31.12.99 23:45:00", "31.12.99 23:55:00", "01.01.00 00:05:00",
                      "01.01.00 00:15:00", "01.01.00 00:25:00"},
                     {"31.12.1999 23:35:00", "31.12.1999 23:45:00", "31.12.1999 23:55:00", "01.01.2000 00:05:00",
                      "01.01.2000 00:15:00", "01.01.2000 00:25:00"},
                     "Measurement time: 1999-12-31 - 2000-01-01"}),
    [](const ::testing::TestParamInfo<TCenturyCase> &info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelagon::test
