/*
 * Checks which names IsPlainBaseName accepts as plain names that stay inside their folder.
 */
#include "core/util/base_name.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(BaseName, OnlyNamesThatStayInTheirFolderPass)
{
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("Trip 3"), true},  {QStringLiteral("a.b"), true},   {QStringLiteral("..x"), true},
        {QString(), false},                {QStringLiteral("."), false},    {QStringLiteral(".."), false},
        {QStringLiteral("../x"), false},   {QStringLiteral("a/b"), false},  {QStringLiteral("a\\b"), false},
        {QString(QChar(u'\0')), false},
    };
    // Dots inside a name or leading a longer one pass, as "..x" shows. An empty name, "." and
    // "..", any slash or backslash, and a lone NUL character fail.
    for (const auto &c : cases)
        EXPECT_EQ(IsPlainBaseName(c.name), c.plain) << c.name.toStdString();
}

} // namespace
} // namespace pelagon
