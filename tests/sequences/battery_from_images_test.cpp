/*
 * Checks the battery, memory and clock-drift calculations that read a recorder's register images.
 * Helpers write a settings image register by register: header, memory address, interval rows and
 * sequence. Each test stores the image as Core().RidImage or MidImage and sets any live link
 * registers. It then calls CalcBatteryAndMemoryUsage or CalcRecorderClockDrift and reads back the
 * shared Sequences().BatteryCalcSetup, Core().BatteryCalcResult and drift texts. The ClockDrift
 * fixture builds a measuring recorder in SetUp and installs a listing window whose run-state
 * register each test can choose. Short images must raise an error box or EImageTooShort and leave
 * earlier state as it was.
 */
#include "core/images/image_errors.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "sequences/battery_estimate.h"
#include "sequences/recorder_checks.h"
#include "sequences/sequence_services.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <cmath>
#include <functional>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;
using BatteryFromImages = SequencesTest;

// PutHeader writes this moment into registers 18, 19, 20 and 23 (day 21, month 7, year 16, hour
// 12), and the tests expect InitiationTime to read back as it.
const TDateTime ImageInitiation = EncodeDateTime(2016, 7, 21, 12, 0, 0, 0);

// A settings image: firmware, serial, battery fraction, initiation at
// Initiation, delay hours (older firmware), address registers, block size and
// the sequence of rows.
void PutHeader(RegisterImage &image, std::uint8_t firmware, std::uint16_t fraction, std::uint16_t delayHours)
{
    // ASarvoRidWorkedOutByHand checks that register 9 reads back as CurrentLogger.FirmwareVersion
    // and the word at 4 as Serial 57.
    image[9] = firmware;
    image.SetWord(4, 57);
    // The energy at initiation is Capacity × fraction / 65535, so 0xFFFF gives the full capacity
    // and 0x8000 a little over half (see the Mid and Hulma tests).
    image.SetWord(16, fraction);
    image[18] = 21;
    image[19] = 7;
    image[20] = 16;
    image[23] = 12;
    // The delay-hours word moves the start after initiation; a value of 1 puts the Sarvo start one
    // hour after ImageInitiation.
    image.SetWord(62, delayHours);
}

void PutAddress(RegisterImage &image, std::uint8_t bank, std::uint16_t address)
{
    // A bank byte is followed by the address as a big-endian word. In the RID tests the address is
    // image length + 1 + bytes used, so 319 + 1 + 30 reads back as MemoryUsed 30.
    image[48] = bank;
    image[49] = static_cast<std::uint8_t>(address >> 8);
    image[50] = static_cast<std::uint8_t>(address & 0xFF);
}

// Row k of the older layout: flags, hours, row byte, minutes, seconds, count.
void PutRow(RegisterImage &image, int k, std::uint8_t flags, std::uint8_t hours, std::uint8_t minutes,
            std::uint16_t count)
{
    // Rows are counted from 1 and are 7 registers wide, so row 1 starts at 66 and row 2 at 73. The
    // row byte (base + 2) and seconds (base + 4) stay 0 unless a test writes them.
    const RegisterImage::Register base = 66 + 7 * (k - 1);
    image[base] = flags;
    image[base + 1] = hours;
    image[base + 3] = minutes;
    image.SetWord(base + 5, count);
}

void PutSequence(RegisterImage &image, std::uint8_t row)
{
    // All 14 sequence positions, registers 115 to 128, name the same row, so every step of the
    // sequence repeats it.
    for (int i = 0; i < 14; ++i)
        image[115 + i] = row;
}

// The Sarvo case worked out by hand (battery estimate tests), now read from a RID.
RegisterImage SarvoRid()
{
    RegisterImage rid(319);
    PutHeader(rid, 10, 0xFFFF, 1);
    PutAddress(rid, 0, 319 + 1 + 30);
    // The value at the Sarvo type's StartRegister is the one read back as BlockSize 4.
    rid[RecorderTypes[TesselSarvoNr].StartRegister] = 4;
    // One row of 1000 one-minute measurements. With delay 1, the first one falls at 13:00.
    PutRow(rid, 1, 0x00, 0, 1, 1000);
    PutSequence(rid, 1);
    return rid;
}

TEST_F(BatteryFromImages, ASarvoRidWorkedOutByHand)
{
    UseRecorder(TesselSarvoNr, 1);
    Core().RidImage = SarvoRid();
    // The start is one hour (1/24 day) after initiation because of the delay word, and the end is
    // ten minutes (10/1440 day) later.
    const TDateTime start(ImageInitiation.value + 1.0 / 24);
    const TDateTime end(start.value + 10.0 / 1440);

    // The time passed is a day past the expected end. The result still stops at ten measurements
    // and 30 bytes, the memory that the address reports.
    CalcBatteryAndMemoryUsage(1, TDateTime(end.value + 1));

    const TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
    EXPECT_EQ(setup.Capacity, 46750);
    EXPECT_EQ(setup.EnergyAtInitiation, 46750);
    EXPECT_EQ(setup.MemoryUsed, 30);
    EXPECT_EQ(setup.MemoryBytes, 65214);
    EXPECT_NEAR(setup.InitiationTime.value, ImageInitiation.value, 1e-9);
    EXPECT_NEAR(setup.StartTime.value, start.value, 1e-9);
    EXPECT_EQ(setup.BlockSize, 4);
    EXPECT_EQ(setup.CalcMode, 2);
    // Two kinds of measurement: the reports list both rows.
    EXPECT_EQ(Core().CDSet.ChannelMode, 2);
    EXPECT_EQ(setup.SuffixIndex, 0);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, 10); // from register 9
    EXPECT_EQ(Core().CurrentLogger.Serial, 57);

    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_NEAR(double(r.EnergyUsed), 1.5722667, 1e-6);
    EXPECT_NEAR(double(r.EnergyLeftNow), 46721.4037333, 1e-6);
    EXPECT_NEAR(r.EndTime.value, end.value, 1e-9);
    EXPECT_EQ(r.MeasurementsTaken, 10);
    EXPECT_EQ(r.MemoryUsedBytes, 30);
    EXPECT_EQ(r.MemoryUsedPercent, 0);
    EXPECT_EQ(r.BatteryFractionHigh, 255);
    EXPECT_EQ(r.BatteryFractionLow, 215);
    EXPECT_EQ(r.SavedText, "10");
    EXPECT_EQ(r.FirstLabel, "Temperature");
}

TEST_F(BatteryFromImages, AMidStopsAtTheRecordersPosition)
{
    UseRecorder(TesselZervaNr, 1);
    // The last part of the data path, C0057, is later joined with SeqNumber 9 to make the
    // measurement base name.
    InstallRecordingMainWindow().SetDataPath(QStringLiteral("/data/C0057"));
    RegisterImage mid(319);
    PutHeader(mid, 14, 0x8000, 0);
    PutAddress(mid, 1, 0x8001);
    // The word at 43 reads back as CurrentLogger.SeqNumber 9.
    mid.SetWord(43, 9);
    PutRow(mid, 1, 0x00, 0, 1, 5);
    PutSequence(mid, 1);
    Core().MidImage = mid;
    // The registers last read over the link: cycle 1, position 3, 2 measurements there.
    RegisterImage &live = Link().ReceiveBuffer;
    live.SetWord(51, 2);
    live[53] = 3;
    live[54] = 1;

    CalcBatteryAndMemoryUsage(2, ImageInitiation);

    const TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
    EXPECT_EQ(setup.MemoryUsed, 65216);
    EXPECT_EQ(setup.CycleNow, 1);
    EXPECT_EQ(setup.SeqPosNow, 3);
    EXPECT_EQ(setup.CountNow, 2);
    // Fraction 0x8000 on a capacity of 153000 gives 153000 × 32768 / 65535 ≈ 76501.17.
    EXPECT_NEAR(double(setup.EnergyAtInitiation), double(153000.0L * 32768 / 65535), 1e-6);
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, 9);
    EXPECT_EQ(Link().MeasurementBaseName, "/data/C0057/9C0057");

    const TMBC_RES &r = Core().BatteryCalcResult;
    // 12 is two full rows of 5 plus the 2 measurements counted at position 3.
    EXPECT_EQ(r.MeasurementsTaken, 12);
    const long double e0 = 19.3f / 1000.0L, e3 = 2.8f / 1000.0L, e6 = 8.8f / 1000.0L;
    const long double s = (static_cast<long double>(0.411f) + 1) * 60 / 3600 + static_cast<long double>(0.002f) * 1;
    // The expected energy is rebuilt from the step energy s and the per-measurement terms: each of
    // the 12 measurements adds s + e0 + e3, and e6 is added twice.
    EXPECT_NEAR(double(r.EnergyUsed), double(12 * (s + e0 + e3) + 2 * e6), 1e-9);
}

TEST_F(BatteryFromImages, LinkDataGiveTheGpsCounters)
{
    UseRecorder(TesselGPSNr, 1);
    RegisterImage rid(399);
    PutHeader(rid, 17, 0xFFFF, 0);
    // One row of 100 ten-minute measurements. No PutAddress is done, so the memory used comes from
    // Link().MemoryUsedBytes.
    PutRow(rid, 1, 0x00, 0, 10, 100);
    PutSequence(rid, 1);
    Core().RidImage = rid;
    RegisterImage &live = Link().ReceiveBuffer;
    // Registers 324 and 325 read as a big-endian word, so 0x01, 0x01 gives 257.
    live[324] = 0x01;
    live[325] = 0x01; // 257 codes
    live.SetWord(231, 4);
    live.SetWord(233, 2);
    Link().MemoryUsedBytes = 150; // found at the connection

    CalcBatteryAndMemoryUsage(0, ImageInitiation);

    const TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
    EXPECT_EQ(setup.LogicCodes, 257);
    EXPECT_EQ(setup.GpsFixes, 4);
    EXPECT_EQ(setup.GpsExtra, 2);
    EXPECT_EQ(setup.MemoryUsed, 150);
    EXPECT_EQ(setup.CalcMode, 3);
    const TMBC_RES &r = Core().BatteryCalcResult;
    // 36 bytes per fix and 3 per extra give 144 + 6 = 150, the same as the memory used found at
    // the connection.
    EXPECT_EQ(r.GpsBytes, 36 * 4 + 3 * 2);
    EXPECT_EQ(r.MeasurementsTaken, 1); // 150 + 4 bytes of one measurement of both kinds
    EXPECT_EQ(r.SavedText, "261");
}

TEST_F(BatteryFromImages, LogicCtdLevelSamples)
{
    UseRecorder(TesselLogicCTDNr, 1);
    RegisterImage rid(731);
    PutHeader(rid, 6, 0xFFFF, 0);
    // The address leaves 100 bytes, from which the logic bytes follow: |100 − trunc(4.5 × 3)| =
    // 100 − 13 = 87.
    PutAddress(rid, 0, 731 + 1 + 100);
    rid[27] = 3; // three codes
    PutRow(rid, 1, 0x00, 0, 0, 60000);
    // Register 70 is the seconds of row 1 (66 + 4), so with 0 minutes the row measures every
    // second.
    rid[70] = 1;
    PutSequence(rid, 1);
    Core().RidImage = rid;

    CalcBatteryAndMemoryUsage(1, ImageInitiation);

    const TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
    EXPECT_EQ(setup.LogicCodes, 3);
    EXPECT_EQ(setup.LogicBytes, 87); // |100 - trunc(4.5 x 3)|
    EXPECT_EQ(setup.CalcMode, 1);
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 696);
    EXPECT_EQ(Core().BatteryCalcResult.SavedText, "3");
}

TEST_F(BatteryFromImages, CapacityOfTheOlderHulmaAndVariants)
{
    UseRecorder(TesselHulmaNr, 1);
    RegisterImage rid(319);
    PutHeader(rid, 8, 0x8000, 0);
    PutRow(rid, 1, 0x00, 0, 1, 100);
    PutSequence(rid, 1);
    Core().RidImage = rid;
    // The firmware version of the capacity rule is the one known before the image is read.
    Core().CurrentLogger.FirmwareVersion = 8;
    CalcBatteryAndMemoryUsage(1, ImageInitiation);
    // The firmware 8 Hulma capacity is 14080, scaled like the Mid case by 0x8000 / 65535.
    EXPECT_EQ(Sequences().BatteryCalcSetup.Capacity, 14080);
    EXPECT_NEAR(double(Sequences().BatteryCalcSetup.EnergyAtInitiation), double(14080.0L * 32768 / 65535), 1e-9);

    UseRecorder(TesselZervaNr, 1);
    RegisterImage zerva(319);
    PutHeader(zerva, 14, 0xFFFF, 0);
    // The value in register 1 reads back as SuffixIndex 1, which leaves one measurement kind
    // (ChannelMode 1, CalcMode 1).
    zerva[1] = 0x10; // -T variant
    PutAddress(zerva, 0, 319 + 1 + 30);
    PutRow(zerva, 1, 0x00, 0, 1, 100);
    PutSequence(zerva, 1);
    Core().RidImage = zerva;
    CalcBatteryAndMemoryUsage(1, ImageInitiation);
    EXPECT_EQ(Sequences().BatteryCalcSetup.SuffixIndex, 1);
    EXPECT_EQ(Sequences().BatteryCalcSetup.CalcMode, 1);
    EXPECT_EQ(Core().CDSet.ChannelMode, 1);
    EXPECT_EQ(Core().BatteryCalcResult.FirstLabel, "Temperature");
    EXPECT_EQ(Core().BatteryCalcResult.PrimaryCount, 20); // two temperatures a round
}

TEST_F(BatteryFromImages, AShortImageIsReportedAndChangesNothing)
{
    UseRecorder(TesselSarvoNr, 13);
    // At 100 registers the image is shorter than the 319 the layout uses. The run must stop with a
    // message and leave the values set below untouched.
    Core().RidImage = RegisterImage(100);
    Core().BatteryCalcResult.SavedText = QStringLiteral("5");
    Core().CDSet.ChannelMode = 2;
    Link().MemoryUsedBytes = 44;
    // The box recorder collects the message boxes shown while it lives, so the text and caption of
    // the error can be checked.
    BoxRecorder boxes;

    CalcBatteryAndMemoryUsage(1, ImageInitiation);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Battery estimate from the RID image: the register image is too short"))
        << boxes.Boxes()[0].Text.toStdString();
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Batt. calc. Error");
    EXPECT_EQ(Core().BatteryCalcResult.SavedText, "5");
    EXPECT_EQ(Link().MemoryUsedBytes, 44);
    EXPECT_EQ(Core().CDSet.ChannelMode, 2);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, 13);
}

TEST_F(BatteryFromImages, TheInstalledServicesRunTheEstimate)
{
    UseRecorder(TesselSarvoNr, 1);
    Core().RidImage = SarvoRid();
    // The services entry takes no time argument, yet it reaches the same ten measurements as the
    // direct call.
    SequenceServices().CalcBatteryAndMemoryUsage(1);
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 10);
}

// ---------------------------------------------------------------------------
// Clock drift.

// Loads a listing image whose run state register 47 holds the given value.
class ListingWindow : public TRecordingMainWindow {
public:
    explicit ListingWindow(std::uint8_t runState) : runState_(runState) {}
    bool LoadListingImage(const QString &fileName) override
    {
        // The base call keeps its record in Calls(), which TheListingIsTheMeasurementsMedFile
        // reads.
        TRecordingMainWindow::LoadListingImage(fileName);
        // Writing register 47 after the load lets each test choose the run state: the fixture uses
        // 7 for a running listing, and NotValidGivesZeros uses 3 for one that is not running.
        Core().ListingImage[47] = runState_;
        return true;
    }

private:
    std::uint8_t runState_;
};

class ClockDrift : public SequencesTest {
protected:
    // A measuring Sarvo: 10 one-minute measurements from 12:00:00; the
    // recorder's counter registers add 112 seconds.
    void SetUp() override
    {
        // This MID matches the Sarvo RID except for delay 0, so its ten one-minute measurements
        // start at 12:00.
        SequencesTest::SetUp();
        UseRecorder(TesselSarvoNr, 1);
        RegisterImage mid(319);
        PutHeader(mid, 10, 0xFFFF, 0);
        PutAddress(mid, 0, 319 + 1 + 30);
        PutRow(mid, 1, 0x00, 0, 1, 1000);
        PutSequence(mid, 1);
        Core().MidImage = mid;
        // The counter registers add 100 + 5 + 7 = 112 seconds to the recorder's own time.
        PutCounters();
        SetMainWindowServices(std::make_unique<ListingWindow>(7));
    }

    // Counter registers of the link data: word 33-34, 35, 36, flags 39; clock unit 46.
    static void PutCounters()
    {
        RegisterImage &buffer = Link().ReceiveBuffer;
        buffer.SetWord(33, 100);
        buffer[35] = 5;
        buffer[36] = 7;
        buffer[39] = 0x07;
        buffer[46] = 1;
    }

    // A connection whose three clock reads all came.
    static void ConnectedAt(int minute, int second)
    {
        Link().CurrentClockRecord.PCTime = EncodeDateTime(2016, 7, 21, 12, minute, second, 0);
        // Valid 1 marks all three clock reads as received. The "clock not read" case clears it
        // after this call.
        Link().CurrentClockRecord.Valid = 1;
    }
};

TEST_F(ClockDrift, SecondsAndPartsPerMillion)
{
    struct Case {
        std::uint8_t Unit;
        int Minute, Second;
        const char *Seconds;
        const char *Ppm;
    };
    // Recorder time is 600 + 112 = 712 s. Unit 1 sets it against 630 s: drift 82, and 82 / 630 ×
    // 10⁶ = 130158.7, written as 130158. Unit 2 uses 660 s: 52 / 660 × 10⁶ = 78787.9, written as
    // 78787. Unit 4 rounds down to the start, so the drift is the whole 712 and the ppm is 0.
    const Case cases[] = {
        {1, 10, 30, "82", "130158"},  // 600 + 112 - 630 over 630 s
        {2, 10, 40, "52", "78787"},   // the PC time in whole minutes: 12:11
        {4, 10, 40, "712", "0"},      // in whole hours: 12:00, the start itself
    };
    for (const Case &c : cases) {
        // The fixture is not rebuilt between cases. Each run overwrites the drift outputs, so only
        // the unit and the PC time change.
        Link().ReceiveBuffer[46] = c.Unit;
        ConnectedAt(c.Minute, c.Second);
        CalcRecorderClockDrift();
        EXPECT_TRUE(Sequences().ClockDriftValid) << int(c.Unit);
        EXPECT_EQ(Sequences().ClockDriftSecText, c.Seconds) << int(c.Unit);
        EXPECT_EQ(Sequences().ClockDriftPpmText, c.Ppm) << int(c.Unit);
        // The services accessor returns the same text held in Sequences().
        EXPECT_EQ(SequenceServices().ClockDriftSecText(), c.Seconds);
    }
}

TEST_F(ClockDrift, NewFirmwareCountsTwoRegisters)
{
    UseRecorder(TesselIrvaNr, 5);
    RegisterImage mid(319);
    PutHeader(mid, 5, 0xFFFF, 0);
    mid.SetWord(62, 0);
    PutAddress(mid, 0, 319 + 1 + 30);
    // In the newer layout the interval word is at 67 and the count word at 71, not at PutRow's
    // offsets.
    mid.SetWord(67, 1); // one minute
    mid.SetWord(71, 1000);
    PutSequence(mid, 1);
    Core().MidImage = mid;
    PutCounters();
    ConnectedAt(10, 30);
    CalcRecorderClockDrift();
    // 7 + 100, register 35 not counted: 600 + 107 - 630.
    EXPECT_EQ(Sequences().ClockDriftSecText, "77");
}

TEST_F(ClockDrift, NotValidGivesZeros)
{
    struct Case {
        const char *Name;
        std::function<void()> Arrange;
    };
    const Case cases[] = {
        {"sleeping recorder", [] { Core().MidImage[45] = 2; }},
        {"listing not running", [] { SetMainWindowServices(std::make_unique<ListingWindow>(3)); }},
        {"no listing file", [] { InstallRecordingMainWindow(); }},
        {"an extra measurement", [] { Link().ExtraMeasurements[0] = TExtraMeasurement{500, true}; }},
        // The connection's clock reads did not all come (or a stored record
        // says so): no drift from it.
        {"clock not read", [] { Link().CurrentClockRecord.Valid = 0; }},
        // No PC time to set against the recorder's: the "drift" would be
        // the end date in seconds.
        {"clock unit 0", [] { Link().ReceiveBuffer[46] = 0; }},
        {"clock unit 3", [] { Link().ReceiveBuffer[46] = 3; }},
    };
    for (const Case &c : cases) {
        // A fresh start for each case, ending the one before.
        TearDown();
        SetUp();
        ConnectedAt(10, 30);
        // Arrange runs after ConnectedAt, so a case can undo the valid clock record it set.
        c.Arrange();
        CalcRecorderClockDrift();
        EXPECT_FALSE(Sequences().ClockDriftValid) << c.Name;
        EXPECT_EQ(Sequences().ClockDriftSecText, "0") << c.Name;
        EXPECT_EQ(Sequences().ClockDriftPpmText, "0") << c.Name;
    }
}

TEST_F(ClockDrift, TheListingIsTheMeasurementsMedFile)
{
    Link().MeasurementBaseName = QStringLiteral("/data/M0057/3M0057");
    auto window = std::make_unique<ListingWindow>(7);
    ListingWindow &listing = *window;
    SetMainWindowServices(std::move(window));
    CalcRecorderClockDrift();
    // The listing file is the measurement base name with ".MED" appended.
    EXPECT_TRUE(listing.Calls().contains(QStringLiteral("LoadListingImage(/data/M0057/3M0057.MED)")))
        << listing.Calls().join(u' ').toStdString();
}

TEST_F(ClockDrift, AShortImageIsAnErrorAndLeavesNoDrift)
{
    ConnectedAt(10, 30);
    CalcRecorderClockDrift();
    ASSERT_TRUE(Sequences().ClockDriftValid);
    // The 20-register image is too short for the drift. The throw must also clear the drift
    // computed by the call just before.
    Core().MidImage = RegisterImage(20);
    EXPECT_THROW(CalcRecorderClockDrift(), EImageTooShort);
    EXPECT_FALSE(Sequences().ClockDriftValid);
    EXPECT_EQ(Sequences().ClockDriftSecText, "0");
}

TEST_F(ClockDrift, AConnectionForgetsTheDriftOfTheOneBefore)
{
    ConnectedAt(10, 30);
    CalcRecorderClockDrift();
    ASSERT_TRUE(Sequences().ClockDriftValid);
    // A fresh TSequenceServices reaches the same shared state, so clearing through it drops the
    // drift of the earlier call.
    TSequenceServices services;
    services.ClearClockDrift();
    EXPECT_FALSE(services.ClockDriftValid());
}

} // namespace
} // namespace pelagon
