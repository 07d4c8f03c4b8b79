#include "shell/update/update_settings.h"

#include "shell/registry_values.h"


namespace pelagon {

QString UpdateBaseUrl()
{
    return Registry().ReadString(QStringLiteral("Update"), QStringLiteral("BaseUrl"), QString()).trimmed();
}

QString WebSite()
{
    return Registry().ReadString(QStringLiteral("Web"), QStringLiteral("Site"), QString()).trimmed();
}

QString SupportHost()
{
    return Registry().ReadString(QStringLiteral("Support"), QStringLiteral("Host"), QString()).trimmed();
}

int SupportPort()
{
    const int port = Registry().ReadInteger(QStringLiteral("Support"), QStringLiteral("Port"), 9060);
    return port > 0 && port < 65536 ? port : 9060;
}

QString SupportMailTo()
{
    return Registry().ReadString(QStringLiteral("Support"), QStringLiteral("MailTo"), QString()).trimmed();
}

bool IsAllowedUpdateUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    // Only the one literal address: a name such as "localhost" is looked
    // up, and the answer need not stay on this machine.
    return url.scheme() == QStringLiteral("http") && url.host() == QStringLiteral("127.0.0.1");
}

} // namespace pelagon
