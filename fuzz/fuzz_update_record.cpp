// Reads arbitrary bytes as the record of an interrupted update: a record
// read writes back to bytes that read the same, and a refused one says why.
// What follows the record's last "END\n" says what stands under each of its
// names; the restore's decisions on that are checked on a model of the
// files (restore_model.h), so no input waits for a disk.
#include "shell/update/update_record.h"

#include "record_reads_back.h"
#include "restore_model.h"

#include <cstddef>
#include <cstdint>

using namespace pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    fuzz::CheckRecordReadsBack("update_record", bytes, ParseUpdateRecord, UpdateRecordBytes);

    const qsizetype end = bytes.lastIndexOf("END\n");
    if (end < 0)
        return 0;
    QString reason;
    const std::optional<TUpdateRecord> record = ParseUpdateRecord(QByteArrayView(bytes).first(end + 4), &reason);
    if (!record)
        return 0;
    const TStepSet set = UpdateStepSet(*record, QStringLiteral("/data/updates"));
    fuzz::CheckRestorePlan("update_record", set, QByteArrayView(bytes).sliced(end + 4));
    return 0;
}
