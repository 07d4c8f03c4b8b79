#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The sound recorder's sound-file set (.SSC): one 284-byte record, stored as
// a file of whole records. Short strings hold at most their capacity in
// Latin-1 characters.
struct TSscRecord {
    std::uint8_t Valid = 0;                   // 0: no set
    std::array<std::uint8_t, 21> Header{};    // bytes 1..21
    std::uint16_t Word = 0;                   // at 22
    std::uint32_t Long = 0;                   // at 24
    QByteArray Name;                          // at 28, capacity 20
    std::uint8_t Byte = 0;                    // at 49
    std::array<std::uint8_t, 4> FilePresent{}; // at 50..53
    std::array<QByteArray, 4> FileNames;      // at 54, 105, 156, 207, capacity 50 each
    std::array<std::uint32_t, 4> Counters32{}; // at 260..275
    std::array<std::uint16_t, 4> Counters16{}; // at 276..283

    bool operator==(const TSscRecord &) const = default;
};

inline constexpr std::size_t SscRecordSize = 284;

QByteArray EncodeSscRecord(const TSscRecord &record);
// bytes holds at least SscRecordSize bytes.
TSscRecord DecodeSscRecord(const char *bytes);

// The valid byte, the 16- and 32-bit fields, the strings and the file flags
// become 0; the eight counters 1.
void ResetSscRecord(TSscRecord &record);
// False, with the record untouched, when the file does not exist or cannot be
// read. Otherwise the record is reset, the file's last whole record read into
// it, and the result is its valid byte.
bool LoadSscFile(const QString &fileName, TSscRecord &record);
// The record as the file's only record; false when it could not be written
// (an existing file then stays as it was).
bool SaveSscFile(const QString &fileName, const TSscRecord &record);

// A sound data file: line 1 the number of data lines, line 2 a total, line 3
// a text, then the data lines. When the count is wrong the file is rewritten
// with the right count, the total scaled to it and an empty line 3; the data
// lines stay as they are. True when the file is right afterwards; false when
// it could not be read, understood or rewritten (it then stays as it was).
bool FixSoundFileCount(const QString &fileName);

} // namespace pelagon
