#include "shell/data_files/data_line_reader.h"

#include "core/util/kelvara_utils.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string>

namespace pelagon {

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 20;

} // namespace

TDataLineReader::TDataLineReader(QIODevice &device)
    : device_(&device), start_(device.isSequential() ? 0 : device.pos()), dropped_(start_)
{
    buffer_.resize(BlockSize);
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
    if (buffer_.size() - end_ < BlockSize / 2)
        buffer_.resize(buffer_.size() * 2);
    const qint64 read =
        device_->read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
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
