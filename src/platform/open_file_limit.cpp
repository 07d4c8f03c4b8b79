#include "platform/open_file_limit.h"

#include <sys/resource.h>

namespace pelagon {

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    // Where the system refuses, the set that needs more tells so when it
    // cannot create a file.
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace pelagon
