// Reads arbitrary bytes as the record of an interrupted update: a record
// read writes back to bytes that read the same; and restoring from it, in an
// updates folder of a few entries beside a program, neither crashes nor
// touches anything outside the scratch folder: a record that could not be
// restored stays, any other goes.
#include "shell/update/update_apply.h"
#include "shell/update/update_record.h"

#include "record_reads_back.h"
#include "scratch_folder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    fuzz::CheckRecord(condition, "update_record", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::TScratchFolder folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    fuzz::CheckRecordReadsBack("update_record", bytes, ParseUpdateRecord, UpdateRecordBytes);

    // An apply ended half-way: a.txt new, b kept aside, the program's new
    // copy waiting.
    folder.Clear();
    const QString updates = folder.filePath(QStringLiteral("updates"));
    const QString exe = folder.filePath(QStringLiteral("bin/pelagon"));
    folder.Put(updates + QStringLiteral("/a.txt"), "new a");
    folder.Put(updates + QStringLiteral("/staging/b"), "new b");
    folder.Put(updates + QStringLiteral("/replaced/b"), "older b");
    folder.Put(exe, "older program");
    folder.Put(exe + QStringLiteral(".new"), "new program");
    const QString recordPath = updates + QStringLiteral("/") + QString::fromLatin1(UpdateRecordName);
    folder.Put(recordPath, bytes);
    const std::optional<TRecoveredSet> set = RecoverInterruptedUpdate(updates, exe);
    Check(set.has_value(), "a record is always looked at");
    Check(set->ProgramUpdate, "an update's restore says so");
    Check(set->RecordKept == QFile::exists(recordPath), "the record stays exactly when it is said to");
    Check(!set->Restored || !set->RecordKept, "a restored installation leaves no record");
    return 0;
}
