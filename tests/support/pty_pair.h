#pragma once

#include "support/hang_deadline.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pelagon::testing {

// A pseudo-terminal pair for tests: SlavePath() is opened as the serial port,
// the test plays the far side through the master.
class PtyPair {
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[256];
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0) {
            const int error = errno;
            CloseMaster();
            throw std::runtime_error("Cannot create a pseudo-terminal: " + std::string(std::strerror(error)));
        }
        slavePath_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const QString &SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Sends bytes to whoever has the slave open.
    void Send(std::string_view bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = write(master_, bytes.data() + sent, bytes.size() - sent);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error("Cannot write to the pseudo-terminal master");
            sent += static_cast<std::size_t>(n);
        }
    }

    // What the slave side wrote: up to count bytes, waiting at most timeoutMs
    // for the next one (by default until only a hang would keep it).
    std::string Receive(std::size_t count, int timeoutMs = test::HangDeadlineMs)
    {
        std::string bytes;
        while (bytes.size() < count) {
            pollfd entry{master_, POLLIN, 0};
            if (poll(&entry, 1, timeoutMs) <= 0 || !(entry.revents & POLLIN))
                break;
            char chunk[4096];
            const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    // The far side goes away, as an unplugged adapter would.
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString slavePath_;
};

} // namespace pelagon::testing
