/*
 * Tests two things. First, that TData's header lines parse into a TChartSetupState of axes,
 * series, column captions, decimals, titles and PU settings. Second, that TDataTableModel shows a
 * TData as a Qt table model, with a number column, a time column and one column per series. The
 * model reports a large table to its views in batches of RowsAtATime rows, and counts rows added
 * to the table only after RowsAppended.
 */
#include "charts/setup/chart_setup_state.h"
#include "charts/table/data_table_model.h"

#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ChartSetupState, HeaderLinesBuildAxesSeriesAndTitle)
{
    TData table;
    table.AddAxisLine(0, QStringLiteral("Temperature"), qRgb(255, 0, 0), false);
    table.AddAxisLine(1, QStringLiteral("Pressure"), qRgb(0, 0, 255), true);
    table.SetColumnCount(3);
    // The last argument sets the column's decimals, 3 here.
    table.AddSeriesLine(0, QStringLiteral("Temp"), qRgb(255, 0, 0), 0, QStringLiteral("T(°C)"), 3);
    // The last field of a raw series line is its decimals: "x" falls back to 2, and 7 is kept but
    // formatted with 5 places.
    table.AddHeaderLine(QStringLiteral("##\tSeries\t1\tPress\tclBlue\t1\tP\tx"));
    table.AddHeaderLine(QStringLiteral("##\tSeries\t2\tSalt\tclBlue\t1\tS\t7"));
    table.AddChartLine(QStringLiteral("Line one"));
    // PUText joins labelled lines with "\r", and the fourth value is left bare.
    table.AddPUSettingsLine(QStringLiteral("60"), QStringLiteral("12.5"), QStringLiteral("x"), QStringLiteral("15"));

    // The state is sized by the column count before the header lines fill it.
    TChartSetupState state(table.ColumnCount());
    table.ParseHeaderLines(state);
    ASSERT_EQ(state.Axes.size(), 2u);
    EXPECT_TRUE(state.Axes[1].Inverted);
    EXPECT_EQ(state.Series[1].AxisIndex, 1);
    EXPECT_EQ(state.ColumnCaptions[0], QStringLiteral("T(°C)"));
    EXPECT_EQ(state.Decimals[0], 3);
    EXPECT_EQ(state.Decimals[1], 2); // "x" is no number
    EXPECT_EQ(DecimalFormat(state.Decimals[2]), QStringLiteral("0.00000")); // above 5 shows 5
    EXPECT_EQ(state.TitleLine1, QStringLiteral("Line one"));
    EXPECT_TRUE(state.TitleLine2.isEmpty());
    EXPECT_TRUE(state.PUActive);
    EXPECT_EQ(state.PUText, QStringLiteral("Reference temperature  (°C): 60\rPasteurisation results (PU): 12.5\r"
                                           "Pasteurisation time   (min): x\r15"));
}

TEST(DataTableModel, CellsReadTheTableArrays)
{
    TData table;
    table.SetColumnCount(2);
    std::vector<QString> captions{QStringLiteral("A"), QStringLiteral("B")};
    std::vector<std::uint8_t> decimals{1, 3};
    TDataTableModel model(table, captions, decimals);
    // An empty table still shows one row, reading "N/A".
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.CellText(0, 0), QStringLiteral("N/A"));
    // Section 0 is the number and section 1 the time, so data columns start at 2 and caption "A"
    // is section 2.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("A"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));

    table.AddRow(7, EncodeDateTime(2026, 12, 10, 8, 30, 0, 0), {2.26, std::nullopt});
    table.AddRow(8, EncodeDateTime(2026, 12, 10, 8, 31, 0, 0), {std::nullopt, 1.0});
    // The model counts the new rows only once RowsAppended is called.
    model.RowsAppended();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CellText(0, 0), QStringLiteral("7"));
    // 2.26 at one decimal reads "2.3".
    EXPECT_EQ(model.CellText(0, 2), QStringLiteral("2.3")); // one decimal
    EXPECT_EQ(model.CellText(0, 3), QString());              // missing: empty, not 0
    EXPECT_EQ(model.CellText(1, 2), QString());
    EXPECT_EQ(model.CellText(1, 3), QStringLiteral("1.000"));
    EXPECT_EQ(model.CellText(1, 1), FormatDateTime(u"ddddd tt", EncodeDateTime(2026, 12, 10, 8, 31, 0, 0)));
}

TEST(DataTableModel, ViewsAreToldOfALargeTablesRowsAsTheyNeedThem)
{
    constexpr int Step = TDataTableModel::RowsAtATime;
    TData table;
    table.SetColumnCount(1);
    const auto fill = [&table](int rows) {
        for (int row = table.RowCount(); row < rows; ++row)
            table.AddRow(static_cast<std::uint32_t>(row + 1), TDateTime(46000.0 + row / 86400.0), {row * 0.5});
    };
    fill(2 * Step + 10);
    std::vector<QString> captions{QStringLiteral("A")};
    std::vector<std::uint8_t> decimals{1};
    TDataTableModel model(table, captions, decimals);
    // A view is first told of only Step rows, while TableRows counts the whole table.
    EXPECT_EQ(model.rowCount(), Step);
    EXPECT_EQ(model.TableRows(), 2 * Step + 10);
    // Every row of the table has its text, told of or not.
    EXPECT_EQ(model.CellText(2 * Step + 9, 0), QStringLiteral("131082"));
    EXPECT_EQ(model.CellText(2 * Step + 9, 2), QStringLiteral("65540.5"));
    EXPECT_EQ(model.CellText(2 * Step + 10, 0), QStringLiteral("N/A"));

    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    // Each fetchMore adds up to Step rows, and the second adds only the last 10.
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 2 * Step);
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 2 * Step + 10);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    // Rows appended to a table shown whole are shown; to one shown in part
    // they wait until they are needed.
    fill(2 * Step + 12);
    model.RowsAppended();
    EXPECT_EQ(model.rowCount(), 2 * Step + 12);

    // This model shows only its first Step rows, so rows appended later are not shown until asked
    // for.
    TDataTableModel later(table, captions, decimals);
    fill(2 * Step + 20);
    later.RowsAppended();
    EXPECT_EQ(later.rowCount(), Step);
    EXPECT_EQ(later.TableRows(), 2 * Step + 20);
    // ShowRow(r) raises rowCount to r+1 so that row r exists for the view.
    later.ShowRow(Step + 3);
    EXPECT_EQ(later.rowCount(), Step + 4);
    later.ShowRow(5 * Step); // beyond the table: up to its last row
    EXPECT_EQ(later.rowCount(), 2 * Step + 20);
}

} // namespace
} // namespace pelagon
