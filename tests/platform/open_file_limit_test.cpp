#include "platform/file_writer.h"
#include "platform/open_file_limit.h"
#include "support/file_handles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pelagon {
namespace {

using test::FreeHandles;
using test::ScopedFreeHandleRun;
using test::ScopedOpenFileLimit;

// A set's writers hold their files open until it lands; under a limit that
// cannot hold it, the writer that would take one of the last handles is
// refused in the system's words, naming its file, and leaves nothing behind,
// while handles are left for the box and the log that tell of it.
TEST(OpenFileLimitTest, AWriterThatFindsOnlyTheKeptHandlesIsRefusedInTheSystemsWords)
{
    struct Case {
        const char *Name;
        // Handles free above those open when the limit is set.
        int Room;
        int Opened;
    };
    const Case cases[] = {
        {"room for three beyond the kept handles", KeptFreeHandles + 3, 3},
        {"one short of the kept handles", KeptFreeHandles - 1, 0},
        {"no handle left at all: the system's own refusal", 0, 0},
    };
    // The sanitizer's type check opens a handle of its own the first time it
    // meets a type; a writer that fails to open shows it the file's type
    // while handles are free.
    EXPECT_FALSE(FileWriter().open(QStringLiteral("/nonexistent-folder/R.DAT")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        std::vector<std::unique_ptr<FileWriter>> writers;
        QString refused;
        QString text;
        QString reason;
        int freeAfter = 0;
        {
            const ScopedFreeHandleRun run(c.Room + 1);
            ScopedOpenFileLimit limit(static_cast<rlim_t>(run.Start() + c.Room));
            ASSERT_TRUE(limit.Set());
            for (int i = 0; i < c.Opened + 1; ++i) {
                auto writer = std::make_unique<FileWriter>();
                const QString path = folder.filePath(QStringLiteral("R%1.DAT").arg(i));
                if (!writer->open(path)) {
                    refused = path;
                    text = writer->errorText();
                    reason = writer->errorReason();
                    break;
                }
                writers.push_back(std::move(writer));
            }
            freeAfter = FreeHandles(KeptFreeHandles);
        }
        EXPECT_EQ(static_cast<int>(writers.size()), c.Opened);
        ASSERT_EQ(refused, folder.filePath(QStringLiteral("R%1.DAT").arg(c.Opened)));
        EXPECT_EQ(text, "Cannot create file \"" + refused + "\": Too many open files");
        EXPECT_EQ(reason, "Too many open files");
        if (c.Room >= KeptFreeHandles) {
            EXPECT_EQ(freeAfter, KeptFreeHandles) << "handles left to tell of the refusal";
        }
        writers.clear();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A whole-file write among the last handles keeps the older file.
TEST(OpenFileLimitTest, AWholeFileWriteAmongTheKeptHandlesKeepsTheOlderFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("R.MIT"));
    ASSERT_TRUE(WriteWholeFile(path, QByteArray("older")));
    QString error;
    bool written = true;
    {
        const ScopedFreeHandleRun run(KeptFreeHandles + 1);
        ScopedOpenFileLimit limit(static_cast<rlim_t>(run.Start() + KeptFreeHandles));
        ASSERT_TRUE(limit.Set());
        written = WriteWholeFile(path, QByteArray("newer"), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Cannot create file \"" + path + "\": Too many open files");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "older");
}

// Below the least limit the program starts with, it says which limit is in
// force and what to do; from it on, nothing.
TEST(OpenFileLimitTest, TheRefusalToStartNamesTheLimitInForceAndTheLeastOneNeeded)
{
    ASSERT_GE(OpenFileLimit(), static_cast<std::uint64_t>(MinimumOpenFiles)) << "the test's own limit is too low";
    {
        ScopedOpenFileLimit limit(MinimumOpenFiles - 1);
        ASSERT_TRUE(limit.Set());
        EXPECT_EQ(OpenFileLimit(), 255u);
        EXPECT_EQ(OpenFileLimitRefusal(),
                  "The system lets this program have only 255 files open at a time; it needs at least 256, as a "
                  "conversion holds each new result file open until the whole set is in place.\rRaise the limit on "
                  "open files (ulimit -n 256 or more in the shell that starts the program) and start it again.");
    }
    {
        ScopedOpenFileLimit limit(MinimumOpenFiles);
        ASSERT_TRUE(limit.Set());
        EXPECT_EQ(OpenFileLimitRefusal(), QString());
    }
}

} // namespace
} // namespace pelagon
