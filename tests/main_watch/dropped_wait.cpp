// Built by check_dropped_wait.cmake as two targets of their own: a wait
// whose result a test hands to EXPECT_TRUE, which must build, and, with
// PELAGON_DROP_WAIT, one whose result it drops, which must not.
#include "support/run_until.h"

void WaitForNothing()
{
#ifdef PELAGON_DROP_WAIT
    pelagon::testing::WaitUntil([] { return true; }, "nothing");
#else
    EXPECT_TRUE(pelagon::testing::WaitUntil([] { return true; }, "nothing"));
#endif
}
