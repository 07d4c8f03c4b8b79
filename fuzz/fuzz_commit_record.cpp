// Reads arbitrary bytes as the record of an interrupted set commit: a
// record read writes back to bytes that read the same; and restoring from
// it, in a folder of a few files, neither crashes nor leaves the folder: a
// record that could not be restored stays, any other goes.
#include "platform/set_commit.h"

#include "scratch_folder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "commit_record fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::TScratchFolder folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString reason;
    if (const std::optional<TCommitRecord> record = ParseCommitRecord(bytes, &reason)) {
        const QByteArray written = CommitRecordBytes(*record);
        QString again;
        const std::optional<TCommitRecord> back = ParseCommitRecord(written, &again);
        Check(back.has_value(), "a record written reads back");
        Check(*back == *record, "a record written reads back the same");
    } else {
        Check(!reason.isEmpty(), "a refused record says why");
    }

    folder.Clear();
    folder.Put(folder.filePath(QStringLiteral("a")), "older a");
    folder.Put(folder.filePath(QStringLiteral("a.~1")), "older a");
    folder.Put(folder.filePath(QStringLiteral("a.~1.new")), "new a");
    folder.Put(folder.filePath(QStringLiteral("b.~2.new")), "new b");
    const QString recordPath = folder.filePath(QString::fromLatin1(CommitRecordName));
    folder.Put(recordPath, bytes);
    const std::optional<TRecoveredSet> set = RecoverInterruptedCommit(folder.path());
    Check(set.has_value(), "a record is always looked at");
    Check(set->RecordKept == QFile::exists(recordPath), "the record stays exactly when it is said to");
    Check(!set->Restored || !set->RecordKept, "a restored set leaves no record");
    return 0;
}
