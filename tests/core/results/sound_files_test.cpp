/*
 * Checks the fixed 284-byte binary layout of a sound set record through encode and decode, and the
 * capacities of its name fields. It also checks what reset does to a record and how save and load
 * behave with missing, repeated, partial and empty files. Finally it checks how the count line of
 * a sound file is checked and rewritten, and when the file is left alone.
 */
#include "core/results/sound_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Returns a marker text for an unreadable file, so a file that should exist but does not fails a
// comparison instead of matching empty contents.
QByteArray ReadOrMissing(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT inside a void helper only ends this helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TSscRecord SampleRecord()
{
    TSscRecord record;
    record.Valid = 1;
    record.Header[0] = 0xAA;
    record.Header[20] = 0xBB;
    record.Word = 0x1234;
    record.Long = 0x89ABCDEF;
    record.Name = "sound set";
    record.Byte = 7;
    record.FilePresent = {1, 0, 1, 0};
    record.FileNames = {"12S0001.SSD", "", "12S0001.SFS", ""};
    record.Counters32 = {10, 20, 30, 40};
    record.Counters16 = {1, 2, 3, 4};
    return record;
}

TEST(SscRecord, HasTheFileLayout)
{
    // The offsets below follow from the layout: Valid at 0, a 21-byte header from 1, little-endian
    // Word at 22 and Long at 24, and the Name as a length byte plus 20 bytes at 28. Then come the
    // Byte at 49 and the flags at 50, four file names of a length byte plus 50 bytes each from 54
    // (105, 156, 207), the 32-bit counters from 260 and the 16-bit counters from 276.
    const QByteArray bytes = EncodeSscRecord(SampleRecord());
    ASSERT_EQ(bytes.size(), 284);
    EXPECT_EQ(std::uint8_t(bytes[0]), 1);
    EXPECT_EQ(std::uint8_t(bytes[1]), 0xAA);
    EXPECT_EQ(std::uint8_t(bytes[21]), 0xBB);
    EXPECT_EQ(bytes.mid(22, 2), QByteArray("\x34\x12", 2));
    EXPECT_EQ(bytes.mid(24, 4), QByteArray("\xEF\xCD\xAB\x89", 4));
    EXPECT_EQ(bytes.mid(28, 10), QByteArray("\x09sound set", 10));
    EXPECT_EQ(std::uint8_t(bytes[49]), 7);
    EXPECT_EQ(bytes.mid(50, 4), QByteArray("\x01\x00\x01\x00", 4));
    EXPECT_EQ(bytes.mid(54, 12), QByteArray("\x0B" "12S0001.SSD"));
    // The empty second file name still takes its 51 bytes, holding a zero length byte.
    EXPECT_EQ(std::uint8_t(bytes[105]), 0);
    EXPECT_EQ(bytes.mid(156, 12), QByteArray("\x0B" "12S0001.SFS"));
    EXPECT_EQ(bytes.mid(260, 4), QByteArray("\x0A\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(272, 4), QByteArray("\x28\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(276, 2), QByteArray("\x01\x00", 2));
    EXPECT_EQ(bytes.mid(282, 2), QByteArray("\x04\x00", 2));
    EXPECT_EQ(DecodeSscRecord(bytes.constData()), SampleRecord());
}

TEST(SscRecord, LongNamesAreCutToTheirCapacity)
{
    TSscRecord record;
    // 30 characters against a capacity of 20 and 60 against 50, so both come back cut to their
    // capacity.
    record.Name = QByteArray(30, 'n');
    record.FileNames[3] = QByteArray(60, 'f');
    const TSscRecord back = DecodeSscRecord(EncodeSscRecord(record).constData());
    EXPECT_EQ(back.Name, QByteArray(20, 'n'));
    EXPECT_EQ(back.FileNames[3], QByteArray(50, 'f'));
}

TEST(SscRecord, ResetClearsTheSetAndCountsFromOne)
{
    TSscRecord record = SampleRecord();
    ResetSscRecord(record);
    EXPECT_EQ(record.Valid, 0);
    EXPECT_EQ(record.Word, 0);
    EXPECT_EQ(record.Long, 0u);
    EXPECT_TRUE(record.Name.isEmpty());
    EXPECT_EQ(record.FilePresent, (std::array<std::uint8_t, 4>{}));
    EXPECT_TRUE(record.FileNames[0].isEmpty());
    // After reset both counter arrays hold 1 in every slot, not 0.
    EXPECT_EQ(record.Counters32, (std::array<std::uint32_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(record.Counters16, (std::array<std::uint16_t, 4>{1, 1, 1, 1}));
}

TEST(SscFile, SavedAndLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12S0001.SSC"));
    TSscRecord record = SampleRecord();
    // Loading a file that does not exist fails and leaves the record as it was.
    EXPECT_FALSE(LoadSscFile(path, record));
    EXPECT_EQ(record, SampleRecord());

    ASSERT_TRUE(SaveSscFile(path, SampleRecord()));
    EXPECT_EQ(ReadOrMissing(path).size(), 284);
    TSscRecord loaded;
    EXPECT_TRUE(LoadSscFile(path, loaded));
    EXPECT_EQ(loaded, SampleRecord());

    // The last of several records counts; a partial record after it does not.
    TSscRecord second = SampleRecord();
    second.Valid = 0;
    WriteAll(path, EncodeSscRecord(SampleRecord()) + EncodeSscRecord(second) + QByteArray(100, '\1'));
    // The second record has Valid 0, so the load reports false even though that record is read;
    // the 100 trailing bytes are less than one 284-byte record and are ignored.
    EXPECT_FALSE(LoadSscFile(path, loaded));
    EXPECT_EQ(loaded, second);

    WriteAll(path, QByteArray());
    // An empty file holds no whole record, so the load fails.
    EXPECT_FALSE(LoadSscFile(path, loaded));
    EXPECT_EQ(loaded.Counters16[0], 1);
}

TEST(SoundFileCount, ARightCountLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12S0001.SFS"));
    // The count 3 matches the three data lines after the header, so nothing is rewritten and the
    // call still succeeds.
    const QByteArray text = "3\r\n1.5\r\nheader\r\n10\t1\r\n11\t2\r\n12\t3\r\n";
    WriteAll(path, text);
    EXPECT_TRUE(FixSoundFileCount(path));
    EXPECT_EQ(ReadOrMissing(path), text);
}

TEST(SoundFileCount, AWrongCountIsRewrittenWithTheTotalScaled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12S0001.SFS"));
    WriteAll(dir.filePath(QStringLiteral("x12S0001.SFS")), "left over");
    // The count 4 is wrong for two data lines: the count becomes 2, the total is scaled to 10 × 2
    // / 4 = 5, and the header line is emptied.
    WriteAll(path, "4\r\n10\r\nheader\r\n10\t1\r\n11\t2\r\n");
    EXPECT_TRUE(FixSoundFileCount(path));
    EXPECT_EQ(ReadOrMissing(path), "2\r\n5\r\n\r\n10\t1\r\n11\t2\r\n");
    // A leftover file named with an x before the sound file name is removed by the rewrite.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x12S0001.SFS"))));

    // The decimal comma and the bare LF line ends are kept: 2,5 × 3 / 4 gives 1,875.
    WriteAll(path, "4\n2,5\nheader\n1\n2\n3\n");
    EXPECT_TRUE(FixSoundFileCount(path));
    EXPECT_EQ(ReadOrMissing(path), "3\n1,875\n\n1\n2\n3\n");
}

TEST(SoundFileCount, AFileThatCannotBeReadOrUnderstoodStays)
{
    QTemporaryDir dir;
    EXPECT_FALSE(FixSoundFileCount(dir.filePath(QStringLiteral("missing.SFS"))));
    const QString path = dir.filePath(QStringLiteral("bad.SFS"));
    // A count that is not a number, a file with only the count line, and a total that is not a
    // number each make the call fail with the file untouched.
    for (const QByteArray &text : {QByteArray("many\r\n1\r\nx\r\n1\r\n"), QByteArray("1\r\n"), QByteArray("2\r\nabc\r\nx\r\n")}) {
        WriteAll(path, text);
        EXPECT_FALSE(FixSoundFileCount(path)) << text.toStdString();
        EXPECT_EQ(ReadOrMissing(path), text);
    }
}

} // namespace
} // namespace pelagon
