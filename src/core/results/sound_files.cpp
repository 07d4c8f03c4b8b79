/*
 * Reads, writes and repairs two kinds of sound-recorder files: the 284-byte .SSC set record and
 * the line count of a sound data text file. EncodeSscRecord and DecodeSscRecord map each record
 * field to a fixed little-endian offset, using the PutLE/GetLE and length-prefixed short-string
 * helpers. LoadSscFile resets the record and then decodes the file's last whole record.
 * SaveSscFile writes one encoded record through a FileWriter and reports its commit.
 * FixSoundFileCount splits the text by the file's own line end and rewrites the two header lines
 * only when the stated count is wrong.
 */
#include "core/results/sound_files.h"

#include "platform/file_writer.h"
#include "platform/format_float.h"
#include "platform/number_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <string_view>

namespace pelagon {

namespace {

// The name takes a length byte plus 20 characters (28..48), which puts Byte at 49.
constexpr int NameCapacity = 20;
constexpr int FileNameCapacity = 50;
// The slots are 51 bytes apart (length byte plus 50 characters), e.g. 54 + 51 = 105. The last one
// ends at 257, so bytes 258 and 259 are never written and stay zero when encoding.
constexpr std::array<std::size_t, 4> FileNameOffsets{54, 105, 156, 207};

// Writes the low byte first: value 0x1234 with size 2 gives 0x34 at at and 0x12 at at+1. The
// caller keeps at+size within bytes.
void PutLE(QByteArray &bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[static_cast<qsizetype>(at) + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLE(const char *bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    // Reads from the highest byte down, so each left shift moves earlier bytes up: 0x34, 0x12
    // gives 0x1234. The uint8_t cast keeps a negative char from spreading set bits.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void PutShortString(QByteArray &bytes, std::size_t at, const QByteArray &text, int capacity)
{
    // The text is cut to capacity, so the length byte never exceeds the slot. Bytes past the kept
    // length are left as they were.
    const QByteArray kept = text.left(capacity);
    bytes[static_cast<qsizetype>(at)] = static_cast<char>(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        bytes[static_cast<qsizetype>(at) + 1 + i] = kept[i];
}

QByteArray GetShortString(const char *bytes, std::size_t at, int capacity)
{
    // A stored length above capacity is clamped: a length byte of 200 in a 50-character slot reads
    // 50 bytes, so the read stays within the slot.
    const int length = std::min<int>(static_cast<std::uint8_t>(bytes[at]), capacity);
    return QByteArray(bytes + at + 1, length);
}

// Lines without their ends; the end of the first line tells which end the file uses.
QList<QByteArray> SplitLines(const QByteArray &text, QByteArray &lineEnd)
{
    // Any CR LF anywhere in the text makes CR LF the line end used for the rewrite.
    lineEnd = text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = text.split('\n');
    // A final newline leaves one empty element; dropping it keeps "3\n" from counting an extra
    // line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Stripping the CR keeps CR LF files from carrying a stray CR into the parsed values or the
    // copied data lines.
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace

QByteArray EncodeSscRecord(const TSscRecord &record)
{
    // The buffer starts as zeros, so gaps and unused string bytes are written as zero.
    QByteArray bytes(static_cast<qsizetype>(SscRecordSize), '\0');
    bytes[0] = static_cast<char>(record.Valid);
    for (std::size_t i = 0; i < record.Header.size(); ++i)
        bytes[static_cast<qsizetype>(1 + i)] = static_cast<char>(record.Header[i]);
    PutLE(bytes, 22, record.Word, 2);
    PutLE(bytes, 24, record.Long, 4);
    PutShortString(bytes, 28, record.Name, NameCapacity);
    bytes[49] = static_cast<char>(record.Byte);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[static_cast<qsizetype>(50 + i)] = static_cast<char>(record.FilePresent[i]);
        PutShortString(bytes, FileNameOffsets[i], record.FileNames[i], FileNameCapacity);
        PutLE(bytes, 260 + 4 * i, record.Counters32[i], 4);
        PutLE(bytes, 276 + 2 * i, record.Counters16[i], 2);
    }
    return bytes;
}

TSscRecord DecodeSscRecord(const char *bytes)
{
    TSscRecord record;
    // Mirrors EncodeSscRecord offset for offset; the caller must supply SscRecordSize readable
    // bytes.
    record.Valid = static_cast<std::uint8_t>(bytes[0]);
    for (std::size_t i = 0; i < record.Header.size(); ++i)
        record.Header[i] = static_cast<std::uint8_t>(bytes[1 + i]);
    record.Word = static_cast<std::uint16_t>(GetLE(bytes, 22, 2));
    record.Long = static_cast<std::uint32_t>(GetLE(bytes, 24, 4));
    record.Name = GetShortString(bytes, 28, NameCapacity);
    record.Byte = static_cast<std::uint8_t>(bytes[49]);
    for (std::size_t i = 0; i < 4; ++i) {
        record.FilePresent[i] = static_cast<std::uint8_t>(bytes[50 + i]);
        record.FileNames[i] = GetShortString(bytes, FileNameOffsets[i], FileNameCapacity);
        record.Counters32[i] = static_cast<std::uint32_t>(GetLE(bytes, 260 + 4 * i, 4));
        record.Counters16[i] = static_cast<std::uint16_t>(GetLE(bytes, 276 + 2 * i, 2));
    }
    return record;
}

void ResetSscRecord(TSscRecord &record)
{
    record.Valid = 0;
    record.Word = 0;
    record.Long = 0;
    record.Name.clear();
    record.FilePresent.fill(0);
    for (QByteArray &name : record.FileNames)
        name.clear();
    // Header and Byte are left untouched by the reset, while the eight counters start at 1, not 0.
    record.Counters32.fill(1);
    record.Counters16.fill(1);
}

bool LoadSscFile(const QString &fileName, TSscRecord &record)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The reset comes only after a successful read, so a file shorter than one record returns a
    // reset record and false.
    ResetSscRecord(record);
    // A trailing partial record is ignored: 600 bytes hold 2 whole records, and the second is
    // decoded from offset 284.
    const std::size_t records = static_cast<std::size_t>(bytes.size()) / SscRecordSize;
    if (records > 0)
        record = DecodeSscRecord(bytes.constData() + (records - 1) * SscRecordSize);
    return record.Valid != 0;
}

bool SaveSscFile(const QString &fileName, const TSscRecord &record)
{
    FileWriter writer;
    if (!writer.open(fileName))
        return false;
    writer.append(EncodeSscRecord(record));
    return writer.commit();
}

bool FixSoundFileCount(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();

    QByteArray lineEnd;
    const QList<QByteArray> lines = SplitLines(text, lineEnd);
    // The count, the total and the text line must all be present; a shorter file is not
    // understood.
    if (lines.size() < 3)
        return false;
    bool countOk = false;
    const qlonglong count = lines[0].trimmed().toLongLong(&countOk);
    QByteArray totalText = lines[1].trimmed();
    // The separator is remembered so the rewritten total keeps the file's comma decimal.
    const bool commaDecimal = totalText.contains(',');
    totalText.replace(',', '.');
    // A finite total only: "nan" or "inf" would be scaled into the file.
    long double total = 0;
    const bool totalOk =
        ReadFiniteNumber(std::string_view(totalText.constData(), static_cast<std::size_t>(totalText.size())), total);
    if (!countOk || !totalOk)
        return false;

    const qlonglong dataLines = lines.size() - 3;
    // A correct count leaves the file untouched, not even rewritten.
    if (dataLines == count)
        return true;

    // A stated count of 0 gives no per-line share to scale by; the total stays.
    const long double newTotal = count > 0 ? dataLines * (total / count) : total;
    QString totalOut = FloatToStr(newTotal);
    if (commaDecimal)
        totalOut.replace(u'.', u',');

    // An older working copy of the repair would otherwise survive it.
    const QFileInfo info(fileName);
    // Deletes "x" plus the file's name in the same folder; whether the removal succeeded is not
    // checked.
    QFile::remove(info.dir().filePath(QStringLiteral("x") + info.fileName()));

    FileWriter writer;
    if (!writer.open(fileName))
        return false;
    writer.setLineEnd(std::string_view(lineEnd.constData(), static_cast<std::size_t>(lineEnd.size())));
    writer.appendLine(QByteArray::number(dataLines));
    writer.appendLine(totalOut);
    // The third line is written empty, so the original text is dropped.
    writer.endLine();
    // Data lines are copied exactly as read, each ended with the chosen line end.
    for (qsizetype i = 3; i < lines.size(); ++i)
        writer.appendLine(lines[i]);
    return writer.commit();
}

} // namespace pelagon
