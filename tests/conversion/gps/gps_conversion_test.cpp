/*
 * Tests the GPS recorder's byte-level conversion. Each test feeds decimal byte lines through
 * TDadSource into RunGpsConversion, then checks the seven output texts and the run's counters. The
 * GpsRun fixture builds the source and opens one FileWriter per extension in a temporary folder.
 * It wires those writers into TGpsOutputs, runs the conversion, then commits each writer and reads
 * its file back, so every test sees finished files. Schedule gives one hourly row with GPS on or
 * off, and tests may change cal_ before calling Run. A measurement record here is three bytes;
 * with GPS on, slot codes and eight-byte blocks follow.
 */
#include "conversion/gps/gps_conversion.h"

#include "conversion/readers/dad_source.h"
#include "conversion_fixture.h"
#include "platform/file_writer.h"

#include <QTemporaryDir>

#include <string>

namespace pelagon {
namespace {

class GpsRun : public FreshConversion {
protected:
    // Runs bytes with every file open and returns the text of each.
    std::map<QString, QString> Run(const std::vector<int> &bytes, const TGpsSchedule &schedule,
                                   TGpsRunOptions options = {})
    {
        std::string text;
        // Each int becomes one decimal line, the form the source reads, so 0x11 is written as
        // "17\n".
        for (int b : bytes)
            text += std::to_string(b) + "\n";
        TDadSource source;
        source.OpenBytes(text);
        std::map<QString, FileWriter> files;
        TGpsOutputs out;
        // All seven files are opened before any pointer is taken; std::map keeps element addresses
        // stable on insertion, so the pointers stored below stay valid for the run.
        for (const char *ext : {"DAT", "DAB", "DAC", "GPS", "POS", "AGF", "OOR"})
            files[QString::fromLatin1(ext)].open(dir_.filePath(QString::fromLatin1(ext)));
        out.Dat = &files[QStringLiteral("DAT")];
        out.Dab = &files[QStringLiteral("DAB")];
        out.Dac = &files[QStringLiteral("DAC")];
        out.Gps = &files[QStringLiteral("GPS")];
        out.Pos = &files[QStringLiteral("POS")];
        out.Agf = &files[QStringLiteral("AGF")];
        out.Oor = &files[QStringLiteral("OOR")];
        // The calendar argument makes the rows start at 31.12.99 12:00:00, as the expected rows in
        // these tests show.
        result = RunGpsConversion(source, schedule, cal_, TGpsCalendar{0, 0, 12, 31, 12, 99}, 0, options, out);
        std::map<QString, QString> texts;
        for (auto &[ext, f] : files) {
            // Each writer is committed before its file is opened for reading, so the text compared
            // is what the writer produced.
            f.commit();
            QFile file(dir_.filePath(ext));
            file.open(QIODevice::ReadOnly);
            texts[ext] = QString::fromLatin1(file.readAll());
        }
        return texts;
    }

    static TGpsSchedule Schedule(bool gps)
    {
        TGpsSchedule s;
        // 3600 gives the one-hour step between rows (12:00:00, 13:00:00); a count of 1000 means
        // the bytes, not the schedule, end each run.
        s.Rows[0].Interval = 3600;
        s.Rows[0].Count = 1000;
        s.Rows[0].GpsOn = gps;
        return s;
    }

    QTemporaryDir dir_;
    TGpsRunResult result;
    // Built by a lambda so each fixture starts with just these two factors; the compensation test
    // changes a third entry between runs.
    TGpsCalibration cal_ = [] {
        TGpsCalibration cal;
        cal.Temperature[1] = 0.01L;
        cal.Pressure[1] = 0.001L;
        return cal;
    }();
};

// Eight bytes the tests treat as one GPS block; callers append a code byte after each one.
std::vector<int> Block() { return {60, 7, 3, 3, 3, 1, 0, 9}; }

TEST_F(GpsRun, MeasurementsStopAtAShortRecord)
{
    // Two whole records and one cut after its second byte.
    const auto texts = Run({10, 20, 0x11, 11, 21, 0x11, 12, 22}, Schedule(false));
    // The two trailing bytes 12 and 22 do not make a third measurement.
    EXPECT_EQ(result.Measurements, 2);
    const QStringList rows = texts.at(QStringLiteral("DAB")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("1\t31.12.99\t12:00:00\t266\t276"));
    EXPECT_EQ(rows[1], QStringLiteral("2\t31.12.99\t13:00:00\t267\t277"));
}

TEST_F(GpsRun, BlockCutShortByTheEndOfTheDownloadIsDropped)
{
    // One measurement, slot code 21, then only the first three bytes of a block before the data
    // ends.
    const auto texts = Run({10, 20, 0x11, 21, 60, 7, 3}, Schedule(true));
    EXPECT_EQ(result.Counters.TdMeasurements, 1);
    EXPECT_EQ(result.Counters.Attempts, 1);
    EXPECT_EQ(result.Counters.PrimaryBlocks, 0);
    EXPECT_EQ(result.Positions, 0);
    EXPECT_EQ(texts.at(QStringLiteral("POS")), QString());
    EXPECT_EQ(texts.at(QStringLiteral("AGF")), QString());
    // Only the first measurement's pressure line: no block line from a part of a block.
    EXPECT_EQ(texts.at(QStringLiteral("GPS")).count(QStringLiteral("\r\n")), 1);
}

TEST_F(GpsRun, ThreePrimaryAndThreeSecondaryBlocksVoteOnePosition)
{
    std::vector<int> bytes{10, 20, 0x11, 21};
    // After code 21, each of five blocks is followed by the next code, and one more block closes
    // after 133, giving six blocks.
    for (int code : {22, 23, 31, 32, 133}) {
        const auto b = Block();
        bytes.insert(bytes.end(), b.begin(), b.end());
        bytes.push_back(code);
    }
    const auto b = Block();
    bytes.insert(bytes.end(), b.begin(), b.end());
    const auto texts = Run(bytes, Schedule(true));
    const QString pos = texts.at(QStringLiteral("POS"));
    EXPECT_EQ(result.Positions, 1);
    const QStringList cols = pos.trimmed().split(u'\t');
    // Twelve columns match the .POS header, MesNr to LG-POSITION.
    ASSERT_GE(cols.size(), 12);
    EXPECT_EQ(cols[4], QStringLiteral(" 3")); // HT
    EXPECT_EQ(cols[8], QStringLiteral(" 3")); // LT
}

TEST_F(GpsRun, RangeLimitsOnlyMeasurementLines)
{
    std::vector<int> bytes;
    for (int i = 0; i < 25; ++i)
        bytes.insert(bytes.end(), {10, 20, 0x11});
    TGpsRunOptions options;
    options.Reconversion = true;
    options.AllData = false;
    options.FirstNr = 10;
    options.LastNr = 20;
    const auto texts = Run(bytes, Schedule(false), options);
    const QStringList rows = texts.at(QStringLiteral("DAT")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 10 to 20 inclusive is eleven rows.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_TRUE(rows.front().startsWith(QStringLiteral("10\t")));
    EXPECT_TRUE(rows.back().startsWith(QStringLiteral("20\t")));
}

TEST_F(GpsRun, RangeKeepsSlotsEchoAndOutOfRangeTotalsWhole)
{
    // Every interval after the first brings a slot with nothing received;
    // measurements 5 and 15 lie below the user's temperature limit.
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // Under method 3 with this lower limit, the two records whose first byte is 0 are the ones
    // detected.
    oor.DvOorMethod = 3;
    oor.TemperatureDV.Lower[3] = 100;
    std::vector<int> bytes;
    for (int nr = 1; nr <= 25; ++nr) {
        if (nr == 5 || nr == 15)
            bytes.insert(bytes.end(), {0, 20, 0x10});
        else
            bytes.insert(bytes.end(), {10, 20, 0x11});
        if (nr > 1)
            bytes.push_back(0);
    }
    TGpsSchedule schedule = Schedule(false);
    // A period of 1 puts a slot after every interval.
    schedule.Rows[0].GpsPeriod = 1;
    TGpsRunOptions options;
    options.Reconversion = true;
    options.AllData = false;
    options.FirstNr = 10;
    options.LastNr = 20;
    const auto texts = Run(bytes, schedule, options);

    const QStringList gps = texts.at(QStringLiteral("GPS")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    qsizetype slotLines = 0;
    QStringList measurements;
    for (const QString &line : gps) {
        // Slot lines begin with a space; measurement lines begin with their number.
        if (line.startsWith(u' '))
            ++slotLines;
        else
            measurements << line.section(u'\t', 0, 0);
    }
    EXPECT_EQ(slotLines, 19) << "the slots of measurements 2 to 20";
    EXPECT_EQ(measurements, (QStringList{"10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}));
    EXPECT_EQ(result.Counters.TdMeasurements, 20) << "the loop stops after the range";
    // One attempt for each slot after measurements 2 to 20.
    EXPECT_EQ(result.Counters.Attempts, 19);
    EXPECT_EQ(result.Measurements, 11);
    EXPECT_EQ(Core().ChannelStatistics.Channels[0].Count, 11u);
    // The echo holds all twenty records; the .OOR lines only the one inside the range.
    EXPECT_EQ(texts.at(QStringLiteral("DAC")).count(QStringLiteral(" 20  1")), 20);
    // Both 5 and 15 are counted even though only 15 lies inside the range.
    EXPECT_EQ(result.Temperature.DV.Detected, 2);
    EXPECT_TRUE(texts.at(QStringLiteral("OOR")).startsWith(QStringLiteral("\t15\t")));
    EXPECT_EQ(texts.at(QStringLiteral("OOR")).count(QStringLiteral("\r\n")), 1);
}

TEST_F(GpsRun, CountsForTheReport)
{
    TGpsSchedule schedule = Schedule(true);
    schedule.Firmware = 14; // a measurement follows a slot with blocks
    // Slot 1: code 2 alone, then a secondary part of code 10. Slot 2: three
    // primary blocks and two secondary ones ending on 117.
    std::vector<int> bytes{10, 20, 0x11, 2, 10, 21};
    for (int code : {22, 23, 31, 32}) {
        const auto b = Block();
        bytes.insert(bytes.end(), b.begin(), b.end());
        bytes.push_back(code);
    }
    const auto b = Block();
    bytes.insert(bytes.end(), b.begin(), b.end());
    // 117 ends slot 2; then comes measurement 11 21 17, then an empty slot code 0.
    bytes.insert(bytes.end(), {117, 11, 21, 0x11, 0});
    Run(bytes, schedule);
    const TGpsCounters &c = result.Counters;
    EXPECT_EQ(c.TdMeasurements, 2);
    EXPECT_EQ(c.Attempts, 3);
    EXPECT_EQ(c.SoundDetections, 8) << "2, 10, 21, 22, 23, 31, 32, 117";
    EXPECT_EQ(c.SecondaryReads, 2);
    EXPECT_EQ(c.PrimaryBlocks, 3);
    EXPECT_EQ(c.SecondaryBlocks, 2);
    EXPECT_EQ(c.EndMarkedCodes, 1);
    EXPECT_EQ(c.Positions, 1);
    EXPECT_EQ(c.GoodPositions, 1);
}

TEST_F(GpsRun, SiCountZeroStillTakesOneBurstMeasurement)
{
    TGpsSchedule schedule = Schedule(true);
    // With a count of 0, one burst measurement is still taken; an interval of 10 puts it at
    // 13:00:10.
    schedule.Rows[0].SiBurst = true;
    schedule.SiCount = 0;
    schedule.SiInterval = 10;
    // First measurement; a slot whose block ends the fix (105); the burst
    // measurement; the next interval's empty slot.
    std::vector<int> bytes{10, 20, 0x11, 21};
    const auto b = Block();
    bytes.insert(bytes.end(), b.begin(), b.end());
    bytes.insert(bytes.end(), {105, 11, 21, 0x11, 0});
    const auto texts = Run(bytes, schedule);
    EXPECT_EQ(result.Measurements, 2);
    const QStringList rows = texts.at(QStringLiteral("DAB")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    // The burst takes the number after the interval that held the slot.
    EXPECT_EQ(rows[1], QStringLiteral("3\t31.12.99\t13:00:10\t267\t277"));
    // The byte after the burst is read as the next slot's code, not as a measurement.
    EXPECT_TRUE(texts.at(QStringLiteral("GPS")).endsWith(QStringLiteral("  0\r\n")));
    EXPECT_FALSE(texts.at(QStringLiteral("GPS")).contains(QStringLiteral("Wrong LC")));
}

TEST_F(GpsRun, CompensatedPressureCountIsClampedBeforeTheSixteenBitTest)
{
    // A compensated count past either end of 16 bits must not wrap into a
    // count inside the limits.
    struct Case {
        long double C1;
        std::int32_t Detected;
        const char *Line;
    };
    // The first factor must yield a DV-max line that names the raw count 276; the second must
    // leave the .OOR empty.
    for (const Case &c : {Case{-24600.0L, 1, "\tPress\t276\tDV-max  \t"}, Case{200.0L, 0, nullptr}}) {
        SCOPED_TRACE(static_cast<double>(c.C1));
        // cal_ and result persist across iterations; each run overwrites Compensation[1] and
        // result.
        cal_.Compensation[1] = c.C1;
        const auto texts = Run({10, 20, 0x11}, Schedule(false));
        EXPECT_EQ(result.Pressure.DV.Detected, c.Detected);
        const QString oor = texts.at(QStringLiteral("OOR"));
        if (c.Line)
            EXPECT_TRUE(oor.contains(QString::fromUtf8(c.Line))) << oor.toStdString();
        else
            EXPECT_TRUE(oor.isEmpty()) << oor.toStdString();
        // The raw pressure count stays as read.
        EXPECT_TRUE(texts.at(QStringLiteral("DAB")).startsWith(QStringLiteral("1\t31.12.99\t12:00:00\t266\t276")));
    }
}

} // namespace
} // namespace pelagon
