#include "telemetry/acoustic/tarnel_companion.h"

#include "core/services/event_log.h"

#include <QByteArray>
#include <QLocalSocket>

namespace pelagon {

namespace {

void AppendU32(QByteArray &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

QByteArray TarnelCompanionFrame(std::uint32_t id, std::span<const std::uint8_t> payload)
{
    QByteArray bytes;
    AppendU32(bytes, id);
    AppendU32(bytes, static_cast<std::uint32_t>(payload.size()));
    bytes.append(reinterpret_cast<const char *>(payload.data()), static_cast<qsizetype>(payload.size()));
    return bytes;
}

TTarnelCompanion::TTarnelCompanion(std::uint32_t id, QString serverName) : id_(id), serverName_(std::move(serverName))
{
}

TTarnelCompanion::~TTarnelCompanion()
{
    if (socket_ && socket_->state() == QLocalSocket::ConnectedState) {
        socket_->waitForBytesWritten(TarnelCompanionTimeoutMs);
        socket_->disconnectFromServer();
    }
}

bool TTarnelCompanion::Forward(std::span<const std::uint8_t> payload)
{
    if (timedOut_)
        return false;
    if (!tried_) {
        tried_ = true;
        socket_ = std::make_unique<QLocalSocket>();
        socket_->connectToServer(serverName_, QIODevice::WriteOnly);
        if (!socket_->waitForConnected(TarnelCompanionTimeoutMs))
            socket_.reset();
    }
    if (!socket_ || socket_->state() != QLocalSocket::ConnectedState)
        return false;
    socket_->write(TarnelCompanionFrame(id_, payload));
    while (socket_->bytesToWrite() > 0)
        if (!socket_->waitForBytesWritten(TarnelCompanionTimeoutMs)) {
            timedOut_ = true;
            EventLog::Add(QStringLiteral("The packet-compare companion did not answer within %1 ms: "
                                      "no more packages are forwarded in this run.")
                           .arg(TarnelCompanionTimeoutMs));
            socket_->abort();
            return false;
        }
    return true;
}

} // namespace pelagon
