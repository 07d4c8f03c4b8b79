// The program of the commit's crash stand-ins (support/crashed_commit.h): a
// copy that commits or restores a set and ends after a chosen step needs
// only the platform, and the tests start one for every step.
#include "support/crashed_commit.h"

int main(int argc, char **argv)
{
    return pelagon::test::ChildRoleMain(argc, argv);
}
