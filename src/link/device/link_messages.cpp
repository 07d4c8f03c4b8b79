/*
 * Maps the link's icon kinds onto message-box flags and shows link messages through the program's
 * message box.
 */
#include "link/device/link_messages.h"

#include "core/services/message_box.h"

namespace pelagon {

int LinkMessageFlags(TLinkMessageIcon icon)
{
    // The error icon also stands for any value outside the three cases.
    int iconFlag = MB_ICONERROR;
    switch (icon) {
    case TLinkMessageIcon::Error: iconFlag = MB_ICONERROR; break;
    case TLinkMessageIcon::Warning: iconFlag = MB_ICONWARNING; break;
    case TLinkMessageIcon::Information: iconFlag = MB_ICONINFORMATION; break;
    }
    return MB_OK | iconFlag | MB_SETFOREGROUND;
}

void ShowLinkMessage(const QString &text, const QString &caption, TLinkMessageIcon icon)
{
    ShowKelvaraMessage(text, caption, LinkMessageFlags(icon));
}

} // namespace pelagon
