#pragma once

#include <QString>
#include <QUrl>

namespace pelagon {

// Values of the registry stand-in that the update and the support ticket
// read, empty unless set: no update server, web site or ticket server is
// built in.
QString UpdateBaseUrl();      // "Update"/"BaseUrl"
QString WebSite();            // "Web"/"Site"
QString SupportHost();        // "Support"/"Host"
int SupportPort();            // "Support"/"Port", 9060
QString SupportMailTo();      // "Support"/"MailTo"

// Downloaded code is fetched over HTTPS only; plain HTTP is accepted for the
// address 127.0.0.1 alone, where nothing travels over a network.
bool IsAllowedUpdateUrl(const QUrl &url);

} // namespace pelagon
