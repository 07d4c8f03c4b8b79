/*
 * Runs one ticket upload on its own QThread. Execute first packs the ticket, screenshot, system
 * info and listed files into an in-memory zip (BuildArchive), then sends a length-prefixed frame
 * over TCP and reads a two-byte status (Send). Progress and the final code go out through the post
 * callback as kind/value pairs, and kind 0 carries the end result. The abort_ flag is the state
 * shared with the caller's thread; the worker checks it between 50 ms waits. After a failed or
 * cancelled send, KeepUnsentTicket can write archive_ to disk for mailing.
 */
#include "shell/ticket/ticket_thread.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <zip.h>

#include <stdexcept>

namespace pelagon {

TTicketThread::TTicketThread(TTicket ticket, std::vector<TTicketEntry> files, QByteArray systemInfo, QByteArray screenshot,
                             QString host, int port, TTicketStatusPost post)
    : ticket_(std::move(ticket)), files_(std::move(files)), systemInfo_(std::move(systemInfo)),
      screenshot_(std::move(screenshot)), host_(std::move(host)), port_(port), post_(std::move(post))
{
}

TTicketThread::~TTicketThread()
{
    // The worker lambda captures this, so the flag is raised and the thread joined before any
    // member is destroyed; Wait does nothing when Start never ran.
    Abort();
    Wait();
}

void TTicketThread::Start()
{
    // thread_ owns the QThread, and Execute runs on it.
    thread_.reset(QThread::create([this] { Execute(); }));
    thread_->start();
}

void TTicketThread::Abort()
{
    // Only raises the flag. Send's sliced waits see it within about 50 ms, and Execute then turns
    // any result into 2.
    abort_ = true;
}

void TTicketThread::Wait()
{
    if (thread_)
        thread_->wait();
}

void TTicketThread::Post(int kind, std::int64_t value) const
{
    // Without a callback, no status is reported at all.
    if (post_)
        post_(kind, value);
}

void TTicketThread::Execute()
{
    int result = -2;
    try {
        if (BuildArchive())
            result = Send();
    } catch (const std::exception &) {
        // Any exception from packing or sending ends as -2.
        result = -2;
    }
    // An abort overrides every other outcome, so even a completed send reports 2 if Cancel came in
    // meanwhile.
    if (abort_)
        result = 2;
    Post(0, result);
}

namespace {

// Owns the libzip handles. The destructor discards an archive that was never closed and drops this
// side's reference to the buffer source.
struct ZipWriter {
    zip_source_t *Buffer = nullptr;
    zip_t *Archive = nullptr;
    ~ZipWriter()
    {
        if (Archive)
            zip_discard(Archive);
        if (Buffer)
            zip_source_free(Buffer);
    }
    bool Add(const QString &name, const QByteArray &bytes)
    {
        // With freep 0 the source points at the bytes without copying them, so they must stay
        // alive until zip_close; the callers pass members of the thread object.
        return AddSource(name, zip_source_buffer(Archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0));
    }
    bool AddFile(const QString &name, const QString &path)
    {
        // Start 0 and length -1 take the whole file, which is read when zip_close writes the
        // archive.
        return AddSource(name, zip_source_file(Archive, QFile::encodeName(path).constData(), 0, -1));
    }

private:
    // The archive owns source once it is added; until then it is ours to free.
    bool AddSource(const QString &name, zip_source_t *source)
    {
        if (!source)
            return false;
        // ZIP_FL_OVERWRITE replaces an existing entry of the same name, so with duplicate entry
        // names the last one added wins.
        const zip_int64_t index = zip_file_add(Archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // Flags 0 selects deflate at its default level.
        zip_set_file_compression(Archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        return true;
    }
};

} // namespace

bool TTicketThread::BuildArchive()
{
    // The value 6 is the total of the kind-5 steps posted below: 1 + 4 + 1.
    Post(1, 6);
    ZipWriter writer;
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable memory source that receives the zipped bytes.
    writer.Buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!writer.Buffer)
        throw std::runtime_error("zip buffer");
    writer.Archive = zip_open_from_source(writer.Buffer, ZIP_TRUNCATE, &error);
    if (!writer.Archive)
        throw std::runtime_error("zip open");
    // Adds a reference so the buffer outlives zip_close, which releases the archive's own
    // reference; ZipWriter drops the remaining one.
    zip_source_keep(writer.Buffer);
    if (ticket_.IncludeScreenshot && !screenshot_.isEmpty())
        writer.Add(QStringLiteral("ScreenShot.jpg"), screenshot_);
    // System info is packed whenever it is requested, even if it is empty.
    if (ticket_.IncludeSystemInfo)
        writer.Add(QStringLiteral("SystemInfo.txt"), systemInfo_);
    Post(5, 1);
    for (const TTicketEntry &entry : files_) {
        // A file that disappeared meanwhile is left out.
        const QFileInfo info(entry.Path);
        // Only regular files that are not symbolic links are packed.
        if (info.isFile() && !info.isSymLink())
            writer.AddFile(entry.EntryName, entry.Path);
    }
    Post(5, 4);
    // This is the step that compresses the data and reads the listed files. On failure the message
    // is taken from the still-valid archive, and the destructor then discards it.
    const int closed = zip_close(writer.Archive);
    if (closed != 0) {
        throw std::runtime_error(zip_strerror(writer.Archive));
    }
    // zip_close freed the archive on success, so the pointer is cleared to keep the destructor
    // from discarding it a second time.
    writer.Archive = nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The closed buffer is reopened for reading; its stat gives the size of the whole zip.
    if (zip_source_stat(writer.Buffer, &stat) != 0 || zip_source_open(writer.Buffer) != 0)
        throw std::runtime_error("zip read");
    archive_.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(writer.Buffer, archive_.data(), stat.size);
    zip_source_close(writer.Buffer);
    if (read != static_cast<zip_int64_t>(stat.size))
        throw std::runtime_error("zip read");
    Post(5, 1);
    // Packed even when cancelled meanwhile: the archive is saved for mailing.
    return true;
}

int TTicketThread::Send()
{
    Post(2, 1);
    // Execute posts this -1, and the caller can then keep the archive for mailing.
    if (host_.isEmpty())
        return -1; // no ticket server set: the archive is saved for mailing
    QTcpSocket socket;
    // Runs a blocking Qt wait in 50 ms slices until it succeeds, totalMs pass, the socket falls
    // back to unconnected, or abort_ is set. For example, 5000 ms allows about 100 slices.
    const auto waitSliced = [&](const std::function<bool(int)> &step, int totalMs) {
        QDeadlineTimer deadline(totalMs);
        while (!abort_) {
            if (step(50))
                return true;
            if (deadline.hasExpired() || socket.state() == QAbstractSocket::UnconnectedState)
                return false;
        }
        return false;
    };
    for (int attempt = 0; attempt < ConnectTries && !abort_; ++attempt) {
        // Resets whatever a failed attempt left behind. With the defaults, connecting takes at
        // most about 3 × 5000 ms.
        socket.abort();
        socket.connectToHost(host_, static_cast<quint16>(port_));
        if (waitSliced([&](int ms) { return socket.waitForConnected(ms); }, ConnectTimeoutMs))
            break;
    }
    if (abort_)
        return 2;
    if (socket.state() != QAbstractSocket::ConnectedState)
        return -1;
    Post(5, 1);
    const QByteArray fields = EncodeTicketFields(ticket_);
    // The length counts the fields and the archive but not the 8-byte header. Example: 100 + 4000
    // bytes gives 4100, sent as 00 00 00 00 00 00 10 04.
    const auto length = static_cast<std::uint64_t>(fields.size()) + static_cast<std::uint64_t>(archive_.size());
    QByteArray header(8, '\0');
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<char>((length >> (8 * (7 - i))) & 0xFF);
    // Kind 3 carries the frame length. The kind-5 steps from writeAll add up to that length plus
    // the 8 header bytes.
    Post(3, static_cast<std::int64_t>(length));
    // The body goes out in slices so that the progress moves and Cancel is
    // heard; the archive is never copied a second time.
    const auto writeAll = [&](const char *data, qint64 size) {
        // Each 256 KiB slice is flushed completely before the next one is written, so at most one
        // slice waits in the socket.
        constexpr qint64 Slice = 256 * 1024;
        for (qint64 offset = 0; offset < size;) {
            const qint64 chunk = std::min(Slice, size - offset);
            // A partial write counts as a failure.
            if (socket.write(data + offset, chunk) != chunk)
                return false;
            while (socket.bytesToWrite() > 0) {
                // Each flush wait gets the full ReplyTimeoutMs again.
                if (!waitSliced([&](int ms) { return socket.waitForBytesWritten(ms); }, ReplyTimeoutMs))
                    return false;
            }
            offset += chunk;
            Post(5, chunk);
        }
        return true;
    };
    if (!writeAll(header.constData(), header.size()) || !writeAll(fields.constData(), fields.size())
        || !writeAll(archive_.constData(), archive_.size())) {
        return abort_ ? 2 : -2;
    }
    Post(4, 1);
    QDeadlineTimer deadline(ReplyTimeoutMs);
    // A single deadline covers the whole reply. If the peer closes early, the loop ends and the
    // byte count below decides the result.
    while (socket.bytesAvailable() < 2 && !abort_) {
        if (deadline.hasExpired())
            return -2;
        if (!socket.waitForReadyRead(50) && socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    if (abort_)
        return 2;
    if (socket.bytesAvailable() < 2)
        return -2;
    const QByteArray reply = socket.read(2);
    Post(5, 1);
    // The status is read as a signed 16-bit big-endian number; only 0 gives 1, and every other
    // value, negative ones included, gives -1.
    const auto status = static_cast<std::int16_t>((static_cast<std::uint8_t>(reply[0]) << 8) | static_cast<std::uint8_t>(reply[1]));
    socket.disconnectFromHost();
    return status == 0 ? 1 : -1;
}

bool TTicketThread::SaveArchiveToFile(const QString &fileName, QString *errorText)
{
    // Packing failed: an empty file is no ticket to mail.
    if (archive_.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The ticket could not be packed");
        return false;
    }
    return WriteWholeFile(fileName, archive_, errorText);
}

TUnsentTicketNote KeepUnsentTicket(TTicketThread &thread, bool canceled, const QString &zipFile, const QString &mailTo)
{
    TUnsentTicketNote note;
    note.Canceled = canceled;
    QString error;
    // The folder is created first. If that fails, the save is not attempted and error holds the
    // folder's message.
    const bool saved = EnsureFolder(QFileInfo(zipFile).path(), &error) && thread.SaveArchiveToFile(zipFile, &error);
    const QString head = canceled ? QStringLiteral("Operation canceled") : QStringLiteral("Failed to send ticket!");
    note.Saved = saved;
    if (saved) {
        // A cancelled ticket that was saved gets only the heading, with neither the address nor
        // the path.
        note.Text = canceled ? head
                             : head + QStringLiteral("\nPlease email us at ") + mailTo
                                   + QStringLiteral(" and add the following file as attachement\n") + zipFile;
        return note;
    }
    // Whatever ticket.zip holds now is not this ticket: it is not offered.
    note.Text = head + QStringLiteral("\nThe ticket could not be saved for mailing: ") + error;
    // A failed ticket still names the address even when no file could be saved; a cancelled one
    // does not.
    if (!canceled)
        note.Text += QStringLiteral("\nPlease email us at ") + mailTo;
    return note;
}

} // namespace pelagon
