#pragma once

#include <QString>
#include <QStringList>

namespace pelagon {

inline constexpr int RecentFileLimit = 20;

// Puts name at the top of a recent list: a name already there (in any letter
// case) moves up, a new one is inserted and the oldest dropped past 20. An
// empty name changes nothing.
void AddRecentFile(QStringList &list, const QString &name);

// The file a recent-list item opens: its caption after the first blank, with
// every doubled "&" made single again. Empty when the caption has no name.
QString RecentFileFromCaption(const QString &caption);

} // namespace pelagon
