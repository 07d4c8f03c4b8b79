/*
 * Checks that a name is one plain path component, rejecting separators, NUL and dot names.
 */
#include "core/util/base_name.h"

namespace pelagon {

bool IsPlainBaseName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

} // namespace pelagon
