/*
 * Tests the recorder clock files: the 24-byte CLK record and its byte form, and how a record is
 * built from the three clock register exchanges. It also covers the text reports (CCT listing, CCD
 * drift report, MCD measurement report) and the writers and readers that put files under the data
 * path. The ClockFiles fixture resets core and link state, installs recording services and points
 * the data path at a temporary directory. Recorder files are named from RecorderID (H0057) and
 * measurement files from MeasurementBaseName (12H0057). Writers and readers share the link state's
 * current and last clock records, so tests set those records before each call.
 */
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "link/reports/clock_files.h"
#include "support/recording_services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelagon {
namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file compares unequal to
    // any written content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An ASSERT inside a void helper ends only this helper on failure, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The clock-drift calculation as the sequence programming would leave it.
class DriftServices : public TRecordingSequenceServices {
public:
    // Keeps the three given values and returns them unchanged from the overrides, so a CCD writer
    // prints exactly these strings.
    DriftServices(bool valid, QString seconds, QString ppm)
        : valid_(valid), seconds_(std::move(seconds)), ppm_(std::move(ppm))
    {
    }
    bool ClockDriftValid() const override { return valid_; }
    QString ClockDriftSecText() const override { return seconds_; }
    QString ClockDriftPpmText() const override { return ppm_; }

private:
    bool valid_;
    QString seconds_;
    QString ppm_;
};

// 2023-12-31 23:59:58 and five seconds later, across the turn of the year.
const TDateTime NewYearsEve = EncodeDateTime(2023, 12, 31, 23, 59, 58, 0);
const TDateTime NewYear = EncodeDateTime(2024, 1, 1, 0, 0, 3, 0);

// Fills a valid record with fixed control bytes 0x80 and 0x20 and trim 0x9C. The listing prints
// these in decimal as 128, 32 and 156.
TClockRecord Record(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                    std::uint8_t minute, std::uint8_t second, TDateTime pc)
{
    TClockRecord record;
    record.Year = year;
    record.Month = month;
    record.Day = day;
    record.Hour = hour;
    record.Minute = minute;
    record.Second = second;
    record.Control1 = 0x80;
    record.Control2 = 0x20;
    record.Trim = 0x9C;
    record.Valid = 1;
    record.PCTime = pc;
    return record;
}

class ClockFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        // Every file the tests read or write is built from this path inside the temporary
        // directory.
        MainWindow().SetDataPath(dir_.path());
        Core().CurrentLogger.RecorderID = QStringLiteral("H0057");
        // Measurement files use this base and recorder files use the recorder number alone, so the
        // names are 12H0057.* against H0057.*.
        Link().MeasurementBaseName = MainWindow().GetDataPath() + QStringLiteral("12H0057");
    }
    void TearDown() override
    {
        // Drops the drift services some tests install, so they do not outlive the test.
        SetSequenceServices(nullptr);
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
    }

    QString File(const QString &name) const { return MainWindow().GetDataPath() + name; }

    QTemporaryDir dir_;
};

TEST(ClockRecordBytes, TenRegistersSixZerosThenThePcTimeAsALittleEndianDouble)
{
    TClockRecord record = Record(24, 1, 1, 0, 0, 3, TDateTime(45292.0));
    record.Second = 3;
    // 0x18 = 24 for the year, then the other five time registers, control 0x80 0x20, trim 0x9C,
    // valid 1 and six zero bytes. The last eight bytes are 45292.0 as the double
    // 0x40E61D8000000000, lowest byte first: 24 bytes in all.
    const QByteArray expected = QByteArray::fromHex("18 01 01 03 00 00 80 20 9c 01 000000000000"
                                                    "00000000 80 1d e6 40");
    // Compared as spaced hex so a mismatch shows which byte differs.
    EXPECT_EQ(EncodeClockRecord(record).toHex(' '), expected.toHex(' '));
    // Decoding the same bytes gives the record back field for field.
    EXPECT_EQ(DecodeClockRecord(expected), record);
}

TEST(ClockRecordBytes, AFragmentIsNoRecord)
{
    // 23 bytes, one short of a record, decode to nothing. 25 bytes still decode, so trailing extra
    // bytes are accepted.
    EXPECT_FALSE(DecodeClockRecord(QByteArray(23, '\0')).has_value());
    EXPECT_TRUE(DecodeClockRecord(QByteArray(25, '\0')).has_value());
}

struct ReplyCase {
    const char *name;
    TClockReplies replies;
    bool newFirmware;
    std::uint8_t hour;
    std::uint8_t valid;
};

TEST(ClockRecordFromReplies, HoursAreKeptIn24HourFormWhateverTheRecorderCounts)
{
    using Time = std::array<std::uint8_t, 6>;
    using Control = std::array<std::uint8_t, 2>;
    // Day, month, year, second, minute, hour as BCD; the 12-hour coding writes
    // 12 for midnight, 21..31 for 1 pm to 11 pm and 32 for noon.
    const ReplyCase cases[] = {
        {"24-hour firmware", {Time{0x31, 0x12, 0x23, 0x58, 0x59, 0x23}, Control{0, 0}, 0x9C}, true, 23, 1},
        {"12-hour coding, 11 pm", {Time{0x31, 0x12, 0x23, 0x58, 0x59, 0x31}, Control{0, 0}, 0x9C}, false, 23, 1},
        {"12-hour coding, midnight", {Time{0x01, 0x01, 0x24, 0x03, 0x00, 0x12}, Control{0, 0}, 0x9C}, false, 0, 1},
        {"12-hour coding, noon", {Time{0x01, 0x01, 0x24, 0x03, 0x00, 0x32}, Control{0, 0}, 0x9C}, false, 12, 1},
        {"12-hour coding, 9 am", {Time{0x01, 0x01, 0x24, 0x03, 0x00, 0x09}, Control{0, 0}, 0x9C}, false, 9, 1},
        {"old firmware set to 24 hours", {Time{0x31, 0x12, 0x23, 0x58, 0x59, 0x23}, Control{0, 0x20}, 0x9C}, false,
         23, 1},
        {"trim read failed", {Time{0x31, 0x12, 0x23, 0x58, 0x59, 0x23}, Control{0, 0x20}, std::nullopt}, true, 23, 0},
    };
    const TDateTime pc = EncodeDateTime(2024, 1, 1, 0, 0, 3, 0);
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // In these cases the 24-hour form is taken for new firmware, or for old firmware with 0x20
        // in the second control byte. The others use the 12-hour mapping.
        const TClockRecord record = ClockRecordFromReplies(c.replies, c.newFirmware, pc);
        EXPECT_EQ(record.Hour, c.hour);
        EXPECT_EQ(record.Valid, c.valid);
        // Year register 0x24 reads back as 24 and 0x23 as 23, so the year is BCD-decoded as well.
        EXPECT_EQ(record.Year, (*c.replies.Time)[2] == 0x24 ? 24 : 23);
        EXPECT_EQ(record.PCTime, pc);
    }
}

TEST(ClockRecordFromReplies, AFailedExchangeStillKeepsWhatTheOthersRead)
{
    TClockReplies replies;
    replies.Control = std::array<std::uint8_t, 2>{0x80, 0x20};
    replies.Trim = 0x9C;
    // With no time reply the year stays 0 and the record is not valid, but the control and trim
    // bytes that did arrive are still copied.
    const TClockRecord record = ClockRecordFromReplies(replies, false, TDateTime(1.0));
    EXPECT_EQ(record.Valid, 0);
    EXPECT_EQ(record.Control1, 0x80);
    EXPECT_EQ(record.Control2, 0x20);
    EXPECT_EQ(record.Trim, 0x9C);
    EXPECT_EQ(record.Year, 0);
}

// The record is valid only when every one of the three exchanges answered:
// any one missing, whichever, leaves it not valid.
TEST(ClockRecordFromReplies, OnlyAllThreeExchangesMakeTheRecordValid)
{
    TClockReplies all;
    all.Time = std::array<std::uint8_t, 6>{0x01, 0x02, 0x24, 0x00, 0x00, 0x10};
    all.Control = std::array<std::uint8_t, 2>{0x00, 0x20};
    all.Trim = 0x1D;
    EXPECT_EQ(ClockRecordFromReplies(all, true, TDateTime(1.0)).Valid, 1);
    struct Case {
        const char *Missing;
        void (*Drop)(TClockReplies &);
    };
    const Case cases[] = {
        {"time", [](TClockReplies &r) { r.Time.reset(); }},
        {"control registers", [](TClockReplies &r) { r.Control.reset(); }},
        {"trim register", [](TClockReplies &r) { r.Trim.reset(); }},
    };
    for (const Case &c : cases) {
        // Each case starts from the complete set of replies and drops exactly one.
        TClockReplies replies = all;
        c.Drop(replies);
        EXPECT_EQ(ClockRecordFromReplies(replies, true, TDateTime(1.0)).Valid, 0) << c.Missing;
    }
}

TEST_F(ClockFiles, ListingShowsTheRegistersInCalendarOrder)
{
    const TReportText report =
        ClockListingReport(QStringLiteral("/d/H0057.CCT"), NewYear, Record(24, 1, 1, 0, 0, 3, NewYear), false);
    const QStringList expected{
        "\tFilename: /d/H0057.CCT",
        "\tPelagon 4.00",
        "\tDate & Time: 2024-01-01 00:00:03",
        "\t----------------------------------------------------",
        "",
        "\tRID connection time and recorder CLK data",
        "\t------------------------------------------",
        "\tPC-connetion time: 2024-01-01 00:00:03",
        "\tCLK-Year reg.    : 24",
        "\tCLK-Month reg.   : 1",
        "\tCLK-Day reg.     : 1",
        "\tCLK-Hour reg.    : 0",
        "\tCLK-Minute reg.  : 0",
        "\tCLK-Second reg.  : 3",
        "\tCLK-Contr1 reg.  : 128",
        "\tCLK-Contr2 reg.  : 32",
        "\tCLK-Trim reg.    : 156",
    };
    EXPECT_EQ(report.Lines(), expected);
    // The last argument switches the heading from RID to MID. A default record is enough because
    // only the heading at index 5 is checked.
    EXPECT_EQ(ClockListingReport(QStringLiteral("x"), NewYear, {}, true).Lines()[5],
              "\tMID connection time and recorder CLK data");
}

TEST_F(ClockFiles, DriftReportAcrossTheTurnOfTheYearWithADriftedClock)
{
    const TClockRecord last = Record(23, 12, 31, 23, 59, 58, NewYearsEve);
    // The recorder clock runs 4 s behind the PC at the second connection.
    const TClockRecord current = Record(23, 12, 31, 23, 59, 59, NewYear);
    // Passing the last record adds the "Last connection" section. Each connection section shows
    // its PC time, and the drift strings are printed as given.
    const TReportText report = ClockDriftReport(QStringLiteral("/d/H0057.CCD"), NewYear, &last, current,
                                                TClockDrift{QStringLiteral("-4"), QStringLiteral("-800000")});
    const QStringList expected{
        "\tFilename: /d/H0057.CCD",
        "\tPelagon 4.00",
        "\tDate & Time: 2024-01-01 00:00:03",
        "\t----------------------------------------------------",
        "",
        "\tLast connection time and recorder CLK data",
        "\t------------------------------------------",
        "\tPC-connetion time: 2023-12-31 23:59:58",
        "",
        "\tCurrent connection time and recorder CLK data",
        "\t------------------------------------------",
        "\tPC-connetion time: 2024-01-01 00:00:03",
        "",
        "\tDrift calculations based on Recorder-Meas.Time v.s. PC-time\"",
        "\t------------------------------------------------------------",
        "\tRecorder clock drift [sec]    : -4",
        "\tRecorder clock drift [ppm]    : -800000",
    };
    EXPECT_EQ(report.Lines(), expected);
}

TEST_F(ClockFiles, MeasurementReportWithoutAValidDriftEndsAfterTheConnection)
{
    // An empty drift leaves out the drift block, so the report ends with the connection time.
    const TReportText report =
        MeasurementClockReport(QStringLiteral("/d/12H0057.MCD"), NewYear, Record(24, 1, 1, 0, 0, 3, NewYear), {});
    const QStringList expected{
        "\tFilename: /d/12H0057.MCD",
        "\tPelagon 4.00",
        "\tDate & Time: 2024-01-01 00:00:03",
        "\t----------------------------------------------------",
        "",
        "\tMID connection time and recorder CLK data",
        "\t------------------------------------------",
        "\tPC-connetion time: 2024-01-01 00:00:03",
    };
    EXPECT_EQ(report.Lines(), expected);
}

TEST_F(ClockFiles, SecondConnectionReplacesTheRecorderClkButKeepsTheMeasurementOne)
{
    Link().CurrentClockRecord = Record(23, 12, 31, 23, 59, 58, NewYearsEve);
    // The first writes create both files: H0057.CLK for the recorder and 12H0057.CLK for the
    // measurement.
    EXPECT_TRUE(WriteClkFile(false));
    EXPECT_TRUE(WriteClkFile(true));
    const QByteArray first = EncodeClockRecord(Link().CurrentClockRecord);

    Link().CurrentClockRecord = Record(24, 1, 1, 0, 0, 3, NewYear);
    // Loads the recorder file into LastClockRecord and leaves the current record for the second
    // connection.
    EXPECT_TRUE(ReadLastRidClkFile());
    EXPECT_EQ(Link().LastClockRecord.PCTime, NewYearsEve);
    EXPECT_TRUE(WriteClkFile(false));
    // The measurement file already exists, so it is not written again and the call returns false.
    EXPECT_FALSE(WriteClkFile(true));

    EXPECT_EQ(ReadAll(File("H0057.CLK")), EncodeClockRecord(Link().CurrentClockRecord));
    EXPECT_EQ(ReadAll(File("12H0057.CLK")), first);
    EXPECT_TRUE(ReadMidClkFile());
    // Reading the measurement file replaces the current record with the first connection's.
    EXPECT_EQ(Link().CurrentClockRecord.PCTime, NewYearsEve);
}

TEST_F(ClockFiles, ReadersOfAMissingOrBrokenClk)
{
    // Neither file exists yet, so both readers return false without throwing.
    EXPECT_FALSE(ReadRidClkFile());
    EXPECT_FALSE(ReadLastMidClkFile());
    // Ten bytes, fewer than a record needs.
    WriteAll(File("H0057.CLK"), QByteArray(10, '\1'));
    const TClockRecord before = Link().CurrentClockRecord;
    EXPECT_FALSE(ReadRidClkFile());
    // A failed read leaves the current record untouched.
    EXPECT_EQ(Link().CurrentClockRecord, before);
    // The last-record reader reports the same broken file by throwing EKelvaraError instead of
    // returning false.
    EXPECT_THROW(ReadLastRidClkFile(), EKelvaraError);
}

TEST_F(ClockFiles, CcdWithoutAnEarlierConnectionHasNoLastSection)
{
    Link().CurrentClockRecord = Record(24, 1, 1, 0, 0, 3, NewYear);
    // With no earlier recorder clock read, the CCD has only the current section and no drift
    // block.
    Link().LastRecorderClockRead = false;
    WriteCcdFile(false);
    const QByteArray text = ReadAll(File("H0057.CCD"));
    // Lines in the written file end in CR LF.
    EXPECT_TRUE(text.contains("\tCurrent connection time and recorder CLK data\r\n"));
    EXPECT_FALSE(text.contains("Last connection"));
    EXPECT_FALSE(text.contains("Drift"));
    // Passing false asks for no measurement copy.
    EXPECT_FALSE(QFile::exists(File("12H0057.CCD")));
}

TEST_F(ClockFiles, CcdForAMeasurementIsCopiedOnceWithTheDrift)
{
    // Valid drift services supply the 12 s and 3 ppm printed in the drift block.
    SetSequenceServices(std::make_unique<DriftServices>(true, QStringLiteral("12"), QStringLiteral("3")));
    Link().CurrentClockRecord = Record(24, 1, 1, 0, 0, 3, NewYear);
    Link().LastClockRecord = Record(23, 12, 31, 23, 59, 58, NewYearsEve);
    Link().LastMeasurementClockRead = true;
    WriteCcdFile(true);
    const QByteArray recorder = ReadAll(File("H0057.CCD"));
    const QByteArray measurement = ReadAll(File("12H0057.CCD"));
    EXPECT_TRUE(recorder.contains("\tPC-connetion time: 2023-12-31 23:59:58\r\n"));
    EXPECT_TRUE(recorder.contains("\tRecorder clock drift [sec]    : 12\r\n\tRecorder clock drift [ppm]    : 3\r\n"));
    EXPECT_TRUE(measurement.startsWith("\tFilename: " + File("12H0057.CCD").toLatin1() + "\r\n"));
    // Apart from its own Filename line, the copy matches the recorder CCD byte for byte.
    EXPECT_EQ(measurement.mid(measurement.indexOf("\r\n")), recorder.mid(recorder.indexOf("\r\n")));

    WriteAll(File("12H0057.CCD"), "kept");
    WriteCcdFile(true);
    // An existing measurement CCD is left as it is by a later call.
    EXPECT_EQ(ReadAll(File("12H0057.CCD")), "kept");
}

TEST_F(ClockFiles, CctAndMcdFilesUnderTheirBases)
{
    Link().CurrentClockRecord = Record(24, 1, 1, 0, 0, 3, NewYear);
    WriteRidCctFile();
    WriteMidCctFile();
    WriteMcdFile();
    // The RID and MID listings differ in their heading and in the base their file names come from.
    EXPECT_TRUE(ReadAll(File("H0057.CCT")).contains("\tRID connection time and recorder CLK data\r\n"));
    EXPECT_TRUE(ReadAll(File("12H0057.CCT")).contains("\tMID connection time and recorder CLK data\r\n"));
    EXPECT_TRUE(ReadAll(File("12H0057.MCD")).endsWith("\tPC-connetion time: 2024-01-01 00:00:03\r\n"));
}

} // namespace
} // namespace pelagon
