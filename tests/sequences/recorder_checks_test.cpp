/*
 * Unit tests of the register-image helpers. They cover copies between the link receive buffer and
 * the core images, the per-type update block and comparison ranges, clock and start-time encoding,
 * run-status clearing, recorder ID checks and decoding of the measurement start. Each test selects
 * a type and firmware with UseRecorder and fills images with Counting, so each register's value
 * shows where it came from. It then calls one helper and inspects the images, the buffer and any
 * boxes BoxRecorder caught. The last test requires every helper to throw EImageTooShort on short
 * images before writing anything.
 */
#include "core/images/bcd_codec.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "sequences/recorder_checks.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <functional>
#include <numeric>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;
using RecorderChecks = SequencesTest;

// Every register holds a different, recognisable value.
RegisterImage Counting(std::size_t size, std::uint8_t start)
{
    // Registers are numbered from 1, so register n holds start + n truncated to a byte:
    // Counting(349, 3) puts 4 in register 1 and 67 (323 mod 256) in register 320.
    RegisterImage image(size);
    for (std::size_t n = 1; n <= size; ++n)
        image[RegisterImage::Register(n)] = static_cast<std::uint8_t>(start + n);
    return image;
}

TEST_F(RecorderChecks, BcdToBinary)
{
    // BCD keeps one decimal digit per nibble, so 0x59 reads as 59, and 0x99 is the largest
    // two-digit value.
    EXPECT_EQ(BcdToByte(0x59), 59);
    EXPECT_EQ(BcdToByte(0x07), 7);
    EXPECT_EQ(BcdToByte(0x00), 0);
    EXPECT_EQ(BcdToByte(0x99), 99);
    // The same conversion through the SequenceServices interface must agree with the free
    // function.
    EXPECT_EQ(SequenceServices().BcdToByte(0x42), 42);
}

TEST_F(RecorderChecks, ImageCopiesCoverTheInformationImage)
{
    UseRecorder(TesselSarvoNr, 13);
    CoreState &core = Core();
    RegisterImage &buffer = Link().ReceiveBuffer; // 349 bytes: longer than the image
    // Start 3 tells a copy from the buffer apart from the images filled with 9, 20, 30 and 40
    // below.
    buffer = Counting(349, 3);

    CopyLinkBufferToRecorderImage();
    // Only the first 319 registers are copied, and the 30 extra buffer bytes are ignored.
    EXPECT_EQ(core.ReadBackImage, Counting(319, 3));

    core.NewSettingsImage = Counting(319, 9);
    CopyNewImageToLinkBuffer();
    // Register 319 holds the new-settings value 9 + 319, so the whole image reached the buffer.
    EXPECT_EQ(buffer[319], std::uint8_t(9 + 319));
    EXPECT_EQ(buffer[320], std::uint8_t(3 + 320)); // beyond the image: untouched

    core.RidImage = Counting(319, 20);
    CopyRidImageToNewImage();
    // Each copy into the new-settings image replaces all of it, and the distinct start values show
    // which source it came from.
    EXPECT_EQ(core.NewSettingsImage, core.RidImage);
    core.ReadBackImage = Counting(319, 30);
    CopyRecorderImageToNewImage();
    EXPECT_EQ(core.NewSettingsImage, core.ReadBackImage);
    core.RbdImage = Counting(319, 40);
    CopyRbdImageToNewImage();
    EXPECT_EQ(core.NewSettingsImage, core.RbdImage);
}

TEST_F(RecorderChecks, UpdateBlockOfTheNewSettings)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        RegisterImage::Register First;
        std::size_t Length;
    };
    const Case cases[] = {
        {TesselSarvoNr, 13, 16, 117},
        {VostrelOrviNr, 23, 16, 74},
        {PTQuorvanNr, 1, 15, 306},
        {TesselHeartNr, 6, 16, 148}, // before firmware 7: the plain block
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        // With start 0, register n holds n mod 256, so each buffer byte names the register it was
        // copied from.
        Core().NewSettingsImage = Counting(RecorderTypes[c.Type].RIDLength, 0);
        // 0xEE marks the bytes the copy must not reach.
        Link().ReceiveBuffer.fill(0xEE);
        CopyUpdateBlockToLinkBuffer();
        const RegisterImage &buffer = Link().ReceiveBuffer;
        EXPECT_EQ(buffer[1], std::uint8_t(c.First)) << TypeNumber(c.Type);
        // For the Sarvo case the block is registers 16 to 132 (16 + 117 - 1). For the Quorvan it
        // is 15 to 320, whose byte wraps to 64.
        EXPECT_EQ(buffer[RegisterImage::Register(c.Length)], std::uint8_t(c.First + c.Length - 1)) << TypeNumber(c.Type);
        // The byte just after the block keeps the fill, so the copy length is exact.
        EXPECT_EQ(buffer[RegisterImage::Register(c.Length + 1)], 0xEE) << TypeNumber(c.Type);
    }
}

TEST_F(RecorderChecks, HeartRateUpdateBlockSkipsToTheImageTail)
{
    // From firmware 7 these three heart-rate types send two pieces: 117 registers from 16 and 31
    // registers from 201, 148 bytes in all.
    for (const TLoggerType type : {TesselHeartNr, TesselHeartRFnr, TesselSarvoHRTnr}) {
        UseRecorder(type, 7);
        Core().NewSettingsImage = Counting(231, 0);
        Link().ReceiveBuffer.fill(0xEE);
        CopyUpdateBlockToLinkBuffer();
        const RegisterImage &buffer = Link().ReceiveBuffer;
        EXPECT_EQ(buffer[1], 16); // registers 16..132
        EXPECT_EQ(buffer[117], 132);
        EXPECT_EQ(buffer[118], 201); // then 201..231
        EXPECT_EQ(buffer[148], 231);
        // Byte 149 keeps the fill, so nothing past register 231 is sent.
        EXPECT_EQ(buffer[149], 0xEE);
    }
}

TEST_F(RecorderChecks, ComparisonOfTheNewSettingsWithTheReadBack)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        RegisterImage::Register Changed;
        bool Equal;
        std::uint16_t Mismatch;
    };
    // Register 9 never counts. The heart-rate types skip 205 to 207 from firmware 7, while
    // TesselHeartNr firmware 6 still compares them. Sonic and kovra images are compared only up to
    // register 319, even when they are longer.
    const Case cases[] = {
        {"the same images", TesselSarvoNr, 13, 0, true, 0},
        {"register 9 is the firmware", TesselSarvoNr, 13, 9, true, 0},
        {"first register", TesselSarvoNr, 13, 1, false, 1},
        {"last register", TesselSarvoNr, 13, 319, false, 319},
        {"heart rate: 205 to 207 are not compared", TesselHeartRFnr, 15, 206, true, 0},
        {"heart rate: 210 is", TesselHeartRFnr, 15, 210, false, 210},
        {"old heart rate firmware compares all", TesselHeartNr, 6, 206, false, 206},
        {"new heart rate firmware skips", TesselHeartNr, 7, 205, true, 0},
        {"sonic: only up to 319", TesselSonicNr, 5, 320, true, 0},
        {"sonic: 319 counts", TesselSonicNr, 5, 319, false, 319},
        {"kovra: only up to 319", TesselKovraNr, 1, 831, true, 0},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        const std::size_t length = RecorderTypes[c.Type].RIDLength;
        // Both images start equal, so only the changed register, flipped with XOR 0x55, can
        // differ. Changed 0 alters nothing.
        Core().NewSettingsImage = Counting(length, 1);
        Core().ReadBackImage = Counting(length, 1);
        if (c.Changed != 0)
            Core().ReadBackImage[c.Changed] ^= 0x55;
        // Presetting 999 shows that the helper writes the register on every outcome, and writes 0
        // when the images match.
        Sequences().CompareMismatchRegister = 999;
        EXPECT_EQ(CompareNewWithRecorderImage(), c.Equal) << c.Name;
        EXPECT_EQ(Sequences().CompareMismatchRegister, c.Mismatch) << c.Name;
        // The services interface must report the same mismatch register as the stored field.
        EXPECT_EQ(SequenceServices().CompareMismatchRegister(), c.Mismatch) << c.Name;
    }
}

TEST_F(RecorderChecks, PcClockInTheLinkBuffer)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        int Hour, Minute, Second;
        std::array<std::uint8_t, 6> Bytes;
    };
    // The cases differ in the last byte, where the 12- or 24-hour form shows, and in the third
    // byte, which is 0x02 instead of 0x16 in the cases named for year 2. The Bird switches at
    // firmware 7, the Hulma RF at 7 and the Hulma at 18.
    const Case cases[] = {
        {"old firmware afternoon", TesselSarvoNr, 13, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x21}},
        {"old firmware after midnight", TesselSarvoNr, 13, 0, 30, 0, {0x21, 0x07, 0x16, 0x00, 0x30, 0x12}},
        {"old firmware noon", TesselSarvoNr, 13, 12, 0, 0, {0x21, 0x07, 0x16, 0x00, 0x00, 0x32}},
        {"new firmware keeps 24 hours", TesselIrvaNr, 3, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x13}},
        {"bird below 7 still 12 hours", TesselBirdNr, 6, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x21}},
        {"bird from 7", TesselBirdNr, 7, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x13}},
        {"hulma RF below 7 sends year 2", TesselHulmaRFNr, 6, 13, 5, 9, {0x21, 0x07, 0x02, 0x09, 0x05, 0x13}},
        {"hulma RF from 7", TesselHulmaRFNr, 7, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x13}},
        {"hulma 17 sends year 2", TesselHulmaNr, 17, 13, 5, 9, {0x21, 0x07, 0x02, 0x09, 0x05, 0x13}},
        {"hulma 18", TesselHulmaNr, 18, 13, 5, 9, {0x21, 0x07, 0x16, 0x09, 0x05, 0x13}},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        // Only bytes 1 to 6 may be written, so byte 7 must keep the 0xEE fill.
        Link().ReceiveBuffer.fill(0xEE);
        PutPcClockIntoLinkBuffer(EncodeDateTime(2016, 7, 21, c.Hour, c.Minute, c.Second, 0));
        const auto bytes = Link().ReceiveBuffer.Range(1, 6);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), c.Bytes.begin())) << c.Name;
        EXPECT_EQ(Link().ReceiveBuffer[7], 0xEE) << c.Name;
    }
}

TEST_F(RecorderChecks, StartTimeOfTheNewSettingsIsNow)
{
    UseRecorder(TesselSarvoNr, 13);
    SetStartDateTimeToNow(EncodeDateTime(2016, 7, 21, 13, 5, 9, 0));
    // These registers hold plain binary values in the order day, month, year, second, minute,
    // hour, unlike the clock sent in the link buffer: 13:05:09 on 21.7.2016 gives 21, 7, 16, 9, 5,
    // 13.
    const auto registers = Core().NewSettingsImage.Range(18, 6);
    const std::array<std::uint8_t, 6> expected{21, 7, 16, 9, 5, 13};
    EXPECT_TRUE(std::equal(registers.begin(), registers.end(), expected.begin()));
}

TEST_F(RecorderChecks, RunStatusRegistersByType)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::vector<int> Cleared;
    };
    // The range is inclusive: range(24, 29) gives the six numbers 24 to 29.
    auto range = [](int first, int last) {
        std::vector<int> n(std::size_t(last - first + 1));
        std::iota(n.begin(), n.end(), first);
        return n;
    };
    // Joins two ranges. a is taken by value, so the caller's vector is left unchanged.
    auto both = [&](std::vector<int> a, const std::vector<int> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The Orvi clears 24 to 41. The Sarvo clears 24 to 29 and 32 to 39 but keeps 30 and 31. The QV
    // and JX clear only 24 to 29, and heart firmware 15 only 32 to 39.
    const Case cases[] = {
        {VostrelOrviNr, 23, both(range(24, 29), range(30, 41))},
        {VostrelQVnr, 3, range(24, 29)},
        {VostrelJXnr, 2, range(24, 29)},
        {TesselSarvoNr, 13, both(range(24, 29), range(32, 39))},
        {TesselHeartNr, 15, range(32, 39)}, // firmware with a start date keeps 24..29
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        // 0xAB marks registers the helper must leave alone, and every register from 1 to 60 is
        // checked against the cleared list.
        Core().NewSettingsImage.fill(0xAB);
        ClearRunStatusRegisters();
        const RegisterImage &image = Core().NewSettingsImage;
        for (RegisterImage::Register n = 1; n <= 60; ++n) {
            const bool cleared = std::find(c.Cleared.begin(), c.Cleared.end(), n) != c.Cleared.end();
            EXPECT_EQ(image[n], cleared ? 0 : 0xAB) << TypeNumber(c.Type) << " register " << n;
        }
    }
}

// Builds the ID reply in the link buffer: the type code in byte 1, 13 in byte 2, and the serial
// low byte first in bytes 3 and 4. For example, 12345 (0x3039) gives 0x39 then 0x30.
void PutIdReply(std::uint8_t typeCode, int serial)
{
    RegisterImage &buffer = Link().ReceiveBuffer;
    buffer[1] = typeCode;
    buffer[2] = 13;
    buffer[3] = static_cast<std::uint8_t>(serial & 0xFF);
    buffer[4] = static_cast<std::uint8_t>(serial >> 8);
}

TEST_F(RecorderChecks, RecorderIdWhileOnLine)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Code;
        int Serial;
        const char *RecorderID;
        bool Expected;
    };
    // The serial is written with at least four digits (42 as 0042, 12345 as it is). The letters
    // and the type code must both fit the type. The Hulma accepts a second type code, and a
    // heart-rate serial below 108 expects the letter V.
    const Case cases[] = {
        {"same recorder", TesselSarvoNr, 0x3D, 42, "M0042", true},
        {"other serial", TesselSarvoNr, 0x3D, 43, "M0042", false},
        {"other type letters", TesselSarvoNr, 0x3D, 42, "U0042", false},
        {"type code of another type", TesselSarvoNr, 0x47, 42, "M0042", false},
        {"five digits as they are", TesselSarvoNr, 0x3D, 12345, "M12345", true},
        {"second type code of the hulma", TesselHulmaNr, 0x46, 7, "U0007", true},
        {"heart rate below serial 108 is a V", TesselHeartNr, 0x4B, 99, "V0099", true},
    };
    for (const Case &c : cases) {
        TCurrentLogger &logger = UseRecorder(c.Type, 13);
        // While on line, the reply is checked against the RecorderID string of the current logger.
        Core().RecorderOnLine = true;
        logger.RecorderID = QString::fromLatin1(c.RecorderID);
        PutIdReply(c.Code, c.Serial);
        EXPECT_EQ(TestRecorderId(), c.Expected) << c.Name;
    }
}

TEST_F(RecorderChecks, RecorderIdAgainstTheNewSettings)
{
    // The reply serial is compared with word 4 of the new-settings image: 1234 passes, 1235 fails,
    // and type code 0x3E fails even with the right serial.
    UseRecorder(TesselSarvoNr, 13);
    Core().NewSettingsImage.SetWord(4, 1234);
    PutIdReply(0x3D, 1234);
    EXPECT_TRUE(TestRecorderId());
    PutIdReply(0x3D, 1235);
    EXPECT_FALSE(TestRecorderId());
    PutIdReply(0x3E, 1234);
    EXPECT_FALSE(TestRecorderId());
}

TEST_F(RecorderChecks, MeasurementStartFromTheMid)
{
    struct Case {
        const char *Name;
        std::array<std::uint8_t, 6> Registers; // 18..23: day, month, year, second, minute, hour
        TDateTime Date;
        TDateTime Time;
        std::vector<QString> Boxes;
    };
    const QString timeError = QStringLiteral("Error in recorder RID start time");
    // Each bad field is replaced and reported: day 0 becomes 1, month 13 becomes 1, and hour 24
    // becomes 12 with second 60 becoming 0. A date the month lacks instead gives 1.1.2000, time 0
    // and a date error.
    const Case cases[] = {
        {"valid", {21, 7, 16, 9, 5, 13}, EncodeDate(2016, 7, 21), EncodeTime(13, 5, 9, 0), {}},
        {"day 0", {0, 7, 16, 9, 5, 13}, EncodeDate(2016, 7, 1), EncodeTime(13, 5, 9, 0), {timeError}},
        {"month 13", {21, 13, 16, 9, 5, 13}, EncodeDate(2016, 1, 21), EncodeTime(13, 5, 9, 0), {timeError}},
        {"hour 24 becomes noon", {21, 7, 16, 60, 5, 24}, EncodeDate(2016, 7, 21), EncodeTime(12, 5, 0, 0), {timeError}},
        {"a day the month lacks", {31, 2, 16, 0, 0, 0}, EncodeDate(2000, 1, 1), TDateTime(0),
         {QStringLiteral("Error in recorder RID start date")}},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselSarvoNr, 13);
        for (int i = 0; i < 6; ++i)
            Core().MidImage[18 + i] = c.Registers[std::size_t(i)];
        BoxRecorder boxes;
        TDateTime date, time;
        DecodeMeasurementStart(date, time);
        EXPECT_EQ(date, c.Date) << c.Name;
        // Times are fractions of a day, so a tolerance absorbs floating-point rounding.
        EXPECT_NEAR(time.value, c.Time.value, 1e-9) << c.Name;
        EXPECT_EQ(boxes.Texts(), c.Boxes) << c.Name;
        for (const BoxRecorder::Box &box : boxes.Boxes()) {
            // Every box must have an empty caption and the error icon.
            EXPECT_EQ(box.Caption, "");
            EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
        }
    }
}

TEST_F(RecorderChecks, ShortImagesAndBuffersAreReportedBeforeAnythingChanges)
{
    struct Case {
        const char *Name;
        std::function<void()> Run;
    };
    const Case cases[] = {
        {"link buffer to read-back", [] { CopyLinkBufferToRecorderImage(); }},
        {"new settings to link buffer", [] { CopyNewImageToLinkBuffer(); }},
        {"RID to new settings", [] { CopyRidImageToNewImage(); }},
        {"read-back to new settings", [] { CopyRecorderImageToNewImage(); }},
        {"RBD to new settings", [] { CopyRbdImageToNewImage(); }},
        {"update block", [] { CopyUpdateBlockToLinkBuffer(); }},
        {"comparison", [] { CompareNewWithRecorderImage(); }},
        {"recorder ID", [] { TestRecorderId(); }},
        {"PC clock", [] { PutPcClockIntoLinkBuffer(); }},
        {"start time", [] { SetStartDateTimeToNow(); }},
        {"run status", [] { ClearRunStatusRegisters(); }},
        {"measurement start", [] { TDateTime date, time; DecodeMeasurementStart(date, time); }},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselSarvoNr, 13);
        CoreState &core = Core();
        // Images of an older, shorter form, and a buffer of a few bytes.
        for (RegisterImage *image : {&core.RidImage, &core.MidImage, &core.ReadBackImage, &core.NewSettingsImage,
                                     &core.RbdImage})
            *image = Counting(20, 1);
        // A three-byte buffer and the 20-register images above are shorter than any range these
        // helpers touch.
        Link().ReceiveBuffer = Counting(3, 1);
        // The copies taken before the call show that the throw comes before any write.
        const RegisterImage newSettings = core.NewSettingsImage;
        const RegisterImage readBack = core.ReadBackImage;
        const RegisterImage buffer = Link().ReceiveBuffer;
        BoxRecorder boxes;

        // Each helper must throw EImageTooShort instead of reading or writing past the end or
        // showing a box.
        EXPECT_THROW(c.Run(), EImageTooShort) << c.Name;

        EXPECT_EQ(core.NewSettingsImage, newSettings) << c.Name;
        EXPECT_EQ(core.ReadBackImage, readBack) << c.Name;
        EXPECT_EQ(Link().ReceiveBuffer, buffer) << c.Name;
        EXPECT_TRUE(boxes.Boxes().empty()) << c.Name;
    }
}

} // namespace
} // namespace pelagon
