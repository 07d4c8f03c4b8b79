/*
 * Checks the companion frame encoding and the sender that forwards six-byte packages to a local
 * socket server. A frame is the id as a 32-bit little-endian value, then the payload length the
 * same way, then the payload. The sender connects by server name and writes one frame per package.
 * With no listener, Forward returns false each time and TimedOut stays false.
 */
#include "telemetry/acoustic/tarnel_companion.h"

#include "support/hang_deadline.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

#include <gtest/gtest.h>

#include <array>

namespace pelagon {
namespace {

// A fresh UUID keeps each test's server name apart from any other test or run listening at the
// same time.
QString UniqueServerName()
{
    return QStringLiteral("TTarnelCompareMainForm-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

QByteArray Bytes(const std::array<std::uint8_t, 6> &package)
{
    return QByteArray(reinterpret_cast<const char *>(package.data()), 6);
}

TEST(TarnelCompanion, FrameIsIdLengthAndPayloadLittleEndian)
{
    const std::array<std::uint8_t, 6> package{0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F};
    // The expected bytes are 85 as four little-endian bytes, 6 as four more, then the six payload
    // bytes: 14 bytes per frame. Only the first four bytes differ between the two ids.
    EXPECT_EQ(EncodeCompanionFrame(TarnelCompanionMesId, Bytes(package)),
              QByteArray::fromHex("5500000006000000c197f1d4f43f"));
    EXPECT_EQ(EncodeCompanionFrame(TarnelCompanionRxId, Bytes(package)).left(4), QByteArray::fromHex("19000000"));
}

TEST(TarnelCompanion, ListenerGetsEachPackageAsOneFrame)
{
    const QString name = UniqueServerName();
    QLocalServer server;
    // Only the current user may connect, so another account's process cannot reach this server.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(server.listen(name));

    TTarnelCompanion companion(TarnelCompanionMesId, name);
    const std::array<std::uint8_t, 6> first{1, 2, 3, 4, 5, 6};
    const std::array<std::uint8_t, 6> second{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
    EXPECT_TRUE(companion.Forward(first));
    EXPECT_TRUE(companion.Forward(second));

    ASSERT_TRUE(server.waitForNewConnection(test::HangDeadlineMs)) << "no connection came";
    QLocalSocket *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    QByteArray received;
    // Two 14-byte frames make 28 bytes, which may arrive over several reads, so reading repeats
    // until all have come or a wait runs out.
    while (received.size() < 28 && peer->waitForReadyRead(test::HangDeadlineMs))
        received += peer->readAll();
    EXPECT_EQ(received, EncodeCompanionFrame(85, Bytes(first)) + EncodeCompanionFrame(85, Bytes(second)));
    // One connection for the run.
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST(TarnelCompanion, NobodyListeningSendsNothingAndTriesOnce)
{
    TTarnelCompanion companion(TarnelCompanionRxId, UniqueServerName());
    const std::array<std::uint8_t, 6> package{};
    EXPECT_FALSE(companion.Forward(package));
    EXPECT_FALSE(companion.Forward(package));
    EXPECT_FALSE(companion.TimedOut());
}

} // namespace
} // namespace pelagon
