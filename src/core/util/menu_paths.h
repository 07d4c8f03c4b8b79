#pragma once

#include <QString>

namespace pelagon {

// The menu commands the program's texts send the user to, named by their
// whole path from the menu bar as the menus read (main_menu.cpp).
inline QString ReconvertDataMenuPath()
{
    return QStringLiteral("File > Reconvert Data");
}

inline QString ReconvertCurrentMenuPath()
{
    return ReconvertDataMenuPath() + QStringLiteral(" > Current");
}

inline QString CloseGroupMenuPath()
{
    return QStringLiteral("Group > Close Group");
}

inline QString SendToPevoMenuPath()
{
    return QStringLiteral("Group > Send Group To > Send To Pevo");
}

} // namespace pelagon
