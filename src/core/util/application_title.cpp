/*
 * Keeps the application title in a function-local static, empty until set, and returns copies of
 * it.
 */
#include "core/util/application_title.h"

namespace pelagon {

namespace {

QString &TitleStore()
{
    static QString title;
    return title;
}

} // namespace

QString ApplicationTitle()
{
    return TitleStore();
}

void SetApplicationTitle(const QString &title)
{
    TitleStore() = title;
}

} // namespace pelagon
