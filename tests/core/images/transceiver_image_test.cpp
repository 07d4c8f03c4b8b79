/*
 * Checks loading the transceiver program image, from a file or from bytes, into
 * Core().ArticProgramImage. The loader accepts exactly ArticProgramLength (103680) bytes;
 * otherwise it reports the source and length and keeps any image loaded before. CopyArticProgram
 * then writes the image into a RegisterImage whose registers count from 1, growing a smaller
 * target and leaving registers past the program alone. The fixture writes its files into a
 * temporary directory and collects messages in error.
 */
#include "core/images/transceiver_image.h"

#include "core/state/core_state.h"
#include "core/fresh_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace pelagon {
namespace {

// Stands in for the chip maker's program: every byte differs from its neighbours.
std::vector<std::uint8_t> GeneratedProgram(std::size_t size = ArticProgramLength)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

class TransceiverImage : public FreshState {
protected:
    QString WriteFile(const QString &name, const std::vector<std::uint8_t> &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT is used rather than ASSERT, since gtest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        // QFile closes when it leaves scope, so the bytes are written before the loader opens the
        // path.
        return path;
    }

    QTemporaryDir dir;
    QString error;
};

} // namespace

TEST_F(TransceiverImage, LoadsAFileOfExactlyTheProgramLength)
{
    EXPECT_FALSE(ArticProgramLoaded());
    const QString path = WriteFile("artic.bin", GeneratedProgram());
    ASSERT_TRUE(LoadArticProgramImage(path, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(ArticProgramLoaded());
    EXPECT_EQ(Core().ArticProgramImage, GeneratedProgram());
}

TEST_F(TransceiverImage, RefusesAnyOtherLengthNamingFileAndLengths)
{
    // An empty file, one byte, one byte short, one byte over and double the length are all refused
    // with the same message naming the path and size.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, ArticProgramLength - 1, ArticProgramLength + 1,
                                   ArticProgramLength * 2}) {
        const QString path = WriteFile(QStringLiteral("artic%1.bin").arg(size), GeneratedProgram(size));
        EXPECT_FALSE(LoadArticProgramImage(path, error));
        EXPECT_EQ(error, QStringLiteral("The transceiver program image %1 has %2 bytes; it must have exactly "
                                        "103680 bytes.")
                             .arg(path)
                             .arg(size));
        EXPECT_FALSE(ArticProgramLoaded());
    }
}

TEST_F(TransceiverImage, ARefusedFileKeepsTheProgramLoadedBefore)
{
    ASSERT_TRUE(LoadArticProgramImage(WriteFile("good.bin", GeneratedProgram()), error));
    EXPECT_FALSE(LoadArticProgramImage(WriteFile("short.bin", std::vector<std::uint8_t>(10, 0xAA)), error));
    EXPECT_EQ(Core().ArticProgramImage, GeneratedProgram());
}

TEST_F(TransceiverImage, MissingOrUnreadableFilesAreNamed)
{
    const QString missing = dir.filePath("missing.bin");
    EXPECT_FALSE(LoadArticProgramImage(missing, error));
    EXPECT_TRUE(error.startsWith("Cannot read the transceiver program image " + missing + ": ")) << error.toStdString();

    // A directory path fails too, with the same prefix.
    EXPECT_FALSE(LoadArticProgramImage(dir.path(), error));
    EXPECT_TRUE(error.startsWith("Cannot read the transceiver program image " + dir.path() + ": "))
        << error.toStdString();
    EXPECT_FALSE(ArticProgramLoaded());
}

TEST_F(TransceiverImage, AStreamIsReadOnlyJustPastTheProgramLength)
{
    // /dev/zero never ends; the loader must stop and refuse it.
    EXPECT_FALSE(LoadArticProgramImage("/dev/zero", error));
    // The message says "more than" and gives no count, because the loader stops reading instead of
    // measuring the whole stream.
    EXPECT_EQ(error, "The transceiver program image /dev/zero has more than 103680 bytes; it must have exactly "
                     "103680 bytes.");
}

TEST_F(TransceiverImage, SetRefusesBytesOfTheWrongLength)
{
    const std::vector<std::uint8_t> bytes(5);
    EXPECT_FALSE(SetArticProgramImage(bytes, "the download", error));
    EXPECT_EQ(error, "The transceiver program image the download has 5 bytes; it must have exactly 103680 bytes.");
    EXPECT_TRUE(SetArticProgramImage(GeneratedProgram(), "the download", error));
    EXPECT_TRUE(ArticProgramLoaded());
}

TEST_F(TransceiverImage, CopyGrowsASmallTargetAndFillsRegistersFromOne)
{
    ASSERT_TRUE(SetArticProgramImage(GeneratedProgram(), "generated", error));
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, ArticProgramLength - 1, ArticProgramLength}) {
        RegisterImage target(size);
        // The return value is the program length for every target size, including 0.
        EXPECT_EQ(CopyArticProgram(target), 103680);
        EXPECT_EQ(target.size(), ArticProgramLength);
        EXPECT_EQ(std::vector<std::uint8_t>(target.view().begin(), target.view().end()), GeneratedProgram());
    }
}

TEST_F(TransceiverImage, CopyKeepsRegistersPastTheProgramOfALargerTarget)
{
    ASSERT_TRUE(SetArticProgramImage(GeneratedProgram(), "generated", error));
    RegisterImage target(ArticProgramLength + 2);
    target.fill(0x5A);
    EXPECT_EQ(CopyArticProgram(target), 103680);
    EXPECT_EQ(target.size(), ArticProgramLength + 2);
    // Registers count from 1: program byte 0 lands in register 1 and the last byte in register
    // 103680, so 103681 and 103682 keep the 0x5A fill.
    EXPECT_EQ(target[1], GeneratedProgram()[0]);
    EXPECT_EQ(target[103680], GeneratedProgram().back());
    EXPECT_EQ(target[103681], 0x5A);
    EXPECT_EQ(target[103682], 0x5A);
}

TEST_F(TransceiverImage, CopyWithoutALoadedProgramFailsAndChangesNothing)
{
    RegisterImage target(3);
    target.fill(7);
    // With no program loaded the copy throws, leaving the target's size and contents unchanged.
    EXPECT_THROW(CopyArticProgram(target), std::runtime_error);
    EXPECT_EQ(target, RegisterImage({7, 7, 7}));
}

} // namespace pelagon
