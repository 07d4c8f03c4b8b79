#include "shell/update/update_dialogs.h"

#include "core/test_application.h"
#include "shell/update/multi_downloader.h"
#include "support/http_responder.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace pelagon {
namespace {

TEST(TUpdateGUI, LabelsFollowTheTicksAndOkNeedsOne)
{
    test::ScopedWidgetApplication app;
    TUpdateCheckTree tree;
    tree.AddGroup(QStringLiteral("Application - Recommended update"));
    tree.AddFile(QStringLiteral("Pelagon.4.1.zip"), 0, {}, 3000);
    tree.AddGroup(QStringLiteral("Help - Optional updates"));
    tree.AddFile(QStringLiteral("M.pdf"), 45000, {}, 500);
    TUpdateGUI dialog;
    QString files;
    QString size;
    bool okAtFirst = true;
    bool okAfter = false;
    int width = 0;
    QTimer::singleShot(0, &dialog, [&] {
        okAtFirst = dialog.OkBtn->isEnabled();
        const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
        for (QCheckBox *box : boxes) {
            if (box->text().contains(QStringLiteral("B)")))
                box->click();
        }
        files = dialog.FilesLbl->text();
        size = dialog.SizeLbl->text();
        okAfter = dialog.OkBtn->isEnabled();
        width = dialog.width();
        dialog.OkBtn->click();
    });
    EXPECT_TRUE(dialog.Execute(tree, {QStringLiteral("3500"), QStringLiteral("4.1")}));
    EXPECT_FALSE(okAtFirst);
    EXPECT_EQ(files, QStringLiteral("Files Selected: 2"));
    EXPECT_EQ(size, QStringLiteral("Total Size: 3.42 KiB"));
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(width, 561); // a log of only the version line still shows
    EXPECT_EQ(tree.CheckedCount(), 2);
}

// The progress window of a pass that is still fetching (the responder holds
// the file back), with every question box it raises recorded and answered.
class ProgressWindowTest : public ::testing::Test {
protected:
    ProgressWindowTest()
    {
        server_.LateMs = 60000;
        server_.Serve(QStringLiteral("/updates/Pelagon/slow.pdf"), "x", test::HttpResponder::TFault::Late);
        TDownloadJob job;
        job.Caption = QStringLiteral("Application - Recommended update");
        job.BaseUrl = server_.BaseUrl();
        job.Files = {QStringLiteral("slow.pdf")};
        job.Tags = {1.0};
        job.Callback = [](const QByteArray *, const QString &, double) {};
        std::vector<TDownloadJob> jobs;
        jobs.push_back(std::move(job));
        downloader_ = std::make_unique<TMultiDownloader>(QStringLiteral("Receiving Updates"), false, std::move(jobs),
                                                         [](const TDownloadQuestion &) { return TDownloadDecision::Abort; });
        // The pass's real end comes only with the file, a minute on: whatever
        // ends or closes meanwhile does so on the test's own signal.
        downloader_->ConnectTimeoutMs = 2 * server_.LateMs;
        downloader_->ReadTimeoutMs = 2 * server_.LateMs;
        window_ = new TMultiDownloaderGUI(*downloader_);
        window_->show();
        downloader_->Start();
        // A question box is answered as soon as it shows.
        watch_.setInterval(5);
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            questions_.append(box->text());
            box->button(answer_)->click();
        });
        watch_.start();
    }

    ~ProgressWindowTest() override
    {
        watch_.stop();
        delete window_.data();
        // The worker may still hand a call to this thread while it ends.
        downloader_->Abort();
        EXPECT_TRUE(testing::RunUntil([this] { return !downloader_->IsRunning(); }, "the download's end"));
    }

    test::ScopedWidgetApplication app_;
    test::HttpResponder server_;
    std::unique_ptr<TMultiDownloader> downloader_;
    QPointer<TMultiDownloaderGUI> window_;
    QTimer watch_;
    QStringList questions_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
};

// The pass's end may arrive while its worker still winds down: the window
// closes at once, and asks nothing. Its end is told here while the transfer
// still waits for its file, so only that signal can have closed the window.
TEST_F(ProgressWindowTest, TheEndOfThePassClosesTheWindowWithoutAQuestion)
{
    ASSERT_TRUE(downloader_->IsRunning());
    emit downloader_->Finished(QString());
    EXPECT_TRUE(!window_ || !window_->isVisible()) << "the window outlives the end of its pass";
    EXPECT_TRUE(downloader_->IsRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions_.isEmpty()) << questions_.join(u'|').toStdString();
}

// Cancel asks while the pass runs: No keeps it running and the window open;
// Yes ends the pass, and its end closes the window.
TEST_F(ProgressWindowTest, CancelAsksAndOnlyYesEndsThePass)
{
    QPushButton *cancel = nullptr;
    for (QPushButton *button : window_->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(questions_, QStringList{QStringLiteral("Cancel operation?")});
    EXPECT_TRUE(window_ && window_->isVisible());
    EXPECT_TRUE(downloader_->IsRunning());

    answer_ = QMessageBox::Yes;
    cancel->click();
    EXPECT_EQ(questions_.size(), 2);
    EXPECT_TRUE(testing::RunUntil([this] { return !window_ || !window_->isVisible(); }, "the update window's close"));
    EXPECT_EQ(questions_.size(), 2);
}

// The pass ends while the question is open: the question goes at once, and
// so does the window when the question has gone, with nothing left to
// cancel. The end is told while the transfer still waits for its file, so
// neither can have gone for any other reason.
TEST_F(ProgressWindowTest, AnEndWhileTheQuestionIsOpenClosesBoth)
{
    watch_.stop();
    bool shown = false;
    bool questionStayed = false;
    QTimer::singleShot(0, [&] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        shown = box != nullptr;
        emit downloader_->Finished(QString());
        // Closed by the end itself, or by nobody: the user is not asked
        // again, and a question left up is answered here so the test ends.
        questionStayed = box && box->isVisible();
        if (questionStayed)
            box->reject();
    });
    QPushButton *cancel = nullptr;
    for (QPushButton *button : window_->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(questionStayed) << "the question outlives the end of the pass";
    EXPECT_TRUE(!window_ || !window_->isVisible()) << "the window outlives the question after the pass's end";
    EXPECT_TRUE(downloader_->IsRunning());
}

} // namespace
} // namespace pelagon
