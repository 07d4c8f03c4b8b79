#pragma once

#include "shell/ticket/ticket.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelagon {

// Status kinds the ticket thread reports (value in brackets):
// 0 ended (1 sent, -1 refused or no connection, -2 error, 2 cancelled),
// 1 compressing, 2 connecting, 3 transmitting, 4 waiting for the reply (the
// progress maximum), 5 progress step.
using TTicketStatusPost = std::function<void(int kind, std::int64_t value)>;

// Packs a ticket into a zip archive and sends it to the ticket server over
// plain TCP: an 8-byte big-endian length, the five fields, the archive; the
// server answers with a 16-bit big-endian status, 0 for accepted. The status
// is posted from the thread; the receiver moves it to its own thread.
class TTicketThread {
public:
    TTicketThread(TTicket ticket, std::vector<TTicketEntry> files, QByteArray systemInfo, QByteArray screenshot,
                  QString host, int port, TTicketStatusPost post);
    ~TTicketThread();

    void Start();
    // Closes the connection at once; the thread ends with kind 0, value 2.
    void Abort();
    void Wait();
    bool IsAborted() const { return abort_; }

    // The archive; empty until BuildArchive ran.
    QByteArray Archive() const { return archive_; }
    bool BuildArchive();
    // 1 accepted; -1 no connection after 3 tries or refused; -2 no reply
    // within ReplyTimeoutMs or a broken connection; 2 aborted.
    int Send();
    // Writes the archive as the whole file; false, the old file kept, when it
    // cannot be written or there is no archive (packing failed).
    bool SaveArchiveToFile(const QString &fileName, QString *errorText = nullptr);

    int ConnectTimeoutMs = 5000;
    int ReplyTimeoutMs = 60000;
    int ConnectTries = 3;

private:
    void Execute();
    void Post(int kind, std::int64_t value) const;

    TTicket ticket_;
    std::vector<TTicketEntry> files_;
    QByteArray systemInfo_;
    QByteArray screenshot_;
    QString host_;
    int port_;
    TTicketStatusPost post_;
    QByteArray archive_;
    std::atomic<bool> abort_{false};
    std::unique_ptr<QThread> thread_;
};

// What the user is told about a ticket that was not sent (failed or
// canceled): it is saved as zipFile for mailing to mailTo; when it cannot be
// saved the text says why and offers no file.
struct TUnsentTicketNote {
    bool Canceled = false;
    bool Saved = false;
    QString Text;
};
TUnsentTicketNote KeepUnsentTicket(TTicketThread &thread, bool canceled, const QString &zipFile, const QString &mailTo);

} // namespace pelagon
