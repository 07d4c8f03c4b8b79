#pragma once

#include <QString>

#include <functional>

namespace pelagon {

// The data-file kind a sound file (.SFS) opens as in a chart window.
inline constexpr int SoundFileKind = 18;

inline constexpr char PleaseUseTheBrowserText[] = "--------------------- Please use the browser -------------------------";

// A sound-file set (.SSC) chosen from the recent sonic list (fromList) or
// through the browser: refused in a box unless its extension is .SSC (and,
// from the list, unless it exists); otherwise every sound file the set marks
// present opens through view when its count line checks out, and one that is
// missing is named in a "File not found" box.
void OpenSonicSoundFiles(const QString &sscFile, bool fromList, const std::function<void(const QString &)> &view);

} // namespace pelagon
