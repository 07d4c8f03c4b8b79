/*
 * Tests the software recorder byte by byte against the exchanges the PC makes: each command's
 * echo, the U that releases the data, the confirmation of written bytes, and how these differ by
 * recorder type, serial and firmware. Faults are injected per command and reply position, and each
 * one hits once and then leaves the recorder answering normally again. The clock, erase, orvi
 * sleep and live-reading commands are checked in the same way. The last tests put the program's
 * own link code, through the LinkTest fixture, against the simulator and run the wake, identity
 * and type confirmation of the connect sequence for each type of the edition.
 */
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/exchange/command_exchange.h"
#include "link/device/link_errors.h"
#include "link/exchange/recorder_identification.h"
#include "link_fixture.h"
#include "recorder-sim/recorder_sim.h"
#include "simulator/sim_exchange.h"

#include <array>
#include <stdexcept>

namespace pelagon {
namespace {

using test::Exchange;
using test::U;

using sim::TRecorderSim;
using sim::TSimFault;
using sim::TSimOutput;


// ---- the recorder's side of the protocol, byte by byte ----

TEST(RecorderSim, AnswersWakeAndOnlineCheck)
{
    // Without a firmware argument, the type's default firmware is used.
    TRecorderSim recorder(TesselZervaNr, 4660);
    EXPECT_EQ(Exchange(recorder, {0x00}), Bytes{0x00});
    // The on-line check answers with its echo and 2 at once, with no U.
    EXPECT_EQ(Exchange(recorder, {0x0C}), (Bytes{0x0C, 2}));
    // Commands keeps each command byte received, in order.
    EXPECT_EQ(recorder.Commands(), (Bytes{0x00, 0x0C}));
}

TEST(RecorderSim, TheIdentityComesAfterU)
{
    TRecorderSim box(TesselZervaNr, 0x1234, 14);
    // After its echo, the identity waits until the U.
    EXPECT_EQ(Exchange(box, {0x0A}), Bytes{0x0A});
    // Type code 0x51, firmware 14, then the serial 0x1234 with the low byte first.
    EXPECT_EQ(Exchange(box, {U}), (Bytes{0x51, 14, 0x34, 0x12}));

    TRecorderSim heart(TesselHeartNr, 600, 15);
    // 600 is 0x0258, sent as 0x58 then 0x02; the heart type's code is 0x48.
    EXPECT_EQ(Exchange(heart, {0x0A, U}), (Bytes{0x0A, 0x48, 15, 600 & 0xFF, 600 >> 8}));
}

TEST(RecorderSim, ConfirmsItsTypeWithTheTypesOwnCommand)
{
    TRecorderSim hulma(TesselHulmaNr, 1, 19);
    // The confirmation gives the type code and the firmware, here 0x47 and 19.
    EXPECT_EQ(Exchange(hulma, {0x04, U}), (Bytes{0x04, 0x47, 19}));
    TRecorderSim irva(TesselIrvaRFnr, 1, 2);
    // The RF irva answers with code 0x21.
    EXPECT_EQ(Exchange(irva, {0x04, U}), (Bytes{0x04, 0x21, 2}));
    EXPECT_EQ(Exchange(irva, {0x1E}), Bytes{}) << "the classic types' command is not its own";
}

TEST(RecorderSim, ImagesAreSizedByTheModelTableAndCarryTheIdentity)
{
    for (const TLoggerType type : Edition3AllowedTypes) {
        TRecorderSim recorder(type, 0x0102, 9);
        const RegisterImage rid = recorder.Rid();
        // The image sizes come from the model table, so a change to that table shows here.
        ASSERT_EQ(rid.size(), RecorderTypes[type].RIDLength);
        EXPECT_EQ(recorder.Ram().size(), RecorderTypes[type].RAMLength);
        // The serial 0x0102 sits low byte in register 4 and high byte in register 5; the firmware
        // is in register 9.
        EXPECT_EQ(rid[4], 0x02);
        EXPECT_EQ(rid[5], 0x01);
        EXPECT_EQ(rid[9], 9);

        // The 0x06 read returns the echo followed by the whole image.
        const Bytes reply = Exchange(recorder, {0x06, U});
        ASSERT_EQ(reply.size(), rid.size() + 1);
        EXPECT_EQ(Bytes(reply.begin() + 1, reply.end()), Bytes(rid.data(), rid.data() + rid.size()));
    }
}

TEST(RecorderSim, ItCanBeOnlyTheTypesItKnows)
{
    for (const int type : {8, 28, 35, 36, -1})
        EXPECT_THROW(TRecorderSim(type, 1), std::invalid_argument) << type;
    for (const TLoggerType type : Edition3AllowedTypes)
        EXPECT_EQ(TRecorderSim(type, 1).Type(), static_cast<int>(type));
    // The orvi, for its sleep sequence.
    EXPECT_EQ(TRecorderSim(VostrelOrviNr, 1).Type(), 0);
}

TEST(RecorderSim, TheDefaultFirmwareIsTheTypesDefault)
{
    TRecorderSim recorder(TesselIrvaNr, 1);
    EXPECT_EQ(recorder.FirmwareVersion(), DefaultFirmwareVersion[TesselIrvaNr]);
}

TEST(RecorderSim, StatusCommandsAnswerWithTheEcho)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // A status command answers with echo and U together, without waiting for the PC's U.
    EXPECT_EQ(Exchange(recorder, {0x0D}), (Bytes{0x0D, U}));
    EXPECT_EQ(Exchange(recorder, {U}), Bytes{}) << "a following U is not answered again";
    // Without a position, the fault takes the next 0x1C.
    recorder.InjectFault(TSimFault::Refuse, 0x1C);
    EXPECT_EQ(Exchange(recorder, {0x1C}), (Bytes{0x1C, 0x33}));
    EXPECT_EQ(Exchange(recorder, {0x1C}), (Bytes{0x1C, U})) << "a fault is used once";
}

TEST(RecorderSim, WritesAreEchoedAcknowledgedAndConfirmed)
{
    // A type without clock trim confirms (write mode 2); the trim types'
    // mode 1 is in recorder_sim_start_test.
    TRecorderSim recorder(TesselZervaNr, 1);
    const std::size_t size = recorder.Rid().size();
    // For each byte i the PC sends i and a U; the recorder echoes the byte, then confirms it after
    // the U. The cast wraps values above 255.
    Bytes sent{0x08, U};
    Bytes expected{0x08};
    for (std::size_t i = 1; i <= size; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        sent.insert(sent.end(), {byte, U});
        expected.insert(expected.end(), {byte, byte});
    }
    EXPECT_EQ(Exchange(recorder, sent), expected);
    const RegisterImage rid = recorder.Rid();
    EXPECT_EQ(rid[1], 1);
    // The last byte, with value size, lands in register size.
    EXPECT_EQ(rid[static_cast<RegisterImage::Register>(size)], static_cast<std::uint8_t>(size));
}

TEST(RecorderSim, AStopByteAbandonsTheBlock)
{
    TRecorderSim recorder(TesselHeartNr, 1);
    const RegisterImage before = recorder.Rid();
    // The data byte is echoed; the Stop 0xCC draws nothing and drops the block.
    EXPECT_EQ(Exchange(recorder, {0x08, U, 0x77, 0xCC}), (Bytes{0x08, 0x77}));
    // Nothing is written, not even the one byte that was echoed.
    EXPECT_EQ(recorder.Rid(), before);
    EXPECT_EQ(Exchange(recorder, {0x0C}), (Bytes{0x0C, 2})) << "ready for the next command";
}

TEST(RecorderSim, FaultsHitTheNamedPosition)
{
    TRecorderSim recorder(TesselZervaNr, 0x1234, 14);
    // The undisturbed identity reply, with the echo at index 0.
    const Bytes good{0x0A, 0x51, 14, 0x34, 0x12};
    struct Case {
        TSimFault Fault;
        int Position;
        Bytes Expected;
    };
    // Position counts reply bytes from the echo at 0: position 2 is firmware 14, corrupted to 15,
    // and position 4 is the serial's high byte, dropped.
    const Case cases[] = {
        {TSimFault::NoAnswer, 0, {}},
        {TSimFault::WrongEcho, 0, {0x0A ^ 0x5A, 0x51, 14, 0x34, 0x12}},
        {TSimFault::CorruptByte, 2, {0x0A, 0x51, 15, 0x34, 0x12}},
        {TSimFault::DropByte, 4, {0x0A, 0x51, 14, 0x34}},
    };
    for (const Case &c : cases) {
        recorder.InjectFault(c.Fault, 0x0A, c.Position);
        EXPECT_EQ(Exchange(recorder, {0x0A, U}), c.Expected);
        // Each fault is used once, so the next exchange comes back whole.
        EXPECT_EQ(Exchange(recorder, {0x0A, U}), good);
    }
}

TEST(RecorderSim, ALateAnswerComesAfterTheDelay)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // The delay that LateAnswer applies.
    recorder.LateAnswerDelayMs = 3000;
    recorder.InjectFault(TSimFault::LateAnswer, 0x0C);
    // The whole answer arrives in one piece after 3000 ms.
    EXPECT_EQ(recorder.Receive(0x0C), (TSimOutput{{0x0C, 2}, 3000}));
}

TEST(RecorderSim, FaultsCanRepeat)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // With a count of 2, the first two wakes go unanswered and the third is echoed.
    recorder.InjectFault(TSimFault::NoAnswer, 0x00, 0, 2);
    EXPECT_EQ(Exchange(recorder, {0x00, 0x00, 0x00}), Bytes{0x00});
    recorder.InjectFault(TSimFault::NoAnswer, 0x00, 0, 5);
    // ClearFaults drops the five pending faults before any is used.
    recorder.ClearFaults();
    EXPECT_EQ(Exchange(recorder, {0x00}), Bytes{0x00});
}

TEST(RecorderSim, AnAbandonedExchangeWaitsForACommandAgain)
{
    // The PC gave up halfway through each of these and starts over with an
    // online check; without the reset its byte would be taken as data.
    const Bytes halfway[] = {
        {0x0A},       // identity, before the U
        {0x08, U, 7}, // a block write, before the U for the first byte
        {0x07, U},    // a download, after packet 1
    };
    for (const Bytes &start : halfway) {
        TRecorderSim recorder(TesselZervaNr, 1);
        // Memory is filled so that the download has packets to send.
        recorder.FillMemory(1, 1000);
        const RegisterImage rid = recorder.Rid();
        Exchange(recorder, start);
        EXPECT_TRUE(recorder.MidExchange());
        // AbandonExchange returns to waiting for a command without applying anything half
        // received.
        recorder.AbandonExchange();
        EXPECT_FALSE(recorder.MidExchange());
        EXPECT_EQ(Exchange(recorder, {U}), Bytes{}) << "a late U starts nothing";
        EXPECT_EQ(Exchange(recorder, {0x0C}), (Bytes{0x0C, 2}));
        EXPECT_EQ(recorder.Rid(), rid) << "nothing half-written";
    }
}

// ---- the rest of the connect sequence, byte by byte ----

TEST(RecorderSim, TheClockIsReadInBcdDayFirst)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // TSimClock fields go year, month, day, hour, minute, second.
    recorder.SetClock(sim::TSimClock{2024, 5, 1, 12, 34, 56});
    // BCD in the order day, month, year, second, minute, hour: 0x01, 0x05, 0x24, 0x56, 0x34, 0x12.
    EXPECT_EQ(Exchange(recorder, {0x17, U}), (Bytes{0x17, 0x01, 0x05, 0x24, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Exchange(recorder, {0x19, U}), (Bytes{0x19, 0x00, 0x20})) << "the hours count to 24";
    // The trim reads 0 when none has been written.
    EXPECT_EQ(Exchange(recorder, {0x1B, U}), (Bytes{0x1B, 0x00}));
    recorder.SetClock(sim::TSimClock{2031, 12, 31, 23, 59, 9});
    // A second below ten keeps its leading zero: 9 is sent as 0x09.
    EXPECT_EQ(Exchange(recorder, {0x17, U}), (Bytes{0x17, 0x31, 0x12, 0x31, 0x09, 0x59, 0x23}));
}

TEST(RecorderSim, ClockControlBytesAreWrittenAndReadBack)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // Echo, the PC's U, then each byte echoed once.
    EXPECT_EQ(Exchange(recorder, {0x18, U, 0x06, 0x20}), (Bytes{0x18, 0x06, 0x20}));
    // ClockControl holds the two control bytes as they were written.
    EXPECT_EQ(recorder.ClockControl(), (std::array<std::uint8_t, 2>{0x06, 0x20}));
    EXPECT_EQ(Exchange(recorder, {0x19, U}), (Bytes{0x19, 0x06, 0x20}));

    recorder.InjectFault(TSimFault::ClockMismatch, 0x19);
    // ClockMismatch turns the first control byte 0x06 into 0x07 on a single read.
    EXPECT_EQ(Exchange(recorder, {0x19, U}), (Bytes{0x19, 0x07, 0x20}));
    EXPECT_EQ(Exchange(recorder, {0x19, U}), (Bytes{0x19, 0x06, 0x20})) << "once only";
}

TEST(RecorderSim, TheFlashRecorderErasesItsFlashPageByPageAndSectorBySector)
{
    TRecorderSim flash(TesselSarvoFNr, 1, 14);
    flash.FillMemory(5, 3000);
    // Command, echo, U; the number, its echo, U and its confirmation.
    EXPECT_EQ(Exchange(flash, {0x0E, U, 7, U}), (Bytes{0x0E, 7, 7}));
    EXPECT_EQ(Exchange(flash, {0x0E, U, 8, U}), (Bytes{0x0E, 8, 8}));
    EXPECT_EQ(flash.ErasedPages(), (Bytes{7, 8}));
    EXPECT_EQ(flash.MemoryUsed(), 3000u) << "pages alone leave the recording";
    // A sector erase answers like a page erase and does empty the memory.
    EXPECT_EQ(Exchange(flash, {0x12, U, 1, U}), (Bytes{0x12, 1, 1}));
    EXPECT_EQ(flash.ErasedSectors(), Bytes{1});
    EXPECT_EQ(flash.MemoryUsed(), 0u);

    // Elsewhere 0x0E still carries the settings bytes.
    TRecorderSim zerva(TesselZervaNr, 1, 14);
    // Each settings byte is echoed, then confirmed after its U.
    EXPECT_EQ(Exchange(zerva, {0x0E, U, 1, U, 2, U, 3, U}), (Bytes{0x0E, 1, 1, 2, 2, 3, 3}));
    EXPECT_TRUE(zerva.ErasedPages().empty());
}

TEST(RecorderSim, TheOldestOrviTakesItsImagesWithoutUAndSleepsOn0x1C)
{
    TRecorderSim orvi(VostrelOrviNr, 300);
    // Answered at once without a U: code 0x33, firmware 23, and the serial 300 = 0x012C sent as
    // 0x2C then 0x01.
    EXPECT_EQ(Exchange(orvi, {0x0A}), (Bytes{0x0A, 0x33, 23, 300 & 0xFF, 300 >> 8}));
    const RegisterImage rid = orvi.Rid();
    ASSERT_EQ(rid.size(), 209u);
    // The image read is also answered without a U: the echo plus 209 bytes.
    const Bytes read = Exchange(orvi, {0x06});
    ASSERT_EQ(read.size(), 210u);
    EXPECT_EQ(Bytes(read.begin() + 1, read.end()), Bytes(rid.data(), rid.data() + rid.size()));

    // Each written byte comes back twice; the image is taken as written.
    Bytes image(209, 0x44);
    Bytes sent{0x08};
    sent.insert(sent.end(), image.begin(), image.end());
    // There is no U anywhere; the reply is the echo followed by each of the 209 bytes twice.
    const Bytes echoed = Exchange(orvi, sent);
    ASSERT_EQ(echoed.size(), 1u + 2 * 209);
    EXPECT_EQ(echoed[0], 0x08);
    EXPECT_EQ(echoed[1], 0x44);
    EXPECT_EQ(orvi.Rid()[100], 0x44);

    // The clock in BCD: day, month, year, second, minute, hour.
    EXPECT_EQ(Exchange(orvi, {0x16, 0x24, 0x12, 0x26, 0x05, 0x30, 0x21}),
              (Bytes{0x16, 0x24, 0x12, 0x26, 0x05, 0x30, 0x21}));
    // The clock write has no U either; each byte is echoed once and read as BCD, so 0x26 gives
    // 2026.
    EXPECT_EQ(orvi.Clock(), (sim::TSimClock{2026, 12, 24, 21, 30, 5}));

    // 0x1C is answered with echo and U, and then the orvi sleeps.
    EXPECT_EQ(Exchange(orvi, {0x1C}), (Bytes{0x1C, U}));
    EXPECT_TRUE(orvi.Asleep());
    EXPECT_EQ(Exchange(orvi, {0x0C, 0x0A}), Bytes{}) << "asleep it hears nothing";
    // A wake alone rouses it, and the wake is echoed.
    EXPECT_EQ(Exchange(orvi, {0x00}), Bytes{0x00});
    EXPECT_FALSE(orvi.Asleep());

    // A later orvi waits for "U" before its image, though not before its identity.
    TRecorderSim later(VostrelOrviNr, 600);
    // Serial 600 still gives its five-byte identity without a U.
    EXPECT_EQ(Exchange(later, {0x0A}).size(), 5u);
    // Its image read, however, stops after the echo until a U comes.
    EXPECT_EQ(Exchange(later, {0x06}), Bytes{0x06});
}

TEST(RecorderSim, TheClosingCommandIsAcknowledged)
{
    TRecorderSim hulma(TesselHulmaNr, 1, 19);
    // The closing 0x12 answers the PC's U with a U after its echo.
    EXPECT_EQ(Exchange(hulma, {0x12, U}), (Bytes{0x12, U}));
    EXPECT_EQ(Exchange(hulma, {0x29}), Bytes{}) << "the Vostrel CTD's closing command is not its own";
    TRecorderSim ctd(VostrelCTDnr, 1);
    EXPECT_EQ(Exchange(ctd, {0x29, U}), (Bytes{0x29, U}));
    // For this type the 0x12 block number is echoed and the Stop ends the erase.
    EXPECT_EQ(Exchange(ctd, {0x12, U, 3, 0xCC}), (Bytes{0x12, 3})) << "for it 0x12 erases a flash block";
    ctd.InjectFault(TSimFault::Refuse, 0x29);
    // A refused close sends 0x33 in place of the U.
    EXPECT_EQ(Exchange(ctd, {0x29, U}), (Bytes{0x29, 0x33}));
}

TEST(RecorderSim, ThePcsVersionIsStoredWithCommand27)
{
    TRecorderSim heart(TesselHeartNr, 1, 15);
    RegisterImage rid = heart.Rid();
    rid[9] = 3;
    // SetRid loads the image with register 9 changed to 3.
    heart.SetRid(rid);
    // After its U, 0x27 answers with the firmware, 15.
    EXPECT_EQ(Exchange(heart, {0x27, U}), (Bytes{0x27, 15}));
    EXPECT_EQ(heart.Rid(), TRecorderSim(TesselHeartNr, 1, 15).Rid()) << "version and CRC as made";
}

TEST(RecorderSim, TheStateByteAloneIsWrittenWithoutConfirmation)
{
    // Newer layouts: one byte, echoed, then the U; nothing more.
    TRecorderSim heart(TesselHeartNr, 1, 15);
    // After the 0x27 exchange, 0x0E takes one state byte: it is echoed, and the U after it draws
    // nothing.
    EXPECT_EQ(Exchange(heart, {0x27, U, 0x0E, U, 0x03, U}), (Bytes{0x27, 15, 0x0E, 0x03}));
    EXPECT_EQ(heart.Rid()[45], 3);
    EXPECT_FALSE(heart.MidExchange());
}

TEST(RecorderSim, TheCrcAndStateByteAreWrittenAndConfirmed)
{
    TRecorderSim hulma(TesselHulmaNr, 1, 19);
    // Three bytes, each echoed and then confirmed after its U.
    EXPECT_EQ(Exchange(hulma, {0x0E, U, 0xB1, U, 0x7C, U, 0x03, U}),
              (Bytes{0x0E, 0xB1, 0xB1, 0x7C, 0x7C, 0x03, 0x03}));
    const RegisterImage rid = hulma.Rid();
    // The first two bytes go to registers 30 and 31, and the state byte to register 45.
    EXPECT_EQ((Bytes{rid[30], rid[31], rid[45]}), (Bytes{0xB1, 0x7C, 0x03}));
}

TEST(RecorderSim, TheSettingsBlockGoesFromRegister16)
{
    // The heart-rate types' two-part block is in recorder_sim_start_test.
    struct Case {
        TLoggerType Type;
        std::size_t Length;
        bool Confirms; // the trim types confirm nothing (write mode 1)
    };
    // The zerva confirms each byte; the TD, a trim type, does not.
    for (const Case c : {Case{TesselZervaNr, 117, true}, Case{VostrelTDNr, 117, false}}) {
        SCOPED_TRACE(TypeNumber(c.Type));
        TRecorderSim recorder(c.Type, 1);
        const RegisterImage before = recorder.Rid();
        Bytes sent{0x0F, U};
        Bytes expected{0x0F};
        for (std::size_t i = 0; i < c.Length; ++i) {
            // Byte i is 0xA0 + i, cut to eight bits: i = 0 gives 0xA0 in register 16, and i = 116
            // gives 0x14 in register 132.
            const auto byte = static_cast<std::uint8_t>(0xA0 + i);
            sent.insert(sent.end(), {byte, U});
            expected.push_back(byte);
            if (c.Confirms)
                expected.push_back(byte);
        }
        EXPECT_EQ(Exchange(recorder, sent), expected);
        const RegisterImage rid = recorder.Rid();
        // Register 15, just before the block, is untouched.
        EXPECT_EQ(rid[15], before[15]);
        EXPECT_EQ(rid[16], 0xA0);
        EXPECT_EQ(rid[static_cast<RegisterImage::Register>(15 + c.Length)], static_cast<std::uint8_t>(0xA0 + c.Length - 1));
        // The register just past the block is untouched too.
        EXPECT_EQ(rid[static_cast<RegisterImage::Register>(16 + c.Length)],
                  before[static_cast<RegisterImage::Register>(16 + c.Length)]);
    }
}

TEST(RecorderSim, AFirstSeriesSarvoEchoesEachWrittenByteTwice)
{
    TRecorderSim early(TesselSarvoNr, 999, 7);
    // In these cases, serial 999 with firmware 7 is of the first series; serial 1000, firmware 8
    // and the hulma are not.
    EXPECT_TRUE(early.FirstSeries());
    EXPECT_FALSE(TRecorderSim(TesselSarvoNr, 1000, 7).FirstSeries());
    EXPECT_FALSE(TRecorderSim(TesselSarvoNr, 999, 8).FirstSeries());
    EXPECT_FALSE(TRecorderSim(TesselHulmaNr, 1, 7).FirstSeries());

    // Command, echo, U; then each byte comes back twice and nothing waits for a U.
    EXPECT_EQ(Exchange(early, {0x0F, U, 0x11, 0x22}), (Bytes{0x0F, 0x11, 0x11, 0x22, 0x22}));
    // After two bytes the block is unfinished, so the recorder still waits for data.
    EXPECT_TRUE(early.MidExchange());
    early.AbandonExchange();

    const std::size_t size = early.Rid().size();
    Bytes sent{0x08, U};
    Bytes expected{0x08};
    for (std::size_t i = 1; i <= size; ++i) {
        const auto byte = static_cast<std::uint8_t>(i * 3);
        // Only the data bytes are sent, with no U between them.
        sent.push_back(byte);
        expected.insert(expected.end(), {byte, byte});
    }
    EXPECT_EQ(Exchange(early, sent), expected);
    EXPECT_FALSE(early.MidExchange());
    // Byte i is i * 3 in register i, so register 100 holds 300 & 0xFF = 44.
    EXPECT_EQ(early.Rid()[100], static_cast<std::uint8_t>(300));
    EXPECT_EQ(Exchange(early, {0x0C}), (Bytes{0x0C, 2}));
}

TEST(RecorderSim, AFilledVostrelCtdCountsItsBytes)
{
    TRecorderSim ctd(VostrelCTDnr, 1);
    ctd.FillMemory(7, 0x01020304);
    const RegisterImage ram = ctd.Ram();
    // The count goes into RAM registers 293 to 296, low byte first.
    EXPECT_EQ((Bytes{ram[293], ram[294], ram[295], ram[296]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
    const RegisterImage rid = ctd.Rid();
    // It also goes into RID registers 48 to 51, in the same order.
    EXPECT_EQ((Bytes{rid[48], rid[49], rid[50], rid[51]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(ctd.Plan().Sequence(257), 0) << "whole pages numbered from 0";
    EXPECT_EQ(ctd.Plan().Length(1), 256);
}

TEST(RecorderSim, LiveReadingsByTypeChangePerPoll)
{
    const struct {
        TLoggerType Type;
        std::uint8_t Command;
        std::size_t Length;
    } cases[] = {
        {TesselHulmaNr, 0x02, 4}, {TesselZervaNr, 0x02, 4}, {VostrelTDNr, 0x01, 6},
        {PTQuorvanNr, 0x2B, 8},   {TarnelTxNr, 0x01, 8},    {TarnelTxNr, 0x28, 10}, {VostrelCTDnr, 0x01, 10},
    };
    for (const auto &c : cases) {
        TRecorderSim recorder(c.Type, 321);
        // The poll command is echoed alone; the reading follows the next byte.
        EXPECT_EQ(Exchange(recorder, {c.Command}), Bytes{c.Command}) << int(c.Type);
        const TSimOutput first = recorder.Receive(0x55);
        EXPECT_EQ(first.Bytes.size(), c.Length) << int(c.Type);
        // Only the CTD's reading comes late, by 2400 ms.
        EXPECT_EQ(first.DelayMs, c.Type == VostrelCTDnr ? 2400 : 0) << int(c.Type);
        Exchange(recorder, {c.Command});
        const TSimOutput later = recorder.Receive(0x55);
        // The 0x2B reading is not compared between polls.
        if (c.Command != 0x2B) {
            EXPECT_NE(first.Bytes, later.Bytes) << int(c.Type);
        }
    }
    TRecorderSim hulma(TesselHulmaNr, 321);
    EXPECT_EQ(Exchange(hulma, {0x28}), Bytes{}) << "no transmit-echo poll on a box recorder";
}

TEST(RecorderSim, UnknownCommandsGetNoAnswer)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // A command the recorder lacks gets not even an echo.
    EXPECT_EQ(Exchange(recorder, {0x7E}), Bytes{});
}

// ---- the program identifying the software recorder on an in-memory port ----

class SimIdentifyTest : public LinkTest {};

// What the connect sequence does first: wake, the ID, the type confirmation.
void Identify(TLoggerType type)
{
    // The wake and on-line check must pass before the ID is asked for.
    ASSERT_TRUE(ConnectAndCheckOnline(type)) << int(Link().LinkErrorCode);
    // IdAcknowledgeTypes decides whether a U comes before the ID reply; either way, four data
    // bytes follow the echo.
    const bool ok = IdAcknowledgeTypes[type] ? SendCommandAckReadData(RecorderIdCommand, 4)
                                             : SendCommandReadData(RecorderIdCommand, 4);
    ASSERT_TRUE(ok) << int(Link().LinkErrorCode);
    const RegisterImage &buffer = Link().ReceiveBuffer;
    // Index 0 is the echo, so indexes 1 to 4 hold type code, firmware, serial low byte and serial
    // high byte.
    const std::array<std::uint8_t, 4> reply{buffer[1], buffer[2], buffer[3], buffer[4]};
    ApplyEpId(DecodeEpId(reply));
    // The type confirmation returns the type code and the firmware in bytes 1 and 2.
    ASSERT_TRUE(SendCommandAckReadData(RecorderTypes[type].ConfirmCommand, 2)) << int(Link().LinkErrorCode);
    Core().CurrentLogger.FirmwareVersion = Link().ReceiveBuffer[2];
    EXPECT_TRUE(EpIdTypeCodeMatches(type, Link().ReceiveBuffer[1], Link().ReceiveBuffer[2]));
}

TEST_F(SimIdentifyTest, EveryTypeOfTheEditionIsIdentified)
{
    for (const TLoggerType type : Edition3AllowedTypes) {
        // A fresh start for each type. The fixture's own SetUp and TearDown
        // frame the test, so each pass ends the last start before the next:
        // a SetUp over a SetUp would keep this test's message sink installed
        // after the test.
        TearDown();
        SetUp();
        UseType(type);
        // The line is set to the type's own rate, since a box answers only at its own speed.
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        TRecorderSim recorder(type, 2345);
        ConnectSim(recorder);
        Identify(type);
        // The serial must come through the ID decoding unchanged.
        EXPECT_EQ(Core().CurrentLogger.Serial, 2345);
        EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, recorder.FirmwareVersion());
        // The type code of the confirmation must map back to the table's model name.
        EXPECT_EQ(GetTypeNameFromEpIdCode(Link().ReceiveBuffer[1]),
                  QString::fromUtf8(RecorderTypes[type].ModelName.data(),
                                    static_cast<qsizetype>(RecorderTypes[type].ModelName.size())));
        EXPECT_TRUE(Core().RecorderOnLine);
    }
}

TEST_F(SimIdentifyTest, AWrongEchoOfTheIdIsReported)
{
    UseType(TesselZervaNr);
    TRecorderSim recorder(TesselZervaNr, 1);
    ConnectSim(recorder);
    ASSERT_TRUE(ConnectAndCheckOnline(TesselZervaNr));
    // A WrongEcho aimed at the next ID command.
    recorder.InjectFault(TSimFault::WrongEcho, RecorderIdCommand);
    EXPECT_FALSE(SendCommandAckReadData(RecorderIdCommand, 4));
    // A bad echo is reported as a wrong command echo.
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongCommandEcho);
    // Position 3 is the serial's low byte; with it dropped, only three of the four data bytes
    // arrive.
    recorder.InjectFault(TSimFault::DropByte, RecorderIdCommand, 3);
    EXPECT_FALSE(SendCommandAckReadData(RecorderIdCommand, 4));
    // The missing byte shows up as a data timeout.
    EXPECT_EQ(Link().LinkErrorCode, LinkDataTimeout);
}

} // namespace
} // namespace pelagon
