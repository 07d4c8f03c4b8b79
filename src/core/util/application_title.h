#pragma once

#include <QString>

namespace pelagon {

// The application title ("Pelagon 4.00") set once at start-up; empty before.
// Kept in the core so that reports written by the lower libraries can name
// the program that wrote them.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

} // namespace pelagon
