#include "shell/data_files/data_line_reader.h"

#include "core/util/kelvara_utils.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string>

namespace pelagon {

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Room for the whole of a small file and one more byte, so that one read
// takes it all and the next finds the end; a large file (or one of unknown
// length) is read in blocks of one huge page, which costs one page fault.
std::size_t BufferSize(const QIODevice &device)
{
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left >= 0 && left < static_cast<qint64>(BlockSize))
            return std::max<std::size_t>(static_cast<std::size_t>(left) + 1, 4096);
    }
    return LargeBlockBytes;
}

} // namespace

TDataLineReader::TDataLineReader(QIODevice &device)
    : device_(&device), buffer_(BufferSize(device)), start_(device.isSequential() ? 0 : device.pos()),
      dropped_(start_)
{
}

TDataLineReader::TDataLineReader(std::string_view bytes) : memory_(bytes), end_(bytes.size()), eof_(true) {}

TDataLineReader::~TDataLineReader() = default;

bool TDataLineReader::Fill()
{
    // Keep the unfinished line, then read behind it; a line longer than the
    // buffer grows it.
    const std::size_t rest = end_ - pos_;
    if (pos_ > 0 && rest > 0)
        std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
    dropped_ += static_cast<std::int64_t>(pos_);
    pos_ = 0;
    end_ = rest;
    if (buffer_.size() - end_ < std::min(buffer_.size(), BlockSize) / 2) {
        TLargeBuffer larger(buffer_.size() * 2);
        std::memcpy(larger.data(), buffer_.data(), end_);
        buffer_ = std::move(larger);
    }
    const qint64 read = device_->read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
    if (read < 0)
        throw EKelvaraError(device_->errorString());
    if (read == 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(read);
    return true;
}

std::int64_t TDataLineReader::BytesLeft() const
{
    const std::int64_t buffered = static_cast<std::int64_t>(end_ - pos_);
    if (!device_ || device_->isSequential())
        return buffered;
    return buffered + std::max<std::int64_t>(device_->size() - device_->pos(), 0);
}

void TDataLineReader::Rewind()
{
    lineNumber_ = 0;
    // The buffer still holds the start while nothing has been dropped from
    // it: the lines come again without reading them twice.
    if (!device_ || dropped_ == start_) {
        pos_ = 0;
        return;
    }
    if (device_->isSequential() || !device_->seek(start_))
        throw EKelvaraError(device_->errorString());
    pos_ = 0;
    end_ = 0;
    eof_ = false;
    dropped_ = start_;
}

bool TDataLineReader::Next(std::string_view &line)
{
    const char *base = device_ ? buffer_.data() : memory_.data();
    std::size_t scanFrom = pos_;
    for (;;) {
        const void *found = scanFrom < end_ ? std::memchr(base + scanFrom, '\n', end_ - scanFrom) : nullptr;
        if (found) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(found) - base);
            std::size_t length = at - pos_;
            if (length > 0 && base[pos_ + length - 1] == '\r')
                --length;
            line = std::string_view(base + pos_, length);
            pos_ = at + 1;
            ++lineNumber_;
            return true;
        }
        if (eof_ || !device_) {
            if (pos_ >= end_)
                return false;
            std::size_t length = end_ - pos_;
            if (base[pos_ + length - 1] == '\r')
                --length;
            line = std::string_view(base + pos_, length);
            pos_ = end_;
            ++lineNumber_;
            return true;
        }
        const std::size_t scanned = end_ - pos_;
        if (scanned > MaxLineBytes)
            throw EDataFileLimit("a line of more than " + std::to_string(MaxLineBytes) + " bytes", lineNumber_ + 1);
        Fill();
        base = buffer_.data();
        scanFrom = pos_ + scanned;
    }
}

} // namespace pelagon
