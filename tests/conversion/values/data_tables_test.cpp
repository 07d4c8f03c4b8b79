/*
 * Tests CreateDataTables, which reads the recorder model's section of a setup file and fills
 * TDataTables with one TData per listed kind that has columns, named after the data file with that
 * kind's extension. Every other slot is emptied, including slots filled before the call.
 */
#include "conversion/values/data_tables.h"

#include "conversion_fixture.h"
#include "platform/ini_file.h"

namespace pelagon {
namespace {

class DataTables : public FreshConversion {};

TEST_F(DataTables, OneTableForEachListedKindWithColumns)
{
    // DAB holds two column definitions joined by a backslash, hence two columns. DAT is listed as
    // "<New>" with no columns, and VOH appears only under the other model's section.
    const IniFile setup = IniFile::FromText(
        u"[Tessel sarvo]\r\n"
        u"BPD=##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t2\r\n"
        u"DAT=<New>\r\n"
        u"DAB=##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t1\\##\tSeries\t1\t%Ps(%Pu)\tclBlue\t1\t%Ps(%Pu)\t%Pd\r\n"
        u"ONL=##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t2\r\n"
        u"[Tessel hulma]\r\n"
        u"VOH=##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t2\r\n");
    TCurrentLogger &recorder = Core().CurrentLogger;
    // The model decides which section is read.
    recorder.Model = TesselSarvoNr;
    recorder.Serial = 57;

    TDataTables tables;
    // Filling every slot first shows that slots without a listed kind are reset, not left over
    // from a previous conversion.
    for (auto &table : tables)
        table = std::make_unique<TData>(); // a previous conversion's tables
    CreateDataTables(setup, recorder, QStringLiteral("/data/M0057/0M0057.DAT"), tables);

    // BPD, VOH, BPI, DAT, DAB: only the listed kinds that end with columns.
    ASSERT_TRUE(tables[0]);
    EXPECT_EQ(tables[0]->ColumnCount(), 1);
    EXPECT_EQ(tables[0]->OutputFileName(), QStringLiteral("/data/M0057/0M0057.BPD"));
    EXPECT_FALSE(tables[1]) << "listed for another model only";
    EXPECT_FALSE(tables[2]) << "not listed: the old table is gone";
    EXPECT_FALSE(tables[3]) << "listed without columns";
    ASSERT_TRUE(tables[4]);
    EXPECT_EQ(tables[4]->ColumnCount(), 2);
    EXPECT_EQ(tables[4]->OutputFileName(), QStringLiteral("/data/M0057/0M0057.DAB"));
}

TEST_F(DataTables, ARecorderWithoutASectionGetsNoTables)
{
    // The only section belongs to another model, so every slot ends empty, including the one
    // filled before the call.
    const IniFile setup = IniFile::FromText(u"[Tessel hulma]\r\nBPD=##\tSeries\t0\tT\tclRed\t0\tT\t2\r\n");
    Core().CurrentLogger.Model = TesselSarvoNr;
    TDataTables tables;
    tables[0] = std::make_unique<TData>();
    CreateDataTables(setup, Core().CurrentLogger, QStringLiteral("0M0057.DAT"), tables);
    for (const auto &table : tables)
        EXPECT_FALSE(table);
}

} // namespace
} // namespace pelagon
