#pragma once

#include "core/state/link_state.h"
#include "link/device/link_object.h"

namespace pelagon::test {

// Reads that get no answer give up after a second: the silent recorder
// costs real time, and a slow machine's answers still come well inside it.
inline void ShortTimeouts()
{
    Link().CommandTout = 1000;
    ComForm().ApplyCommandTimeout();
}

} // namespace pelagon::test
