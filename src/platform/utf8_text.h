#pragma once

#include <QString>

#include <string_view>

namespace pelagon {

// The program's fixed texts live in std::string_view tables in UTF-8; this
// turns one into a QString (a view need not end in NUL, so the size goes along).
QString Utf8ToQString(std::string_view text);

} // namespace pelagon
