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

    // Opens a file; false when it cannot be opened for reading, with the
    // system's error number in *error.
    bool Open(const QString &path, int *error = nullptr);
    // Reads the lines of bytes held in memory (tests, fuzzing); the bytes are copied.
    void OpenBytes(std::string_view bytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr || memory_; }

    // True when no line is left; may read the next block.
    bool AtEnd();
    // The next line; value is set only for TDadLine::Value.
    TDadLine Next(std::int32_t &value)
    {
        if (begin_ < end_) {
            const char *p = buffer_.data() + begin_;
            if (ParsePlain(p, buffer_.data() + end_, value)) {
                begin_ = static_cast<std::size_t>(p - buffer_.data());
                return TDadLine::Value;
            }
        }
        return NextSlow(value);
    }

    // Reads up to count lines that are plain values (digits, maybe a minus,
    // and the line end) held in the block, each stored as T; stops before the
    // first other line and at the block end. Returns how many were read; Next
    // takes the line it stopped at.
    template <typename T>
    int NextPlain(T *out, int count)
    {
        const char *p = buffer_.data() + begin_;
        const char *const stop = buffer_.data() + end_;
        int n = 0;
        std::int32_t value = 0;
        while (n < count && ParsePlain(p, stop, value))
            out[n++] = static_cast<T>(value);
        begin_ = static_cast<std::size_t>(p - buffer_.data());
        return n;
    }

    // The lines not an integer met since the source was opened: the readers
    // take a stand-in value for each, which the conversion report counts.
    std::int64_t BadLines() const { return badLines_; }

    // Block size of file reads.
    static constexpr std::size_t BlockSize = 1 << 20;

private:
    // The common line parsed in place, without looking for its end first:
    // true (p past the line feed) when the digits end at "\n" or "\r\n"
    // inside the block. Any other line, or one running to the block end, is
    // left to NextSlow, which finds the line end and reads on.
    static bool ParsePlain(const char *&p, const char *stop, std::int32_t &value)
    {
        std::int32_t parsed = 0;
        const auto [ptr, ec] = std::from_chars(p, stop, parsed);
        if (ec != std::errc() || ptr == stop)
            return false;
        if (*ptr == '\n') {
            p = ptr + 1;
        } else if (*ptr == '\r' && ptr + 1 != stop && ptr[1] == '\n') {
            p = ptr + 2;
        } else {
            return false;
        }
        value = parsed;
        return true;
    }

    TDadLine NextSlow(std::int32_t &value);
    bool Fill();
    TDadLine Counted(TDadLine line)
    {
        if (line == TDadLine::Bad)
            ++badLines_;
        return line;
    }

    std::FILE *file_ = nullptr;
    bool memory_ = false;
    bool eof_ = false;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unread byte
    std::size_t end_ = 0;   // one past the last byte held
    std::int64_t badLines_ = 0;
};

// Parses one line (without its line feed) as a download value.
TDadLine ParseDadLine(const char *first, const char *last, std::int32_t &value);

} // namespace pelagon
