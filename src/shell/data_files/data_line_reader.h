#pragma once

#include "platform/large_arrays.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class QIODevice;

namespace pelagon {

// A file that goes beyond what any result file of the program holds (a line
// too long, a row with too many values): reading on would only fill the
// memory, so the reading stops there.
class EDataFileLimit : public std::runtime_error {
public:
    explicit EDataFileLimit(const std::string &what, int line = 0) : std::runtime_error(what), Line(line) {}
    // 1-based line of the file; 0 while the thrower does not know it.
    int Line;
};

// Lines of a text file read in large blocks, without a copy per line. Lines
// end with LF or CR LF; the last line may lack its end. A line is valid
// until the next call of Next.
class TDataLineReader {
public:
    // Reads from an open device the reader does not own.
    explicit TDataLineReader(QIODevice &device);
    // The same over bytes in memory.
    explicit TDataLineReader(std::string_view bytes);
    ~TDataLineReader();
    TDataLineReader(const TDataLineReader &) = delete;
    TDataLineReader &operator=(const TDataLineReader &) = delete;

    // Starts over at the first line: the lines already given come again.
    // Throws EKelvaraError when the device cannot go back to the start.
    void Rewind();

    // False at the end of the file. Throws EKelvaraError when the device
    // fails, EDataFileLimit at a line longer than MaxLineBytes.
    bool Next(std::string_view &line);

    // Far above any header or data line (a row of a thousand values is some
    // 30 KB).
    static constexpr std::size_t MaxLineBytes = std::size_t{1} << 20;
    // 1-based number of the line Next gave last.
    int LineNumber() const { return lineNumber_; }
    // Bytes read up to and with the line Next gave last, and the bytes left
    // after it (as far as the device knows its size).
    std::int64_t BytesRead() const { return dropped_ + static_cast<std::int64_t>(pos_) - start_; }
    std::int64_t BytesLeft() const;

private:
    bool Fill();

    QIODevice *device_ = nullptr;
    // Never cleared: only the bytes read into it are ever looked at.
    TLargeBuffer buffer_;
    std::string_view memory_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    int lineNumber_ = 0;
    // Device offsets: where reading started, and of the buffer's first byte.
    std::int64_t start_ = 0;
    std::int64_t dropped_ = 0;
};

} // namespace pelagon
