#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pelagon {

// Socket error numbers a transfer reports.
inline constexpr std::int32_t SocketAborted = 10038;
inline constexpr std::int32_t SocketTimedOut = 10060;
inline constexpr std::int32_t SocketHostNotFound = 11001;
inline constexpr std::int32_t SocketOtherFailure = -1;
// The body arrived whole but its size is not the one the index lists.
inline constexpr std::int32_t SizeMismatch = -2;

// The outcome of one request.
struct rDownloadResult2 {
    QString Name;
    QByteArray Data;
    std::int32_t ResponseCode = 0; // HTTP status, 0 when none
    std::int32_t SocketError = 0;  // 0 none, else one of the numbers above or the socket's own
    std::int64_t ListedSize = -1;  // the size the index lists, -1 when it lists none
};

enum class TDownloadDecision { Ok, Retry, Ignore, Abort };

// The question shown for a failed file, with Abort, Retry and Ignore.
struct TDownloadQuestion {
    QString Caption;
    QString Text;
};
// None when the failure is an abort without question.
std::optional<TDownloadQuestion> ClassifyDownloadFailure(const rDownloadResult2 &result);

// Answers the question with Abort, Retry or Ignore.
using TAskDownloadQuestion = std::function<TDownloadDecision(const TDownloadQuestion &)>;

// Decides what to do with a result: success resets the retry counter; a
// failure is retried silently twice, then a silent pass ignores the file and
// any other asks. A transfer the user cancelled is an abort at once.
TDownloadDecision EvaluateDownload(const rDownloadResult2 &result, int &retryCounter, bool silent,
                                   const TAskDownloadQuestion &ask);

} // namespace pelagon
