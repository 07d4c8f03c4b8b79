#include "link/download/dad_file.h"

#include <QFile>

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
    buffer_.reserve(FlushThreshold + 256 * MaxLineLength);
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        errno = ENOENT;
    else
        fd_ = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        Fail(QStringLiteral("Cannot create"));
        return false;
    }
    return true;
}

void TDadFileWriter::Append(std::span<const std::uint8_t> bytes)
{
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
    Flush();
    if (::close(fd_) != 0 && !failed_)
        Fail(QStringLiteral("Cannot close"));
    fd_ = -1;
    buffer_.clear();
    return !failed_;
}

bool TDadFileWriter::WriteOut()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(QStringLiteral("Cannot write"));
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    buffer_.clear();
    return true;
}

void TDadFileWriter::Fail(const QString &what)
{
    const int error = errno;
    failed_ = true;
    buffer_.clear();
    errorText_ = QStringLiteral("%1 %2: %3").arg(what, path_, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace pelagon
