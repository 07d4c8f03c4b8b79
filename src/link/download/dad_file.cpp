#include "link/download/dad_file.h"

#include "platform/file_writer.h"
#include "platform/write_fault.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pelagon {

namespace {

// A download of tens of megabytes costs a few hundred system calls.
constexpr std::size_t FlushThreshold = 64 * 1024;
// The longest line: "255\r\n".
constexpr std::size_t MaxLineLength = 5;

struct TLineTable {
    std::array<std::array<char, MaxLineLength>, 256> Text{};
    std::array<std::uint8_t, 256> Length{};
};

constexpr TLineTable MakeLineTable()
{
    TLineTable table;
    for (int value = 0; value < 256; ++value) {
        char digits[3]{};
        int count = 0;
        int rest = value;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        std::size_t at = 0;
        while (count > 0)
            table.Text[value][at++] = digits[--count];
        table.Text[value][at++] = '\r';
        table.Text[value][at++] = '\n';
        table.Length[value] = static_cast<std::uint8_t>(at);
    }
    return table;
}

constexpr TLineTable LineTable = MakeLineTable();

} // namespace

std::string_view DadLine(std::uint8_t byte)
{
    return {LineTable.Text[byte].data(), LineTable.Length[byte]};
}

TDadFileWriter::~TDadFileWriter()
{
    Close();
}

bool TDadFileWriter::Create(const QString &path)
{
    Close();
    path_ = path;
    failed_ = false;
    errorText_.clear();
    buffer_.clear();
    appended_ = 0;
    written_ = 0;
    fileSize_ = 0;
    buffer_.reserve(FlushThreshold + 256 * MaxLineLength);
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        errno = ENOENT;
    else
        fd_ = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        Fail(QStringLiteral("Cannot create file"), errno);
        return false;
    }
    return true;
}

void TDadFileWriter::Append(std::span<const std::uint8_t> bytes)
{
    appended_ += static_cast<std::int64_t>(bytes.size());
    if (fd_ < 0 || failed_)
        return;
    for (const std::uint8_t byte : bytes)
        buffer_.append(LineTable.Text[byte].data(), LineTable.Length[byte]);
    if (buffer_.size() >= FlushThreshold)
        WriteOut();
}

bool TDadFileWriter::Flush()
{
    if (fd_ < 0 || failed_)
        return !failed_;
    return WriteOut();
}

bool TDadFileWriter::Close()
{
    if (fd_ < 0)
        return !failed_;
    // The download takes the .DAD's name only after this: its bytes must be
    // on the disk before that, or a power cut leaves an empty .DAD where the
    // earlier one was moved aside for it. A sync or close that fails is a
    // write that failed.
    if (Flush()) {
        if (const int error = SyncToDisk(fd_, path_))
            Fail(QStringLiteral("Cannot write file"), error);
    }
    const int error = ::close(fd_) != 0 ? errno : StepFault(TFaultStep::Close, path_);
    if (error != 0 && !failed_)
        Fail(QStringLiteral("Cannot close file"), error);
    fd_ = -1;
    buffer_.clear();
    return !failed_;
}

bool TDadFileWriter::WriteOut()
{
    if (buffer_.empty())
        return true;
    std::size_t done = 0;
    int error = 0;
    const std::size_t allowed = static_cast<std::size_t>(
        WritableBytes(path_, static_cast<qint64>(buffer_.size()), &error));
    while (done < buffer_.size()) {
        const ssize_t written = allowed > done ? ::write(fd_, buffer_.data() + done, allowed - done) : -1;
        if (written < 0) {
            if (allowed > done)
                error = errno;
            if (error == EINTR)
                continue;
            KeepWholeLines(done);
            Fail(QStringLiteral("Cannot write file"), error);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    fileSize_ += static_cast<std::int64_t>(done);
    written_ = appended_;
    buffer_.clear();
    return true;
}

// The file ends with the last whole line the system took: a value cut in two
// is no value.
void TDadFileWriter::KeepWholeLines(std::size_t done)
{
    // One past the last line end the system took; npos + 1 is 0.
    const std::size_t end = std::string_view(buffer_.data(), done).rfind('\n') + 1;
    written_ = appended_ - static_cast<std::int64_t>(std::count(buffer_.begin() + static_cast<std::ptrdiff_t>(end),
                                                                buffer_.end(), '\n'));
    fileSize_ += static_cast<std::int64_t>(end);
    if (end < done) {
        // Should this fail too, the cut line stays; the count names only the whole ones.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(fileSize_));
    }
}

void TDadFileWriter::Fail(const QString &what, int error)
{
    failed_ = true;
    buffer_.clear();
    errorText_ = FileErrorText(what, path_, SystemErrorText(error));
}

} // namespace pelagon
