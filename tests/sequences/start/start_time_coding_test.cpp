/*
 * Checks how a start moment is coded into Core().NewSettingsImage: the delay or start date in
 * registers 61–65, the reference moment in 18–23 and the plain start date in 24–28, through
 * ComputeStartRegisters, ComputeSyncStartDelay, ValidateSnmsStartTime and SetGroupMemberStart. The
 * fixture installs a communication form driven by a virtual clock and records every wait that
 * form's delay makes. VirtualNow turns the virtual milliseconds elapsed since RestartClock into
 * Base plus that time, so a validation that waits sees "now" advance by exactly the waited amount.
 * Prepare selects a recorder and places the start a number of days after Base with the duration
 * zeroed.
 */
#include "core/images/image_errors.h"
#include "link/device/link_object.h"
#include "sequences/start/start_time_coding.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <cmath>
#include <vector>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// The moment "now" of every case: 1 March 2024, 10:00:00.
const TDateTime Base = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);

class StartTimeCoding : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        clock_ = std::make_shared<TVirtualClock>();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, clock_}));
        // Each wait is appended to waits_ in milliseconds, letting tests check whether
        // ValidateSnmsStartTime waited and for how long.
        ComForm().Delay().SetWaitObserver([this](int ms, bool) { waits_.push_back(ms); });
    }
    void TearDown() override
    {
        InstallComForm(nullptr);
        SequencesTest::TearDown();
    }

    // The recorder, its image cleared, and the start at Base plus days.
    static void Prepare(TLoggerType type, std::uint8_t firmware, long double daysAhead)
    {
        UseRecorder(type, firmware);
        SetStart(TDateTime(static_cast<double>(Base.value + daysAhead)));
    }
    static void SetStart(TDateTime start)
    {
        TSequenceSettings &s = SequenceSettings();
        s.NmsStartDate = TDateTime(std::floor(start.value));
        s.NmsStartTime = TDateTime(start.value - std::floor(start.value));
        // The duration is zeroed so no allowance shortens the delay; tests that need one set it
        // after Prepare.
        s.SnmsDuration = 0;
    }
    // Span(1, 2, 3, 4) is 1 + (7200 + 180 + 4) / 86400, about 1.08546 days.
    static long double Span(int d, int h, int m, int s) { return d + (h * 3600 + m * 60 + s) / 86400.0L; }
    // Both ends are included, so Registers(61, 65) returns five values.
    static std::vector<int> Registers(RegisterImage::Register first, RegisterImage::Register last)
    {
        std::vector<int> values;
        for (auto n = first; n <= last; ++n)
            values.push_back(Core().NewSettingsImage[n]);
        return values;
    }
    // Seven seconds of clock after RestartClock gives Base plus 7 s.
    TDateTime VirtualNow() const { return TDateTime(Base.value + (clock_->NowMs() - originMs_) / 86400000.0); }
    // Now is Base again.
    void RestartClock() { originMs_ = clock_->NowMs(); }

    std::shared_ptr<TVirtualClock> clock_;
    std::vector<int> waits_;
    std::int64_t originMs_ = 0;
};

TEST_F(StartTimeCoding, SynchronisedTypesComeFromTheTypeTable)
{
    // Types 0, 2, 3, 5, 6 and 28 must report synchronised starts; types 1, 4, 23, 25 and 33 must
    // not.
    for (int n : {0, 2, 3, 5, 6, 28}) {
        UseRecorder(static_cast<TLoggerType>(n), 1);
        EXPECT_TRUE(UsesStartSynchronization()) << n;
    }
    for (int n : {1, 4, 23, 25, 33}) {
        UseRecorder(static_cast<TLoggerType>(n), 1);
        EXPECT_FALSE(UsesStartSynchronization()) << n;
    }
}

TEST_F(StartTimeCoding, DelayCodingPerFirmwareClass)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::vector<int> Registers61To65;
    };
    const Case cases[] = {
        {TesselHulmaNr, 5, {7, 26, 0, 3, 4}},        // old: flags, hours LE, minutes, seconds
        {TesselHulmaNr, 12, {2, 0x1C, 0x06, 0, 4}},  // new: 1564 minutes (26 h 3 min + 1)
    };
    for (const Case &c : cases) {
        Prepare(c.Type, c.Firmware, Span(1, 2, 3, 4));
        ASSERT_EQ(ComputeStartRegisters(Base), 0);
        EXPECT_EQ(Registers(61, 65), c.Registers61To65) << int(c.Firmware);
        // The reference moment is now (no allowance), as plain numbers.
        EXPECT_EQ(Registers(18, 23), (std::vector<int>{1, 3, 24, 0, 0, 10}));
    }
}

TEST_F(StartTimeCoding, StartDateFirmwareTakesTheStartItself)
{
    UseRecorder(TesselHeartNr, 15);
    SetStart(EncodeDateTime(2024, 3, 5, 14, 30, 17, 0));
    ASSERT_EQ(ComputeStartRegisters(Base), 0);
    // Registers 61–65 carry year, month, day, hour and minute in BCD, and registers 24–28 carry
    // the same values as plain numbers; the 17 seconds are not coded.
    EXPECT_EQ(Registers(61, 65), (std::vector<int>{0x24, 0x03, 0x05, 0x14, 0x30}));
    EXPECT_EQ(Registers(24, 28), (std::vector<int>{24, 3, 5, 14, 30}));
}

TEST_F(StartTimeCoding, TurnOfTheYearCoding)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        TDateTime Start;
        int Year;
    };
    // Register 61 for RF firmware 6 and Hulma firmware 17 gives 0x02 for a start in the current
    // year and 0x03 for one in the next; RF firmware 7 holds the BCD year 0x25.
    const Case cases[] = {
        {TesselHulmaRFNr, 6, EncodeDateTime(2024, 3, 5, 14, 30, 0, 0), 0x02},
        {TesselHulmaRFNr, 6, EncodeDateTime(2025, 1, 2, 0, 0, 0, 0), 0x03},
        {TesselHulmaNr, 17, EncodeDateTime(2025, 1, 2, 0, 0, 0, 0), 0x03},
        {TesselHulmaRFNr, 7, EncodeDateTime(2025, 1, 2, 0, 0, 0, 0), 0x25},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        SetStart(c.Start);
        ASSERT_EQ(ComputeStartRegisters(Base), 0);
        EXPECT_EQ(Core().NewSettingsImage[61], c.Year) << TypeNumber(c.Type) << " " << int(c.Firmware);
    }
}

TEST_F(StartTimeCoding, StartTooCloseIsRefusedWithCode13)
{
    BoxRecorder boxes;
    // One minute 59 seconds ahead is under the three minutes that the box text asks for.
    Prepare(TesselHulmaNr, 12, Span(0, 0, 1, 59));
    SequenceSettings().NmsMultiMode = true;
    EXPECT_EQ(ValidateSnmsStartTime(true, [this] { return VirtualNow(); }), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text,
              "Start time is invalid!\rPlease set the start time again, to at least 3min future time");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Start time error");
    EXPECT_FALSE(SequenceSettings().NmsMultiMode);
    EXPECT_TRUE(Sequences().SnmsStartTimeError);
    EXPECT_EQ(Sequences().SnmsFailureCode, 13);
}

TEST_F(StartTimeCoding, NoDelayLeftAfterTheAllowanceIsTooClose)
{
    // A three-minute start with a 180 s duration leaves no delay, and the result is 1.
    Prepare(TesselHulmaNr, 5, Span(0, 0, 3, 0));
    SequenceSettings().SnmsDuration = 180;
    EXPECT_EQ(ComputeStartRegisters(Base), 1);
}

TEST_F(StartTimeCoding, FortyFiveDaysOnNewFirmwareWithoutStartDate)
{
    struct Case {
        long double Days;
        int Result;
    };
    // The limit is exclusive: 45 and 46 days give 2, while 44.99 days give 0.
    for (const Case c : {Case{45, 2}, Case{44.99L, 0}, Case{46, 2}}) {
        Prepare(TesselHulmaNr, 12, c.Days);
        EXPECT_EQ(ComputeStartRegisters(Base), c.Result) << double(c.Days);
    }
    BoxRecorder boxes;
    Prepare(TesselHulmaNr, 12, 45);
    EXPECT_EQ(ValidateSnmsStartTime(true, [] { return Base; }), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "The maximum start delay for this recorder is 45 days");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Invalid Start Date");
    EXPECT_EQ(Sequences().SnmsFailureCode, 13);
}

TEST_F(StartTimeCoding, OldFirmwareHourCountDoesNotWrap)
{
    BoxRecorder boxes;
    // 2731 days is 65,544 hours, beyond the 65,535 a 16-bit count holds, while 2730 days is 65,520
    // hours, 0xFFF0, stored low byte first as F0 FF.
    Prepare(TesselHulmaNr, 5, 2731); // 65544 hours
    EXPECT_EQ(ComputeStartRegisters(Base), 2);
    EXPECT_EQ(ValidateSnmsStartTime(true, [] { return Base; }), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "The maximum start delay for this recorder is 2730 days");

    Prepare(TesselHulmaNr, 5, 2730); // 65520 hours still fit
    EXPECT_EQ(ComputeStartRegisters(Base), 0);
    EXPECT_EQ(Registers(62, 63), (std::vector<int>{0xF0, 0xFF}));
}

TEST_F(StartTimeCoding, DelaySecondsAreMovedAwayFromTheMinute)
{
    struct Case {
        int Seconds;
        std::vector<int> Waits;
    };
    // 5 s: after 5 s the seconds are 0 and the recheck codes them as they are,
    // without waiting again.
    const Case cases[] = {{5, {5000}}, {45, {25000}}, {10, {}}, {40, {}}};
    for (const Case &c : cases) {
        Prepare(TesselHulmaNr, 12, Span(0, 1, 0, c.Seconds));
        RestartClock();
        waits_.clear();
        EXPECT_EQ(ValidateSnmsStartTime(true, [this] { return VirtualNow(); }), 2) << c.Seconds;
        EXPECT_EQ(waits_, c.Waits) << c.Seconds;
        // Adding 60 keeps the value non-negative before the modulo; e.g. 45 s with 25 s elapsed
        // gives (45 - 25 + 60) % 60 = 20.
        const int left = (c.Seconds - static_cast<int>((clock_->NowMs() - originMs_) / 1000) + 60) % 60;
        EXPECT_EQ(Core().NewSettingsImage[65], left) << c.Seconds;
    }
}

TEST_F(StartTimeCoding, RecheckThatFindsTheStartTooCloseEndsWithCode13)
{
    BoxRecorder boxes;
    Prepare(TesselHulmaNr, 12, Span(0, 0, 2, 3)); // after the 7 s wait only 1 min 56 s are left
    EXPECT_EQ(ValidateSnmsStartTime(true, [this] { return VirtualNow(); }), 0);
    EXPECT_EQ(waits_, std::vector<int>{7000});
    EXPECT_EQ(Sequences().SnmsFailureCode, 13);
}

TEST_F(StartTimeCoding, SynchronisedDelayRunsFromAWholeMinute)
{
    Prepare(TesselSarvoNr, 13, Span(0, 2, 3, 25) + 0.25L / 86400);
    ASSERT_TRUE(ComputeSyncStartDelay(Base));
    // The coded delay is 2 h 3 min with zero seconds, behind flags 6.
    EXPECT_EQ(Registers(61, 65), (std::vector<int>{6, 2, 0, 3, 0}));
    // Sent 25.25 s from now, so the 2 h 3 min run from a whole-minute moment.
    EXPECT_NEAR((Sequences().SynchronizationTarget.value - Base.value) * 86400, 25.25, 1e-4);
    EXPECT_EQ(Registers(18, 23), (std::vector<int>{1, 3, 24, 0, 0, 10}));
}

TEST_F(StartTimeCoding, SynchronisedRefusals)
{
    Prepare(TesselSarvoNr, 13, Span(0, 0, 2, 30));
    // Two minutes 30 seconds minus the duration must leave at least one whole minute: 150 - 40 =
    // 110 s passes, but 150 - 100 = 50 s fails.
    SequenceSettings().SnmsDuration = 40; // 1 min 50 s left: one whole minute
    EXPECT_TRUE(ComputeSyncStartDelay(Base));
    SequenceSettings().SnmsDuration = 100; // 50 s left
    EXPECT_FALSE(ComputeSyncStartDelay(Base));

    BoxRecorder boxes;
    Prepare(TesselSarvoNr, 13, 2731);
    EXPECT_FALSE(ComputeSyncStartDelay(Base));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "The maximum start delay for this recorder is 2730 days");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Invalid Start Date");
}

TEST_F(StartTimeCoding, GroupMemberStart)
{
    UseRecorder(TesselHulmaRFNr, 8);
    // For member 2, 23:59 on 31 December yields a start two minutes later, at 00:01 on 1 January
    // 2025, coded in BCD in 61–65 and as plain numbers in 24–28.
    const TDateTime start = SetGroupMemberStart(2, EncodeDateTime(2024, 12, 31, 23, 59, 0, 0));
    EXPECT_NEAR(start.value, EncodeDateTime(2025, 1, 1, 0, 1, 0, 0).value, 1e-9);
    EXPECT_EQ(Registers(61, 65), (std::vector<int>{0x25, 0x01, 0x01, 0x00, 0x01}));
    EXPECT_EQ(Registers(24, 28), (std::vector<int>{25, 1, 1, 0, 1}));
}

TEST_F(StartTimeCoding, GroupMemberYearOfTheTurnCodingComparesWithTheRecorderYear)
{
    struct Case {
        int RecorderYear;
        int Code;
    };
    // Register 20 is preset to the recorder's year; the 2025 start codes 0x03 against year 24 and
    // 0x02 against year 25.
    for (const Case c : {Case{24, 0x03}, Case{25, 0x02}}) {
        UseRecorder(TesselHulmaRFNr, 6);
        Core().NewSettingsImage[20] = static_cast<std::uint8_t>(c.RecorderYear);
        SetGroupMemberStart(2, EncodeDateTime(2024, 12, 31, 23, 59, 0, 0));
        EXPECT_EQ(Core().NewSettingsImage[61], c.Code) << c.RecorderYear;
    }
}

TEST_F(StartTimeCoding, ShortImageIsNotWritten)
{
    UseRecorder(TesselHulmaNr, 5);
    // A 40-register image must make the computation throw EImageTooShort and leave the image
    // exactly as it was.
    Core().NewSettingsImage = RegisterImage(40);
    SetStart(TDateTime(Base.value + 1));
    EXPECT_THROW(ComputeStartRegisters(Base), EImageTooShort);
    EXPECT_EQ(Core().NewSettingsImage, RegisterImage(40));
}

} // namespace
} // namespace pelagon
