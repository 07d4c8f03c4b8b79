#pragma once

#include "core/model/logger_type.h"

namespace pelagon::test {

// A recorder type by its number, as tables of cases list them.
inline TLoggerType Type(int n)
{
    return static_cast<TLoggerType>(n);
}

} // namespace pelagon::test
