/*
 * Tests a length-prefixed frame reader and a local-socket server that answers framed messages by
 * id. The reader tests feed encoded frames one byte at a time or with forged headers, and drain
 * Next until it stops yielding frames. The server tests listen under a fresh name for each case
 * and register handlers by id. Each client runs on a worker thread through Serve while the test
 * thread keeps serving. A QCoreApplication is made once per suite if none exists, and deleted when
 * the suite ends.
 */
#include "platform/companion_channel.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QUuid>

#include <future>
#include <memory>

namespace pelagon {
namespace {

// Encodes a frame with an empty payload, then overwrites bytes 4 to 7 with the given length, low
// byte first, so the header claims a payload that never follows; for 0x01020304 those bytes become
// 04 03 02 01.
QByteArray Header(std::uint32_t id, std::uint32_t length)
{
    QByteArray bytes = EncodeCompanionFrame(id, QByteArray());
    bytes[4] = char(length & 0xFF);
    bytes[5] = char((length >> 8) & 0xFF);
    bytes[6] = char((length >> 16) & 0xFF);
    bytes[7] = char((length >> 24) & 0xFF);
    return bytes;
}

TEST(CompanionFrameReaderTest, FramesAreCutFromTheStreamAsTheyComplete)
{
    const QByteArray stream = EncodeCompanionFrame(51, FileNamePayload(QStringLiteral("/g/Bay.GRP"))) +
                              EncodeCompanionFrame(0x8001, QByteArray()) +
                              EncodeCompanionFrame(85, QByteArray("\1\2\3\4\5\6", 6));
    CompanionFrameReader reader;
    TCompanionFrame frame;
    std::vector<TCompanionFrame> frames;
    // One byte per Append makes every frame boundary fall mid-stream, and the inner loop drains
    // every frame the latest byte completed before the next byte is added.
    for (const char byte : stream) {
        reader.Append(QByteArray(1, byte));
        while (reader.Next(frame) == CompanionFrameReader::Status::Frame)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Id, 51u);
    EXPECT_EQ(FileNameFromPayload(frames[0].Payload), "/g/Bay.GRP");
    EXPECT_EQ(frames[1].Id, 0x8001u);
    EXPECT_TRUE(frames[1].Payload.isEmpty());
    EXPECT_EQ(frames[2].Payload, QByteArray("\1\2\3\4\5\6", 6));
}

TEST(CompanionFrameReaderTest, ALengthAboveTheLimitMakesTheStreamMalformed)
{
    // The limit itself is a legal length, so with only the header present the reader waits for
    // more; one past it, or the largest 32-bit value, is refused from the header alone.
    const struct {
        std::uint32_t Length;
        CompanionFrameReader::Status Status;
    } cases[] = {
        {MaxCompanionPayload, CompanionFrameReader::Status::NeedMore},
        {MaxCompanionPayload + 1, CompanionFrameReader::Status::Malformed},
        {0xFFFFFFFFu, CompanionFrameReader::Status::Malformed},
    };
    for (const auto &c : cases) {
        CompanionFrameReader reader;
        reader.Append(Header(52, c.Length));
        TCompanionFrame frame;
        EXPECT_EQ(reader.Next(frame), c.Status) << c.Length;
        // Nothing after a malformed frame is read.
        reader.Append(EncodeCompanionFrame(51, "x"));
        // At the limit the appended frame is only more payload bytes, so only the malformed cases
        // are checked for staying refused.
        if (c.Status == CompanionFrameReader::Status::Malformed) {
            EXPECT_EQ(reader.Next(frame), CompanionFrameReader::Status::Malformed);
        }
    }
}

TEST(CompanionFrameReaderTest, AFileNameWithoutItsNulReadsAsNone)
{
    // Names are stored as UTF-8 plus a closing NUL, so Å becomes C3 85 and the payload is six
    // bytes and the NUL; reading stops at the first NUL and gives a null string when there is
    // none.
    EXPECT_EQ(FileNamePayload(QStringLiteral("Å.GRP")), QByteArray("\xC3\x85.GRP", 6) + QByteArray(1, '\0'));
    EXPECT_EQ(FileNameFromPayload("name"), QString());
    EXPECT_EQ(FileNameFromPayload(QByteArray("a\0b", 3)), "a");
}

class CompanionServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps references to argc and argv, so they are static to outlive
            // this call.
            static int argc = 1;
            static char name[] = "companion_test";
            static char *argv[] = {name, nullptr};
            app_ = new QCoreApplication(argc, argv);
        }
    }
    // Ended with the suite: the cases after it in the process meet no
    // application they did not make (the GUI-thread watch's checks without
    // one, line_use_test.cpp).
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }

    // Runs a client on its own thread while this thread serves.
    template <typename Client>
    auto Serve(Client client)
    {
        // The zero-length wait polls the future without blocking, so this thread stays free to
        // serve the client's connection while RunUntil waits.
        auto result = std::async(std::launch::async, client);
        const ::testing::AssertionResult ended = pelagon::testing::RunUntil(
            [&result] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
            "the client's end");
        // The client's thread would hold the test's end, and every test after it.
        if (!ended)
            pelagon::test::EndHungTest(ended.message());
        return result.get();
    }

    // A fresh UUID per test keeps each server's name apart from other cases and runs.
    const QString program_ = QStringLiteral("Test-") + QUuid::createUuid().toString(QUuid::Id128);
    static inline QCoreApplication *app_ = nullptr;
};

TEST_F(CompanionServerTest, ARegisteredIdIsAnsweredByItsHandler)
{
    CompanionServer server;
    ASSERT_TRUE(server.Listen(program_));
    EXPECT_EQ(server.ServerName(), "Kelvara-" + program_);
    QString received;
    server.Handle(CompanionGroupFileId, [&received](const QByteArray &payload) {
        received = FileNameFromPayload(payload);
        // The handler's return value becomes the client's answer, and received is already set by
        // the time that answer arrives.
        return 7u;
    });
    const auto answer = Serve([this] {
        return SendCompanionMessage(program_, CompanionGroupFileId, FileNamePayload(QStringLiteral("/g/a.GRP")));
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 7u);
    EXPECT_EQ(received, "/g/a.GRP");

    // An id without a handler is dropped with answer 0.
    const auto unknown = Serve([this] { return SendCompanionMessage(program_, 99, "x"); });
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, 0u);
}

TEST_F(CompanionServerTest, ASecondServerOfTheSameNameIsRefused)
{
    CompanionServer first;
    ASSERT_TRUE(first.Listen(program_));
    EXPECT_TRUE(CompanionRunning(program_));
    // A local connect completes without the first server's loop running.
    CompanionServer second;
    bool inUse = false;
    EXPECT_FALSE(second.Listen(program_, &inUse));
    EXPECT_TRUE(inUse);
    EXPECT_TRUE(first.IsListening());
    EXPECT_FALSE(CompanionRunning(program_ + QStringLiteral("-none"), 200));
}

// A name no socket can take is refused with the reason, not as one in use.
TEST_F(CompanionServerTest, ANameNoSocketCanTakeIsRefusedWithTheReason)
{
    CompanionServer server;
    // Starting at true shows that Listen clears the flag when the failure is not a name in use.
    bool inUse = true;
    QString reason;
    EXPECT_FALSE(server.Listen(program_ + QString(200, u'x'), &inUse, &reason));
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(server.IsListening());
}

TEST_F(CompanionServerTest, AMalformedFrameClosesOnlyItsConnection)
{
    CompanionServer server;
    ASSERT_TRUE(server.Listen(program_));
    server.Handle(52, [](const QByteArray &) { return 1u; });
    const bool closed = Serve([this] {
        QLocalSocket socket;
        socket.connectToServer(CompanionServerName(program_));
        if (!socket.waitForConnected(test::HangDeadlineMs))
            return false;
        // The header claims one byte over the limit, so the refusal can come before any payload is
        // sent.
        socket.write(Header(52, MaxCompanionPayload + 1));
        socket.flush();
        // The state check covers a close that came before the wait began.
        return socket.waitForDisconnected(test::HangDeadlineMs) || socket.state() == QLocalSocket::UnconnectedState;
    });
    EXPECT_TRUE(closed);
    // A new connection still gets its handler's answer, so the server kept listening after
    // dropping the bad one.
    const auto answer = Serve([this] { return SendCompanionMessage(program_, 52, "ok"); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 1u);
}

} // namespace
} // namespace pelagon
