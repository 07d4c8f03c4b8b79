#include "shell/shell_state.h"

namespace pelagon {

ShellState &Shell()
{
    static ShellState state;
    return state;
}

void ResetShellState()
{
    Shell() = ShellState{};
}

} // namespace pelagon
