// Reads arbitrary bytes as the record of an interrupted set commit: a
// record read writes back to bytes that read the same; and restoring from
// it, in a folder of a few files, neither crashes nor leaves the folder: a
// record that could not be restored stays, any other goes.
#include "platform/set_commit.h"

#include "record_reads_back.h"
#include "scratch_folder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    fuzz::CheckRecord(condition, "commit_record", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::TScratchFolder folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    fuzz::CheckRecordReadsBack("commit_record", bytes, ParseCommitRecord, CommitRecordBytes);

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
