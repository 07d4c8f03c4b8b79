#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelagon {

// One line of a .DAD file: the byte in decimal, no leading zeros, then CR LF.
std::string_view DadLine(std::uint8_t byte);

// Writes a download into its .DAD file as the bytes arrive. The file is
// created anew under its real name and appended to, so that whatever came
// before a link was cut stays in it; lines are buffered and written in large
// blocks. The first failure is kept: later appends do nothing and Flush and
// Close answer false.
class TDadFileWriter {
public:
    TDadFileWriter() = default;
    ~TDadFileWriter();
    TDadFileWriter(const TDadFileWriter &) = delete;
    TDadFileWriter &operator=(const TDadFileWriter &) = delete;

    // Creates (or empties) the file; false with ErrorText when it cannot.
    bool Create(const QString &path);
    void Append(std::span<const std::uint8_t> bytes);
    // Writes out what is buffered.
    bool Flush();
    // Flushes and closes; true when every byte reached the file.
    bool Close();
    bool Failed() const { return failed_; }
    const QString &ErrorText() const { return errorText_; }

private:
    bool WriteOut();
    void Fail(const QString &what);

    int fd_ = -1;
    QString path_;
    QString errorText_;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace pelagon
