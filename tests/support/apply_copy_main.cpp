// The program of the update's crash stand-ins (shell/update/apply_in_copy.h):
// a copy that applies an update, or restores one, and ends after a chosen
// step needs only the apply, and the tests start one for every step.
#include "shell/update/apply_in_copy.h"

int main(int argc, char **argv)
{
    return pelagon::test::ChildRoleMain(argc, argv);
}
