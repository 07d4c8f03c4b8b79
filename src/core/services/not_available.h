#pragma once

#include <QString>
#include <QStringList>

namespace pelagon {

// "<name>(<args>) is not available in this version", to the event log: what a
// default service answers for a feature this build does not have, so that its
// failure shows instead of passing for success.
QString NotAvailableText(const char *name, const QStringList &args = {});
void LogNotAvailable(const char *name, const QStringList &args = {});

} // namespace pelagon
