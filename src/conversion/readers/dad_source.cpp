#include "conversion/readers/dad_source.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace pelagon {

TDadLine ParseDadLine(const char *first, const char *last, std::int32_t &value)
{
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    while (last != first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r'))
        --last;
    if (first == last)
        return TDadLine::Bad;
    // from_chars takes no '+'; a leading '+' is still an integer.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    std::int32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc() || ptr != last)
        return TDadLine::Bad;
    value = parsed;
    return TDadLine::Value;
}

TDadSource::~TDadSource()
{
    Close();
}

bool TDadSource::Open(const QString &path, int *error)
{
    Close();
    const QFileInfo info(path);
    if (info.isDir()) {
        if (error)
            *error = EISDIR;
        return false;
    }
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file_) {
        if (error)
            *error = errno;
        return false;
    }
    // A block, or the file and a byte when it is shorter (4 KB at least): a
    // short download needs no megabyte cleared for it. Fill grows it as it
    // reads on.
    constexpr std::size_t SmallestBlock = 4096;
    const auto size = static_cast<std::size_t>(std::max<qint64>(info.size(), 0));
    buffer_.resize(std::clamp(size + 1, SmallestBlock, BlockSize));
    return true;
}

void TDadSource::OpenBytes(std::string_view bytes)
{
    Close();
    buffer_.assign(bytes.begin(), bytes.end());
    end_ = buffer_.size();
    memory_ = true;
    eof_ = true;
}

void TDadSource::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    memory_ = false;
    eof_ = false;
    buffer_.clear();
    begin_ = end_ = 0;
    badLines_ = 0;
}

// Keeps the unread rest at the front and reads a block after it; false when
// nothing more could be read.
bool TDadSource::Fill()
{
    if (eof_ || !file_)
        return false;
    const std::size_t rest = end_ - begin_;
    if (begin_ > 0 && rest > 0)
        std::memmove(buffer_.data(), buffer_.data() + begin_, rest);
    begin_ = 0;
    end_ = rest;
    if (buffer_.size() - end_ < std::min(buffer_.size(), BlockSize) / 2)
        buffer_.resize(buffer_.size() * 2);
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool TDadSource::AtEnd()
{
    return begin_ == end_ && !Fill();
}

TDadLine TDadSource::NextSlow(std::int32_t &value)
{
    if (AtEnd())
        return TDadLine::End;
    for (;;) {
        const char *first = buffer_.data() + begin_;
        const char *stop = buffer_.data() + end_;
        const auto *lf = static_cast<const char *>(std::memchr(first, '\n', static_cast<std::size_t>(stop - first)));
        if (lf) {
            begin_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
            return Counted(ParseDadLine(first, lf, value));
        }
        // The last line may lack its line feed; otherwise read on.
        if (!Fill()) {
            begin_ = end_;
            return Counted(ParseDadLine(first, stop, value));
        }
    }
}

} // namespace pelagon
