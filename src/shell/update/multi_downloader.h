#pragma once

#include "shell/update/download_evaluation.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelagon {

// Receives a fetched file on the GUI thread: the data (none when the file was
// ignored), its name and its tag. An error it raises (std::exception) ends
// the pass with the error's text.
using TDownloadCallback = std::function<void(const QByteArray *data, const QString &name, double tag)>;

// The files of one update source.
struct TDownloadJob {
    QString Caption;
    QString BaseUrl;             // ends with "/"
    QStringList Files;
    std::vector<double> Tags;    // one per file
    std::vector<std::int64_t> Sizes; // listed sizes; -1 when the index gives none
    TDownloadCallback Callback;
};

// What the progress window shows, read by its timer.
struct TDownloadProgress {
    int Done = 0;
    int Total = 0;
    int Job = 0;
    QString File;
    bool HeadersArrived = false;
    std::int64_t Received = 0;
    std::int64_t Expected = -1;
};

// Fetches the files of every job in order on a thread of its own, with one
// network access manager living on that thread. Connection time-out 3000 ms,
// read time-out 2000 ms; redirects are not followed; only addresses
// IsAllowedUpdateUrl takes are fetched. Callbacks and questions run on the
// thread that created the downloader, which waits meanwhile; Finished is
// emitted there with the pass's result text (empty when it ended normally,
// "Update canceled" after an abort, else the error).
class TMultiDownloader : public QObject {
    Q_OBJECT
public:
    TMultiDownloader(QString caption, bool silent, std::vector<TDownloadJob> jobs, TAskDownloadQuestion ask,
                     QObject *parent = nullptr);
    ~TMultiDownloader() override;

    QString Caption() const { return caption_; }
    QStringList JobCaptions() const;
    void Start();
    // Makes the running transfer fail at once; the pass ends with "Update canceled".
    void Abort();
    bool IsRunning() const;
    TDownloadProgress Progress() const;

    int ConnectTimeoutMs = 3000;
    int ReadTimeoutMs = 2000;

signals:
    void Finished(const QString &resultText);

private:
    void Execute();
    rDownloadResult2 GetFile(const QString &baseUrl, const QString &fileName, std::int64_t listedSize);
    void RunOnOwner(const std::function<void()> &call);

    QString caption_;
    bool silent_;
    std::vector<TDownloadJob> jobs_;
    TAskDownloadQuestion ask_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> abort_{false};
    mutable std::mutex progressMutex_;
    TDownloadProgress progress_;
};

// "1.23 Ki" and the like: the value divided by 1024 while it is at least 1024,
// at most four times, with two decimals and thousands separators, a blank and
// the prefix; callers append "B" or "B/s". With a fixed index it is divided
// exactly that many times.
QString FormatScaledValue(double value, int fixedIndex = -1);
// "12.00 s", "3.50 m", ... for seconds.
QString FormatScaledTime(double seconds);

} // namespace pelagon
