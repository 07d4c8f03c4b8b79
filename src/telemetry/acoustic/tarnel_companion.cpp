/*
 * Forwards package bytes as frames with one fixed id over a single companion stream, and gives up
 * for the rest of the run after the first time-out.
 */
#include "telemetry/acoustic/tarnel_companion.h"

#include "core/services/event_log.h"

#include <QByteArray>

#include <utility>

namespace pelagon {

TTarnelCompanion::TTarnelCompanion(std::uint32_t id, QString serverName)
    : id_(id), stream_(std::move(serverName), TarnelCompanionTimeoutMs)
{
}

bool TTarnelCompanion::Forward(std::span<const std::uint8_t> payload)
{
    // After a time-out each later call returns false at once without sending, so the 2000 ms wait
    // is paid only once.
    if (stream_.TimedOut())
        return false;
    const QByteArray bytes(reinterpret_cast<const char *>(payload.data()), static_cast<qsizetype>(payload.size()));
    if (stream_.Send(id_, bytes))
        return true;
    // Logged only when the failed send was a time-out; other send failures return false quietly.
    if (stream_.TimedOut())
        EventLog::Add(QStringLiteral("The packet-compare companion did not answer within %1 ms: "
                                     "no more packages are forwarded in this run.")
                          .arg(TarnelCompanionTimeoutMs));
    return false;
}

} // namespace pelagon
