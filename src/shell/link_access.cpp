#include "shell/link_access.h"

#include "core/message_box.h"

#include <memory>

namespace pelagon {

namespace {

constexpr int DeviceError = 8;

// No port can be reached without the link layer: every opening fails as a
// port that cannot be accessed does.
TLinkAccess PortlessLink()
{
    auto errorCode = std::make_shared<int>(0);
    TLinkAccess link;
    link.OpenRecorderPort = [errorCode](TLoggerType) {
        *errorCode = DeviceError;
        return false;
    };
    link.CloseRecorderPort = [] {};
    link.PortOpen = [] { return false; };
    link.PortPowered = [] { return false; };
    link.PortNumberText = [] { return QStringLiteral("0"); };
    link.IsUsbActive = [] { return false; };
    link.SetBaudRate = [](std::uint32_t) {};
    link.ErrorCode = [errorCode] { return *errorCode; };
    link.ShowCommError = [errorCode](const QString &context) {
        // Only code 8 ever arises here; 0 would mean nothing failed.
        const QString text = *errorCode == DeviceError
                                 ? QString::fromLatin1(DeviceErrorText) + u'\r' + QString::fromLatin1(DeviceErrorAdvice)
                                 : QStringLiteral("OK\rCommunication OK");
        ShowKelvaraMessage(text + u'\r' + context, QString::fromLatin1(CommErrorCaption),
                           MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    };
    return link;
}

} // namespace

TLinkAccess &LinkAccess()
{
    static TLinkAccess link = PortlessLink();
    return link;
}

void ResetLinkAccess()
{
    LinkAccess() = PortlessLink();
}

} // namespace pelagon
