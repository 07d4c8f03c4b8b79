#include "recorder-sim/pty_server.h"

#include "platform/file_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace pelagon::sim {

namespace {

// What failed, in the platform's wording of the system's reason.
std::string SystemError(const char *what)
{
    return std::string(what) + ": " + SystemErrorText(errno).toLocal8Bit().toStdString();
}

} // namespace

TPtyRecorderServer::TPtyRecorderServer(TRecorderSim &sim, int paceBaudRate, int abandonAfterMs)
    : sim_(sim),
      paceBaudRate_(paceBaudRate),
      abandonAfterMs_(abandonAfterMs > 0 ? abandonAfterMs
                                         : AbandonAfterMs(paceBaudRate > 0 ? paceBaudRate : sim.TypeRow().BaudRate)),
      patienceMs_(AbandonAfterMs(paceBaudRate > 0 ? paceBaudRate : sim.TypeRow().BaudRate)),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      silence_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

TPtyRecorderServer::~TPtyRecorderServer()
{
    for (const int fd : {slave_, master_, stop_, silence_})
        if (fd >= 0)
            close(fd);
}

bool TPtyRecorderServer::Open()
{
    if (stop_ < 0 || silence_ < 0) {
        errorText_ = SystemError("eventfd");
        return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        errorText_ = SystemError("posix_openpt");
        return false;
    }
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        errorText_ = SystemError("grantpt/unlockpt");
        return false;
    }
    std::array<char, 128> name{};
    if (ptsname_r(master_, name.data(), name.size()) != 0) {
        errorText_ = SystemError("ptsname_r");
        return false;
    }
    slavePath_ = name.data();
    // Holding the slave open keeps the pair alive while the program closes
    // and reopens its side, and lets the line be raw before anyone writes:
    // a cooked line would echo the recorder's own answers back to it.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        errorText_ = SystemError("open slave");
        return false;
    }
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0) {
        errorText_ = SystemError("tcgetattr");
        return false;
    }
    cfmakeraw(&tio);
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
        errorText_ = SystemError("tcsetattr");
        return false;
    }
    return true;
}

bool TPtyRecorderServer::Serve()
{
    if (master_ < 0)
        return false;
    SetServing(true);
    struct TServing {
        TPtyRecorderServer &Server;
        ~TServing() { Server.SetServing(false); }
    } serving{*this};
    std::array<std::uint8_t, 256> buffer{};
    while (true) {
        if (sim_.LineLost())
            return HangUp();
        std::array<pollfd, 3> fds{pollfd{master_, POLLIN, 0}, pollfd{stop_, POLLIN, 0}, pollfd{silence_, POLLIN, 0}};
        int timeout = sim_.MidExchange() ? abandonAfterMs_ : -1;
        bool abandonWait = timeout >= 0;
        // A receiver's stream comes without being asked for.
        if (const int stream = sim_.NextStreamInMs(); stream >= 0 && (timeout < 0 || stream < timeout)) {
            timeout = stream;
            abandonWait = false;
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (const std::vector<std::uint8_t> due = sim_.TakeStreamBytes(); !due.empty() && !WriteAll(due))
            return errorText_.empty();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            errorText_ = SystemError("poll");
            return false;
        }
        if (ready == 0) {
            // The PC has gone quiet mid-exchange: it gave up and will start over.
            if (abandonWait)
                sim_.AbandonExchange();
            continue;
        }
        if (fds[1].revents & POLLIN)
            return true;
        if (fds[2].revents & POLLIN) {
            if (const std::optional<bool> result = ServeSilences())
                return *result;
            continue;
        }
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            errorText_ = "pseudo-terminal failed";
            return false;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t got = read(master_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EIO)
                continue;
            errorText_ = SystemError("read");
            return false;
        }
        if (const std::optional<bool> result = Answer(buffer.data(), static_cast<std::size_t>(got)))
            return *result;
    }
}

std::optional<bool> TPtyRecorderServer::Answer(const std::uint8_t *bytes, std::size_t count)
{
    // A box hears only at its own speed: tell the recorder the speed the
    // program has set on the line.
    if (sim_.BoxBaudRate() > 0)
        sim_.SetLineBaudRate(LineBaudRate());
    for (std::size_t i = 0; i < count && !sim_.LineLost(); ++i) {
        const TSimOutput out = sim_.Receive(bytes[i]);
        if (out.Bytes.empty())
            continue;
        if (out.DelayMs > 0 && !Sleep(std::chrono::milliseconds(out.DelayMs)))
            return true;
        if (!WriteAll(out.Bytes))
            return errorText_.empty();
        for (const TSimOutput::TLater &later : out.Later) {
            if (later.DelayMs > 0 && !Sleep(std::chrono::milliseconds(later.DelayMs)))
                return true;
            if (!WriteAll(later.Bytes))
                return errorText_.empty();
        }
    }
    if (afterInput_)
        afterInput_();
    return std::nullopt;
}

std::optional<bool> TPtyRecorderServer::ServeSilences()
{
    std::uint64_t woken = 0;
    [[maybe_unused]] const ssize_t taken = read(silence_, &woken, sizeof woken);
    std::uint64_t asked = 0;
    {
        std::lock_guard guard(silenceLock_);
        asked = silencesAsked_;
    }
    // The program paused after its writes returned: what it wrote is in the
    // line's buffer, which a poll of the master side pushes through first.
    std::array<std::uint8_t, 256> buffer{};
    while (!sim_.LineLost()) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t got = read(master_, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        if (const std::optional<bool> result = Answer(buffer.data(), static_cast<std::size_t>(got)))
            return result;
    }
    if (sim_.MidExchange())
        sim_.AbandonExchange();
    {
        std::lock_guard guard(silenceLock_);
        silencesServed_ = std::max(silencesServed_, asked);
    }
    silenceServed_.notify_all();
    return std::nullopt;
}

void TPtyRecorderServer::SetServing(bool serving)
{
    {
        std::lock_guard guard(silenceLock_);
        serving_ = serving;
    }
    silenceServed_.notify_all();
}

void TPtyRecorderServer::HearSilence(int ms)
{
    // A shorter pause changes nothing: the recorder waits on.
    if (ms < patienceMs_)
        return;
    std::unique_lock guard(silenceLock_);
    if (!serving_)
        return;
    const std::uint64_t ticket = ++silencesAsked_;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(silence_, &one, sizeof one);
    silenceServed_.wait(guard, [&] { return !serving_ || silencesServed_ >= ticket; });
}

bool TPtyRecorderServer::HangUp()
{
    // Both ends of the pair go: the program's open side reads end of file or
    // an error, as a pulled adapter gives it.
    for (int *fd : {&master_, &slave_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    // Nobody hears a silence on a line that is gone.
    SetServing(false);
    pollfd p{stop_, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
}

int TPtyRecorderServer::LineBaudRate() const
{
    termios tio{};
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0)
        return 0;
    struct TSpeed {
        speed_t Code;
        int Baud;
    };
    static constexpr std::array<TSpeed, 12> Speeds{{{B300, 300},
                                                    {B600, 600},
                                                    {B1200, 1200},
                                                    {B2400, 2400},
                                                    {B4800, 4800},
                                                    {B9600, 9600},
                                                    {B19200, 19200},
                                                    {B38400, 38400},
                                                    {B57600, 57600},
                                                    {B115200, 115200},
                                                    {B230400, 230400},
                                                    {B460800, 460800}}};
    const speed_t code = cfgetospeed(&tio);
    for (const TSpeed &speed : Speeds)
        if (speed.Code == code)
            return speed.Baud;
    return 0;
}

void TPtyRecorderServer::Stop()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
}

bool TPtyRecorderServer::Sleep(std::chrono::microseconds duration)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration;
    while (true) {
        const auto left = duration_cast<nanoseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return true;
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                               static_cast<long>(left.count() % 1000000000)};
        pollfd p{stop_, POLLIN, 0};
        if (ppoll(&p, 1, &timeout, nullptr) > 0)
            return false;
    }
}

bool TPtyRecorderServer::WriteAll(const std::vector<std::uint8_t> &bytes)
{
    using namespace std::chrono;
    // Unpaced, an answer goes out in as few writes as the pseudo-terminal
    // takes. Paced, it goes out in slices of about a millisecond of line time,
    // each written when the line would have finished the ones before it (ten
    // bits a byte: start, eight data, stop): the long answers of a download
    // keep the line's speed without a system call and a sleep per byte.
    const std::size_t slice = paceBaudRate_ > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(paceBaudRate_) / 10000)
                                                : bytes.size();
    const auto start = steady_clock::now();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t end = std::min(bytes.size(), done + slice);
        while (done < end) {
            const ssize_t written = write(master_, bytes.data() + done, end - done);
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                errorText_ = SystemError("write");
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        if (paceBaudRate_ > 0) {
            const auto lineTime = nanoseconds(static_cast<std::int64_t>(done) * 10'000'000'000LL / paceBaudRate_);
            if (!Sleep(duration_cast<microseconds>(start + lineTime - steady_clock::now())))
                return false;
        }
    }
    return true;
}

} // namespace pelagon::sim
