/*
 * Fetches the files of several jobs one after another on a worker thread. Each request uses its
 * own QNetworkAccessManager inside a local event loop. Progress lives in a struct guarded by
 * progressMutex_: the worker writes it and Progress reads a copy from any thread. Questions and
 * job callbacks run on the thread of this object through blocking queued calls, so that thread's
 * event loop must keep running while the worker is active. Finished is emitted there with empty
 * text on success, or with the reason for stopping.
 */
#include "shell/update/multi_downloader.h"

#include "shell/update/update_settings.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace pelagon {

TMultiDownloader::TMultiDownloader(QString caption, bool silent, std::vector<TDownloadJob> jobs, TAskDownloadQuestion ask,
                                   QObject *parent)
    : QObject(parent), caption_(std::move(caption)), silent_(silent), jobs_(std::move(jobs)), ask_(std::move(ask))
{
}

TMultiDownloader::~TMultiDownloader()
{
    // The worker captures this, so it is told to stop and joined before the members go.
    if (thread_) {
        Abort();
        thread_->wait();
    }
}

QStringList TMultiDownloader::JobCaptions() const
{
    QStringList captions;
    for (const TDownloadJob &job : jobs_)
        captions.append(job.Caption);
    return captions;
}

void TMultiDownloader::Start()
{
    thread_.reset(QThread::create([this] { Execute(); }));
    thread_->start();
}

void TMultiDownloader::Abort()
{
    abort_ = true;
}

bool TMultiDownloader::IsRunning() const
{
    return thread_ && thread_->isRunning();
}

TDownloadProgress TMultiDownloader::Progress() const
{
    std::lock_guard lock(progressMutex_);
    // A copy taken under the lock, so a reader never sees a half-updated struct.
    return progress_;
}

void TMultiDownloader::RunOnOwner(const std::function<void()> &call)
{
    // Blocks the worker until call has run on this object's thread; it must only be called from
    // the worker.
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void TMultiDownloader::Execute()
{
    QString resultText;
    int total = 0;
    // Each file counts once; retries add nothing to the total.
    for (const TDownloadJob &job : jobs_)
        total += static_cast<int>(job.Files.size());
    {
        std::lock_guard lock(progressMutex_);
        progress_.Total = total;
    }
    int done = 0;
    try {
        // Once resultText is set, no further job starts.
        for (std::size_t j = 0; j < jobs_.size() && resultText.isEmpty(); ++j) {
            const TDownloadJob &job = jobs_[j];
            // The counter is declared per job, but EvaluateDownload resets it to 0 on success and
            // on any answer other than Retry, so each file starts from 0.
            int retries = 0;
            for (qsizetype f = 0; f < job.Files.size(); ++f) {
                const QString &name = job.Files.at(f);
                {
                    std::lock_guard lock(progressMutex_);
                    progress_.Job = static_cast<int>(j);
                    progress_.File = name;
                    progress_.Done = ++done;
                }
                // Sizes and Tags may be shorter than Files. A missing size is -1, which skips the
                // index check; a missing tag is 0.0.
                const std::int64_t listed = f < static_cast<qsizetype>(job.Sizes.size()) ? job.Sizes[f] : -1;
                const double tag = f < static_cast<qsizetype>(job.Tags.size()) ? job.Tags[f] : 0.0;
                const rDownloadResult2 result = GetFile(job.BaseUrl, name, listed);
                TDownloadDecision decision = TDownloadDecision::Abort;
                // With no ask_ set, every question is answered Abort.
                const TAskDownloadQuestion ask = [this](const TDownloadQuestion &question) {
                    TDownloadDecision answer = TDownloadDecision::Abort;
                    RunOnOwner([&] { answer = ask_ ? ask_(question) : TDownloadDecision::Abort; });
                    return answer;
                };
                // The flag is checked after the transfer, so a cancel drops even a file that
                // arrived whole.
                decision = abort_ ? TDownloadDecision::Abort : EvaluateDownload(result, retries, silent_, ask);
                if (decision == TDownloadDecision::Retry) {
                    // Stepping f and done back makes the loop's ++f fetch the same file again,
                    // with Done unchanged. Example: f 3 becomes 2, then 3 again.
                    --done;
                    --f;
                    continue;
                }
                if (decision == TDownloadDecision::Abort) {
                    resultText = QStringLiteral("Update canceled");
                    break;
                }
                QString callbackError;
                RunOnOwner([&] {
                    try {
                        if (job.Callback)
                            job.Callback(decision == TDownloadDecision::Ok ? &result.Data : nullptr, name, tag);
                    } catch (const std::exception &error) {
                        // A callback's exception is caught on the owner's thread and becomes the
                        // finish text, which ends the whole run.
                        callbackError = QString::fromUtf8(error.what());
                    }
                });
                if (!callbackError.isEmpty()) {
                    resultText = callbackError;
                    break;
                }
            }
        }
    } catch (const std::exception &error) {
        resultText = QString::fromUtf8(error.what());
    }
    // Posted to the owner's thread; resultText is captured by value because the worker returns
    // right away.
    QMetaObject::invokeMethod(this, [this, resultText] { emit Finished(resultText); }, Qt::QueuedConnection);
}

rDownloadResult2 TMultiDownloader::GetFile(const QString &baseUrl, const QString &fileName, std::int64_t listedSize)
{
    rDownloadResult2 result;
    result.Name = fileName;
    result.ListedSize = listedSize;
    QString encoded = fileName;
    // Only spaces are escaped; every other character is taken as given under StrictMode.
    encoded.replace(QLatin1Char(' '), QStringLiteral("%20"));
    const QUrl url(baseUrl + encoded, QUrl::StrictMode);
    if (!IsAllowedUpdateUrl(url)) {
        // A URL that is refused is never requested. It counts as an ordinary failure: it is
        // retried and then asked about as "Internet connection failed".
        result.SocketError = SocketOtherFailure;
        return result;
    }
    {
        std::lock_guard lock(progressMutex_);
        // Reset for each file, so the display does not show the previous file's figures.
        progress_.HeadersArrived = false;
        progress_.Received = 0;
        progress_.Expected = -1;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are not followed, so a 301 arrives as its own status and is reported as an invalid
    // URL.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = manager.get(request);
    // The manager and the reply belong to the worker thread, so this local loop is what drives
    // them.
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    bool timedOut = false;
    bool aborted = false;
    QTimer abortPoll;
    abortPoll.setInterval(20);
    // Checks the flag every 20 ms; aborted keeps reply->abort from being called a second time.
    QObject::connect(&abortPoll, &QTimer::timeout, &loop, [&] {
        if (abort_ && !aborted) {
            aborted = true;
            reply->abort();
        }
    });
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The connect time-out runs until the request is on its way, the read
    // time-out from then on after every silence.
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { silence.start(ReadTimeoutMs); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        std::lock_guard lock(progressMutex_);
        progress_.HeadersArrived = true;
        progress_.Expected = length.isValid() ? length.toLongLong() : -1;
    });
    // Every chunk restarts the timer, so a slow but steady transfer never times out; only a gap
    // longer than ReadTimeoutMs does.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        silence.start(ReadTimeoutMs);
        std::lock_guard lock(progressMutex_);
        progress_.Received = received;
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start(ConnectTimeoutMs);
    abortPoll.start();
    // The loop runs only when the reply has not already finished, since a finished signal that has
    // already passed would never end it.
    if (!reply->isFinished())
        loop.exec();
    abortPoll.stop();
    silence.stop();

    result.ResponseCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        result.Data = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    // A user abort ranks above a time-out. The silence timer's abort leaves an error other than
    // TimeoutError, which is why timedOut is checked as well.
    if (aborted) {
        result.SocketError = SocketAborted;
    } else if (timedOut || error == QNetworkReply::TimeoutError) {
        result.SocketError = SocketTimedOut;
    } else if (error == QNetworkReply::HostNotFoundError) {
        result.SocketError = SocketHostNotFound;
    } else if (error != QNetworkReply::NoError && (result.ResponseCode == 0 || error < QNetworkReply::ProxyConnectionRefusedError)) {
        // A failure below the HTTP level; an HTTP error status alone is
        // judged by its status.
        result.SocketError = SocketOtherFailure;
    } else if (result.ResponseCode == 200) {
        // A body short of what the headers promised is a failed transfer;
        // a whole body of another size than the index lists is not the
        // archive the index describes.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Example: Content-Length 2048 with 1500 bytes received is a failure. A whole 2048-byte
        // body where the index lists 2000 is a SizeMismatch.
        const bool shortOfHeader = length.isValid() && length.toLongLong() != result.Data.size();
        const bool offList = listedSize >= 0 && listedSize != result.Data.size();
        if (shortOfHeader)
            result.SocketError = SocketOtherFailure;
        else if (offList)
            result.SocketError = SizeMismatch;
    }
    // The reply is freed before the local manager goes out of scope.
    delete reply;
    return result;
}

QString FormatScaledValue(double value, int fixedIndex)
{
    static const char *const prefixes[] = {"", "Ki", "Mi", "Gi", "Ti"};
    int unit = 0;
    // A fixedIndex of 0 or more divides exactly that many times, at most four. Otherwise the value
    // is scaled while it is at least 1024; for example, 1536 gives "1.50 Ki". No unit letter
    // follows the prefix.
    if (fixedIndex >= 0) {
        for (; unit < fixedIndex && unit < 4; ++unit)
            value /= 1024.0;
    } else {
        while (value >= 1024.0 && unit < 4) {
            value /= 1024.0;
            ++unit;
        }
    }
    // The English locale keeps the decimal point a dot whatever the system's settings.
    QLocale locale(QLocale::English);
    return locale.toString(value, 'f', 2) + QLatin1Char(' ') + QString::fromLatin1(prefixes[unit]);
}

QString FormatScaledTime(double seconds)
{
    static const char *const units[] = {"s", "m", "h", "d"};
    static const double factors[] = {60.0, 60.0, 24.0, 365.0};
    int unit = 0;
    // Seconds become minutes at 60, minutes become hours at 60, and hours become days at 24. For
    // example, 5400 s → 90 m → "1.50 h".
    while (unit < 3 && seconds >= factors[unit]) {
        seconds /= factors[unit];
        ++unit;
    }
    return QLocale(QLocale::English).toString(seconds, 'f', 2) + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

} // namespace pelagon
