/*
 * Decides what the update loop does after each download. EvaluateDownload advances the retry
 * counter the caller keeps, retries quietly, and then either skips the file on a silent run or
 * asks the user through ask, using the caption and text from ClassifyDownloadFailure.
 */
#include "shell/update/download_evaluation.h"

namespace pelagon {

std::optional<TDownloadQuestion> ClassifyDownloadFailure(const rDownloadResult2 &result)
{
    const QString fileError = QStringLiteral("Update file error");
    switch (result.SocketError) {
    case 0:
        // With neither a socket error nor an HTTP status there is no question to ask, and
        // EvaluateDownload then aborts.
        if (result.ResponseCode == 0)
            return std::nullopt;
        if (result.ResponseCode == 301 || result.ResponseCode == 404)
            return TDownloadQuestion{QStringLiteral("Invalid URL"),
                                     QStringLiteral("The URL provided is incorrect, or the file has been moved")};
        // Any other status, for example 500, gets this generic text.
        return TDownloadQuestion{QStringLiteral("Unknown error occured"),
                                 QStringLiteral("Unable to complete requested operation")};
    case SocketAborted:
        return std::nullopt;
    case SocketTimedOut:
        return TDownloadQuestion{fileError, QStringLiteral("Operation timed out")};
    case SocketHostNotFound:
        return TDownloadQuestion{fileError, QStringLiteral("Host not found")};
    case SizeMismatch:
        // Example: "The size of a.zip does not match the update index: 1000 bytes received, 1024
        // bytes listed".
        return TDownloadQuestion{fileError, QStringLiteral("The size of %1 does not match the update index: %2 bytes "
                                                           "received, %3 bytes listed")
                                                .arg(result.Name)
                                                .arg(result.Data.size())
                                                .arg(result.ListedSize)};
    default:
        // Also covers SocketOtherFailure and any socket number not listed above.
        return TDownloadQuestion{fileError, QStringLiteral("Internet connection failed")};
    }
}

TDownloadDecision EvaluateDownload(const rDownloadResult2 &result, int &retryCounter, bool silent,
                                   const TAskDownloadQuestion &ask)
{
    // Only 200 counts as success; any other status goes through the retry path.
    if (result.SocketError == 0 && result.ResponseCode == 200) {
        retryCounter = 0;
        return TDownloadDecision::Ok;
    }
    if (result.SocketError == SocketAborted)
        return TDownloadDecision::Abort;
    // A counter of 0 or 1 gives a silent Retry, so the third failure in a row is the first to
    // reach a question or an Ignore.
    if (retryCounter < 2) {
        ++retryCounter;
        return TDownloadDecision::Retry;
    }
    // A retry the user asked for asks again on the next failure; the next
    // file starts with its own two silent retries.
    TDownloadDecision decision = TDownloadDecision::Abort;
    if (silent) {
        decision = TDownloadDecision::Ignore;
    } else if (const std::optional<TDownloadQuestion> question = ClassifyDownloadFailure(result); question && ask) {
        decision = ask(*question);
        // Ok is not an answer to a failure question, so it is taken as Abort.
        if (decision == TDownloadDecision::Ok)
            decision = TDownloadDecision::Abort;
    }
    // After Retry the counter stays at 2, so the next failure asks at once. With no question, or
    // no ask function, the decision stays Abort.
    if (decision != TDownloadDecision::Retry)
        retryCounter = 0;
    return decision;
}

} // namespace pelagon
