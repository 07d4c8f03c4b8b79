/*
 * Keeps newest-first recent-file lists and recovers a file name from a recent-list caption.
 */
#include "shell/recent_files/recent_lists.h"

namespace pelagon {

void AddRecentFile(QStringList &list, const QString &name)
{
    if (name.isEmpty())
        return;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            // The match keeps its stored letter case and moves to index 0, with the others
            // shifting down, so the list size does not change.
            list.move(i, 0);
            return;
        }
    }
    list.prepend(name);
    while (list.size() > RecentFileLimit)
        list.removeLast();
}

QString RecentFileFromCaption(const QString &caption)
{
    const qsizetype blank = caption.indexOf(u' ');
    if (blank < 0)
        return {};
    QString name = caption.mid(blank + 1);
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return name;
}

} // namespace pelagon
