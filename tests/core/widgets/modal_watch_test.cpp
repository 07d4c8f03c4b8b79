#include "support/modal_watch.h"
#include "test_application.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace pelagon {
namespace {

using testing::TModalWatch;

// The watch's patience with a window that waits for the user, in
// milliseconds on an idle machine.
constexpr int WaitingPatienceMs = TModalWatch::WaitingTurns * TModalWatch::TurnMs;

// A modal dialog nobody answers: the watch closes it once its patience has
// passed, not sooner, and the test fails naming it. Should the watch never
// close it, the test does so itself after six times the patience.
TEST(ModalWatch, AWindowNobodyAnswersIsClosedAfterItsPatienceAndTheTestFailsNamingIt)
{
    test::ScopedWidgetApplication application;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Nobody Answers"));
    bool closedByTest = false;
    QTimer::singleShot(6 * WaitingPatienceMs, &dialog, [&] {
        closedByTest = true;
        dialog.reject();
    });
    QElapsedTimer shown;
    shown.start();
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(),
                            "a window waited for the user, which the test does not answer: "
                            "\"Nobody Answers\" (QDialog); closed after 5 s");
    const qint64 elapsed = shown.elapsed();
    EXPECT_FALSE(closedByTest) << "the watch left the dialog open for " << elapsed << " ms";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(application.watch().Closed().join(u'|').toStdString(), "\"Nobody Answers\" (QDialog)");
    // Its timer turns at most every TurnMs; a coarse timer may come a little
    // early, never by a tenth.
    EXPECT_GE(elapsed, WaitingPatienceMs * 9 / 10) << "closed after " << elapsed << " ms";
}

// A window the program works in, and one the test says it answers, get the
// long patience: still up, and nothing failed, when the short one has
// passed half again; then answered.
struct TLongPatienceCase {
    const char *Name;
    const char *Title;
    bool Answered;
};

class ModalWatchLongPatience : public ::testing::TestWithParam<TLongPatienceCase> {};

TEST_P(ModalWatchLongPatience, AWindowTheProgramWorksInOrTheTestAnswersOutlivesTheShortPatience)
{
    const TLongPatienceCase &c = GetParam();
    test::ScopedWidgetApplication application;
    if (c.Answered)
        application.watch().SetAnswered(
            [](const QWidget &window) { return window.windowTitle() == QStringLiteral("Answered by the Test"); });
    QDialog dialog;
    dialog.setWindowTitle(QString::fromLatin1(c.Title));
    QTimer::singleShot(3 * WaitingPatienceMs / 2, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(application.watch().Closed().isEmpty()) << application.watch().Closed().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, ModalWatchLongPatience,
                         ::testing::Values(TLongPatienceCase{"WorkedIn", "Please Wait !", false},
                                           TLongPatienceCase{"AnsweredByTheTest", "Answered by the Test", true}),
                         [](const ::testing::TestParamInfo<TLongPatienceCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace pelagon
