/*
 * Tests the text and files written for new-measurement-sequence start attempts: the fixed-width
 * log line, the result text per result code, the error report lines, the RDT report and log file
 * written when a start fails, the settings image file, and the report describing a successful
 * start. Each test sets the current recorder through the fixture's UseRecorder, fills the shared
 * Core(), Sequences() and Link() state the writers read, and then checks their output. Message
 * boxes raised while building a report are collected and checked through Boxes().
 */
#include "sequences/files/sequence_files.h"

#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "platform/utf8_text.h"
#include "start_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelagon {
namespace {

// Every test uses this one fixed moment, so each log line and report it yields can be compared
// exactly with a second call that uses the same moment.
const TDateTime Moment = EncodeDateTime(2026, 12, 13, 4, 5, 6, 0);

class SequenceFiles : public StartTest {
protected:
    // Selects the recorder type and firmware, stores the serial, and recomputes RecorderID so that
    // the ID reflects that serial. It then resizes NewSettingsImage to the type's RIDLength, so
    // image writes and report reads match that type.
    void UseRecorder(TLoggerType type, std::uint8_t firmware, std::int32_t serial)
    {
        test::UseRecorder(type, firmware);
        Core().CurrentLogger.SetSerial(serial);
        Core().CurrentLogger.UpdateRecorderID();
        Core().NewSettingsImage.resize(RecorderTypes[type].RIDLength);
    }
    // The SNMS log file's full path inside the log folder.
    QString LogPath() const { return LogFolder() + u'/' + SnmsLogFileName(); }
};

TEST_F(SequenceFiles, LogLineOfAFiveCharacterIdForSequenceSeven)
{
    // Worked width: one tab, then the ID right-aligned in 8 columns ("   T1234"), 5 blanks, the
    // sequence number in 4 columns plus 2 blanks, a 19-character date, 3 blanks and "OK". That
    // gives 1 + 8 + 5 + 4 + 2 + 19 + 3 + 2 = 44 characters.
    const QString line = u'\t' + SnmsLogLine(QStringLiteral("T1234"), 7, Moment, 0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("\t   T1234     ") + QStringLiteral("   7  "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("   OK")));
    EXPECT_EQ(line.size(), 1 + 8 + 5 + 4 + 2 + 19 + 3 + 2);
}

TEST_F(SequenceFiles, ResultTextOfEveryCode)
{
    const QString comm = QStringLiteral("Error   Communication fault");
    // Codes with a text of their own are listed first. Each of the remaining codes 1 to 20 shares
    // the communication-fault text, and the listed codes from 21 up give an empty string.
    const std::vector<std::pair<int, QString>> cases{
        {0, QStringLiteral("OK")},
        {6, QStringLiteral("Error   Sonic-FB Comparison test failed")},
        {10, QStringLiteral("Error   RID Comparison test failed")},
        {13, QStringLiteral("Error   Invalid start time")},
        {14, QStringLiteral("Error   Invalid start time")},
        {16, QStringLiteral("Error   ID Comparison test failed")},
        {18, QStringLiteral("Error   CLK Comparison test failed")},
        {19, QStringLiteral("Error   Page Erase failed")},
        {20, QStringLiteral("Error   Sector Erase failed")},
        {1, comm}, {5, comm}, {7, comm}, {8, comm}, {9, comm}, {11, comm}, {12, comm}, {15, comm}, {17, comm},
        {21, QString()}, {22, QString()}, {24, QString()}, {25, QString()},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(SnmsResultText(code), text) << code;
}

// Every report has fixed head lines at indices 0, 2, 3 and 6, then the lines particular to the
// code from index 9, then the same closing block. Codes 0 and 30 add nothing, so the closing block
// starts at index 9 for them.
TEST_F(SequenceFiles, ErrorReportLinesByCode)
{
    UseRecorder(TesselSarvoFNr, 14, 812);
    Sequences().NewSequenceNumber = 7;
    // These erase positions are the figures quoted by the erase-failure lines. The page error
    // shows "37 / 255" and the sector error shows "4 / 31".
    Link().FlashErase.Page = 37;
    Link().FlashErase.Sector = 4;
    Link().FlashErase.SectorCount = 31;
    // The first member of each block pair belongs to Flash-1 and the second to Flash-2. Code 21
    // therefore reports "12 / 255" and code 23 reports "3 / 9".
    Link().FlashErase.CurrentBlock = {12, 3};
    Link().FlashErase.LastBlock = {255, 9};
    const QString comm = QStringLiteral("\t   A communication error occured when");
    const std::vector<std::pair<int, QStringList>> cases{
        {7, {comm, QStringLiteral("\t   transfering new settings to the recorder")}},
        {12, {comm, QStringLiteral("\t   starting the recorder in a New Measurement Sequnce")}},
        {14, {QStringLiteral("\t   Start delay interrupted")}},
        {19, {QStringLiteral("\t   The Page Erase operation failed"), QStringLiteral("\t   on page 37 / 255")}},
        {20, {QStringLiteral("\t   The Sector Erase operation failed"), QStringLiteral("\t   on sector 4 / 31")}},
        {21, {QStringLiteral("\t   The Flash-1 Block Erase operation failed"), QStringLiteral("\t   on Block 12 / 255")}},
        {22, {QStringLiteral("\t   The Flash-1 Total Erase operation failed")}},
        {23, {QStringLiteral("\t   The Flash-2 Block Erase operation failed"), QStringLiteral("\t   on Block 3 / 9")}},
        {0, {}},
        {30, {}},
    };
    for (const auto &[code, expected] : cases) {
        const QStringList lines = SnmsErrorReportLines(code, Moment);
        // ASSERT stops this case before lines[6] or mid(9) could index a list that is too short.
        ASSERT_GE(lines.size(), 14) << code;
        EXPECT_EQ(lines[0], QStringLiteral("\t"));
        EXPECT_EQ(lines[2], QStringLiteral("\tRecorder number             : ") + Core().CurrentLogger.RecorderID);
        EXPECT_EQ(lines[3], QStringLiteral("\tMeasurement sequence number : 7"));
        EXPECT_EQ(lines[6], QStringLiteral("\t   There was an ERROR in the SNMS procedure"));
        // Comparing only mid(9, size) and then the exact rest proves that nothing extra sits
        // between the code's lines and the closing block, which ends with a form feed.
        EXPECT_EQ(lines.mid(9, expected.size()), expected) << code;
        EXPECT_EQ(lines.mid(9 + expected.size()),
                  (QStringList{QStringLiteral("\t----------------------------------------------"), QString(),
                               QStringLiteral("\tPlease note that the recorder was NOT started !"),
                               QStringLiteral("\t            Please try again."), QString(QChar(0x0C))}))
            << code;
    }
}

// Checks that a failed start overwrites the recorder's RDT with the report, writes nothing named
// after sequence 7, and appends the attempt to the log.
TEST_F(SequenceFiles, ErrorReportReplacesTheRecordersRdtLogsAndLeavesTheSequenceNoFile)
{
    UseRecorder(TesselHulmaNr, 12, 4321);
    Sequences().NewSequenceNumber = 7;
    Sequences().SequenceFileBase = MakeSequenceFileBase(7);
    const QString id = Core().CurrentLogger.RecorderID;
    QDir().mkpath(DataPath());
    // The stale file is longer than the new report, so the exact content check below also proves
    // that the file is truncated rather than overwritten in place.
    QFile stale(DataPath() + id + QStringLiteral(".RDT"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older report, much longer than the new one will be ..........................................");
    stale.close();

    WriteSnmsErrorReport(22, Moment);

    // The file holds the report lines joined with CR LF and has a CR LF after the last line as
    // well.
    EXPECT_EQ(ReadText(DataPath() + id + QStringLiteral(".RDT")),
              SnmsErrorReportLines(22, Moment).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // Sequence 7 did not start: nothing of it is on disk.
    EXPECT_EQ(QDir(DataPath()).entryList({QStringLiteral("7*")}, QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    const QString log = ReadText(LogPath());
    // The log file opens with its own name, followed by a blank line.
    EXPECT_TRUE(log.startsWith(QStringLiteral("\tFilename: ") + SnmsLogFileName() + QStringLiteral("\r\n\r\n")));
    // Code 22 has no result text: the line ends after the date's blanks.
    EXPECT_TRUE(log.contains(u'\t' + SnmsLogLine(id, 7, Moment, 22) + QStringLiteral("\r\n\f\r\n"))) << log.toStdString();
    // For code 22 the result text is empty, so the line ends in the three blanks that follow the
    // date.
    EXPECT_TRUE(SnmsLogLine(id, 7, Moment, 22).endsWith(QStringLiteral("   ")));
}

// A directory occupies the RDT path, so the report cannot be written there. The log line must
// still appear, and no MDT file is created for sequence 3.
TEST_F(SequenceFiles, AnRdtThatCannotBeReplacedStillLogsTheAttempt)
{
    UseRecorder(TesselHulmaNr, 12, 4321);
    Sequences().NewSequenceNumber = 3;
    Sequences().SequenceFileBase = MakeSequenceFileBase(3);
    // A folder where the report would go: it cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(RecorderFileBase() + QStringLiteral(".RDT")));

    WriteSnmsErrorReport(7, Moment);

    EXPECT_TRUE(ReadText(LogPath()).contains(SnmsLogLine(Core().CurrentLogger.RecorderID, 3, Moment, 7)));
    EXPECT_TRUE(QFileInfo(RecorderFileBase() + QStringLiteral(".RDT")).isDir()) << "left as it was";
    EXPECT_FALSE(QFile::exists(Sequences().SequenceFileBase + QStringLiteral(".MDT")));
}

// An ID that contains "../" yields empty file bases for both the recorder and the sequence, so no
// file name is built from it.
TEST_F(SequenceFiles, AnIdThatIsNoPlainNameGivesNoFileBase)
{
    UseRecorder(TesselHulmaNr, 12, 4321);
    Core().CurrentLogger.RecorderID = QStringLiteral("../X");
    EXPECT_TRUE(RecorderFileBase().isEmpty());
    EXPECT_TRUE(MakeSequenceFileBase(2).isEmpty());
}

// The image file holds RIDLength bytes for the current layout. Types flagged as using an old image
// layout get a fixed length instead: 475 for the two CTD types and 200 for the heart-rate type.
TEST_F(SequenceFiles, ImageFileHoldsTheTypesImageLength)
{
    struct Case {
        TLoggerType Type;
        bool OldLayout;
        int Length;
    };
    for (const Case &c : {Case{TesselHulmaNr, false, RecorderTypes[TesselHulmaNr].RIDLength},
                          Case{TesselLogicCTDNr, true, 475}, Case{TesselCTDNr, true, 475},
                          Case{TesselSarvoHRTnr, true, 200}}) {
        UseRecorder(c.Type, 12, 100);
        Core().OldImageCTD = c.OldLayout;
        Core().OldImageHeart = c.OldLayout;
        RegisterImage &image = Core().NewSettingsImage;
        // Registers are numbered from 1, and register i is given the value i. File byte 0 must
        // therefore be 1 (register 1), and byte 99 must be 100 (register 100).
        for (std::size_t i = 1; i <= image.size(); ++i)
            image[static_cast<RegisterImage::Register>(i)] = static_cast<std::uint8_t>(i);
        const QString path = DataPath() + QStringLiteral("image.RDD");
        ASSERT_TRUE(WriteImageFile(path)) << TypeNumber(c.Type);
        const QByteArray bytes = ReadBytes(path);
        ASSERT_EQ(bytes.size(), c.Length) << TypeNumber(c.Type);
        EXPECT_EQ(std::uint8_t(bytes[0]), 1);
        EXPECT_EQ(std::uint8_t(bytes[99]), 100);
    }
    // With a 10-register image, WriteImageFile returns false instead of writing a file.
    Core().NewSettingsImage.resize(10);
    EXPECT_FALSE(WriteImageFile(DataPath() + QStringLiteral("short.RDD")));
}

class SequenceReport : public SequenceFiles {
protected:
    // The file name passed in is printed on the report's first line, and its extension also
    // decides whether a low-battery warning box is raised.
    QStringList Lines(const QString &file = QStringLiteral("x.RDT"))
    {
        return SequenceReportLines(file, Moment);
    }
    // Keeps the lines that begin with a prefix, so each check finds its field wherever the report
    // places it.
    static QStringList Starting(const QStringList &lines, const QString &start)
    {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(start))
                found.append(line);
        return found;
    }
};

TEST_F(SequenceReport, DescribesTheImageWritten)
{
    UseRecorder(TesselSarvoFNr, 14, 812);
    Sequences().NewSequenceNumber = 9;
    RegisterImage &image = Core().NewSettingsImage;
    // Registers 18 to 23 hold the start time as day, month, year after 2000, hour, minute and
    // second. The values 13, 12, 26, 7, 8, 9 therefore become 2026-12-13 09:08:07.
    image[18] = 13, image[19] = 12, image[20] = 26, image[21] = 7, image[22] = 8, image[23] = 9;
    // The image read at the connection says something else: not reported.
    Core().ReadBackImage = image;
    // The report reads the start time from NewSettingsImage, so changing the year in the read-back
    // copy must not alter the printed date.
    Core().ReadBackImage[20] = 20;
    Link().FlashErase.Page = 255;
    Link().FlashErase.Sector = 31;

    const QStringList lines = Lines();
    EXPECT_EQ(lines[0], QStringLiteral("\tFilename: x.RDT"));
    EXPECT_EQ(Starting(lines, QStringLiteral("\tMeasurement sequence number")),
              QStringList{QStringLiteral("\tMeasurement sequence number : 9")});
    EXPECT_EQ(Starting(lines, QStringLiteral("\tRecorder started from PC")),
              QStringList{QStringLiteral("\tRecorder started from PC    : ") +
                          FormatDateTime(u"ddddd tt", EncodeDateTime(2026, 12, 13, 9, 8, 7, 0))});
    // The page and sector counts are printed on the two lines that follow the "Erased data memory"
    // heading.
    const int erased = static_cast<int>(lines.indexOf(QStringLiteral("\tErased data memory in recorder:")));
    ASSERT_GE(erased, 0);
    EXPECT_EQ(lines[erased + 1], QStringLiteral("\t     Pages:   255"));
    EXPECT_EQ(lines[erased + 2], QStringLiteral("\t     Sectors: 31"));
}

TEST_F(SequenceReport, InvalidStartDateGivesItsBoxAndTheYear2000)
{
    UseRecorder(TesselHulmaNr, 12, 4321);
    RegisterImage &image = Core().NewSettingsImage;
    // These registers give 31 April at hour 70, so the report prints 2000-01-01 and raises exactly
    // one "DateTime error" box.
    image[18] = 31, image[19] = 4, image[20] = 26, image[21] = 70, image[22] = 0, image[23] = 30;
    const QStringList lines = Lines();
    EXPECT_EQ(Starting(lines, QStringLiteral("\tRecorder started from PC")),
              QStringList{QStringLiteral("\tRecorder started from PC    : ") +
                          FormatDateTime(u"ddddd tt", EncodeDate(2000, 1, 1))});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Error in recorder start date"));
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("DateTime error"));
}

TEST_F(SequenceReport, GpsHemispheresReadRegisterTwentySixZeroAsWest)
{
    struct Case {
        int Lat;
        int Lon;
        QString LatText;
        QString LonText;
    };
    // A 1 in register 25 gives N and a 0 gives S. A 0 in register 26 gives W and a 1 gives E.
    // Register 27 is printed as the latitude value, 60.
    for (const Case &c : {Case{1, 0, "N", "W"}, Case{0, 1, "S", "E"}}) {
        UseRecorder(TesselGPSNr, 12, 700);
        RegisterImage &image = Core().NewSettingsImage;
        // Day 1 of month 1 makes the start date valid, so this test raises no date error box.
        image[19] = 1, image[18] = 1;
        image[25] = static_cast<std::uint8_t>(c.Lat);
        image[26] = static_cast<std::uint8_t>(c.Lon);
        image[27] = 60, image[28] = 20, image[29] = 2;
        const QStringList lines = Lines();
        EXPECT_EQ(Starting(lines, QStringLiteral("\tLatitude hemisphere")),
                  QStringList{QStringLiteral("\tLatitude hemisphere : ") + c.LatText});
        EXPECT_EQ(Starting(lines, QStringLiteral("\tLongitude hemisphere")),
                  QStringList{QStringLiteral("\tLongitude hemisphere: ") + c.LonText});
        EXPECT_EQ(Starting(lines, QStringLiteral("\t   Latitude ")),
                  QStringList{QStringLiteral("\t   Latitude         : 60")});
    }
}

TEST_F(SequenceReport, LowBatteryWarnsOnlyInTheSequencesOwnReport)
{
    UseRecorder(TesselHulmaNr, 12, 4321);
    RegisterImage &image = Core().NewSettingsImage;
    image[19] = 1, image[18] = 1;
    // A tenth of the type's battery capacity is printed as " 10.0" percent.
    Core().CDSet.BatteryEnergy = static_cast<std::int32_t>(RecorderTypes[TesselHulmaNr].BatteryCapacity / 10);
    const QStringList rdt = Lines(QStringLiteral("a.RDT"));
    EXPECT_EQ(Starting(rdt, QStringLiteral("\tBattery energy at start (%)")),
              QStringList{QStringLiteral("\tBattery energy at start (%):  10.0")});
    EXPECT_TRUE(Boxes().empty());
    // The same state reported for an .MDT file raises the low-battery box, whereas the .RDT report
    // above raised none.
    Lines(QStringLiteral("a.MDT"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Warning the logger has  10.0% battery life left"));
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Low battery"));
}

} // namespace
} // namespace pelagon
