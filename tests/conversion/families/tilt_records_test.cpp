/*
 * Drives ConvertTiltKindRecord end to end for each tilt-family recorder. The fixture opens one
 * FileWriter per output extension in a temporary directory, wires the writers into the record
 * outputs and the tilt state, and fixes the start time. Each test picks a model and firmware with
 * Recorder and feeds bytes as decimal lines through TDadSource and TDownloadReader. Where the pass
 * would, it pre-reads the leading triple. It then converts one or more records, commits the files
 * and compares whole rows, so the expected rows trace counts through centring, scaling, angles and
 * headings.
 */
#include "conversion/families/tilt_records.h"

#include "conversion/intervals/time_stepping.h"
#include "conversion/readers/download_readers.h"
#include "conversion_fixture.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <vector>
#include <string>

namespace pelagon {
namespace {

// Each value becomes a decimal line ending in CRLF, the text form OpenBytes is given throughout
// these tests.
std::string DadValues(std::initializer_list<int> values)
{
    std::string text;
    for (const int v : values)
        text += std::to_string(v) + "\r\n";
    return text;
}

// A 16-bit word as the tilt recorders store it: low byte, then high byte.
std::string Word16(int word)
{
    return DadValues({word & 0xFF, word >> 8});
}

// A pass of the angle recorders with zero temperature and pressure sets, so
// those columns read 0 and the rows show the angles.
class TiltRecords : public FreshConversion {
protected:
    // Date order 0 yields the dd.mm.yy stamps seen in the rows. The interval plan puts successive
    // records one second apart (10:00:00, then 10:00:01).
    void SetUp() override
    {
        FreshConversion::SetUp();
        CoreState &core = Core();
        core.DataFilePrefs.DateOrderPref = 0;
        core.AngleUnits = {2, 1};
        SetDateRecord(core.Timing.InitiationDate, 2015, 3, 4, 10, 0, 0);
        core.Timing.StartDelay = 0;
        TIntervalPlan &plan = Conversion().IntervalPlan;
        plan.Rows.fill({1, 0});
        plan.Order.fill(1);
        TOutOfRangeSettings &oor = Conversion().OutOfRange;
        // Every angle's lower limit becomes -180, so the negative angles in these tests are not
        // flagged.
        for (TUvLimits &limits : oor.AngleUV)
            limits.Low = -180;

        // ASSERT inside SetUp stops the test if any output file fails to open.
        for (const char *ext : {"DAB", "DAT", "OOR", "TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "BAD"})
            ASSERT_TRUE(files_[ext].open(dir_.filePath(QStringLiteral("x.") + QLatin1StringView(ext))));
        out_.Dab = &files_["DAB"];
        out_.Dat = &files_["DAT"];
        out_.Oor = &files_["OOR"];
        out_.Format = {'\t', '.'};
        // The order of this list fixes which writer receives which kind of row.
        tilt_.Files = {&files_["TNR"], &files_["ACC"], &files_["MNR"], &files_["MHN"],
                       &files_["MAG"], &files_["BMD"], &files_["BAD"]};
        // Only the A90 path is set here. The A90 table itself appears once a three-axis sample is
        // converted and is written out by FinishTiltPass.
        tilt_.A90FileName = dir_.filePath(QStringLiteral("x.A90"));
        tilt_.RecorderText = QStringLiteral("7T-1");
    }

    // The model and firmware are kept in both the core logger and the tilt state so the two agree.
    // Each test still passes the same pair to its TDownloadReader.
    void Recorder(TLoggerType type, std::uint8_t firmware)
    {
        Core().CurrentLogger.Model = type;
        Core().CurrentLogger.FirmwareVersion = firmware;
        tilt_.Type = type;
        tilt_.Firmware = firmware;
    }

    // Commits the file and gives its lines.
    std::vector<std::string> Lines(const char *ext)
    {
        // Rows are read from disk, so the file must be committed first.
        FileWriter &file = files_[ext];
        const QString path = file.path();
        EXPECT_TRUE(file.commit());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Splitting after the final newline leaves an empty last piece, which is removed. An empty
        // file therefore gives an empty vector.
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeLast();
        std::vector<std::string> texts;
        for (QByteArray &line : lines) {
            line.chop(1); // "\r"
            texts.push_back(line.toStdString());
        }
        return texts;
    }

    // The pass's pre-read: a triple, its words, and the temperature step.
    std::pair<std::uint16_t, std::uint16_t> PreRead(TDownloadReader &reader)
    {
        EXPECT_TRUE(reader.ReadDadTriple());
        const auto &b = reader.B;
        // Each word takes a low byte plus four high bits from the third byte's nibbles. For bytes
        // 100, 188, 0x20 this gives a = 100 and w = 188 + 2·256 = 700.
        const std::uint16_t a = static_cast<std::uint16_t>(b[0] + 256 * (b[2] & 15));
        const std::uint16_t w = static_cast<std::uint16_t>(b[1] + 256 * (b[2] >> 4));
        // The temperature step runs before the record conversion, in the order the pass uses.
        ConvertRecordTemperature(pass_, 0, a);
        return {a, w};
    }

    // dir_ is declared before files_, so the writers are destroyed before the temporary directory
    // is removed.
    QTemporaryDir dir_;
    std::map<std::string, FileWriter> files_;
    TRecordOutputs out_;
    TRecordPass pass_;
    TTiltState tilt_;
};

TEST_F(TiltRecords, Vostrel3DBelowFirmware4WritesTheRawWordsInTheirColumns)
{
    Recorder(Vostrel3DNr, 3);
    Conversion().Angles.RawAngles = true;
    // Temperature 100, Z 700; then Y = 10 + 256, X = 20 + 512.
    TDadSource source;
    // Y = 10 + 256·(0x21 & 15) = 266 and X = 20 + 256·(0x21 >> 4) = 532. DAB therefore lists 100,
    // 532, 266, 700.
    source.OpenBytes(DadValues({100, 188, 0x20, 10, 20, 0x21}));
    TDownloadReader reader(source, nullptr, Vostrel3DNr, 3);
    const auto [a, b] = PreRead(reader);
    ASSERT_TRUE(ConvertTiltKindRecord(5, pass_, out_, tilt_, reader, a, b, TTiltRecordForm::Full));
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t100\t532\t266\t700"}));
    // With raw angles on below firmware 4, no angle is computed and the DAT angle columns read
    // 0.0.
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t0.000\t0.0\t0.0\t0.0"}));
}

TEST_F(TiltRecords, Vostrel3DFromFirmware4ReadsNinetyDegreesAtTheZero)
{
    Recorder(Vostrel3DNr, 4);
    // Each axis zero equals its read count, so every axis sits at its zero and reads 90 degrees.
    tilt_.AngleAxes = {TTiltAxis{532, 100, 900}, TTiltAxis{266, 100, 900}, TTiltAxis{700, 100, 900}};
    TDadSource source;
    source.OpenBytes(DadValues({100, 188, 0x20, 10, 20, 0x21}));
    TDownloadReader reader(source, nullptr, Vostrel3DNr, 4);
    const auto [a, b] = PreRead(reader);
    ASSERT_TRUE(ConvertTiltKindRecord(5, pass_, out_, tilt_, reader, a, b, TTiltRecordForm::Full));
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t0.000\t90.0\t90.0\t90.0"}));
}

TEST_F(TiltRecords, PitchAndRollAtTheZeroReadLevel)
{
    Recorder(TesselPRNr, 2);
    tilt_.AngleAxes = {TTiltAxis{2000, 1500, 2500}, TTiltAxis{2100, 1600, 2600}};
    TDadSource source;
    TDownloadReader reader(source, nullptr, TesselPRNr, 2);
    // A secondary-interval record: the pre-read words are X and Y.
    ASSERT_TRUE(ConvertTiltKindRecord(6, pass_, out_, tilt_, reader, 2000, 2350, TTiltRecordForm::AngleOnly));
    // AngleOnly and TemperaturePressureOnly records count as interval records. Full records do
    // not.
    EXPECT_EQ(pass_.IntervalRecordCount, 1);
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t____\t____\t2000\t2350"}));
    // Roll: a quarter span up, -ArcSin(0.5).
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t____\t____\t0.0\t-30.0"}));
}

TEST_F(TiltRecords, CompassHeadingsAndSixteenPointSectors)
{
    Recorder(TesselCompassNr, 2);
    tilt_.AngleAxes = {TTiltAxis{2000, 1000, 3000}, TTiltAxis{2000, 1000, 3000}};
    TDadSource source;
    TDownloadReader reader(source, nullptr, TesselCompassNr, 2);
    // The centred counts are (1000, -194) and (1000, 213), giving headings 11 and 348. The
    // sixteen-point sectors are 22.5 degrees wide, so 348 lands in sector 338 (337.5 rounded) and
    // 11 in sector 0.
    ASSERT_TRUE(ConvertTiltKindRecord(7, pass_, out_, tilt_, reader, 3000, 1806, TTiltRecordForm::AngleOnly));
    ASSERT_TRUE(ConvertTiltKindRecord(7, pass_, out_, tilt_, reader, 3000, 2213, TTiltRecordForm::AngleOnly));
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{"1\t04.03.15 10:00:00\t____\t____\t11\t0",
                                               "2\t04.03.15 10:00:01\t____\t____\t348\t338"}));
}

TEST_F(TiltRecords, HeadingOffsetBeyondATurnStillGivesAHeading)
{
    Recorder(TesselCompassNr, 2);
    tilt_.AngleAxes = {TTiltAxis{2000, 1000, 3000}, TTiltAxis{2000, 1000, 3000}};
    // The conversion applies the compass offset.
    Conversion().Applied.CompassOffset = true;
    // 11 + 725 = 736 wraps by whole turns to 16, which lies in sector 23 (22.5 rounded).
    Conversion().Angles.Offset[0] = 725; // two turns and 5°, as a settings file may hold it
    TDadSource source;
    TDownloadReader reader(source, nullptr, TesselCompassNr, 2);
    ASSERT_TRUE(ConvertTiltKindRecord(7, pass_, out_, tilt_, reader, 3000, 1806, TTiltRecordForm::AngleOnly));
    EXPECT_EQ(tilt_.Magnetic.Heading, 16);
    EXPECT_EQ(tilt_.Magnetic.DirectionText, "23");
    Conversion().Angles.Offset[0] = -30;
    // 11 - 30 = -19 wraps to 341.
    ASSERT_TRUE(ConvertTiltKindRecord(7, pass_, out_, tilt_, reader, 3000, 1806, TTiltRecordForm::AngleOnly));
    EXPECT_EQ(tilt_.Magnetic.Heading, 341);
}

// Type 19 below firmware 5: acceleration g = (0.5, -0.5, 1), field n = (1, -0.2, 0).
class MagneticRecord : public TiltRecords {
protected:
    void SetUp() override
    {
        TiltRecords::SetUp();
        Recorder(TesselMagneticNr, 4);
        // The half ranges are 1000 for the angle axes and 5000 for the field axes. Each count
        // minus 20000, divided by its half range, gives the g and n stated above.
        tilt_.AngleAxes.fill(TTiltAxis{20000, 19000, 21000});
        tilt_.MagneticAxes.fill(TTiltAxis{20000, 15000, 25000});
    }

    static std::string AngleWords() { return Word16(20500) + Word16(19500) + Word16(21000); }
    static std::string FieldWords() { return Word16(25000) + Word16(19000) + Word16(20000); }
};

TEST_F(MagneticRecord, FullRecordWritesEveryFile)
{
    TDadSource source;
    source.OpenBytes(DadValues({100, 200, 0}) + AngleWords() + FieldWords());
    TDownloadReader reader(source, nullptr, TesselMagneticNr, 4);
    const auto [a, b] = PreRead(reader);
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, a, b, TTiltRecordForm::Full));
    // A Full record is not counted as an interval record.
    EXPECT_EQ(pass_.IntervalRecordCount, 0);

    const std::string head = "1\t04.03.15 10:00:00\t";
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{head + "100\t200\t20500\t19500\t21000\t25000\t19000\t20000"}));
    // Angles of g before the sum correction: -24.1, 24.1, 54.7; heading
    // -ArcTan(-0.2) = 11.3 in sector "0"; the field is level: inclination 0.
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{head + "0.000\t0.00\t-24.1\t24.1\t54.7\t11\t0\t0"}));
    // TNR carries the count magnitude 1225 twice and the centred counts (500, -500, 1000) twice.
    EXPECT_EQ(Lines("TNR"), (std::vector<std::string>{head + "1225\t1225\t500\t-500\t1000\t500\t-500\t1000"}));
    EXPECT_EQ(Lines("ACC"), (std::vector<std::string>{head + "12.03\t4.91\t-4.91\t9.82"}));
    EXPECT_EQ(Lines("BAD"), (std::vector<std::string>{head + "20500\t19500\t21000\t____\t____\t____"}));
    // |n| = 1.0198; round |c| of (5000, -1000, 0) is 5099.
    EXPECT_EQ(Lines("MNR"), (std::vector<std::string>{head + "1020\t5099\t1000\t-200\t0\t5000\t-1000\t0"}));
    EXPECT_EQ(Lines("MHN"), (std::vector<std::string>{head + "1000\t-200\t1020"}));
    EXPECT_EQ(Lines("MAG"), (std::vector<std::string>{head + "53416\t52379\t-10476\t0"}));
    // No regulation constants: the regulated counts equal the raw ones.
    EXPECT_EQ(Lines("BMD"), (std::vector<std::string>{head + "25000\t19000\t20000\t0\t0\t0"}));
    // An empty OOR file shows that no count was out of range.
    EXPECT_TRUE(Lines("OOR").empty()) << "16-bit counts are inside the full scale";

    // The A90 table is created on the first three-axis sample and gets one row per sample.
    ASSERT_TRUE(tilt_.A90);
    EXPECT_EQ(tilt_.A90->Rows().size(), 1u);
    EXPECT_EQ(tilt_.A90->Rows()[0].TimeText, QStringLiteral("04.03.15 10:00:00"));
    // The heading is kept for the next record's north snapping.
    EXPECT_EQ(tilt_.PreviousHeading, 11);
    // FinishTiltPass writes the A90 table to the file named in SetUp.
    EXPECT_TRUE(FinishTiltPass(tilt_));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("x.A90"))));
}

TEST_F(MagneticRecord, AngleOnlyRecordLeavesTemperatureAndPressureOut)
{
    Conversion().Angles.SumCorrection = true;
    TDadSource source;
    source.OpenBytes(AngleWords() + FieldWords());
    TDownloadReader reader(source, nullptr, TesselMagneticNr, 4);
    // The pre-read words are 0 because an AngleOnly record takes every word from the stream.
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    EXPECT_EQ(pass_.IntervalRecordCount, 1);
    const std::string head = "1\t04.03.15 10:00:00\t";
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{head + "____\t____\t20500\t19500\t21000\t25000\t19000\t20000"}));
    // The sum correction spreads 90° over the three angles.
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{head + "____\t____\t-21.1\t21.1\t47.9\t11\t0\t0"}));
    const auto &row = tilt_.A90->Rows()[0].Values;
    // The sum is taken over magnitudes. Before the correction it is 24.1 + 24.1 + 54.7 ≈ 103, and
    // after it 21.1 + 21.1 + 47.9 ≈ 90.
    EXPECT_EQ(row[6], 103) << "the sum before";
    EXPECT_EQ(row[7], 90) << "and after the correction";
}

TEST_F(MagneticRecord, TemperaturePressureRecordLeavesTheAnglesOut)
{
    TDadSource source;
    source.OpenBytes(DadValues({100, 200, 0}));
    TDownloadReader reader(source, nullptr, TesselMagneticNr, 4);
    const auto [a, b] = PreRead(reader);
    // Only the pre-read triple is consumed, and no angle or field words are read.
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, a, b, TTiltRecordForm::TemperaturePressureOnly));
    EXPECT_EQ(pass_.IntervalRecordCount, 1);
    const std::string head = "1\t04.03.15 10:00:00\t";
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{head + "100\t200\t____\t____\t____\t____\t____\t____"}));
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{head + "0.000\t0.00\t____\t____\t____\t____\t____\t____"}));
    EXPECT_TRUE(Lines("TNR").empty());
    EXPECT_TRUE(Lines("MNR").empty());
    EXPECT_FALSE(tilt_.A90) << "no three-axis sample yet";
}

TEST_F(MagneticRecord, FullScaleOfTheSixteenBitCounts)
{
    Conversion().OutOfRange.DvCorrectionMethod = 1; // the last good count
    TDadSource source;
    source.OpenBytes(Word16(20500) + Word16(65535) + Word16(21000) + FieldWords());
    TDownloadReader reader(source, nullptr, TesselMagneticNr, 4);
    // Method 1 needs a last good count, which is seeded here for Y.
    tilt_.AngleOOR[1].DV.LastGood = 19500;
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    EXPECT_EQ(tilt_.Angles[0].Used, 20500);
    EXPECT_EQ(tilt_.Angles[1].Used, 19500) << "65535 is above the full scale";
    EXPECT_EQ(tilt_.AngleOOR[1].DV.Detected, 1);
    // The OOR row gives the measurement, time, axis, bad count, kind of limit and replacement.
    EXPECT_EQ(Lines("OOR"), (std::vector<std::string>{"\t1\t04.03.15 10:00:00\tY-angle\t65535\tDV-max  \t19500"}));
}

TEST_F(MagneticRecord, RecordCutShortIsAbandoned)
{
    TDadSource source;
    source.OpenBytes(DadValues({100, 200, 0}) + AngleWords() + Word16(25000));
    TDownloadReader reader(source, nullptr, TesselMagneticNr, 4);
    const auto [a, b] = PreRead(reader);
    // The stream ends after one field word. The conversion fails before writing, so MeasNr stays 0
    // and DAB stays empty.
    EXPECT_FALSE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, a, b, TTiltRecordForm::Full));
    EXPECT_EQ(pass_.MeasNr, 0);
    EXPECT_TRUE(Lines("DAB").empty());
}

TEST_F(TiltRecords, TwoAxisFieldTakesItsVerticalPartFromTheTotal)
{
    Recorder(TesselCompTiltNr, 3);
    tilt_.AngleAxes.fill(TTiltAxis{20000, 19000, 21000});
    tilt_.MagneticAxes.fill(TTiltAxis{20000, 15000, 25000});
    TDadSource source;
    // Level acceleration; U = 23000, V = 20000 in a quad.
    source.OpenBytes(Word16(20000) + Word16(20000) + Word16(21000) + Word16(23000) + Word16(20000));
    TDownloadReader reader(source, nullptr, TesselCompTiltNr, 3);
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    const std::string head = "1\t04.03.15 10:00:00\t";
    // nU = 0.6, nV = 0, so nW = 0.8 and cW = 0.8 / kU = 4000.
    EXPECT_EQ(Lines("MNR"), (std::vector<std::string>{head + "1000\t5000\t600\t0\t800\t3000\t0\t4000"}));
    EXPECT_EQ(Lines("DAB"), (std::vector<std::string>{head + "____\t____\t20000\t20000\t21000\t23000\t20000"}));
    // Heading 0 (sector "0"), and no inclination column.
    EXPECT_EQ(Lines("DAT"), (std::vector<std::string>{head + "____\t____\t0.0\t0.0\t90.0\t0\t0"}));
}

TEST_F(TiltRecords, GeomagneticCountsAreOffsetBinaryAndScaledByTheirPolynomials)
{
    Recorder(TesselGeoMagNr, 1);
    tilt_.AngleAxes.fill(TTiltAxis{20000, 19000, 21000});
    tilt_.MagneticAxes.fill(TTiltAxis{2048, 1548, 2548});
    Core().Calibration.GeoMagU[1] = 10;
    TDadSource source;
    // U 0x0100 -> 2304, V 0xFF00 -> 1792, W 0 -> 2048.
    source.OpenBytes(Word16(20000) + Word16(20000) + Word16(21000) + Word16(0x0100) + Word16(0xFF00) + Word16(0));
    TDownloadReader reader(source, nullptr, TesselGeoMagNr, 1);
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    const std::string head = "1\t04.03.15 10:00:00\t";
    // V's centred count -256 changes sign with the offset-binary counts.
    EXPECT_EQ(Lines("MNR"), (std::vector<std::string>{head + "724\t362\t512\t512\t0\t256\t256\t0"}));
    // GeoMagU[1] = 10 scales U's 2304 to 23040.
    EXPECT_EQ(Lines("MAG"), (std::vector<std::string>{head + "23040\t23040\t0\t0"}));
    EXPECT_EQ(Lines("BMD"), (std::vector<std::string>{head + "2304\t1792\t2048\t0\t0\t0"}));
    EXPECT_EQ(tilt_.Magnetic.Heading, 315);
    // For this model the direction text here equals the heading rather than a sector.
    EXPECT_EQ(tilt_.Magnetic.DirectionText, "315");
}

TEST_F(TiltRecords, BurstWritesFourSubSamples)
{
    Recorder(TesselTiltNr, 5);
    tilt_.AngleAxes.fill(TTiltAxis{20000, 19000, 21000});
    Core().IntervalFlags[0].Burst = true;
    std::string bytes;
    for (int i = 0; i < 6; ++i)
        bytes += Word16(20000 + 10 * i) + Word16(20000) + Word16(21000);
    bytes += Word16(1); // the next record, cut short
    TDadSource source;
    source.OpenBytes(bytes);
    TDownloadReader reader(source, nullptr, TesselTiltNr, 5);

    // The first measurement starts no burst; the second does.
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    // The second measurement, at 10:00:01, is followed by four sub-samples 0.2 s apart that end at
    // 10:00:01.800. Six triples are consumed in all.
    ASSERT_TRUE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
    // The burst flag is cleared once its four sub-samples are written.
    EXPECT_FALSE(tilt_.Burst);
    EXPECT_EQ(pass_.MeasNr, 6);
    EXPECT_EQ(pass_.RecordCount, 6);

    const std::vector<std::string> dab = Lines("DAB");
    ASSERT_EQ(dab.size(), 6);
    EXPECT_EQ(dab[1], "2\t04.03.15 10:00:01\t____\t____\t20010\t20000\t21000");
    EXPECT_EQ(dab[2], "3\t04.03.15 10:00:01.200\t____\t____\t20020\t20000\t21000");
    EXPECT_EQ(dab[5], "6\t04.03.15 10:00:01.800\t____\t____\t20050\t20000\t21000");
    const std::vector<std::string> tnr = Lines("TNR");
    ASSERT_EQ(tnr.size(), 6);
    // Sub-sample 4 has X = 20030, so its centred X is 30.
    EXPECT_EQ(tnr[3], "4\t04.03.15 10:00:01.400\t1000\t1000\t30\t0\t1000\t30\t0\t1000");
    EXPECT_EQ(Lines("ACC").size(), 6);
    ASSERT_EQ(tilt_.A90->Rows().size(), 6u);
    EXPECT_EQ(tilt_.A90->Rows()[4].TimeText, QStringLiteral("04.03.15 10:00:01.600"));

    // The burst is over: the next record is a plain one, cut short here.
    EXPECT_FALSE(ConvertTiltKindRecord(9, pass_, out_, tilt_, reader, 0, 0, TTiltRecordForm::AngleOnly));
}

} // namespace
} // namespace pelagon
