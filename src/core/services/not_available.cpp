/*
 * Builds the text "name(args) is not available in this version", with the arguments joined by ",
 * ", and adds that text to the event log.
 */
#include "core/services/not_available.h"

#include "core/services/event_log.h"

namespace pelagon {

QString NotAvailableText(const char *name, const QStringList &args)
{
    return QString::fromLatin1(name) + u'(' + args.join(QStringLiteral(", ")) +
           QStringLiteral(") is not available in this version");
}

void LogNotAvailable(const char *name, const QStringList &args)
{
    EventLog::Add(NotAvailableText(name, args));
}

} // namespace pelagon
