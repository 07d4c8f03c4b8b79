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
// Close answer false. A write the system cut short (a full disk) leaves the
// file with the whole lines it took, never a line cut in two.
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
    // Flushes, syncs to disk and closes; true when every byte reached the
    // file. A sync or close that fails is a write error like any other.
    bool Close();
    bool Failed() const { return failed_; }
    // What failed, the file and the system's reason.
    const QString &ErrorText() const { return errorText_; }
    // Bytes handed to Append since Create, and those of them whose lines
    // are whole in the file.
    std::int64_t BytesAppended() const { return appended_; }
    std::int64_t BytesWritten() const { return written_; }

private:
    bool WriteOut();
    void KeepWholeLines(std::size_t done);
    void Fail(const QString &what, int error);

    int fd_ = -1;
    QString path_;
    QString errorText_;
    std::string buffer_;
    bool failed_ = false;
    std::int64_t appended_ = 0;
    std::int64_t written_ = 0;
    std::int64_t fileSize_ = 0;
};

} // namespace pelagon
