#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace pelagon::sim {

class TRecorderSim;

// The acoustic recorders' options of the executable:
//   --mes-packages N          (type 33) MES packages in memory: RAM bytes 108-109
//   --mes-page-fault P:KIND[:TIMES]  (type 33) KIND bad-crc, wrong-sequence, short, none
//   --stream-interval MS      (type 34) gap between streamed packages, besides the air time
//   --drop-every N, --error-every N, --package-id ID, --first-number N   (type 34)
//   --rx-readings             (type 34) command 1 polls a reading instead of starting the stream
QList<QCommandLineOption> AcousticOptions();
// Applies the options set; the error text, or empty.
QString ApplyAcousticOptions(const QCommandLineParser &parser, TRecorderSim &recorder);

} // namespace pelagon::sim
