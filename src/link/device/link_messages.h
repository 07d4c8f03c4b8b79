#pragma once

#include <QString>

namespace pelagon {

enum class TLinkMessageIcon { Error, Warning, Information };

// The link's messages: the program's message box with an OK button and the
// icon, brought to the foreground. Safe from any thread; blocks until answered.
void ShowLinkMessage(const QString &text, const QString &caption, TLinkMessageIcon icon);
// The message-box flags ShowLinkMessage uses.
int LinkMessageFlags(TLinkMessageIcon icon);

} // namespace pelagon
