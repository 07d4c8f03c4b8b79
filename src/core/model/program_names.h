#pragma once

#include <array>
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

} // namespace pelagon
