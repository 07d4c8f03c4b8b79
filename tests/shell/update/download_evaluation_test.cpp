/*
 * Tests EvaluateDownload, which judges a download result and returns Ok, Retry, Abort or Ignore.
 * It keeps a retry counter across calls, and after the silent retries it asks a question through a
 * callback and returns the answer. Asked records each question it receives and answers every one
 * with the same decision.
 */
#include "shell/update/download_evaluation.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

struct Asked {
    std::vector<TDownloadQuestion> Questions;
    TDownloadDecision Answer = TDownloadDecision::Abort;
    TAskDownloadQuestion Asker()
    {
        // The lambda captures this, so the Asked must outlive every asker it hands out.
        return [this](const TDownloadQuestion &question) {
            Questions.push_back(question);
            return Answer;
        };
    }
};

// Data holds 5 bytes while the index lists 6, so the size check fails whenever it is reached.
rDownloadResult2 Result(std::int32_t status, std::int32_t socketError)
{
    rDownloadResult2 result;
    result.Name = QStringLiteral("Pelagon.4.1.zip");
    result.Data = "12345";
    result.ListedSize = 6;
    result.ResponseCode = status;
    result.SocketError = socketError;
    return result;
}

TEST(EvaluateDownload, SuccessResetsTheRetryCounter)
{
    int counter = 2;
    Asked asked;
    EXPECT_EQ(EvaluateDownload(Result(200, 0), counter, false, asked.Asker()), TDownloadDecision::Ok);
    // A success from a counter of 2 gives Ok and sets the counter back to 0.
    EXPECT_EQ(counter, 0);
}

TEST(EvaluateDownload, RetriesTwiceSilentlyThenAsksWithTheFailureText)
{
    struct Case {
        std::int32_t status;
        std::int32_t socketError;
        const char *caption; // empty: abort without asking
        const char *text;
    };
    // 404 and 301 mean a wrong URL, and 500 is an unknown error. Socket errors 10060, 11001 and
    // 10054 each have their own text. Status 200 with socket error -1 is a failed connection, and
    // -2 is a size mismatch that quotes both sizes. 0 with 0 aborts without asking.
    const Case cases[] = {
        {404, 0, "Invalid URL", "The URL provided is incorrect, or the file has been moved"},
        {301, 0, "Invalid URL", "The URL provided is incorrect, or the file has been moved"},
        {500, 0, "Unknown error occured", "Unable to complete requested operation"},
        {0, 10060, "Update file error", "Operation timed out"},
        {0, 11001, "Update file error", "Host not found"},
        {0, 10054, "Update file error", "Internet connection failed"},
        {200, -1, "Update file error", "Internet connection failed"},
        {200, -2, "Update file error",
         "The size of Pelagon.4.1.zip does not match the update index: 5 bytes received, 6 bytes listed"},
        {0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        Asked asked;
        asked.Answer = TDownloadDecision::Ignore;
        int counter = 0;
        const rDownloadResult2 result = Result(c.status, c.socketError);
        // From a counter of 0, the first two failures return Retry without asking.
        EXPECT_EQ(EvaluateDownload(result, counter, false, asked.Asker()), TDownloadDecision::Retry);
        EXPECT_EQ(EvaluateDownload(result, counter, false, asked.Asker()), TDownloadDecision::Retry);
        EXPECT_TRUE(asked.Questions.empty());
        // The third failure asks once and returns the user's answer, which here is Ignore.
        const TDownloadDecision third = EvaluateDownload(result, counter, false, asked.Asker());
        if (*c.caption == 0) {
            EXPECT_EQ(third, TDownloadDecision::Abort);
            EXPECT_TRUE(asked.Questions.empty());
            continue;
        }
        EXPECT_EQ(third, TDownloadDecision::Ignore);
        ASSERT_EQ(asked.Questions.size(), 1u);
        EXPECT_EQ(asked.Questions[0].Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(asked.Questions[0].Text, QString::fromLatin1(c.text));
    }
}

TEST(EvaluateDownload, AnAbortNeverAsksAndASilentPassIgnores)
{
    Asked asked;
    int counter = 0;
    // A user's abort ends at once, without a retry or a question.
    EXPECT_EQ(EvaluateDownload(Result(0, SocketAborted), counter, false, asked.Asker()), TDownloadDecision::Abort);
    EXPECT_TRUE(asked.Questions.empty());

    const rDownloadResult2 missing = Result(404, 0);
    // When silent, the first two failures still retry, and the third ignores without asking and
    // sets the counter back to 0.
    EvaluateDownload(missing, counter, true, asked.Asker());
    EvaluateDownload(missing, counter, true, asked.Asker());
    EXPECT_EQ(EvaluateDownload(missing, counter, true, asked.Asker()), TDownloadDecision::Ignore);
    EXPECT_TRUE(asked.Questions.empty());
    EXPECT_EQ(counter, 0);
}

TEST(EvaluateDownload, ARetryTheUserAskedForAsksAgainOnTheNextFailure)
{
    Asked asked;
    asked.Answer = TDownloadDecision::Retry;
    int counter = 2;
    // From a counter of 2, each failure asks. When the user answers Retry, that answer is returned
    // and the next failure asks again.
    EXPECT_EQ(EvaluateDownload(Result(404, 0), counter, false, asked.Asker()), TDownloadDecision::Retry);
    EXPECT_EQ(EvaluateDownload(Result(404, 0), counter, false, asked.Asker()), TDownloadDecision::Retry);
    EXPECT_EQ(asked.Questions.size(), 2u);
}

} // namespace
} // namespace pelagon
