/*
 * Frames messages between local programs over QLocalSocket: a little-endian u32 id and u32 length,
 * then the payload, with each request answered by one u32. On the serving side, Listen probes the
 * name before taking it. AcceptConnections gives each connection its own CompanionFrameReader in
 * readers_, and ReadFrames feeds that reader and answers every whole frame through the handler
 * registered for its id. Clients either send one frame and wait for the answer with
 * SendCompanionMessage, under one deadline, or keep a write-only CompanionStream that sends many
 * frames and reads nothing back.
 */
#include "platform/companion_channel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <utility>

namespace pelagon {

namespace {

// Bytes before the payload: the u32 id, then the u32 payload length.
constexpr qsizetype HeaderSize = 8;

std::uint32_t ReadU32(const char *bytes)
{
    return qFromLittleEndian<std::uint32_t>(bytes);
}

QByteArray U32Bytes(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

QString CompanionServerName(const QString &programName)
{
    return QString::fromLatin1(CompanionServerPrefix) + programName;
}

CompanionFrameReader::Status CompanionFrameReader::Next(TCompanionFrame &frame)
{
    if (malformed_)
        return Status::Malformed;
    if (buffer_.size() < HeaderSize)
        return Status::NeedMore;
    // The length is checked as soon as the header is in, before any payload is waited for, so a
    // header claiming more than MaxCompanionPayload is refused at once instead of being buffered
    // up to.
    const std::uint32_t length = ReadU32(buffer_.constData() + 4);
    if (length > MaxCompanionPayload) {
        // Malformed is sticky: later calls return it at once and ignore anything appended since.
        malformed_ = true;
        buffer_.clear();
        return Status::Malformed;
    }
    // The size is at least HeaderSize here, so the difference cannot go negative. Example: id 52
    // with a 10-byte payload is 18 bytes; with 12 bytes buffered this returns NeedMore.
    if (buffer_.size() - HeaderSize < qsizetype(length))
        return Status::NeedMore;
    frame.Id = ReadU32(buffer_.constData());
    frame.Payload = buffer_.mid(HeaderSize, qsizetype(length));
    // Only the frame just read is dropped; bytes of the next frame stay for the following call.
    buffer_.remove(0, HeaderSize + qsizetype(length));
    return Status::Frame;
}

QByteArray EncodeCompanionFrame(std::uint32_t id, const QByteArray &payload)
{
    return U32Bytes(id) + U32Bytes(std::uint32_t(payload.size())) + payload;
}

QByteArray FileNamePayload(const QString &fileName)
{
    // Example: "a.dat" becomes 6 bytes, the five UTF-8 bytes and the NUL.
    QByteArray bytes = fileName.toUtf8();
    bytes.append('\0');
    return bytes;
}

QString FileNameFromPayload(const QByteArray &payload)
{
    // Bytes after the first NUL are ignored.
    const qsizetype end = payload.indexOf('\0');
    if (end < 0)
        return {};
    return QString::fromUtf8(payload.constData(), end);
}

CompanionServer::CompanionServer(QObject *parent) : QObject(parent) {}

CompanionServer::~CompanionServer()
{
    qDeleteAll(readers_);
}

bool CompanionServer::Listen(const QString &programName, bool *inUse, QString *reason)
{
    const QString name = CompanionServerName(programName);
    // The name is probed first: removing it while another process serves it would take the name
    // from that process.
    const bool running = CompanionRunning(programName, 200);
    if (inUse)
        *inUse = running;
    if (running)
        return false;
    // Nobody answers on the name: a socket file left by a program that
    // ended may still be in the way.
    QLocalServer::removeServer(name);
    // Listening again replaces the earlier server, which is deleted.
    delete server_;
    server_ = new QLocalServer(this);
    // Only the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        if (reason)
            *reason = server_->errorString();
        delete server_;
        // Left null so that IsListening and ServerName report no server.
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &CompanionServer::AcceptConnections);
    return true;
}

bool CompanionServer::IsListening() const
{
    return server_ && server_->isListening();
}

QString CompanionServer::ServerName() const
{
    return server_ ? server_->serverName() : QString();
}

void CompanionServer::Handle(std::uint32_t id, Handler handler)
{
    handlers_.insert(id, std::move(handler));
}

void CompanionServer::RemoveHandler(std::uint32_t id)
{
    handlers_.remove(id);
}

void CompanionServer::AcceptConnections()
{
    // Drains every pending connection, as one newConnection signal may stand for several.
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // Each connection has its own reader, since frames of different clients arrive
        // interleaved.
        readers_.insert(socket, new CompanionFrameReader);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // The reader goes with its connection; the socket is deleted later because it is
            // emitting this signal.
            delete readers_.take(socket);
            socket->deleteLater();
        });
        // Bytes that came before the readyRead connection would raise no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0)
            ReadFrames(socket);
    }
}

void CompanionServer::ReadFrames(QLocalSocket *socket)
{
    CompanionFrameReader *reader = readers_.value(socket);
    // No reader: the connection has already been closed and forgotten.
    if (!reader)
        return;
    reader->Append(socket->readAll());
    TCompanionFrame frame;
    // One read may hold several frames, or a frame and part of the next; each whole frame is
    // answered in turn.
    for (;;) {
        const CompanionFrameReader::Status status = reader->Next(frame);
        if (status == CompanionFrameReader::Status::NeedMore)
            return;
        if (status == CompanionFrameReader::Status::Malformed) {
            socket->abort();
            return;
        }
        std::uint32_t answer = 0;
        const auto handler = handlers_.constFind(frame.Id);
        // An unknown id or an empty handler is answered with 0.
        if (handler != handlers_.constEnd() && *handler)
            answer = (*handler)(frame.Payload);
        socket->write(U32Bytes(answer));
        socket->flush();
    }
}

bool CompanionRunning(const QString &programName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(CompanionServerName(programName));
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

std::optional<std::uint32_t> SendCompanionMessage(const QString &programName, std::uint32_t id,
                                                  const QByteArray &payload, int timeoutMs)
{
    // Refused before connecting, since the server would take a longer frame as malformed.
    if (payload.size() > qsizetype(MaxCompanionPayload))
        return std::nullopt;
    // One deadline for connect, write and read together, so the whole exchange is bounded by
    // timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(CompanionServerName(programName));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    socket.write(EncodeCompanionFrame(id, payload));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return std::nullopt;
    QByteArray answer;
    // The answer may arrive in pieces; reading at most the missing count takes no byte beyond the
    // four.
    while (answer.size() < 4) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        answer.append(socket.read(4 - answer.size()));
    }
    socket.disconnectFromServer();
    return ReadU32(answer.constData());
}

CompanionStream::CompanionStream(QString serverName, int timeoutMs)
    : serverName_(std::move(serverName)), timeoutMs_(timeoutMs)
{
}

CompanionStream::~CompanionStream()
{
    if (socket_ && socket_->state() == QLocalSocket::ConnectedState) {
        // Frames still queued are given the time-out to go out before the disconnect.
        socket_->waitForBytesWritten(timeoutMs_);
        socket_->disconnectFromServer();
    }
}

bool CompanionStream::Send(std::uint32_t id, const QByteArray &payload)
{
    if (timedOut_ || payload.size() > qsizetype(MaxCompanionPayload))
        return false;
    // The connect is tried on the first frame only; when it fails socket_ stays empty and every
    // later Send returns false.
    if (!tried_) {
        tried_ = true;
        socket_ = std::make_unique<QLocalSocket>();
        socket_->connectToServer(serverName_, QIODevice::WriteOnly);
        if (!socket_->waitForConnected(timeoutMs_))
            socket_.reset();
    }
    if (!socket_ || socket_->state() != QLocalSocket::ConnectedState)
        return false;
    socket_->write(EncodeCompanionFrame(id, payload));
    while (socket_->bytesToWrite() > 0)
        if (!socket_->waitForBytesWritten(timeoutMs_)) {
            // timedOut_ makes every later Send fail at once rather than wait out the time-out
            // again.
            timedOut_ = true;
            socket_->abort();
            return false;
        }
    return true;
}

} // namespace pelagon
