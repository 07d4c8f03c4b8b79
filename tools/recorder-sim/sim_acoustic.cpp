/*
 * Plays the acoustic transmitter (type 33) and receiver (type 34) on the far end of the line.
 * Receive runs a phase machine: a command byte is echoed by Start, the PC's "U" leads to
 * AfterAccept, and then a fixed-length write with each byte echoed and acknowledged, a paged
 * measurement download (MesStart, SendPage), or a timed stream begins. Once the receiver's stream
 * runs, TakeStreamBytes hands out the packages that are due. All of them build their measurements
 * with SimAcousticPackage.
 */
#include "recorder-sim/sim_acoustic.h"

#include "core/images/checksums.h"

#include <algorithm>
#include <cmath>

namespace pelagon::sim {

namespace {

constexpr std::uint8_t Wake = 0x00;
constexpr std::uint8_t Accept = 0x55;
constexpr std::uint8_t Again = 0x33;
constexpr std::uint8_t Configure = 0x14;
constexpr std::uint8_t TransmitMes = 0x29;
constexpr std::uint8_t Poll = 0x28;
constexpr std::uint8_t MesStart = 0x2A;
constexpr std::uint8_t StreamPackages = 0x01;
constexpr std::uint8_t StreamSingleBytes = 0x02;
constexpr int LastNumber = 0x3FFF;

constexpr std::size_t PageData = 256;
constexpr std::size_t MaxPages = 341;
constexpr std::size_t SkippedPage = 85;

// The transmitter's mode commands, and which of them keep sending.
constexpr std::array<std::uint8_t, 10> TxModes{0x02, 0x03, 0x1F, 0x20, 0x23, 0x24, 0x25, 0x26, 0x21, 0x22};
constexpr std::array<std::uint8_t, 5> TxTrains{0x03, 0x20, 0x24, 0x26, 0x22};

template <std::size_t N>
bool In(const std::array<std::uint8_t, N> &set, std::uint8_t byte)
{
    return std::find(set.begin(), set.end(), byte) != set.end();
}

} // namespace

// Packs a 4-bit id, a 14-bit number and two 11-bit halved values into six bytes. Bytes 0 to 4
// carry the top bit; the last byte carries 0x20 instead. Odd values lose their lowest bit: 601
// packs as 300. Example: id 1, number 1, values 600 and 1000 (300 and 500) give a first byte of
// 0x80 | 1 << 4 | 1 = 0x91.
std::array<std::uint8_t, 6> SimAcousticPackage(int id, int number, int value1, int value2)
{
    const unsigned m = static_cast<unsigned>(number) & 0x3FFF;
    const unsigned a = static_cast<unsigned>(value1 / 2) & 0x7FF;
    const unsigned b = static_cast<unsigned>(value2 / 2) & 0x7FF;
    return {static_cast<std::uint8_t>(0x80 | (m & 7) << 4 | (static_cast<unsigned>(id) & 0x0F)),
            static_cast<std::uint8_t>(0x80 | (m >> 3 & 0x7F)),
            static_cast<std::uint8_t>(0x80 | (a & 7) << 4 | (m >> 10 & 0x0F)),
            static_cast<std::uint8_t>(0x80 | (a >> 3 & 0x7F)),
            static_cast<std::uint8_t>(0x80 | (b & 0x3F) << 1 | (a >> 10 & 1)),
            static_cast<std::uint8_t>(0x20 | (b >> 6 & 0x1F))};
}

TSimAcoustic::TSimAcoustic(int type) : type_(type) {}

void TSimAcoustic::Abandon()
{
    phase_ = TPhase::Idle;
}

std::optional<std::vector<std::uint8_t>> TSimAcoustic::Receive(std::uint8_t byte, std::uint16_t ramMesCount,
                                                               TClock::time_point now)
{
    // Bytes that continue a running exchange are handled here. Idle, and an AwaitAccept that gets
    // no "U", fall through to the stop check and a new command.
    switch (phase_) {
    case TPhase::Idle:
        break;
    case TPhase::AwaitAccept:
        phase_ = TPhase::Idle;
        if (byte == Accept)
            return AfterAccept(now);
        // The byte that was not a "U" is taken as the next command.
        break; // a new command
    case TPhase::AwaitWriteByte:
        written_.push_back(byte);
        phase_ = TPhase::AwaitWriteAck;
        return std::vector<std::uint8_t>{byte};
    case TPhase::AwaitWriteAck:
        // Anything but "U" abandons the write. The bytes written so far are dropped, and the
        // configuration is left as it was.
        if (byte != Accept) {
            phase_ = TPhase::Idle;
            return std::vector<std::uint8_t>{};
        }
        if (written_.size() < writeLength_) {
            phase_ = TPhase::AwaitWriteByte;
        } else {
            FinishWrite();
            phase_ = TPhase::Idle;
        }
        return std::vector<std::uint8_t>{};
    case TPhase::MesStart:
        if (byte != Accept) {
            phase_ = TPhase::Idle;
            return std::vector<std::uint8_t>{};
        }
        phase_ = TPhase::MesPages;
        page_ = 0;
        return SendPage();
    case TPhase::MesPages:
        if (byte == Accept) {
            ++page_;
            return SendPage();
        }
        // "3" asks for the same page again, and any other byte ends the download.
        if (byte == Again)
            return SendPage();
        phase_ = TPhase::Idle;
        return std::vector<std::uint8_t>{};
    }

    // A zero only counts as a stop while a train or stream runs, or just after such a stop.
    // Otherwise it goes on to Start, which does not know it and gives no answer.
    if (byte == Wake && (trainRunning_ || stream_ != TStream::None || stopArmed_)) {
        // The stop: the first zero ends what runs, the second is answered twice.
        const bool second = stopArmed_;
        trainRunning_ = false;
        stream_ = TStream::None;
        stopArmed_ = !second;
        return second ? std::vector<std::uint8_t>{Wake, Wake} : std::vector<std::uint8_t>{Wake};
    }
    // Any other byte disarms a pending second stop.
    stopArmed_ = false;
    std::vector<std::uint8_t> out = Start(byte, ramMesCount);
    // An empty echo means the command is not one of this type's, so the recorder stays silent.
    if (out.empty())
        return std::nullopt;
    return out;
}

std::vector<std::uint8_t> TSimAcoustic::Start(std::uint8_t command, std::uint16_t ramMesCount)
{
    command_ = command;
    reply_.clear();
    written_.clear();
    // Only records the length to expect. The bytes themselves come after the PC's "U", in
    // AfterAccept.
    const auto write = [this](std::size_t length) {
        writeLength_ = length;
        phase_ = TPhase::AwaitAccept;
    };
    if (type_ == 33) {
        if (In(TxModes, command)) {
            reply_ = {Accept};
            phase_ = TPhase::AwaitAccept;
        } else if (command == Configure) {
            write(txConfig_.size());
        } else if (command == TransmitMes) {
            write(2);
        } else if (command == Poll) {
            phase_ = TPhase::AwaitAccept;
        } else if (command == MesStart) {
            // One 6-byte package is made for each measurement the RAM counts, numbered from 1.
            const std::size_t count = ramMesCount;
            mesStream_.assign(count * 6, 0);
            for (std::size_t k = 0; k < count; ++k) {
                const int n = static_cast<int>(k);
                const auto package = SimAcousticPackage(PackageId, n + 1, 600 + n % 200, 1000 + (n * 3) % 400);
                std::copy(package.begin(), package.end(), mesStream_.begin() + static_cast<std::ptrdiff_t>(k * 6));
            }
            const std::size_t bytes = mesStream_.size();
            std::size_t pages = (bytes + PageData - 1) / PageData;
            // From page 85 on, each page holds one stream byte fewer, because of the skipped byte.
            // An extra page is needed when the bytes exactly fill the pages. Example: 3712
            // packages make 22272 bytes, which is 87 pages of 256. 87 * 256 - 1 = 22271 is less
            // than 22272, so the download needs 88 pages.
            if (pages > SkippedPage && pages * PageData - 1 < bytes)
                ++pages;
            mesPages_ = std::min(pages, MaxPages);
            sentPages_.clear();
            phase_ = TPhase::MesStart;
        } else {
            return {};
        }
    } else if (type_ == 34) {
        // With CommandOneReads set, 0x01 is not a stream start of this receiver and gets no
        // answer.
        if (command == StreamPackages && CommandOneReads) {
            return {};
        } else if (command == StreamPackages || command == StreamSingleBytes) {
            reply_ = {Accept};
            phase_ = TPhase::AwaitAccept;
        } else if (command == Configure) {
            write(rxConfig_.size());
        } else {
            return {};
        }
    } else {
        return {};
    }
    return {command};
}

std::vector<std::uint8_t> TSimAcoustic::AfterAccept(TClock::time_point now)
{
    if (command_ == Configure || command_ == TransmitMes) {
        phase_ = TPhase::AwaitWriteByte;
        return {};
    }
    // A poll answers at once: two little-endian words that step with each poll, then one package.
    if (type_ == 33 && command_ == Poll) {
        const int n = polls_++;
        const int t = 20000 + 500 * (n % 20);
        const int p = 8000 + 37 * (n % 50);
        std::vector<std::uint8_t> out{static_cast<std::uint8_t>(t & 0xFF), static_cast<std::uint8_t>(t >> 8),
                                      static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>(p >> 8)};
        const auto package = SimAcousticPackage(PackageId, (n + 1) & LastNumber, 600 + n % 200, 1000 + n % 400);
        out.insert(out.end(), package.begin(), package.end());
        return out;
    }
    if (type_ == 33) {
        lastMode_ = command_;
        trainRunning_ = In(TxTrains, command_);
    } else {
        // The first package is due one gap after the "U", not at once.
        stream_ = command_ == StreamPackages ? TStream::Packages : TStream::SingleBytes;
        streamCount_ = 0;
        streamNumber_ = FirstNumber;
        nextStream_ = now + std::chrono::milliseconds(StreamGapMs());
    }
    return reply_;
}

void TSimAcoustic::FinishWrite()
{
    if (command_ == TransmitMes) {
        // The two written bytes make a little-endian count.
        transmitCount_ = static_cast<std::uint16_t>(written_[0] | written_[1] << 8);
    } else if (type_ == 33) {
        std::copy_n(written_.begin(), txConfig_.size(), txConfig_.begin());
    } else {
        std::copy_n(written_.begin(), rxConfig_.size(), rxConfig_.begin());
    }
}

void TSimAcoustic::InjectPageFault(std::size_t page, TPageFault fault, int times)
{
    pageFaults_.push_back({page, fault, times});
}

std::vector<std::uint8_t> TSimAcoustic::SendPage()
{
    // Past the last page, nothing is sent.
    if (page_ >= mesPages_)
        return {};
    sentPages_.push_back(page_);
    // A page is 256 data bytes, a sequence byte and a high-then-low CRC-16 over the data. Bytes
    // past the stream stay 0xFF, and so does the skipped byte.
    std::vector<std::uint8_t> page(PageData + 3, 0xFF);
    // The stream runs through the pages, but for data byte 0 of page 85.
    for (std::size_t offset = 0; offset < PageData; ++offset) {
        if (page_ == SkippedPage && offset == 0)
            continue;
        std::size_t at = page_ * PageData + offset;
        if (page_ >= SkippedPage)
            --at;
        if (at < mesStream_.size())
            page[offset] = mesStream_[at];
    }
    // Page 0 carries 171, and the value wraps at 256.
    page[PageData] = static_cast<std::uint8_t>((page_ + 171) % 256);
    const std::uint16_t crc = Crc16(page, static_cast<std::uint16_t>(PageData), 0);
    page[PageData + 1] = static_cast<std::uint8_t>(crc >> 8);
    page[PageData + 2] = static_cast<std::uint8_t>(crc & 0xFF);

    // Only the first fault queued for this page applies on each sending. It is dropped once its
    // count runs out.
    for (auto it = pageFaults_.begin(); it != pageFaults_.end(); ++it) {
        if (it->Page != page_)
            continue;
        const TPageFault fault = it->Fault;
        if (--it->Times == 0)
            pageFaults_.erase(it);
        switch (fault) {
        case TPageFault::BadCrc: page[PageData + 2] ^= 0x01; break;
        case TPageFault::WrongSequence: page[PageData] ^= 0x01; break;
        // Only half the data comes, with no sequence byte or CRC.
        case TPageFault::Short: page.resize(PageData / 2); break;
        // Nothing at all is sent for that page.
        case TPageFault::None: page.clear(); break;
        }
        break;
    }
    return page;
}

int TSimAcoustic::StreamGapMs() const
{
    // Both configuration words are little-endian. Example: 10000 and 20000 add 30 * 46 = 1380 and
    // the 0.7, which rounds to 1381 ms above StreamIntervalMs.
    const int pulse = rxConfig_[0] | rxConfig_[1] << 8;
    const int pulseInterval = rxConfig_[2] | rxConfig_[3] << 8;
    return StreamIntervalMs + static_cast<int>(std::lround((pulse + pulseInterval) / 1000.0 * 46 + 0.7));
}

std::vector<std::uint8_t> TSimAcoustic::NextStreamPackage()
{
    // Single-byte mode always sends the same two bytes.
    if (stream_ == TStream::SingleBytes)
        return {0xE2, 0x01};
    const int n = streamCount_;
    auto package = SimAcousticPackage(PackageId, streamNumber_, 600 + n % 200, 1000 + n % 400);
    // Numbers run up to 0x3FFF and then start again at 0.
    streamNumber_ = streamNumber_ == LastNumber ? 0 : streamNumber_ + 1;
    // Flipping bit 7 of byte 2 clears the top bit that marks a package byte. This hits every
    // ErrorEvery-th package, counted from 1.
    if (ErrorEvery > 0 && (n + 1) % ErrorEvery == 0)
        package[2] ^= 0x80;
    return {package.begin(), package.end()};
}

std::vector<std::uint8_t> TSimAcoustic::TakeStreamBytes(TClock::time_point now)
{
    std::vector<std::uint8_t> out;
    // Catches up on every package that fell due since the last call. A dropped package still uses
    // its number and its gap.
    while (stream_ != TStream::None && nextStream_ <= now) {
        std::vector<std::uint8_t> package = NextStreamPackage();
        ++streamCount_;
        // The count was raised first, so with DropEvery 5 the 5th, 10th, ... packages are dropped.
        // Drops happen only in package mode.
        const bool dropped = stream_ == TStream::Packages && DropEvery > 0 && streamCount_ % DropEvery == 0;
        if (!dropped)
            out.insert(out.end(), package.begin(), package.end());
        nextStream_ += std::chrono::milliseconds(StreamGapMs());
    }
    return out;
}

std::optional<TSimAcoustic::TClock::time_point> TSimAcoustic::NextStreamTime() const
{
    if (stream_ == TStream::None)
        return std::nullopt;
    return nextStream_;
}

} // namespace pelagon::sim
