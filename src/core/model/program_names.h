#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace pelagon {

// Program name of each edition, indexed by edition number. The name prefixes
// the window title, names the settings key "Software\Kelvara\<name>" and
// addresses the sibling programs.
inline constexpr std::array<std::string_view, 8> ProgramNames{
    "",         // 0
    "Marlune",  // 1
    "Brisolt",  // 2
    "Pelagon",  // 3
    "Pevo",     // 4
    "Quillane", // 5
    "Dravik",   // 6
    "Tarnely",  // 7
};

// The name of edition as text; empty for an edition past the list.
inline QString EditionProgramName(std::size_t edition)
{
    if (edition >= ProgramNames.size())
        return QString();
    const std::string_view name = ProgramNames[edition];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace pelagon
