/*
 * Tests MeasurementSettingsLines, which turns a recorder's register image plus start and end times
 * into the lines of the measurement settings block, and WriteMeasurementSettings, which writes
 * that block to a file. Each test first picks the recorder type and firmware with UseRecorder,
 * because the register layout, the option columns of the header and the way the start delay is
 * shown all depend on them. PutRow and PutSequence fill the interval rows and the fourteen-step
 * sequence of the layout whose rows begin at register 66; the classic recorder test sets its own
 * registers directly. Lines are checked by index: 3 to 5 are the column header and underline, 6
 * the start delay, and 7 onwards the interval rows.
 */
#include "core/images/image_errors.h"
#include "core/results/measurement_settings_report.h"
#include "core/util/text_format.h"
#include "fresh_state.h"
#include "platform/file_writer.h"
#include "support/recorder_setup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;
using MeasurementSettingsBlock = FreshState;

const TDateTime Start = EncodeDateTime(2016, 7, 21, 13, 45, 0, 0);
// End lies 1 day, 2 hours, 1 minute and 1 second after Start, so DurationText gives a span with
// every part non-zero.
const TDateTime End = EncodeDateTime(2016, 7, 22, 15, 46, 1, 0);

// A seven-row image of the older layout: hours, secondary byte, minutes, seconds, count.
void PutRow(RegisterImage &image, int k, std::uint8_t flags, std::uint8_t hours, std::uint8_t secondary,
            std::uint8_t minutes, std::uint8_t seconds, std::uint16_t count)
{
    // Row k is 1-based and takes seven registers: row 1 starts at 66, row 2 at 73, row 3 at 80,
    // and the count word uses the last two. Seven rows end at 114, just before the sequence at
    // 115.
    const RegisterImage::Register base = 66 + 7 * (k - 1);
    image[base] = flags;
    image[base + 1] = hours;
    image[base + 2] = secondary;
    image[base + 3] = minutes;
    image[base + 4] = seconds;
    image.SetWord(base + 5, count);
}

void PutSequence(RegisterImage &image, std::array<std::uint8_t, 14> sequence)
{
    // The fourteen entries fill registers 115 to 128 and hold row numbers in the order the
    // interval rows are run.
    for (int i = 0; i < 14; ++i)
        image[115 + i] = sequence[std::size_t(i)];
}

TEST_F(MeasurementSettingsBlock, TwoSensorRecorderWithSecondaryColumns)
{
    UseRecorder(TesselSarvoNr, 13);
    RegisterImage image(319);
    image.SetWord(62, 26);
    image[64] = 3;
    image[65] = 4;
    // Hours 1, minutes 2 and seconds 3 show as 01:02:03, the secondary byte 5 lands in the
    // Secondary column, and 600 follows the "x".
    PutRow(image, 1, 0x08, 1, 5, 2, 3, 600);
    PutRow(image, 2, 0x18, 0, 7, 10, 0, 1200);
    // Row 3 is filled but the sequence names only rows 1 and 2, so only two interval lines are
    // expected.
    PutRow(image, 3, 0x08, 24, 0, 0, 0, 700); // not in the sequence: not listed
    PutSequence(image, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});

    const QStringList lines = MeasurementSettingsLines(image, Start, End);

    // Eleven lines: a blank, the start time, a rule, two header lines, the long underline, the
    // start delay, one line per row used in the sequence, a blank, and the sequence joined with
    // dashes.
    const QStringList expected{
        QString(),
        "\tMeasurement start time     : " + FormatDateTime(u"ddddd tt", Start),
        "\t----------------------------------------------",
        "\tMeasurement settings:  [dd:hh:mm:ss] x number  Secondary     TD-P/S    ",
        "\t                                               x primary     Selection ",
        QStringLiteral("\t----------------------------------------------------------") + "---------------------------------",
        "\tStart delay          :  01:02:03:04",
        "\t1. interval period   :     01:02:03  x    600        5     " + PadRightSpaces(20, PrimarySensorText(0x08, TesselSarvoNr)),
        "\t2. interval period   :     00:10:00  x   1200        7     " + PadRightSpaces(20, PrimarySensorText(0x18, TesselSarvoNr)),
        QString(),
        "\tMeasurement interval sequence: 1-2-1-2-1-2-1-2-1-2-1-2-1-2",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MeasurementSettingsBlock, ClassicRecorderListsItsTwoIntervals)
{
    UseRecorder(VostrelOrviNr, 23);
    RegisterImage image(209);
    // The classic layout keeps its intervals at other registers; the expected lines read word 67
    // and byte 69 as 02:30:00 with the count at 71, and byte 78 as 00:00:10 with the count at 79.
    image.SetWord(67, 2);
    image[69] = 30;
    image.SetWord(71, 1000);
    image[78] = 10;
    image.SetWord(79, 500);

    const QStringList lines = MeasurementSettingsLines(image, Start, End);

    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[3], "\tMeasurement settings:  [dd:hh:mm:ss] x number");
    EXPECT_EQ(lines[4], "\t                                             ");
    EXPECT_EQ(lines[5], "\t----------------------------------------------------------");
    EXPECT_EQ(lines[6], "\tStart delay          :  00:00:00:00");
    EXPECT_EQ(lines[7], "\t1. interval period   :     02:30:00   x 1000");
    EXPECT_EQ(lines[8], "\t2. interval period   :     00:00:10   x  500");
    // Nothing was written to this layout's sequence, so all fourteen steps read 0.
    EXPECT_EQ(lines[10], "\tMeasurement interval sequence: 0-0-0-0-0-0-0-0-0-0-0-0-0-0");
}

TEST_F(MeasurementSettingsBlock, StartDateFirmwareGivesTheDelayAsADuration)
{
    UseRecorder(TesselHeartNr, 15);
    // An otherwise zero image: the start delay line comes from Start and End through DurationText,
    // and row 7 shows zero time and count.
    RegisterImage image(231);
    PutSequence(image, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    const QStringList lines = MeasurementSettingsLines(image, Start, End);
    EXPECT_EQ(lines[6], "\tStart delay          : " + DurationText(Start, End));
    EXPECT_TRUE(lines[7].startsWith("\t7. interval period   :     00:00:00  x      0"));
}

TEST_F(MeasurementSettingsBlock, GpsRecorderAddsItsSpecialInterval)
{
    UseRecorder(TesselGPSNr, 17);
    RegisterImage image(399);
    PutRow(image, 1, 0x58, 0, 12, 30, 0, 100);
    PutSequence(image, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // From the expected line, word 166 and bytes 168 and 169 give 01:02:03 and word 170 gives the
    // count 60 of the special interval.
    image.SetWord(166, 1);
    image[168] = 2;
    image[169] = 3;
    image.SetWord(170, 60);

    const QStringList lines = MeasurementSettingsLines(image, Start, End);

    EXPECT_EQ(lines[3], "\tMeasurement settings:  [dd:hh:mm:ss] x number  Secondary       GPS     --------- After GOOD -------");
    EXPECT_EQ(lines[7], "\t1. interval period   :     00:30:00  x    100       12     " + GpsOptionsText(0x58));
    EXPECT_EQ(lines[8], "\tSpecial Interval (SI)  :    01:02:03  x     60");
}

TEST_F(MeasurementSettingsBlock, TransmitterNamesItsTransmissionTime)
{
    UseRecorder(TarnelTxNr, 2);
    const QStringList lines = MeasurementSettingsLines(RegisterImage(352), Start, End, QStringLiteral("12:00"));
    EXPECT_EQ(lines[2], "\tTransmission time          : 12:00");
}

TEST_F(MeasurementSettingsBlock, OptionHeadersByType)
{
    // First, Second and Underline are the texts appended to the fixed header parts for one type
    // and firmware; empty strings mean no option columns. Zerva appears with firmware 14 and 13
    // because Burst is only listed for 14.
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        const char *First;
        const char *Second;
        const char *Underline;
    };
    const Case cases[] = {
        {TesselBirdNr, 7, "  Secondary     TL-P/S    ", "  x primary     Selection ", "---------------------------------"},
        {TesselHeartNr, 15, "  Secondary    TH-P/S   Save-Buff. Blink", "  x primary     Selection ", "---------------------------------"},
        {TesselHeartRFnr, 15, "  Secondary     TH-P/S    Save-Buff. Blink  RF", "  x primary     Selection ", "---------------------------------"},
        {TesselZervaNr, 14, "  Secondary     TD-P/S      Burst", "  x primary     Selection ", "---------------------------------"},
        {TesselZervaNr, 13, "  Secondary     TD-P/S    ", "  x primary     Selection ", "---------------------------------"},
        {TesselMagneticNr, 5, "  Secondary     TD-P/S    NoAccFilter", "  x primary     Selection ", "---------------------------------"},
        {TesselTiltNr, 5, "  Secondary     TD-P/S    NoAccFilt  Burst", "  x primary     Selection ", "---------------------------------"},
        {TesselHulmaRFNr, 7, "     RF", " x primary  Blink", "------------------"},
        {VostrelTDNr, 3, "", "    Burst     Blink", "-------------------"},
        {TesselHulmaNr, 18, "", "    Blink", "---------"},
        {VostrelCTDnr, 6, "", "", ""},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        // Every case uses the same image of 1156 zero registers, so only type and firmware change
        // the header.
        const QStringList lines = MeasurementSettingsLines(RegisterImage(1156), Start, End);
        // The streamed type number names the failing case in the test output.
        EXPECT_EQ(lines[3], QStringLiteral("\tMeasurement settings:  [dd:hh:mm:ss] x number") + c.First) << TypeNumber(c.Type);
        EXPECT_EQ(lines[4], QStringLiteral("\t                                             ") + c.Second) << TypeNumber(c.Type);
        EXPECT_EQ(lines[5], QStringLiteral("\t----------------------------------------------------------") + c.Underline)
            << TypeNumber(c.Type);
    }
}

TEST_F(MeasurementSettingsBlock, OptionMarks)
{
    UseRecorder(TesselHeartRFnr, 15);
    RegisterImage image(231);
    PutRow(image, 1, 0xB8, 0, 0, 0, 1, 10); // active, save buffer, RF and blink
    image[70] = 4;                           // the row byte of this layout
    PutSequence(image, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const QStringList lines = MeasurementSettingsLines(image, Start, End);
    // Each set option bit prints an x under its column, and this type has three option columns
    // after the count.
    EXPECT_TRUE(lines[7].endsWith("     x     x     x")) << lines[7].toStdString();

    UseRecorder(VostrelTDNr, 3);
    RegisterImage td(1156);
    PutRow(td, 1, 0xA0, 0, 0, 0, 1, 10);
    PutSequence(td, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // The count 10 is followed by marks under the Burst and Blink columns this type lists.
    EXPECT_TRUE(MeasurementSettingsLines(td, Start, End)[7].endsWith("      10x      x"));
}

TEST_F(MeasurementSettingsBlock, AShortImageWritesNothing)
{
    UseRecorder(TesselSarvoNr, 13);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.MDT"));
    FileWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.appendLine(QStringLiteral("\tFilename: short.MDT"));
    // 100 registers are too few for this recorder, so writing throws EImageTooShort before any
    // settings line is added.
    EXPECT_THROW(WriteMeasurementSettings(writer, RegisterImage(100), Start, End), EImageTooShort);
    // The line appended before the throw still reaches the file on commit, ended with CRLF.
    ASSERT_TRUE(writer.commit());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\tFilename: short.MDT\r\n");
}

} // namespace
} // namespace pelagon
