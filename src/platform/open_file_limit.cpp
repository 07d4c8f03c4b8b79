#include "platform/open_file_limit.h"

#include <sys/resource.h>

#include <limits>

namespace pelagon {

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    // Where the system refuses, the start-up says so when the limit is too
    // low to start with, and a set that needs more when it cannot create a
    // file.
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::uint64_t OpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

bool IsKeptFreeHandle(int handle)
{
    const std::uint64_t limit = OpenFileLimit();
    return handle >= 0 && static_cast<std::uint64_t>(handle) + KeptFreeHandles >= limit;
}

QString OpenFileLimitRefusal()
{
    const std::uint64_t limit = OpenFileLimit();
    if (limit >= static_cast<std::uint64_t>(MinimumOpenFiles))
        return {};
    return QStringLiteral("The system lets this program have only %1 files open at a time; it needs at least %2, "
                          "as a conversion holds each new result file open until the whole set is in place.\r"
                          "Raise the limit on open files (ulimit -n %2 or more in the shell that starts the "
                          "program) and start it again.")
        .arg(limit)
        .arg(MinimumOpenFiles);
}

} // namespace pelagon
