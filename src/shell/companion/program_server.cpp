/*
 * Keeps one companion server per run and makes it listen on the program's name. When the name
 * cannot be served, it logs whether another program holds it or why listening failed.
 */
#include "shell/companion/program_server.h"

#include "core/services/event_log.h"
#include "shell/registry_values.h"

#include <QCoreApplication>
#include <QPointer>

namespace pelagon {

CompanionServer &ProgramCompanionServer()
{
    // If the server is deleted, the QPointer turns null and a new server is made on the next call,
    // owned by the application object.
    static QPointer<CompanionServer> server;
    if (!server)
        server = new CompanionServer(QCoreApplication::instance());
    return *server;
}

bool ServeProgramName()
{
    CompanionServer &server = ProgramCompanionServer();
    // Once listening, later calls return true without listening again.
    if (server.IsListening())
        return true;
    const QString name = ProgramName();
    bool inUse = false;
    QString reason;
    if (server.Listen(name, &inUse, &reason))
        return true;
    // In use only when another program answers on the name.
    EventLog::Add(QStringLiteral("Companion messages are not served: ") + CompanionServerName(name) +
                  (inUse ? QStringLiteral(" is in use") : QStringLiteral(": ") + reason));
    return false;
}

} // namespace pelagon
