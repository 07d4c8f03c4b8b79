/*
 * Holds the program's single ShellState, resettable for tests, and names the RBD backup folder
 * under the data folder.
 */
#include "shell/shell_state.h"

#include "platform/app_paths.h"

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

QString RbdFolder()
{
    return DataFolder() + QStringLiteral("/RBD");
}

} // namespace pelagon
