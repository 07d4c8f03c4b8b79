#pragma once

#include <QString>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pelagon {

// What one line of a download gave.
enum class TDadLine : std::uint8_t {
    Value, // an integer
    Bad,   // a line that is not an integer
    End,   // no line left
};

// The lines of a .DAD download, one decimal value per line. The file is read
// in large blocks and each line is parsed in place: a download of a large
// memory has millions of lines, and this is the conversion's hot path.
// A line is an integer when, apart from blanks, tabs and a CR around it, it
// is an optional minus sign and decimal digits that fit in 32 bits.
class TDadSource {
public:
    TDadSource() = default;
    ~TDadSource();
    TDadSource(const TDadSource &) = delete;
    TDadSource &operator=(const TDadSource &) = delete;

    // Opens a file; false when it cannot be opened for reading.
    bool Open(const QString &path);
    // Reads the lines of bytes held in memory (tests, fuzzing); the bytes are copied.
    void OpenBytes(std::string_view bytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr || memory_; }

    // True when no line is left; may read the next block.
    bool AtEnd();
    // The next line; value is set only for TDadLine::Value.
    TDadLine Next(std::int32_t &value)
    {
        // The common line, digits and a line end inside the block, parsed here.
        if (begin_ < end_) {
            const char *first = buffer_.data() + begin_;
            const char *stop = buffer_.data() + end_;
            const auto *lf = static_cast<const char *>(std::memchr(first, '\n', static_cast<std::size_t>(stop - first)));
            if (lf) {
                const auto [ptr, ec] = std::from_chars(first, lf, value);
                if (ec == std::errc() && (ptr == lf || (*ptr == '\r' && ptr + 1 == lf)) && ptr != first) {
                    begin_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
                    return TDadLine::Value;
                }
            }
        }
        return NextSlow(value);
    }

    // Block size of file reads.
    static constexpr std::size_t BlockSize = 1 << 20;

private:
    TDadLine NextSlow(std::int32_t &value);
    bool Fill();

    std::FILE *file_ = nullptr;
    bool memory_ = false;
    bool eof_ = false;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unread byte
    std::size_t end_ = 0;   // one past the last byte held
};

// Parses one line (without its line feed) as a download value.
TDadLine ParseDadLine(const char *first, const char *last, std::int32_t &value);

} // namespace pelagon
