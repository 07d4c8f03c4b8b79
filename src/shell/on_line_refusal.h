#pragma once

namespace pelagon {

// Commands that would change what the connected recorder's link stands on
// are refused while a recorder is on-line: the box says why, and the command
// does nothing.
inline constexpr char PortOnLineRefusal[] =
    "The recorder is on-line!\rBefore changing com ports the recorder must be off-line";
inline constexpr char RecorderOnLineRefusal[] =
    "The recorder is on-line!\rBefore selecting another recorder the recorder must be off-line";

// While a recorder is on-line: the box with text (warning icon) and true.
// False otherwise.
bool RefuseWhileOnLine(const char *text);

// The port must not change under a connected recorder.
inline bool RefusePortChangeWhileOnLine()
{
    return RefuseWhileOnLine(PortOnLineRefusal);
}

// Nor may a stored recorder become the current one: its images, settings and
// measurement would replace the connected recorder's under its link.
inline bool RefuseRecorderChangeWhileOnLine()
{
    return RefuseWhileOnLine(RecorderOnLineRefusal);
}

} // namespace pelagon
