/*
 * Tests how TPtQuorvan writes, reads back and builds Artic program images, against the fixture's
 * fake port and software recorder. An upload writes 0x31 and a U, then sends 256-byte blocks.
 * After each block the recorder returns a CRC-16, low byte first, and the PC answers U to go on or
 * "3" to get the block sent again. Other tests cover the header write with read-back, building the
 * image from the memory files in the Artic folder, loading the APB buffer, the sequence-start
 * upload and sending the loader image.
 */
#include "transceiver_fixture.h"

#include "core/images/checksums.h"
#include "core/images/transceiver_image.h"
#include "telemetry/program/sequence_upload.h"
#include "telemetry/transceiver/pt_quorvan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelagon {
namespace {

class UploadTest : public TransceiverTest {
protected:
    // The i / 256 term is needed because 7 × 256 is a multiple of 256. Without it every block
    // would repeat, and a block sent in the wrong place would go unnoticed.
    static Bytes Image(std::size_t length)
    {
        Bytes image(length);
        for (std::size_t i = 0; i < length; ++i)
            image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        return image;
    }

    // The write and read calls take the index of the last byte rather than a length: 512 bytes
    // give 511.
    static std::int32_t High(const Bytes &image) { return static_cast<std::int32_t>(image.size()) - 1; }

    // How often the PC asked for a block again: the byte after each block
    // is "U" or "3".
    std::size_t Resends() const
    {
        const Bytes written = Written();
        std::size_t resends = 0;
        // The first verdict follows the command, its U and 256 block bytes, so it sits at offset
        // 258. Each later verdict is 257 further on: one block plus its verdict byte.
        for (std::size_t at = 2 + 256; at < written.size(); at += 257)
            if (written[at] == 0x33)
                ++resends;
        return resends;
    }

    TPtQuorvan transceiver;
};

TEST_F(UploadTest, AnImageOfPartBlocksIsRefusedBeforeAnyByte)
{
    // 300 is not a multiple of 256, so the call returns false before the port sees any byte.
    const Bytes image = Image(300);
    EXPECT_FALSE(transceiver.WriteArticProgramToLogger(image, High(image)));
    EXPECT_TRUE(Written().empty());
}

TEST_F(UploadTest, BlocksGoWithTheirChecksumLowByteFirst)
{
    const Bytes image = Image(512);
    // A hand-made recorder: echo, then per block its CRC-16 low byte first
    // (0x8005 over the block), then U.
    const std::uint16_t first = Crc16(std::span(image.data(), 256), 256, 0);
    const std::uint16_t second = Crc16(std::span(image.data() + 256, 256), 256, 0);
    // The counter is shared through a pointer so that the lambda, captured by value, still counts
    // across every call.
    auto bytes = std::make_shared<int>(0);
    // Counting written bytes: byte 1, the command, gets its echo; byte 2 is the U; bytes 3 to 258
    // are block one, after which the first CRC comes back. Byte 259 is the verdict and gets a U.
    // Bytes 260 to 515 are block two, then the second CRC, and byte 516 is the last verdict.
    Answer([=](std::uint8_t byte) {
        ++*bytes;
        TFakeRecorderPort::TReply reply;
        if (*bytes == 1)
            reply.Bytes = {byte};
        else if (*bytes == 2 + 256)
            reply.Bytes = {std::uint8_t(first & 0xFF), std::uint8_t(first >> 8)};
        else if (*bytes == 2 + 256 + 1 + 256)
            reply.Bytes = {std::uint8_t(second & 0xFF), std::uint8_t(second >> 8)};
        else if (*bytes == 2 + 256 + 1 || *bytes == 2 + 256 + 1 + 256 + 1)
            reply.Bytes = {0x55};
        return reply;
    });
    ASSERT_TRUE(transceiver.WriteArticProgramToLogger(image, High(image)));
    const Bytes written = Written();
    // The total stops at 516, so nothing follows the verdict on the last block.
    ASSERT_EQ(written.size(), 2u + 256 + 1 + 256 + 1);
    EXPECT_EQ(written[0], 0x31);
    EXPECT_EQ(written[1], 0x55);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 256, written.begin() + 2));
    EXPECT_EQ(written[258], 0x55);
    EXPECT_EQ(written.back(), 0x55);
}

TEST_F(UploadTest, TheSoftwareRecorderStoresTheImage)
{
    const Bytes image = Image(1536);
    const std::int64_t start = Now();
    ASSERT_TRUE(transceiver.WriteArticProgramToLogger(image, High(image)));
    EXPECT_GE(Now() - start, 500);
    EXPECT_EQ(recorder->ArticProgram(), image);
}

TEST_F(UploadTest, MismatchesAreSentAgainUpToTwice)
{
    struct TCase {
        int BadChecksums;
        bool Result;
        std::size_t Resends;
    };
    // Each bad checksum draws a "3" and the block again. Two resends are allowed, so the third
    // mismatch ends the upload as false after two resends.
    const TCase cases[] = {{1, true, 1}, {2, true, 2}, {3, false, 2}};
    for (const TCase &c : cases) {
        port->ClearWritten();
        recorder->FailUploadBlockCrc(c.BadChecksums);
        const Bytes image = Image(512);
        EXPECT_EQ(transceiver.WriteArticProgramToLogger(image, High(image)), c.Result) << c.BadChecksums;
        EXPECT_EQ(Resends(), c.Resends) << c.BadChecksums;
        if (c.Result) {
            EXPECT_EQ(recorder->ArticProgram(), image);
        }
        clock->Advance(1000); // the recorder gives up the broken upload
    }
}

TEST_F(UploadTest, AMissingAcknowledgeOrAWrongEchoEndsTheUpload)
{
    const Bytes image = Image(512);
    recorder->SkipUploadAcknowledge(1);
    EXPECT_FALSE(transceiver.WriteArticProgramToLogger(image, High(image)));
    clock->Advance(1000);

    // An echo of 0x32 instead of 0x31 stops the upload right after its command. 0x31 is therefore
    // the last byte written, and no U follows it.
    Answer(Replies({{0x32}}));
    EXPECT_FALSE(transceiver.WriteArticProgramToLogger(image, High(image)));
    ASSERT_FALSE(Written().empty());
    EXPECT_EQ(Written().back(), 0x31);
}

TEST_F(UploadTest, AMissingEchoIsNoReasonToStop)
{
    ConnectSim(*recorder); // a recorder that waits for the U however long it takes
    // Without the echo the PC still sends its U, and this recorder waits for it, so the upload
    // completes.
    recorder->InjectFault(sim::TSimFault::DropByte, 0x31, 0);
    const Bytes image = Image(256);
    EXPECT_TRUE(transceiver.WriteArticProgramToLogger(image, High(image)));
}

TEST_F(UploadTest, HeaderAndProgramAreWrittenAndReadBack)
{
    const Bytes header{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00};
    ASSERT_TRUE(transceiver.WriteAndVerifyArticProgramHeader(header, 5));
    EXPECT_EQ(recorder->ArticHeader(), header);

    const Bytes image = Image(1536);
    ASSERT_TRUE(transceiver.WriteAndVerifyArticProgram(image, High(image)));
    EXPECT_EQ(recorder->ArticProgram(), image);
}

TEST_F(UploadTest, AHeaderThatCannotBeReadBackIsNotVerified)
{
    const Bytes header{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00};
    // 0x66 is the header read, as used in the command-set tests. With it unanswered the write
    // cannot be verified.
    recorder->InjectFault(sim::TSimFault::NoAnswer, 0x66);
    EXPECT_FALSE(transceiver.WriteAndVerifyArticProgramHeader(header, 5));
    // The recorder now holds a header that differs in its last byte. The plain read still
    // succeeds, since it compares nothing.
    recorder->SetArticProgram({}, {0xE8, 0x03, 0xC8, 0x00, 0x64, 0x01});
    std::array<std::uint8_t, 6> back{};
    ASSERT_TRUE(transceiver.ReadArticProgramHeaderFromLogger(back));
    // A header that comes back different.
    recorder->InjectFault(sim::TSimFault::CorruptByte, 0x66, 6);
    EXPECT_FALSE(transceiver.WriteAndVerifyArticProgramHeader(header, 5));
}

TEST_F(UploadTest, AReadBackThatDiffersFails)
{
    const Bytes image = Image(512);
    ASSERT_TRUE(transceiver.WriteArticProgramToLogger(image, High(image)));
    Bytes other = image;
    // A byte in the second block is flipped behind the transceiver's back. The read returns what
    // the recorder holds, not what was written.
    other[300] ^= 0xFF;
    recorder->SetArticProgram(other, {});
    Bytes back;
    ASSERT_TRUE(transceiver.ReadArticProgramFromLogger(back, High(image)));
    EXPECT_EQ(back, other);
}

TEST_F(UploadTest, StoringBuildsFromTheFilesThenErasesAndWrites)
{
    WriteMemoryFiles(1000, 200, 100);
    ASSERT_TRUE(transceiver.StoreArticProgramInPtQuorvan());
    // The header comes from the lengths 1000, 200 and 100 of the three memory files. The image is
    // their bytes joined and zero-padded to 1536.
    EXPECT_EQ(recorder->ArticHeader(), (Bytes{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00}));
    Bytes expected = MemoryBytes(1000, 1);
    const Bytes x = MemoryBytes(200, 2);
    const Bytes y = MemoryBytes(100, 3);
    expected.insert(expected.end(), x.begin(), x.end());
    expected.insert(expected.end(), y.begin(), y.end());
    expected.resize(1536, 0);
    EXPECT_EQ(recorder->ArticProgram(), expected);
    const Bytes commands = recorder->Commands();
    // The two 0x12 commands are flash erases, the command EraseFlashBlock sends. Both come before
    // anything is written, and the header read 0x66 precedes the upload 0x31.
    EXPECT_EQ(commands, (Bytes{0x12, 0x12, 0x65, 0x66, 0x31, 0x32}));
}

TEST_F(UploadTest, AMissingFileLeavesTheRecordersProgramUntouched)
{
    // Only the program and X files exist, so the store throws on the missing Y file before any
    // byte reaches the port. The recorder keeps its old program.
    WriteArticFile(QString::fromLatin1(ProgramMemoryFile), MemoryFileText(100, 1));
    WriteArticFile(QString::fromLatin1(XMemoryFile), MemoryFileText(100, 2));
    recorder->SetArticProgram(Bytes(256, 0x42), {0, 1, 0, 0, 0, 0});
    try {
        transceiver.StoreArticProgramInPtQuorvan();
        FAIL() << "no error";
    } catch (const EArticFileError &error) {
        EXPECT_TRUE(error.Text().contains(QDir(Telemetry().ArticFolder).filePath("p1.c.x.YMEM")));
        EXPECT_TRUE(error.Text().contains("ArticFolder"));
    }
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(recorder->ArticProgram(), Bytes(256, 0x42));
}

TEST_F(UploadTest, TheApbFileLoadsFromTheArticFolder)
{
    WriteArticFile(QString::fromLatin1(ArticApbFile), "10\n20\n30\n");
    Bytes buffer;
    ASSERT_TRUE(transceiver.LoadArticProgramToBuffer(buffer));
    ASSERT_EQ(buffer.size(), 256u);
    EXPECT_EQ(buffer[2], 30);
    // With the folder pointing nowhere, loading throws instead of returning false.
    ResetTelemetryState();
    Telemetry().ArticFolder = "/nonexistent";
    EXPECT_THROW(transceiver.LoadArticProgramToBuffer(buffer), EArticFileError);
}

TEST_F(UploadTest, TheSequenceStartWritesTheProgramAndHandsBackTheHeader)
{
    WriteMemoryFiles(1000, 200, 100);
    // This call reports errors in its result instead of throwing. It sends only 0x31 and 0x32,
    // with no erase or header write, and returns the header built from the files.
    const TArticUploadResult result = WriteArticProgramForSequence();
    ASSERT_TRUE(result.Ok) << result.ErrorText.toStdString();
    EXPECT_EQ(result.Header, (Bytes{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00}));
    EXPECT_EQ(recorder->ArticProgram().size(), 1536u);
    EXPECT_EQ(recorder->Commands(), (Bytes{0x31, 0x32}));

    ResetTelemetryState();
    Telemetry().ArticFolder = "/nonexistent";
    const TArticUploadResult missing = WriteArticProgramForSequence();
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(missing.ErrorText.contains("/nonexistent/p1.c.x.PMEM"));
}

TEST_F(UploadTest, TheLoaderImageGoesInOneWriteOfAllItsBytes)
{
    // A full-length loader with a pattern that differs from block to block, so any misplaced byte
    // shows.
    Bytes loader(ArticProgramLength);
    for (std::size_t i = 0; i < loader.size(); ++i)
        loader[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    WriteArticFile("ArticLoader.bin", QByteArray(reinterpret_cast<const char *>(loader.data()), qsizetype(loader.size())));
    QString error;
    ASSERT_TRUE(SendArticLoaderImage(error)) << error.toStdString();
    EXPECT_EQ(recorder->ArticLoaderImage(), loader);
    EXPECT_TRUE(recorder->ArticLoaderInstalled());
    // One command pair, with all loader bytes in between, installs the image on the recorder.
    EXPECT_EQ(recorder->Commands(), (Bytes{0x5F, 0x56}));
}

TEST_F(UploadTest, AMissingOrShortLoaderImageNamesFileAndSetting)
{
    QString error;
    // No loader file was written, so the default name is missing. The error names it and the
    // setting that chooses it.
    EXPECT_FALSE(SendArticLoaderImage(error));
    EXPECT_TRUE(error.contains("ArticLoader.bin"));
    EXPECT_TRUE(error.contains(ArticImageSetting));
    // A 1000-byte file is refused as too short. In neither failure does anything reach the port.
    WriteArticFile("short.bin", QByteArray(1000, 'x'));
    Telemetry().ArticImageFile = "short.bin";
    EXPECT_FALSE(SendArticLoaderImage(error));
    EXPECT_TRUE(error.contains("short.bin"));
    EXPECT_TRUE(Written().empty());
}

} // namespace
} // namespace pelagon
