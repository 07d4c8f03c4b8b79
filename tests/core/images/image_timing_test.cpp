/*
 * Checks how start and timing data are decoded from register images. Image 1 is the RID, 2 the MID
 * and 3 the read-back image. DecodeMidTiming fills Core().Timing from the MID, and the firmware
 * decides whether the delay and interval registers count hours, minutes and seconds or minutes
 * only. GetRecorderStartTimes and GetImageStartDateTime turn initiation and start registers into
 * TDateTime values. They replace out-of-range fields and show one message box, but only when
 * asked. MeasurementCountText derives a count from bank and address registers. The
 * sequence-settings functions take intervals and the start from an installed services object
 * instead of an image.
 */
#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/services/sequence_services.h"
#include "core/model/type_tables.h"
#include "fresh_state.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

class ImageTiming : public FreshState {
protected:
    // Tests swap in their own sequence services, so both the services and BytesPerMeasurement go
    // back to their defaults before the next test.
    void TearDown() override
    {
        InstallRecordingSequenceServices();
        BytesPerMeasurement = BuiltInBytesPerMeasurement;
        FreshState::TearDown();
    }
};

// Registers 18..23: day, month, year - 2000, second, minute, hour.
void SetInitiation(RegisterImage &image, int day, int month, int year, int second, int minute, int hour)
{
    image[18] = std::uint8_t(day);
    image[19] = std::uint8_t(month);
    image[20] = std::uint8_t(year - 2000);
    image[21] = std::uint8_t(second);
    image[22] = std::uint8_t(minute);
    image[23] = std::uint8_t(hour);
}

TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

void ExpectSameMoment(TDateTime actual, TDateTime expected)
{
    // 1e-8 of a day is under a millisecond. The failure message prints the actual moment.
    EXPECT_NEAR(actual.value, expected.value, 1e-8) << FormatDateTime(u"yyyy-mm-dd hh:nn:ss", actual).toStdString();
}

TEST_F(ImageTiming, OldFirmwareDelayIsHoursMinutesSecondsAndTheStartFallsOnAWholeMinute)
{
    UseRecorder(TesselSarvoNr, 10);
    RegisterImage &mid = Core().MidImage;
    SetInitiation(mid, 5, 3, 2015, 30, 10, 8);
    // Word 62 counts hours, so 26 is 1 day 2 hours, and registers 64 and 65 add 3 minutes and 4
    // seconds: 86400 + 7200 + 180 + 4 = 93784. Interval 1 is 1 h 2 min 3 s = 3723 seconds.
    mid.SetWord(62, 26); // 1 day 2 hours
    mid[64] = 3;
    mid[65] = 4;
    mid.SetWord(67, 1);
    mid[69] = 2;
    mid[70] = 3;
    mid.SetWord(71, 500);
    mid[78] = 10;
    mid.SetWord(79, 1000);

    const TDateTime start = DecodeMidTiming();

    const TSequenceTiming &timing = Core().Timing;
    EXPECT_EQ(timing.InitiationDate, (TDateRecord{15, 3, 5, 8, 10, 30}));
    EXPECT_EQ(timing.DelayDays, 1);
    EXPECT_EQ(timing.DelayHours, 2);
    EXPECT_EQ(timing.DelayMinutes, 3);
    EXPECT_EQ(timing.DelaySeconds, 4);
    // 30 + 4 seconds: 26 more seconds reach the next whole minute.
    EXPECT_EQ(timing.StartDelay, 93784 + 26);
    EXPECT_EQ(timing.Interval1Seconds, 3723);
    EXPECT_EQ(timing.Interval2Seconds, 10);
    EXPECT_EQ(timing.Interval1Count, 500);
    EXPECT_EQ(timing.Interval2Count, 1000);
    ExpectSameMoment(start, At(2015, 3, 6, 10, 14, 0));
}

TEST_F(ImageTiming, NewFirmwareDelayIsMinutesPlusOneAndIntervalsAreMinutes)
{
    UseRecorder(TesselIrvaNr, 5); // new firmware from 3, no start date
    RegisterImage &mid = Core().MidImage;
    SetInitiation(mid, 5, 3, 2015, 30, 10, 8);
    // Word 62 is 1563 + 1 minutes = 1440 + 120 + 3, so the delay is 93780 seconds and register 65
    // is ignored. Word 67 counts minutes: 125 minutes plus 7 seconds. Without initiation seconds,
    // 08:10:00 plus the delay gives 10:13:00.
    mid.SetWord(62, 1564); // 1 day 2 hours 3 minutes, plus one
    mid[65] = 4;
    mid.SetWord(67, 125);
    mid[70] = 7;

    const TDateTime start = DecodeMidTiming();

    const TSequenceTiming &timing = Core().Timing;
    EXPECT_EQ(timing.InitiationDate.Second, 0); // only older firmware keeps it
    EXPECT_EQ(timing.StartDelay, 93780);
    EXPECT_EQ(timing.Interval1Seconds, 2 * 3600 + 5 * 60 + 7);
    ExpectSameMoment(start, At(2015, 3, 6, 10, 13, 0));
}

TEST_F(ImageTiming, OutOfRangeInitiationFieldsTakeTheirLowerBound)
{
    UseRecorder(TesselSarvoNr, 10);
    SetInitiation(Core().MidImage, 0, 13, 2015, 61, 60, 24);
    DecodeMidTiming();
    // Day 0 and month 13 become 1. Second 61, minute 60 and hour 24 become 0.
    EXPECT_EQ(Core().Timing.InitiationDate, (TDateRecord{15, 1, 1, 0, 0, 0}));
}

TEST_F(ImageTiming, FirmwareWithAStartDateTakesTheStartFromRegisters24To29)
{
    // This firmware reads the start directly from registers 24 to 29, so word 62 has no effect and
    // StartDelay stays 0.
    UseRecorder(TesselHeartNr, 15);
    RegisterImage &mid = Core().MidImage;
    SetInitiation(mid, 5, 3, 2015, 30, 10, 8);
    const std::uint8_t start[] = {16, 7, 21, 13, 45, 9}; // year - 2000, month, day, hour, minute, second
    for (int i = 0; i < 6; ++i)
        mid[24 + i] = start[i];
    mid.SetWord(62, 500);

    ExpectSameMoment(DecodeMidTiming(), At(2016, 7, 21, 13, 45, 9));
    EXPECT_EQ(Core().Timing.StartDelay, 0);
}

TEST_F(ImageTiming, MonthZeroBecomesJanuaryWithOneInitiationBox)
{
    UseRecorder(TesselSarvoNr, 10);
    RegisterImage &mid = Core().MidImage;
    // Month 0 and second 70 are both out of range, yet only one box is shown.
    SetInitiation(mid, 5, 0, 2015, 70, 10, 8);
    BoxRecorder boxes;

    TDateTime start;
    const TDateTime initiation = GetRecorderStartTimes(2, true, start);

    ExpectSameMoment(initiation, At(2015, 1, 5, 8, 10, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Error in recorder Initiation time");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "");
    EXPECT_EQ(boxes.Boxes()[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(ImageTiming, StartTimesShowNothingUnlessAsked)
{
    UseRecorder(TesselSarvoNr, 10);
    // Every field is bad, but no box appears because showing was not requested.
    SetInitiation(Core().MidImage, 0, 0, 2015, 99, 99, 99);
    BoxRecorder boxes;
    TDateTime start;
    GetRecorderStartTimes(2, false, start);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ImageTiming, ADayTheMonthDoesNotHaveGivesTheFirstOf2000)
{
    UseRecorder(TesselSarvoNr, 10);
    // February 31 is no date, so the date part becomes 2000-01-01 while the hour and minute are
    // kept.
    SetInitiation(Core().RidImage, 31, 2, 2015, 0, 10, 8);
    BoxRecorder boxes;
    TDateTime start;
    const TDateTime initiation = GetRecorderStartTimes(1, true, start);
    ExpectSameMoment(initiation, At(2000, 1, 1, 8, 10, 0));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Error in recorder start date")});
}

TEST_F(ImageTiming, RecorderStartIsInitiationPlusDelayOnAWholeMinute)
{
    UseRecorder(TesselSarvoNr, 10);
    RegisterImage &rid = Core().RidImage;
    SetInitiation(rid, 5, 3, 2015, 30, 10, 8);
    rid.SetWord(62, 26);
    rid[64] = 3;
    rid[65] = 4;
    TDateTime start;
    const TDateTime initiation = GetRecorderStartTimes(1, false, start);
    ExpectSameMoment(initiation, At(2015, 3, 5, 8, 10, 30));
    ExpectSameMoment(start, At(2015, 3, 6, 10, 14, 0));
}

TEST_F(ImageTiming, ADelayMinuteBeyond59IsReportedAndLeftOut)
{
    UseRecorder(TesselSarvoNr, 10);
    RegisterImage &rid = Core().RidImage;
    SetInitiation(rid, 5, 3, 2015, 0, 10, 8);
    // Minute 75 is dropped from the delay, so the start is exactly 24 hours after an initiation
    // that already falls on a whole minute.
    rid.SetWord(62, 24);
    rid[64] = 75;
    BoxRecorder boxes;
    TDateTime start;
    GetRecorderStartTimes(1, true, start);
    ExpectSameMoment(start, At(2015, 3, 6, 8, 10, 0));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Error in recorder delay time")});
}

TEST_F(ImageTiming, ImageStartDateReplacesBadFieldsWithOneBox)
{
    UseRecorder(TesselHeartNr, 15);
    RegisterImage &readBack = Core().ReadBackImage;
    const std::uint8_t start[] = {250, 13, 0, 24, 60, 61}; // year 2250 lies too far ahead
    for (int i = 0; i < 6; ++i)
        readBack[24 + i] = start[i];
    BoxRecorder boxes;

    const TDateTime date = GetImageStartDateTime(3, true);

    int year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    // Once the start fields are replaced, the date is midnight on January 1 of the current year.
    ExpectSameMoment(date, At(year, 1, 1, 0, 0, 0));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Error in recorder start date")});
}

TEST_F(ImageTiming, MeasurementCountFromTheAddressRegisters)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        bool TVariant;
        std::uint8_t Edition;
        std::uint8_t Bank, High, Low;
        const char *Expected;
    };
    // Address 1 reads bank, high and low bytes from registers 33 to 35 of image 1. Case names give
    // the rule: for a -T variant, edition 3 keeps the count, while other editions double it from
    // 10 to 20.
    const Case cases[] = {
        {"bank 0 at the end of the image: empty", TesselSarvoNr, false, 3, 0, 0x01, 0x40, "1"},
        {"bank 0, 30 bytes", TesselSarvoNr, false, 3, 0, 0x01, 0x5E, "10"},
        {"bank 1", TesselSarvoNr, false, 3, 1, 0x80, 0x01, "21739"},
        {"bank 2", TesselSarvoNr, false, 3, 2, 0x00, 0x01, "21738"},
        {"bank 3", TesselSarvoNr, false, 3, 3, 0x00, 0x01, "32660"},
        {"bank 4", TesselSarvoNr, false, 3, 4, 0x00, 0x01, "43582"},
        {"bank 16 counts nothing", TesselSarvoNr, false, 3, 16, 0x12, 0x34, "1"},
        {"classic types lose 2 bytes in bank 1", VostrelOrviNr, false, 3, 1, 0x00, 0x01, "21704"},
        {"CTD: two ninths", TesselCTDNr, false, 3, 1, 0x00, 0x01, "7119"},
        {"CTD -T: a third", TesselCTDNr, true, 3, 1, 0x00, 0x01, "10678"},
        {"-T outside edition 3 doubles", TesselSarvoNr, true, 1, 0, 0x01, 0x5E, "20"},
        {"-T in edition 3 does not", TesselSarvoNr, true, 3, 0, 0x01, 0x5E, "10"},
    };
    for (const Case &c : cases) {
        TCurrentLogger &logger = UseRecorder(c.Type, 10);
        logger.VariantFlag = c.TVariant;
        Core().Edition = c.Edition;
        RegisterImage &rid = Core().RidImage;
        rid[33] = c.Bank;
        rid[34] = c.High;
        rid[35] = c.Low;
        EXPECT_EQ(MeasurementCountText(1, 1), c.Expected) << c.Name;
    }
}

TEST_F(ImageTiming, MeasurementCountReadsTheSecondAddressAndTheMid)
{
    UseRecorder(TesselSarvoNr, 10);
    RegisterImage &mid = Core().MidImage;
    mid[36] = 0;
    mid[37] = 0x01;
    mid[38] = 0x5E;
    // Address 2 is read from registers 36 to 38. The second argument picks the MID image, and the
    // untouched RID gives "1".
    EXPECT_EQ(MeasurementCountText(2, 2), "10");
    EXPECT_EQ(MeasurementCountText(2, 1), "1");
}

// Only SequenceTimingSettings is overridden, so the test controls the settings the timing
// functions read.
class FixedSequenceSettings : public TRecordingSequenceServices {
public:
    explicit FixedSequenceSettings(TSequenceTimingSettings settings) : settings_(settings) {}
    TSequenceTimingSettings SequenceTimingSettings() const override { return settings_; }

private:
    TSequenceTimingSettings settings_;
};

TEST_F(ImageTiming, IntervalsAndStartFromTheSequenceSettings)
{
    TSequenceTimingSettings settings;
    settings.StartDate = EncodeDate(2015, 1, 27);
    settings.StartTime = EncodeTime(10, 5, 7, 0);
    settings.SingleInterval = {0, 1, 30, 0, 0};
    settings.TwoIntervals = {TIntervalValues{1, 0, 0, 300, 0}, TIntervalValues{0, 0, 20, 400, 0}};
    SetSequenceServices(std::make_unique<FixedSequenceSettings>(settings));

    Core().Timing.Interval2Seconds = 99;
    SetIntervalsFromSequenceSettings();
    // In single-interval mode 1 min 30 s gives 90 seconds, Interval2Seconds keeps its earlier 99,
    // and both counts are set to 25700.
    EXPECT_EQ(Core().Timing.Interval1Seconds, 90);
    EXPECT_EQ(Core().Timing.Interval2Seconds, 99);
    EXPECT_EQ(Core().Timing.Interval1Count, 25700);
    EXPECT_EQ(Core().Timing.Interval2Count, 25700);

    settings.MultiIntervalMode = true;
    SetSequenceServices(std::make_unique<FixedSequenceSettings>(settings));
    SetIntervalsFromSequenceSettings();
    // In multi-interval mode both intervals and their counts come from the pair: 1 hour with count
    // 300, and 20 seconds with count 400.
    EXPECT_EQ(Core().Timing.Interval1Seconds, 3600);
    EXPECT_EQ(Core().Timing.Interval2Seconds, 20);
    EXPECT_EQ(Core().Timing.Interval1Count, 300);
    EXPECT_EQ(Core().Timing.Interval2Count, 400);

    Core().Timing.StartDelay = 55;
    Core().Timing.DelayMinutes = 3;
    // The start replaces the initiation date without its seconds and clears StartDelay and
    // DelayMinutes. The start-time text still shows the 07 seconds.
    SetStartFromSequenceSettings();
    EXPECT_EQ(Core().Timing.InitiationDate, (TDateRecord{15, 1, 27, 10, 5, 0}));
    EXPECT_EQ(Core().Timing.StartDelay, 0);
    EXPECT_EQ(Core().Timing.DelayMinutes, 0);

    EXPECT_EQ(MakeStartTimeText(), "10:05:07");
}

TEST_F(ImageTiming, DateRecordsKeepYearsFrom2000)
{
    TDateTime result;
    // Years from 2000 are kept as an offset, so 2015 is 15, while 1999 is stored whole. Converting
    // to a record drops the seconds. February 30 is refused.
    ASSERT_TRUE(DateRecordToDateTime(TDateRecord{15, 3, 5, 8, 10, 30}, result));
    ExpectSameMoment(result, At(2015, 3, 5, 8, 10, 30));
    EXPECT_FALSE(DateRecordToDateTime(TDateRecord{15, 2, 30, 0, 0, 0}, result));

    EXPECT_EQ(DateTimeToDateRecord(At(2015, 3, 5, 8, 10, 30)), (TDateRecord{15, 3, 5, 8, 10, 0}));
    EXPECT_EQ(DateTimeToDateRecord(At(1999, 12, 31, 23, 0, 0)), (TDateRecord{1999, 12, 31, 23, 0, 0}));

    TDateRecord record;
    SetDateRecord(record, 16, 7, 21, 13, 45, 9);
    EXPECT_EQ(record, (TDateRecord{16, 7, 21, 13, 45, 9}));
}

TEST_F(ImageTiming, ShortImagesAreReportedNotRead)
{
    struct Case {
        const char *Name;
        std::function<void()> Decode;
        const char *Names;
    };
    const Case cases[] = {
        {"timing", [] { DecodeMidTiming(); }, "Sequence timing of the MID image"},
        {"start times", [] { TDateTime start; GetRecorderStartTimes(1, true, start); }, "Start times of the RID image"},
        {"start date", [] { GetImageStartDateTime(3, true); }, "Start date of the read-back image"},
        {"count", [] { MeasurementCountText(2, 2); }, "Measurement count of the MID image"},
    };
    // Size 0 and size 28 are both too short for every decode listed. Each failure must name its
    // image and size, and no box may appear even though showing was requested.
    for (const int size : {0, 28}) {
        UseRecorder(TesselSarvoNr, 10);
        for (RegisterImage *image : {&Core().RidImage, &Core().MidImage, &Core().ReadBackImage})
            *image = RegisterImage(std::size_t(size));
        BoxRecorder boxes;
        for (const Case &c : cases) {
            try {
                c.Decode();
                ADD_FAILURE() << c.Name << " read a short image";
            } catch (const EImageTooShort &e) {
                EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.Names))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("outside an image of %1 registers").arg(size)))
                    << e.Message().toStdString();
            }
        }
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

} // namespace
} // namespace pelagon
