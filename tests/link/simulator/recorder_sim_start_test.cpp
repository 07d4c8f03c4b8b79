// The software recorder's side of starting, erasing, sleep and restore:
// checked against bytes written out by hand.
#include "recorder-sim/recorder_sim.h"
#include "simulator/sim_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelagon::sim {
namespace {

using test::ExchangeWithLater;
using test::U;

using Bytes = std::vector<std::uint8_t>;
// The PC's byte for ending an erase request or giving up a block; after a wrong data echo the
// recorder answers it with nothing and leaves the exchange.
constexpr std::uint8_t Stop = 0xCC;

// Gives each position its own byte so that a byte stored one register off is caught: i = 0 gives
// 3, i = 1 gives 10, i = 37 gives 262 & 0xFF = 6. Since 7 is odd, any 256 positions in a row get
// 256 different bytes.
std::uint8_t Pattern(std::size_t i)
{
    return static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
}

// Writes n pattern bytes with the acknowledged write; confirm: the recorder
// is expected to confirm each byte after the PC's U (write mode 2).
void WriteAcknowledged(TRecorderSim &recorder, std::uint8_t command, std::size_t n, bool confirm)
{
    // The command is echoed alone, and the PC's U after it draws nothing; the data bytes start
    // only then.
    ASSERT_EQ(ExchangeWithLater(recorder, {command}), Bytes{command});
    ASSERT_EQ(ExchangeWithLater(recorder, {U}), Bytes{});
    for (std::size_t i = 0; i < n; ++i) {
        // Each data byte is echoed at once. With confirm, the U after it brings the byte back a
        // second time; without it, the U meets silence.
        ASSERT_EQ(ExchangeWithLater(recorder, {Pattern(i)}), Bytes{Pattern(i)}) << "byte " << i + 1;
        ASSERT_EQ(ExchangeWithLater(recorder, {U}), confirm ? Bytes{Pattern(i)} : Bytes{}) << "byte " << i + 1;
    }
    // After the last byte's U the recorder must be waiting for a command again, so a Length
    // shorter than the block the recorder expects fails here.
    ASSERT_FALSE(recorder.MidExchange());
}

TEST(RecorderSimStart, TheSettingsWriteStoresItsBlockByLayout)
{
    // One settings write per type: how many bytes the recorder takes, whether it confirms them and
    // where they land.
    struct Case {
        int Type;
        std::uint16_t Serial;
        std::uint8_t Firmware;
        std::uint8_t Command;
        std::size_t Length;
        bool Confirms;
        int First;      // register of the first byte
        int SecondPart; // register of byte 118, 0 when the block is one run
    };
    const Case cases[] = {
        {5, 700, 14, 0x0F, 117, true, 16, 0},    // a box type, write mode 2
        {24, 701, 7, 0x0F, 117, true, 16, 0},    // a radio type without trim
        {23, 702, 15, 0x0F, 148, false, 16, 201}, // heart-rate, trim: mode 1, two parts
        {23, 703, 5, 0x0F, 117, false, 16, 0},   // its older firmware: the first part only
        {26, 704, 15, 0x0F, 148, false, 16, 201},
        {29, 705, 5, 0x0F, 148, false, 16, 201},
        {32, 706, 1, 0x0F, 306, false, 15, 0},   // from register 15
        {0, 707, 23, 0x12, 74, true, 16, 0},     // an orvi past serial 549
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.Type));
        TRecorderSim recorder(c.Type, c.Serial, c.Firmware);
        WriteAcknowledged(recorder, c.Command, c.Length, c.Confirms);
        const RegisterImage rid = recorder.Rid();
        for (std::size_t i = 0; i < c.Length; ++i) {
            // Byte i goes to First + i until the second part starts; from byte 118 (i = 117) on it
            // goes to SecondPart + i - 117. For type 23 with 148 bytes, i = 116 lands in 132, i =
            // 117 in 201 and i = 147 in 231. For type 32 from register 15, i = 305 lands in 320.
            const int at = c.SecondPart != 0 && i >= 117 ? c.SecondPart + static_cast<int>(i) - 117 : c.First + static_cast<int>(i);
            ASSERT_EQ(rid[at], Pattern(i)) << "register " << at;
        }
        if (c.SecondPart != 0) {
            // The last of the 148 bytes, i = 147, must land in 201 + 30 = 231, the top of the
            // second part.
            EXPECT_EQ(rid[231], Pattern(147));
        }
    }
}

TEST(RecorderSimStart, EarlySarvoEchoesEachSettingsByteTwiceAfterU)
{
    TRecorderSim sarvo(2, 500, 7);
    // Serial 500 is of the first series: after command and U, the data byte 0x45 comes back twice
    // at once, with no U between.
    EXPECT_EQ(ExchangeWithLater(sarvo, {0x0F, U}), Bytes{0x0F});
    EXPECT_EQ(ExchangeWithLater(sarvo, {0x45}), (Bytes{0x45, 0x45}));
    // Serial 1000 is no longer of the first series.
    TRecorderSim later(2, 1000, 7);
    // Here the second 0x45 answers the PC's U as a confirmation; the bytes match the first series,
    // but the order of exchange differs.
    EXPECT_EQ(ExchangeWithLater(later, {0x0F, U, 0x45, U}), (Bytes{0x0F, 0x45, 0x45}));
}

TEST(RecorderSimStart, TheImageWriteConfirmsByTypeAndKeepsTheStateWritten)
{
    struct Case {
        int Type;
        std::uint8_t Firmware;
        bool Confirms;
    };
    // Types 5 and 16 confirm each byte and types 26 and 31 do not, yet each stores the whole
    // image.
    for (const Case c : {Case{5, 14, true}, Case{16, 10, true}, Case{26, 15, false}, Case{31, 3, false}}) {
        SCOPED_TRACE("type " + std::to_string(c.Type));
        TRecorderSim recorder(c.Type, 1234, c.Firmware);
        // The write is as long as the type's image.
        const std::size_t length = recorder.Rid().size();
        WriteAcknowledged(recorder, 0x08, length, c.Confirms);
        // Byte i goes to register i + 1, so byte 44 lands in register 45.
        EXPECT_EQ(recorder.Rid()[45], Pattern(44));
        // Registers run from 1 to the image's length, so the last byte, index length - 1, lands in
        // register length.
        EXPECT_EQ(recorder.Rid()[length], Pattern(length - 1));
    }
}

TEST(RecorderSimStart, TheWrittenClockRunsFromWhatWasWritten)
{
    // The clock write 0x16 echoes, takes the U without answer, then echoes each of its six bytes
    // once; nothing is confirmed.
    TRecorderSim hulma(4, 42, 19);
    // Day, month, year, second, minute, hour; 24-hour while control bit 0x20 is set.
    EXPECT_EQ(ExchangeWithLater(hulma, {0x16, U, 0x24, 0x12, 0x26, 0x05, 0x30, 0x21}),
              (Bytes{0x16, 0x24, 0x12, 0x26, 0x05, 0x30, 0x21}));
    // Each byte is read as BCD: 0x24 gives day 24, 0x12 month 12, 0x26 the year 2026, 0x05 second
    // 5, 0x30 minute 30 and 0x21 hour 21. TSimClock lists them as year, month, day, hour, minute,
    // second.
    EXPECT_EQ(hulma.Clock(), (TSimClock{2026, 12, 24, 21, 30, 5}));
    // Reading with 0x17 after its U gives the six bytes back as they were written.
    EXPECT_EQ(ExchangeWithLater(hulma, {0x17, U}), (Bytes{0x17, 0x24, 0x12, 0x26, 0x05, 0x30, 0x21}));

    // With bit 0x20 clear the hour is in the 12-hour form.
    struct Case {
        std::uint8_t Byte;
        int Hour;
    };
    // The second control byte 0x00 clears bit 0x20, so the cases below write the hour in the
    // 12-hour form.
    EXPECT_EQ(ExchangeWithLater(hulma, {0x18, U, 0x06, 0x00}), (Bytes{0x18, 0x06, 0x00}));
    // In these cases bit 0x20 adds twelve hours to the BCD hour, and an hour of 12 counts as 0:
    // 0x12 gives 0, 0x32 gives 0 + 12 = 12, 0x21 gives 1 + 12 = 13 and 0x31 gives 11 + 12 = 23.
    for (const Case c : {Case{0x12, 0}, Case{0x01, 1}, Case{0x32, 12}, Case{0x21, 13}, Case{0x31, 23}}) {
        ExchangeWithLater(hulma, {0x16, U, 0x01, 0x02, 0x27, 0x00, 0x00, c.Byte});
        EXPECT_EQ(hulma.Clock().Hour, c.Hour) << int(c.Byte);
        // The read-back returns the hour byte as it was written, not recoded to the 24-hour form.
        EXPECT_EQ(ExchangeWithLater(hulma, {0x17, U}).back(), c.Byte);
    }
}

TEST(RecorderSimStart, SomeFirmwaresKeepTheirYear)
{
    struct Case {
        int Type;
        std::uint8_t Firmware;
        int Year;
    };
    // Type 24 with firmware 6 and type 4 with firmware 17 keep the year already in the clock;
    // firmware 7 and 19 of the same types take the written year byte 0x02 as 2002.
    for (const Case c : {Case{24, 6, 2031}, Case{24, 7, 2002}, Case{4, 17, 2031}, Case{4, 19, 2002}}) {
        TRecorderSim recorder(c.Type, 42, c.Firmware);
        // Setting 2031 first lets a kept year be told apart from the written one.
        recorder.SetClock(TSimClock{2031, 5, 6, 7, 8, 9});
        ExchangeWithLater(recorder, {0x16, U, 0x24, 0x12, 0x02, 0x05, 0x30, 0x21});
        EXPECT_EQ(recorder.Clock().Year, c.Year) << c.Type << "/" << int(c.Firmware);
    }
}

TEST(RecorderSimStart, TheTrimTypesTakeTheClockTrim)
{
    TRecorderSim heart(23, 42, 15);
    // 0x1A writes the trim as echo, U, then the trim byte echoed once; 0x1B reads it back after
    // its U.
    EXPECT_EQ(ExchangeWithLater(heart, {0x1A, U, 29}), (Bytes{0x1A, 29}));
    EXPECT_EQ(heart.ClockTrimValue(), 29);
    EXPECT_EQ(ExchangeWithLater(heart, {0x1B, U}), (Bytes{0x1B, 29}));
    TRecorderSim zerva(5, 42, 14);
    // Type 5 gives not even an echo to 0x1A.
    EXPECT_EQ(ExchangeWithLater(zerva, {0x1A}), Bytes{}) << "no trim without it";
}

TEST(RecorderSimStart, ClearingEmptiesTheMemoryAndInitiatingStartsMeasuring)
{
    TRecorderSim recorder(5, 42, 14);
    // Filled so that the clear has a recording to empty.
    recorder.FillMemory(1, 5000);
    recorder.SetRidRegister(45, 3);
    recorder.SetRidRegister(47, 9);
    // Answered as a status and as an acknowledge alike.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x0D}), (Bytes{0x0D, U}));
    EXPECT_EQ(recorder.MemoryUsed(), 0u);
    // The leading U after a status answer draws nothing; 0x1C then gets its echo and its U at
    // once.
    EXPECT_EQ(ExchangeWithLater(recorder, {U, 0x1C, U}), (Bytes{0x1C, U}));
    // Initiating sets register 45 to 0 and register 47 to 7, whatever they held before (here 3 and
    // 9).
    EXPECT_EQ(recorder.Rid()[45], 0);
    EXPECT_EQ(recorder.Rid()[47], 7);

    // A refused initiation changes nothing.
    TRecorderSim refused(5, 43, 14);
    refused.SetRidRegister(45, 2);
    // The Refuse fault takes the next 0x1C: its echo is followed by 0x33 instead of U.
    refused.InjectFault(TSimFault::Refuse, 0x1C);
    EXPECT_EQ(ExchangeWithLater(refused, {0x1C}), (Bytes{0x1C, 0x33}));
    EXPECT_EQ(refused.Rid()[45], 2);
}

TEST(RecorderSimStart, BlocksAreErasedOneByOneAndEndedWithStop)
{
    TRecorderSim ctd(25, 42, 6);
    ctd.FillMemory(1, 5000);
    // Each erase runs command, echo, U, then the block number echoed and Stop, with no
    // confirmation. The commands 0x12 and 0x14 are kept apart, in ErasedBlocks(1) and
    // ErasedBlocks(2).
    EXPECT_EQ(ExchangeWithLater(ctd, {0x12, U, 0, Stop, 0x12, U, 1, Stop}), (Bytes{0x12, 0, 0x12, 1}));
    EXPECT_EQ(ExchangeWithLater(ctd, {0x14, U, 7, Stop}), (Bytes{0x14, 7}));
    EXPECT_EQ(ctd.ErasedBlocks(1), (Bytes{0, 1}));
    EXPECT_EQ(ctd.ErasedBlocks(2), Bytes{7});
    EXPECT_EQ(ctd.MemoryUsed(), 0u);

    // Block 5 fails twice (a wrong echo, which the PC stops), then goes.
    TRecorderSim td(31, 42, 3);
    // Aimed at block 5 of command 0x12, for two attempts.
    td.InjectFault(TSimFault::EraseFails, 0x12, 5, 2, 0, 0);
    EXPECT_EQ(ExchangeWithLater(td, {0x12, U, 4, Stop}), (Bytes{0x12, 4}));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ExchangeWithLater(td, {0x12, U, 5, Stop}), (Bytes{0x12, 5 ^ 0x5A}));
    EXPECT_EQ(ExchangeWithLater(td, {0x12, U, 5, Stop}), (Bytes{0x12, 5}));
    // The failed attempts are not counted: block 5 is listed once.
    EXPECT_EQ(td.ErasedBlocks(1), (Bytes{4, 5}));
}

TEST(RecorderSimStart, APageFailsAsOftenAsAsked)
{
    TRecorderSim flash(15, 42, 14);
    // One failure for page 7 of 0x0E on the flash type 15.
    flash.InjectFault(TSimFault::EraseFails, 0x0E, 7, 1, 0, 0);
    EXPECT_EQ(ExchangeWithLater(flash, {0x0E, U, 7, Stop}), (Bytes{0x0E, 7 ^ 0x5A}));
    // On this type a page erase ends with the PC's U and the number repeated as confirmation, not
    // with Stop.
    EXPECT_EQ(ExchangeWithLater(flash, {0x0E, U, 7, U}), (Bytes{0x0E, 7, 7}));
    // Only the confirmed attempt is listed.
    EXPECT_EQ(flash.ErasedPages(), Bytes{7});
}

TEST(RecorderSimStart, AWholeChipEraseReportsProgressThenU)
{
    TRecorderSim td(31, 42, 3);
    // Three progress bytes, each 1000 ms after the last, come before the final U.
    td.SetEraseProgress(3, 1000);
    EXPECT_EQ(ExchangeWithLater(td, {0x21}), Bytes{0x21});
    // Receive is used directly, so the first answer's delay and the later answers can be checked.
    const TSimOutput out = td.Receive(U);
    EXPECT_EQ(out.Bytes, Bytes{0x01});
    EXPECT_EQ(out.DelayMs, 1000);
    // With the first 0x01, this makes three progress bytes and then the closing U, each step 1000
    // ms after the one before.
    EXPECT_EQ(out.Later, (std::vector<TSimOutput::TLater>{{1000, {0x01}}, {1000, {0x01}}, {1000, {U}}}));
    EXPECT_EQ(td.ErasedChips(), std::vector<int>{1});

    struct Case {
        TSimFault Fault;
        int After;
        Bytes Sent;
    };
    // After counts the progress bytes sent before the fault: silence after two, silence after
    // none, 0x33 at once, or Stop after one.
    const Case faults[] = {
        {TSimFault::ProgressSilence, 2, {0x22, 0x01, 0x01}},
        {TSimFault::ProgressSilence, 0, {0x22}},
        {TSimFault::ProgressRefuse, 0, {0x22, 0x33}},
        {TSimFault::ProgressStop, 1, {0x22, 0x01, Stop}},
    };
    for (const Case &c : faults) {
        TRecorderSim ctd(25, 42, 6);
        ctd.InjectFault(c.Fault, 0x22, c.After, 1, 0, 0);
        EXPECT_EQ(ExchangeWithLater(ctd, {0x22, U}), c.Sent);
        // A chip erase that does not end in U is not listed as erased.
        EXPECT_TRUE(ctd.ErasedChips().empty());
    }
    TRecorderSim popUp(32, 42, 1);
    popUp.SetEraseProgress(0, 0);
    // With no progress steps, the U follows the echo directly.
    EXPECT_EQ(ExchangeWithLater(popUp, {0x21, U}), (Bytes{0x21, U}));
}

TEST(RecorderSimStart, AWrongDataEchoLeavesTheImageAsItWas)
{
    TRecorderSim recorder(5, 42, 14);
    const RegisterImage before = recorder.Rid();
    // The third data byte of the 0x0F settings write gets a wrong echo.
    recorder.InjectFault(TSimFault::WrongDataEcho, 0x0F, 3, 1, 0, 0);
    // Bytes 1 and 2 are echoed and confirmed as usual.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x0F, U, 1, U, 2, U}), (Bytes{0x0F, 1, 1, 2, 2}));
    // The echo is 3 ^ 0x5A = 0x59.
    EXPECT_EQ(ExchangeWithLater(recorder, {3}), Bytes{3 ^ 0x5A});
    // The PC's Stop draws nothing and ends the exchange.
    EXPECT_EQ(ExchangeWithLater(recorder, {Stop}), Bytes{});
    EXPECT_FALSE(recorder.MidExchange());
    // Even the two confirmed bytes are not stored, so the settings take effect only when the whole
    // block has arrived.
    EXPECT_EQ(recorder.Rid(), before);
}

TEST(RecorderSimStart, TheReadBackAfterAWriteDiffersWhereAsked)
{
    TRecorderSim recorder(5, 42, 14);
    // Register 45 of the 0x06 image read is flipped once, and only on a read made after a write.
    recorder.InjectFault(TSimFault::ReadBackDiffers, 0x06, 45, 1, 0, 0);
    const RegisterImage rid = recorder.Rid();
    const Bytes first = ExchangeWithLater(recorder, {0x06, U});
    // Reply index 45 is register 45, because index 0 is the echo.
    EXPECT_EQ(first[45], rid[45]) << "no write yet: the connect's read is spared";
    WriteAcknowledged(recorder, 0x0F, 117, true);
    const RegisterImage written = recorder.Rid();
    const Bytes readBack = ExchangeWithLater(recorder, {0x06, U});
    // The register is flipped by XOR 0xFF, while its neighbour stays as written.
    EXPECT_EQ(readBack[45], written[45] ^ 0xFF);
    EXPECT_EQ(readBack[44], written[44]);
    EXPECT_EQ(ExchangeWithLater(recorder, {0x06, U})[45], written[45]) << "once";
}

TEST(RecorderSimStart, IdentityFaults)
{
    TRecorderSim recorder(5, 0x0102, 14);
    // The fifth argument, 1, lets the first matching 0x0A pass untouched.
    recorder.InjectFault(TSimFault::WrongTypeCode, 0x0A, 0, 1, 1, 0);
    // Echo, type code 0x51, firmware 14, then the serial 0x0102 with the low byte first.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x0A, U}), (Bytes{0x0A, 0x51, 14, 0x02, 0x01})) << "the first is skipped";
    // The type code is replaced by 0xEE.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x0A, U}), (Bytes{0x0A, 0xEE, 14, 0x02, 0x01}));
    recorder.InjectFault(TSimFault::WrongSerial, 0x0A, 0, 1, 0, 0);
    // The serial's low byte reads one higher, 0x03 instead of 0x02.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x0A, U}), (Bytes{0x0A, 0x51, 14, 0x03, 0x01}));
    recorder.InjectFault(TSimFault::WrongTypeCode, 0x04, 0, 1, 0, 0);
    // The type confirmation 0x04 carries the type code too; with no skip, the first one goes
    // wrong.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x04, U}), (Bytes{0x04, 0xEE, 14}));
    EXPECT_EQ(ExchangeWithLater(recorder, {0x04, U}), (Bytes{0x04, 0x51, 14}));
}

TEST(RecorderSimStart, ASlowExchangeDelaysOnlyItsFirstAnswer)
{
    TRecorderSim recorder(5, 42, 14);
    // The last argument is the delay in milliseconds.
    recorder.InjectFault(TSimFault::Slow, 0x1C, 0, 1, 0, 700);
    // The status answer, echo and U together, comes 700 ms late.
    EXPECT_EQ(recorder.Receive(0x1C), (TSimOutput{{0x1C, U}, 700, {}}));
    recorder.InjectFault(TSimFault::Slow, 0x0F, 0, 1, 0, 50000);
    // In a write only the echo is late; the U's answer and the data byte's echo come without
    // delay.
    EXPECT_EQ(recorder.Receive(0x0F).DelayMs, 50000);
    EXPECT_EQ(recorder.Receive(U).DelayMs, 0);
    EXPECT_EQ(recorder.Receive(1).DelayMs, 0);

    TRecorderSim heart(23, 42, 15);
    heart.InjectFault(TSimFault::SlowBytes, 0x0F, 0, 1, 0, 340);
    EXPECT_EQ(heart.Receive(0x0F).DelayMs, 340);
    EXPECT_EQ(heart.Receive(U).DelayMs, 0) << "nothing answered";
    // Unlike Slow, SlowBytes delays the data byte's echo by 340 ms as well.
    EXPECT_EQ(heart.Receive(1), (TSimOutput{{1}, 340, {}}));
}

TEST(RecorderSimStart, TheNextRecordersComeInTurnAfterEachStart)
{
    TRecorderSim recorder(24, 1, 7);
    // The second entry's third argument is its firmware, checked below; in the first entry's reply
    // the firmware reads 15.
    recorder.QueueNextRecorder(26, 2);
    recorder.QueueNextRecorder(27, 3, 2);
    EXPECT_EQ(ExchangeWithLater(recorder, {0x00}), Bytes{0x00});
    // A wake on its own does not switch to the next recorder.
    EXPECT_EQ(recorder.Serial(), 1) << "not started yet";
    ExchangeWithLater(recorder, {0x1C, U});
    // After the start, the next wake and identity come from type 26 with serial 2: type code 0x4A,
    // firmware 15, serial low byte first.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x00, 0x0A, U}), (Bytes{0x00, 0x0A, 0x4A, 15, 2, 0}));
    EXPECT_EQ(recorder.Type(), 26);
    ExchangeWithLater(recorder, {0x1C, U, 0x00});
    EXPECT_EQ(recorder.Type(), 27);
    EXPECT_EQ(recorder.Serial(), 3);
    EXPECT_EQ(recorder.FirmwareVersion(), 2);
    ExchangeWithLater(recorder, {0x1C, U, 0x00});
    // Once the queue is used up, the last recorder queued stays.
    EXPECT_EQ(recorder.Serial(), 3) << "the last one stays";
}

TEST(RecorderSimStart, ABoxHearsOnlyAtItsOwnSpeed)
{
    TRecorderSim recorder(5, 42, 14);
    // The line rate must equal this rate.
    recorder.SetBoxBaudRate(4800);
    for (const int baud : {2400, 9600, 19200, 38400}) {
        recorder.SetLineBaudRate(baud);
        // At any other rate even the wake gets no echo.
        EXPECT_EQ(ExchangeWithLater(recorder, {0x00}), Bytes{}) << baud;
    }
    recorder.SetLineBaudRate(4800);
    EXPECT_EQ(ExchangeWithLater(recorder, {0x00}), Bytes{0x00});
}

TEST(RecorderSimStart, RegistersAndThePowerDownFlagCanBeSet)
{
    TRecorderSim recorder(5, 42, 14);
    for (const int n : {12, 13, 14, 16, 17, 43, 44, 45, 47})
        recorder.SetRidRegister(n, static_cast<std::uint8_t>(n + 100));
    recorder.SetPowerDown(true);
    const Bytes rid = ExchangeWithLater(recorder, {0x06, U});
    for (const int n : {12, 13, 14, 16, 17, 43, 44, 45, 47})
        EXPECT_EQ(rid[static_cast<std::size_t>(n)], n + 100) << n;
    // The power-down flag reads as 1 at index 57 of the 0x05 reply.
    EXPECT_EQ(ExchangeWithLater(recorder, {0x05, U})[57], 1);
    // Register 320 lies past a type 5 image, though the settings of type 32 reach it.
    EXPECT_THROW(recorder.SetRidRegister(320, 1), std::out_of_range);
}

TEST(RecorderSimStart, TheLogNamesEachCommandAndWhatItChanged)
{
    TRecorderSim recorder(5, 42, 14);
    std::vector<std::string> lines;
    int changes = 0;
    // The sink gets each log line along with whether that line reports a change to the recorder.
    recorder.SetLogSink([&](const std::string &line, bool changed) {
        lines.push_back(line);
        changes += changed ? 1 : 0;
    });
    ExchangeWithLater(recorder, {0x0C, 0x1C, U});
    // One named line for each command, then a line for what the initiation changed; only that last
    // line is flagged as a change.
    EXPECT_EQ(lines, (std::vector<std::string>{"0x0C on-line check", "0x1C initiate",
                                               "initiated: register 45 := 0, register 47 := 7"}));
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace pelagon::sim
