// An update's apply whose updates folder another copy of the program holds
// waits for it as every replacement of files does: told, up to the
// deadline, and then nothing of the installation is replaced.
#include "shell/update/update_apply.h"

#include "support/held_folder.h"
#include "update/file_tree.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

void WriteWaitedFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(UpdateApplyWaitTest, AnApplyWhoseFolderAnotherCopyHoldsIsRefusedAtTheDeadlineTouchingNothing)
{
    QTemporaryDir dir;
    const QString updates = dir.filePath(QStringLiteral("updates"));
    const QString exe = dir.filePath(QStringLiteral("bin/pelagon"));
    WriteWaitedFile(exe, "old program");
    WriteWaitedFile(updates + QStringLiteral("/b"), "old b");
    test::WriteZip(updates + QStringLiteral("/P.4.1.zip"), {{QStringLiteral("pelagon"), "new program"},
                                                            {QStringLiteral("b"), "new b"}});
    const QMap<QString, QByteArray> before = test::TreeOf(dir.path());
    test::THeldFolder other(updates);
    ASSERT_TRUE(other.Held());
    const test::TFolderWaitDeadline deadline(1s);
    test::TRecordingFolderWaiter waiter;
    bool restartNeeded = false;
    bool applied = true;
    QString error;
    test::RunWaitWithin(
        1s + test::WaitGrace, waiter,
        [&] {
            applied = ApplyApplicationArchive(updates, QStringLiteral("P.4.1.zip"), QStringLiteral("pelagon"), exe,
                                              restartNeeded, &error);
        },
        [&] { other.End(); });
    EXPECT_FALSE(applied);
    const QString reason = FolderWaitDeadlineText({updates, false, 1000ms, test::HeldFolderHolder});
    EXPECT_EQ(error.toStdString(),
              ("P.4.1.zip: Cannot replace files in folder \"" + updates + "\": " + reason).toStdString());
    EXPECT_EQ(waiter.Told().join(" | ").toStdString(), ("begin " + updates + " | end: " + reason).toStdString());
    EXPECT_FALSE(restartNeeded);
    // The installation as it was; the refused archive goes, as at every
    // refusal of the apply.
    QMap<QString, QByteArray> expected = before;
    expected.remove(QStringLiteral("updates/P.4.1.zip"));
    EXPECT_EQ(test::TreeOf(dir.path()), expected);
}

} // namespace
} // namespace pelagon
