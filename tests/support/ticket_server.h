/*
 * A test TCP server on the loopback address collects messages, decodes them and answers each one
 * as the test chooses. The constructor listens on a port the system picks. Each new connection
 * goes to Accept, whose readyRead handler gathers bytes until the 8-byte length header is
 * satisfied. It then decodes the message with Decode, appends it to Received, and either replies
 * with Value, disconnects, or stays silent, depending on Answer. Answer and Value are read when
 * each message completes, so a test can change them between messages.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelagon::test {

// A ticket server on 127.0.0.1: it reads one message per connection, decodes
// its five fields and keeps the archive, then answers as told. It runs on the
// thread that created it, which must run an event loop.
class TicketServer {
public:
    enum class TAnswer { Value, Never, Close };
    struct TReceived {
        QByteArray Raw;
        std::uint64_t Length = 0;
        QString Fields[5];
        QByteArray Archive;
    };

    TicketServer()
    {
        // Port 0 lets the system pick a free port, which Port() reports.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal can stand for several queued connections, so all pending ones are
            // drained.
            while (QTcpSocket *socket = server_.nextPendingConnection())
                Accept(socket);
        });
    }
    int Port() const { return server_.serverPort(); }

    TAnswer Answer = TAnswer::Value;
    std::int16_t Value = 0;
    std::vector<TReceived> Received;

    // Decodes a message; false when it is malformed.
    static bool Decode(const QByteArray &raw, TReceived &out)
    {
        if (raw.size() < 8)
            return false;
        out.Raw = raw;
        out.Length = 0;
        // The header is a big-endian 64-bit length: bytes 00 00 00 00 00 00 00 0A give 10.
        for (int i = 0; i < 8; ++i)
            out.Length = (out.Length << 8) | static_cast<std::uint8_t>(raw[i]);
        // The header must match the remaining byte count exactly, so short and long messages are
        // both rejected.
        if (out.Length != static_cast<std::uint64_t>(raw.size() - 8))
            return false;
        qsizetype at = 8;
        for (QString &field : out.Fields) {
            if (raw.size() - at < 4)
                return false;
            std::uint32_t count = 0;
            // Field counts are little-endian, unlike the header: bytes 03 00 00 00 give 3.
            for (int i = 3; i >= 0; --i)
                count = (count << 8) | static_cast<std::uint8_t>(raw[at + i]);
            at += 4;
            // The doubling is done in 64 bits, so a huge count cannot wrap, and each character
            // takes two bytes.
            if (static_cast<std::uint64_t>(raw.size() - at) < 2ULL * count)
                return false;
            field.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                field[i] = QChar(static_cast<char16_t>(static_cast<std::uint8_t>(raw[at + 2 * i])
                                                       | (static_cast<std::uint8_t>(raw[at + 2 * i + 1]) << 8)));
            at += 2 * count;
        }
        // Whatever follows the five fields is the archive, which may be empty.
        out.Archive = raw.mid(at);
        return true;
    }

private:
    void Accept(QTcpSocket *socket)
    {
        // The buffer is shared with the handler so partial reads build up across readyRead calls.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < 8)
                return;
            std::uint64_t length = 0;
            for (int i = 0; i < 8; ++i)
                length = (length << 8) | static_cast<std::uint8_t>((*buffer)[i]);
            // An incomplete message waits for the next readyRead to append more.
            if (static_cast<std::uint64_t>(buffer->size() - 8) < length)
                return;
            TReceived received;
            // A malformed message is still recorded, with whatever Decode filled in before it
            // stopped.
            Decode(*buffer, received);
            received.Raw = *buffer;
            Received.push_back(received);
            buffer->clear();
            if (Answer == TAnswer::Close) {
                socket->disconnectFromHost();
            } else if (Answer == TAnswer::Value) {
                // Value is sent big-endian, so 258 goes out as 01 02.
                const char reply[2] = {static_cast<char>((Value >> 8) & 0xFF), static_cast<char>(Value & 0xFF)};
                socket->write(reply, 2);
                socket->flush();
            }
        });
    }

    QTcpServer server_;
};

} // namespace pelagon::test
