/*
 * Drives TMultiDownloader against a local HTTP responder and records everything it reports. Each
 * job built by Job appends every delivered or dropped file to received_. The question handler
 * records each question and answers with answer_. Run starts the downloader, lets a test act on it
 * while it runs, then spins an event loop until Finished arrives or a guard timer quits, and
 * returns the finish text. The tests cover ordered delivery with tags, three tries before a
 * question, size checks, silent passes, aborts by code and by answer, plain HTTP away from
 * loopback, and the number formatting of FormatScaledValue.
 */
#include "shell/update/multi_downloader.h"

#include "core/test_application.h"
#include "support/http_responder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace pelagon {
namespace {

using test::HttpResponder;
using TFault = HttpResponder::TFault;

// One call of a job's callback; HasData false means the callback got a null pointer, which these
// tests read as the file being ignored rather than delivered.
struct Received {
    QString Name;
    bool HasData = false;
    QByteArray Data;
    double Tag = 0.0;
};

class MultiDownloaderTest : public ::testing::Test {
protected:
    test::ScopedCoreApplication app_;
    HttpResponder server_;
    std::vector<Received> received_;
    std::vector<TDownloadQuestion> questions_;
    // Returned to every question the downloader asks; with Ignore the failed file reaches the
    // callback as null and the pass still finishes with empty text.
    TDownloadDecision answer_ = TDownloadDecision::Ignore;

    // Every file gets the tag 7.0 so a test can see the tag come back unchanged; sizes defaults to
    // empty, giving the job no listed sizes at all.
    TDownloadJob Job(const QStringList &files, std::vector<std::int64_t> sizes = {})
    {
        TDownloadJob job;
        job.Caption = QStringLiteral("Application - Recommended update");
        job.BaseUrl = server_.BaseUrl();
        job.Files = files;
        job.Tags.assign(static_cast<std::size_t>(files.size()), 7.0);
        job.Sizes = std::move(sizes);
        // The bytes are copied into received_ so the test can read them after the callback
        // returns.
        job.Callback = [this](const QByteArray *data, const QString &name, double tag) {
            received_.push_back({name, data != nullptr, data ? *data : QByteArray(), tag});
        };
        return job;
    }

    QString Run(std::vector<TDownloadJob> jobs, bool silent, const std::function<void(TMultiDownloader &)> &during = {})
    {
        TMultiDownloader downloader(QStringLiteral("Receiving Updates"), silent, std::move(jobs),
                                    [this](const TDownloadQuestion &question) {
                                        questions_.push_back(question);
                                        return answer_;
                                    });
        // Far above what a loopback answer takes on a loaded machine; a late
        // answer is never sent within a test (LateMs).
        downloader.ReadTimeoutMs = 3000;
        // Stays as is only when Finished never came, so a hang shows as this text rather than as
        // an empty result.
        QString result = QStringLiteral("<not finished>");
        QEventLoop loop;
        // Connected before Start so that a Finished emitted at any point of the run reaches the
        // loop.
        QObject::connect(&downloader, &TMultiDownloader::Finished, &loop, [&](const QString &text) {
            result = text;
            loop.quit();
        });
        // Only a hang reaches it: three tries of a late file take 9 s.
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        downloader.Start();
        // Runs after Start and before the loop, so it can schedule work, such as a timed Abort, on
        // the running downloader.
        if (during)
            during(downloader);
        loop.exec();
        return result;
    }
};

// The sizes {-1, 9} go with the index file and the 9 bytes of "pdf bytes"; empty finish text and
// no question mean both files arrived cleanly, in job order.
TEST_F(MultiDownloaderTest, FetchesEveryFileInOrderWithItsTag)
{
    server_.Serve(QStringLiteral("/updates/Pelagon/Pelagon_Log.txt"), "10\r\n4.1\r\n");
    server_.Serve(QStringLiteral("/updates/Pelagon/User Manual.pdf"), "pdf bytes");
    EXPECT_EQ(Run({Job({QStringLiteral("Pelagon_Log.txt"), QStringLiteral("User Manual.pdf")}, {-1, 9})}, false),
              QString());
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].Data, "10\r\n4.1\r\n");
    EXPECT_EQ(received_[1].Name, QStringLiteral("User Manual.pdf"));
    EXPECT_EQ(received_[1].Data, "pdf bytes");
    EXPECT_EQ(received_[1].Tag, 7.0);
    EXPECT_TRUE(questions_.empty());
}

// Each fault gets a file name of its own so the request count of one case never adds to another;
// every case must end in exactly 3 requests, one question with the listed text, and one null
// delivery.
TEST_F(MultiDownloaderTest, AFailingFileIsTriedThreeTimesThenAsked)
{
    struct Case {
        TFault fault;
        const char *text;
    };
    const Case cases[] = {
        {TFault::NotFound, "The URL provided is incorrect, or the file has been moved"},
        {TFault::Moved, "The URL provided is incorrect, or the file has been moved"},
        {TFault::ServerError, "Unable to complete requested operation"},
        {TFault::Late, "Operation timed out"},
        {TFault::CutMidBody, "Internet connection failed"},
        // Whole by its own header, but half of what the index lists.
        {TFault::ShortContentLength,
         "The size of file5.pdf does not match the update index: 2000 bytes received, 4000 bytes listed"},
    };
    // Ten minutes, far beyond the 3000 ms read timeout, so a Late file always times out on each of
    // its three tries.
    server_.LateMs = 600000;
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        received_.clear();
        questions_.clear();
        const QString name = QStringLiteral("file%1.pdf").arg(index++);
        server_.Serve(QStringLiteral("/updates/Pelagon/") + name, QByteArray(4000, 'x'), c.fault);
        EXPECT_EQ(Run({Job({name}, {4000})}, false), QString());
        EXPECT_EQ(server_.Requests(QStringLiteral("/updates/Pelagon/") + name), 3);
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_EQ(questions_[0].Text, QString::fromLatin1(c.text));
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_FALSE(received_[0].HasData); // ignored
    }
}

TEST_F(MultiDownloaderTest, AWholeBodyOfAnotherSizeThanListedIsASizeMismatch)
{
    // Not a broken connection: the server holds another file than the index
    // describes. A listed size of 0 is a size like any other.
    struct Case {
        std::int64_t listed;
        qsizetype served;
    };
    // One byte short, one byte over, and a listed 0 against 1 byte served; the last shows 0 is
    // compared like any other size and is not read as unknown.
    for (const Case c : {Case{4000, 3999}, Case{4000, 4001}, Case{0, 1}}) {
        SCOPED_TRACE(c.served);
        received_.clear();
        questions_.clear();
        const QString name = QStringLiteral("sized%1-%2.zip").arg(c.listed).arg(c.served);
        server_.Serve(QStringLiteral("/updates/Pelagon/") + name, QByteArray(c.served, 'x'));
        EXPECT_EQ(Run({Job({name}, {c.listed})}, false), QString());
        EXPECT_EQ(server_.Requests(QStringLiteral("/updates/Pelagon/") + name), 3);
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_EQ(questions_[0].Caption, QStringLiteral("Update file error"));
        EXPECT_EQ(questions_[0].Text, QStringLiteral("The size of %1 does not match the update index: %2 bytes received, "
                                                     "%3 bytes listed")
                                          .arg(name)
                                          .arg(c.served)
                                          .arg(c.listed));
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_FALSE(received_[0].HasData);
    }
}

// missing.pdf is never served; in a silent pass the failure is dropped with no question and the
// file reaches the callback as null.
TEST_F(MultiDownloaderTest, ASilentPassIgnoresWithoutAsking)
{
    EXPECT_EQ(Run({Job({QStringLiteral("missing.pdf")})}, true), QString());
    EXPECT_TRUE(questions_.empty());
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_FALSE(received_[0].HasData);
}

// Both files name the same late path; the Abort after 100 ms comes well before the first 3 s
// timeout, so neither file reaches the callback and the finish text is "Update canceled".
TEST_F(MultiDownloaderTest, AbortEndsThePassWithoutQuestion)
{
    server_.LateMs = 600000;
    server_.Serve(QStringLiteral("/updates/Pelagon/slow.pdf"), "x", TFault::Late);
    EXPECT_EQ(Run({Job({QStringLiteral("slow.pdf"), QStringLiteral("slow.pdf")})}, false,
                  [](TMultiDownloader &downloader) { QTimer::singleShot(100, [&downloader] { downloader.Abort(); }); }),
              QStringLiteral("Update canceled"));
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(received_.empty());
}

// Answering Abort to the first question ends the pass at once: other.pdf is never asked about, and
// not even missing.pdf reaches the callback.
TEST_F(MultiDownloaderTest, AUserAbortEndsThePass)
{
    answer_ = TDownloadDecision::Abort;
    EXPECT_EQ(Run({Job({QStringLiteral("missing.pdf"), QStringLiteral("other.pdf")})}, false),
              QStringLiteral("Update canceled"));
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(received_.empty());
}

// A plain http address outside loopback; in this silent pass the file reaches the callback as null
// and no question is asked.
TEST_F(MultiDownloaderTest, PlainHttpAwayFromLoopbackIsRefused)
{
    TDownloadJob job = Job({QStringLiteral("x.pdf")});
    job.BaseUrl = QStringLiteral("http://192.0.2.1/updates/");
    EXPECT_EQ(Run({job}, true), QString());
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_FALSE(received_[0].HasData);
}

// 512 needs no division and keeps an empty unit; 1290000 / 1024 / 1024 ≈ 1.23 gives Mi; 2048 Ti
// stays in Ti because there are no more units after four divisions; with a second argument of 1,
// 1048576 is divided only once and gives 1,024.00 Ki.
TEST(FormatScaledValue, DividesBy1024UpToFourTimes)
{
    EXPECT_EQ(FormatScaledValue(512), QStringLiteral("512.00 "));
    EXPECT_EQ(FormatScaledValue(1290000), QStringLiteral("1.23 Mi"));
    EXPECT_EQ(FormatScaledValue(2048.0 * 1024 * 1024 * 1024 * 1024), QStringLiteral("2,048.00 Ti"));
    EXPECT_EQ(FormatScaledValue(1024 * 1024, 1), QStringLiteral("1,024.00 Ki"));
}

} // namespace
} // namespace pelagon
