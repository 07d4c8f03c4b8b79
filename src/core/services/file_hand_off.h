#pragma once

#include <QString>

#include <functional>

namespace pelagon {

// Hands a result file to the sibling analysis program. The shell installs
// the hand-off at start-up; the chart window, which may not link the shell,
// reaches it here. Without one nothing is handed over.
using TFileHandOff = std::function<void(const QString &fileName)>;
void SetFileHandOff(TFileHandOff handOff);
bool FileHandOffInstalled();
void HandFileOff(const QString &fileName);

} // namespace pelagon
