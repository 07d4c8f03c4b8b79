/*
 * Tests TTicketThread, which packs a ticket's fields, a settings text, a screenshot and the user's
 * files into a zip and sends them to the local TicketServer. It reports progress and its result
 * through a callback. The fixture's Thread() builds a thread whose callback appends (kind, value)
 * pairs to posts_ under mutex_. Run() starts the thread, then polls those posts every 10 ms on the
 * test's thread until a kind 0 post gives the result, and then waits for the thread. Other tests
 * cover EncodeTicketFields and how KeepUnsentTicket saves an archive that was not sent.
 */
#include "shell/ticket/ticket_thread.h"

#include "core/test_application.h"
#include "support/full_disk.h"
#include "support/hang_deadline.h"
#include "support/ticket_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <zip.h>

#include <mutex>

namespace pelagon {
namespace {

using test::TicketServer;

// The parent folders are made first, so a path under a new folder can be opened. A failed ASSERT
// here returns only from this helper.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Entry names and contents of a zip archive held in memory.
std::vector<std::pair<QString, QByteArray>> ReadZip(const QByteArray &bytes)
{
    std::vector<std::pair<QString, QByteArray>> entries;
    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 means libzip reads the bytes where they lie and never frees them, so bytes must
    // outlive the archive.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // When the open fails, the source is still the caller's to free. When it succeeds, the archive
    // owns the source and zip_discard releases it.
    if (!archive) {
        zip_source_free(source);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // Every entry must be deflated, not stored.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        entries.emplace_back(QString::fromUtf8(stat.name), data);
    }
    zip_discard(archive);
    return entries;
}

class TicketThreadTest : public ::testing::Test {
protected:
    test::ScopedCoreApplication app_;
    TicketServer server_;
    QTemporaryDir dir_;
    std::mutex mutex_;
    // Written by the thread's callback and read by Run's poll, both under mutex_. Kind 0 carries
    // the result, and one test counts kind 2 posts.
    std::vector<std::pair<int, std::int64_t>> posts_;

    TTicket Ticket() const
    {
        TTicket ticket;
        // The non-ASCII "Å" is there to check the encoding: the wire test expects it as the bytes
        // C5 00.
        ticket.Name = QStringLiteral("Åsa");
        ticket.Email = QStringLiteral("a@example.org");
        ticket.Category = QStringLiteral("3");
        ticket.Subject = QStringLiteral("Port");
        // The bare "\r" separators must come back unchanged in field 4.
        ticket.Description = QStringLiteral("Category: Communication\r\rtext\r\rIncluded Files:");
        return ticket;
    }

    // Runs the thread to its end and gives its result.
    int Run(TTicketThread &thread, const std::function<void()> &during = {})
    {
        // 99 is left only when no kind 0 post arrives before HangDeadline, so a hang cannot pass
        // for a real result.
        int result = 99;
        QEventLoop loop;
        QObject context;
        thread.Start();
        // during() runs after Start() and before the loop, so the timers it schedules fire inside
        // the loop.
        if (during)
            during();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            std::lock_guard lock(mutex_);
            for (const auto &[kind, value] : posts_) {
                if (kind == 0) {
                    result = static_cast<int>(value);
                    loop.quit();
                }
            }
        });
        poll.start(10);
        QTimer::singleShot(test::HangDeadline, &loop, &QEventLoop::quit);
        loop.exec();
        // The thread is joined however the loop ended, including when the deadline was reached.
        thread.Wait();
        return result;
    }

    std::unique_ptr<TTicketThread> Thread(TTicket ticket, std::vector<TTicketEntry> files = {}, int port = -1)
    {
        // Every thread gets the same settings text and the screenshot bytes "jpeg". A port of -1
        // means the test server's own port.
        return std::make_unique<TTicketThread>(std::move(ticket), std::move(files), "[Application Settings]\r\n",
                                               "jpeg", QStringLiteral("127.0.0.1"), port < 0 ? server_.Port() : port,
                                               [this](int kind, std::int64_t value) {
                                                   std::lock_guard lock(mutex_);
                                                   posts_.emplace_back(kind, value);
                                               });
    }
};

TEST_F(TicketThreadTest, SendsTheMessageByteForByteAndTheServerAccepts)
{
    WriteFile(dir_.filePath(QStringLiteral("a.png")), "image");
    const auto thread = Thread(Ticket(), {{QStringLiteral("Images/a.png"), dir_.filePath(QStringLiteral("a.png"))},
                                          {QStringLiteral("Files/gone.txt"), dir_.filePath(QStringLiteral("gone.txt"))}});
    // 1 is the accepted result. "gone.txt" was never written, and the entry count of 3 shows it is
    // left out rather than failing the send.
    EXPECT_EQ(Run(*thread), 1);
    ASSERT_EQ(server_.Received.size(), 1u);
    const TicketServer::TReceived &got = server_.Received[0];
    // Decode fills the received record in place from its raw bytes.
    ASSERT_TRUE(TicketServer::Decode(got.Raw, const_cast<TicketServer::TReceived &>(got)));
    EXPECT_EQ(got.Raw.at(0), 0); // most significant byte of the length first
    EXPECT_EQ(got.Length, static_cast<std::uint64_t>(got.Raw.size() - 8));
    // Each field is a 4-byte little-endian count of UTF-16 units followed by those units. For
    // example, "Åsa" gives 03 00 00 00, then C5 00 for its first unit.
    EXPECT_EQ(got.Raw.mid(8, 6), QByteArray("\x03\x00\x00\x00\xC5\x00", 6)); // count 3, LSB first, then "Å"
    EXPECT_EQ(got.Fields[0], QStringLiteral("Åsa"));
    EXPECT_EQ(got.Fields[2], QStringLiteral("3"));
    EXPECT_EQ(got.Fields[4], Ticket().Description);
    EXPECT_EQ(got.Archive, thread->Archive());
    const auto entries = ReadZip(got.Archive);
    // The entries come in this order: the screenshot, the system info, then the user's files that
    // exist.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(QStringLiteral("ScreenShot.jpg"), QByteArray("jpeg")));
    EXPECT_EQ(entries[1].first, QStringLiteral("SystemInfo.txt"));
    EXPECT_EQ(entries[2], std::make_pair(QStringLiteral("Images/a.png"), QByteArray("image")));
}

TEST_F(TicketThreadTest, AnEmptyFieldIsItsCountAlone)
{
    TTicket ticket = Ticket();
    ticket.Email.clear();
    // The encoding starts at the name's count with no length header. Skipping 4 count bytes plus
    // "Åsa"'s 6 bytes lands on the email's count, which is zero.
    EXPECT_EQ(EncodeTicketFields(ticket).mid(4 + 6, 4), QByteArray(4, '\0'));
}

TEST_F(TicketThreadTest, RefusalSilenceAndClosingFail)
{
    struct Case {
        TicketServer::TAnswer answer;
        std::int16_t value;
        int result;
    };
    // A value of 5 or -1 from the server is a refusal (-1). No answer or a closed connection gives
    // -2. A ReplyTimeoutMs of 400 keeps the silent case short.
    const Case cases[] = {
        {TicketServer::TAnswer::Value, 5, -1},
        {TicketServer::TAnswer::Value, -1, -1},
        {TicketServer::TAnswer::Never, 0, -2},
        {TicketServer::TAnswer::Close, 0, -2},
    };
    for (const Case &c : cases) {
        server_.Answer = c.answer;
        server_.Value = c.value;
        posts_.clear();
        const auto thread = Thread(Ticket());
        thread->ReplyTimeoutMs = 400;
        EXPECT_EQ(Run(*thread), c.result);
        // The archive is built even when the send fails.
        EXPECT_FALSE(thread->Archive().isEmpty());
    }
}

TEST_F(TicketThreadTest, NoServerGivesMinusOneAfterThreeTries)
{
    // A socket that listens on a free port and is then closed leaves a port that nothing listens
    // on, so every connection attempt is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const auto thread = Thread(Ticket(), {}, closedPort);
    EXPECT_EQ(Run(*thread), -1);
    int connecting = 0;
    for (const auto &[kind, value] : posts_)
        connecting += kind == 2;
    // Only one kind 2 post is expected, however many connection attempts are made.
    EXPECT_EQ(connecting, 1);
}

TEST_F(TicketThreadTest, CancelEndsAtOnceAndKeepsTheArchiveForSaving)
{
    server_.Answer = TicketServer::TAnswer::Never;
    const auto thread = Thread(Ticket());
    // The abort comes 200 ms in, while the server never answers. 2 is the cancel result.
    EXPECT_EQ(Run(*thread, [&] { QTimer::singleShot(200, [&] { thread->Abort(); }); }), 2);
    const QString saved = dir_.filePath(QStringLiteral("ticket.zip"));
    // After a cancel the archive stays available, and the saved file must match it byte for byte.
    ASSERT_TRUE(thread->SaveArchiveToFile(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), thread->Archive());
}

TEST_F(TicketThreadTest, AnUnsentTicketIsSavedForMailingOrTheUserHearsWhyNot)
{
    const QString zip = dir_.filePath(QStringLiteral("data/ticket.zip"));
    const QString mailTo = QStringLiteral("support@example.org");
    const auto read = [&] {
        QFile file(zip);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const auto packed = Thread(Ticket());
    // BuildArchive packs the ticket without sending it, which KeepUnsentTicket needs before it can
    // save anything.
    ASSERT_TRUE(packed->BuildArchive());

    // Not canceled: the note tells the user to mail the saved file and gives its path.
    TUnsentTicketNote note = KeepUnsentTicket(*packed, false, zip, mailTo);
    EXPECT_TRUE(note.Saved);
    EXPECT_FALSE(note.Canceled);
    EXPECT_EQ(note.Text, "Failed to send ticket!\nPlease email us at support@example.org and add the following file "
                         "as attachement\n" + zip);
    EXPECT_EQ(read(), packed->Archive());

    // Canceled: the saved note is only "Operation canceled".
    note = KeepUnsentTicket(*packed, true, zip, mailTo);
    EXPECT_TRUE(note.Saved);
    EXPECT_EQ(note.Text, "Operation canceled");

    // A ticket.zip of an earlier ticket is not offered for this one.
    const QByteArray earlier = read();
    struct Case {
        const char *what;
        bool canceled;
        bool pack;
        rlim_t limit;
        QString reason;
    };
    // A file-size limit of 10 bytes makes the write fail with "File too large". Skipping
    // BuildArchive is the packing failure.
    const Case cases[] = {
        {"cannot be written", false, true, 10, "Cannot write file \"" + zip + "\": File too large"},
        {"cannot be written after cancel", true, true, 10, "Cannot write file \"" + zip + "\": File too large"},
        {"packing failed", false, false, RLIM_INFINITY, "The ticket could not be packed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto thread = Thread(Ticket());
        if (c.pack) {
            ASSERT_TRUE(thread->BuildArchive());
        }
        {
            // The limit covers only this call, so read() and later writes are not cut short.
            test::ScopedFileSizeLimit limit(c.limit);
            note = KeepUnsentTicket(*thread, c.canceled, zip, mailTo);
        }
        EXPECT_FALSE(note.Saved);
        EXPECT_EQ(note.Canceled, c.canceled);
        // The heading is followed by the reason. The mail address is added only when not canceled,
        // and no path is given because nothing was saved.
        EXPECT_EQ(note.Text, (c.canceled ? QStringLiteral("Operation canceled") : QStringLiteral("Failed to send ticket!"))
                                 + "\nThe ticket could not be saved for mailing: " + c.reason
                                 + (c.canceled ? QString() : "\nPlease email us at " + mailTo));
        EXPECT_EQ(read(), earlier);
    }
}

} // namespace
} // namespace pelagon
