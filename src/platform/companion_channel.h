#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace pelagon {

// Messages between this program and its companion programs (the sibling
// analysis programs, the packet-compare helper, a second copy of this
// program). Each program serves a local socket named "Kelvara-" + its
// program name, reachable by the same user only. One request is a frame of
// u32 id, u32 payload length (both little-endian) and the payload; each
// request is answered with one u32 (little-endian).

inline constexpr std::uint32_t MaxCompanionPayload = 64 * 1024;
inline constexpr char CompanionServerPrefix[] = "Kelvara-";

// Frame ids.
inline constexpr std::uint32_t CompanionGroupFileId = 51;     // a group file name, UTF-8 and NUL
inline constexpr std::uint32_t CompanionOpenFileId = 52;      // a data file to open, UTF-8 and NUL
inline constexpr std::uint32_t CompanionPacketsSentId = 85;   // 6 raw bytes
inline constexpr std::uint32_t CompanionPacketsHeardId = 25;  // 6 raw bytes
inline constexpr std::uint32_t CompanionWizardFirstId = 0x8000;
inline constexpr std::uint32_t CompanionWizardSecondId = 0x8001;

QString CompanionServerName(const QString &programName);

// One frame as it arrives.
struct TCompanionFrame {
    std::uint32_t Id = 0;
    QByteArray Payload;
};

// Reads frames from a byte stream that arrives in pieces. A length above
// MaxCompanionPayload makes the stream malformed: nothing after it is read.
class CompanionFrameReader {
public:
    enum class Status { NeedMore, Frame, Malformed };

    void Append(const QByteArray &bytes) { buffer_.append(bytes); }
    // The next whole frame into frame; NeedMore until one has arrived.
    Status Next(TCompanionFrame &frame);

private:
    QByteArray buffer_;
    bool malformed_ = false;
};

QByteArray EncodeCompanionFrame(std::uint32_t id, const QByteArray &payload);
// A file name as a payload: UTF-8 with a terminating NUL. The decoding
// stops at the first NUL; empty when there is none.
QByteArray FileNamePayload(const QString &fileName);
QString FileNameFromPayload(const QByteArray &payload);

// The program's own server. Only ids with a handler are taken; frames of
// other ids are answered with 0 and otherwise dropped. A malformed frame
// closes its connection and nothing else.
class CompanionServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<std::uint32_t(const QByteArray &payload)>;

    explicit CompanionServer(QObject *parent = nullptr);
    ~CompanionServer() override;

    // Serves programName. False when another process already serves that
    // name (it answered a connect: *inUse set) or the server cannot listen
    // (*reason says why). A socket left behind by a program that ended is
    // taken over.
    bool Listen(const QString &programName, bool *inUse = nullptr, QString *reason = nullptr);
    bool IsListening() const;
    QString ServerName() const;

    // The handler of an id, replacing an earlier one; runs on the thread of
    // the server and answers the request.
    void Handle(std::uint32_t id, Handler handler);
    void RemoveHandler(std::uint32_t id);

private:
    void AcceptConnections();
    void ReadFrames(QLocalSocket *socket);

    QLocalServer *server_ = nullptr;
    QHash<std::uint32_t, Handler> handlers_;
    QHash<QLocalSocket *, CompanionFrameReader *> readers_;
};

// Whether a program serves its name: its server accepts a connection
// within timeoutMs.
bool CompanionRunning(const QString &programName, int timeoutMs = 500);

// Sends one frame to a program's server and waits for its answer; none when
// the program does not serve, or did not answer within timeoutMs.
std::optional<std::uint32_t> SendCompanionMessage(const QString &programName, std::uint32_t id,
                                                  const QByteArray &payload, int timeoutMs = 2000);

// A one-way stream of frames to a local server named in full, for a run
// that sends many: one connection, made on the first frame; no answers are
// read. With nobody listening nothing is sent (the connect is tried once); a
// server that does not take a frame within the time-out is dropped for the
// rest of the stream. Used on one thread at a time.
class CompanionStream {
public:
    CompanionStream(QString serverName, int timeoutMs);
    ~CompanionStream();
    CompanionStream(const CompanionStream &) = delete;
    CompanionStream &operator=(const CompanionStream &) = delete;

    // True when the frame was taken.
    bool Send(std::uint32_t id, const QByteArray &payload);
    bool TimedOut() const { return timedOut_; }

private:
    QString serverName_;
    int timeoutMs_;
    std::unique_ptr<QLocalSocket> socket_;
    bool tried_ = false;
    bool timedOut_ = false;
};

} // namespace pelagon
