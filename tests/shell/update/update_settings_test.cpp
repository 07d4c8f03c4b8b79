#include "shell/update/update_settings.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(UpdateUrl, HttpsAnywherePlainHttpOnlyTo127001)
{
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://updates.example.org/", true},
        {"https://127.0.0.1:8443/", true},
        {"http://127.0.0.1/", true},
        {"http://127.0.0.1:8080/base/", true},
        {"http://localhost/", false}, // a name is looked up: it may lead off the machine
        {"http://127.0.0.2/", false},
        {"http://[::1]/", false},
        {"http://updates.example.org/", false},
        {"http://192.0.2.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///tmp/updates/", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsAllowedUpdateUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

} // namespace
} // namespace pelagon
