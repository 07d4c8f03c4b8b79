#pragma once

#include <QString>

namespace pelagon {

// Whether name may become one path component inside its folder: not empty,
// not "." or "..", and without "/", "\" or NUL, so a name taken from a file,
// a setting or the user can never reach outside the folder it is put in.
bool IsPlainBaseName(const QString &name);

} // namespace pelagon
