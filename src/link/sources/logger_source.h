#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pelagon {

// Something that reads one set of values; the online measurements read the
// recorder through it.
class ILoggerSource {
public:
    virtual ~ILoggerSource() = default;
    // The reply bytes, or nothing when the exchange failed.
    virtual std::vector<std::uint8_t> Read() = 0;
};

// One command byte whose reply of a fixed length is the data.
class TLoggerSource : public ILoggerSource {
public:
    TLoggerSource(std::uint8_t command, std::size_t replyLength) : command_(command), replyLength_(replyLength) {}

    std::vector<std::uint8_t> Read() override;

protected:
    // The exchange itself; the reply is then in ReceiveBuffer[1..length].
    virtual bool Exchange(std::uint8_t command, std::size_t length) = 0;

private:
    std::uint8_t command_;
    std::size_t replyLength_;
};

// The recorder waits for "U" before it sends the reply.
class TLoggerSourceAcknowledge final : public TLoggerSource {
public:
    using TLoggerSource::TLoggerSource;

protected:
    bool Exchange(std::uint8_t command, std::size_t length) override;
};

// The reply follows the command's echo at once.
class TLoggerSourceNoAcknowledge final : public TLoggerSource {
public:
    using TLoggerSource::TLoggerSource;

protected:
    bool Exchange(std::uint8_t command, std::size_t length) override;
};

std::shared_ptr<ILoggerSource> CreateLoggerSource(std::uint8_t command, std::size_t replyLength, bool acknowledge);

} // namespace pelagon
