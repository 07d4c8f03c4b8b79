/*
 * When the core state's on-line flag is set, shows the given text with a warning icon and answers
 * true.
 */
#include "shell/on_line_refusal.h"

#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <QString>

namespace pelagon {

bool RefuseWhileOnLine(const char *text)
{
    if (!Core().RecorderOnLine)
        return false;
    ShowKelvaraMessage(QString::fromLatin1(text), QString(), MB_ICONWARNING);
    return true;
}

} // namespace pelagon
