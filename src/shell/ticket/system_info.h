#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pelagon {

// The facts a support ticket carries about the program, the recorder and the
// system; each line ends with CR LF, each section with an empty line.
struct TSystemInfoFacts {
    QString Application;
    QString Version;
    QString ComPort;
    QString CurrentDir;
    QString TypePath;
    QString DataPath;
    bool UserDef = false;
    QString Type;
    QString Recorder;
    QString Sequence;
    bool Online = false;
};

// The facts of the running program as they stand.
TSystemInfoFacts CurrentSystemInfoFacts();

// [Application Settings], [Logger Settings], [Operating System]: the word
// size, "Kernel: " and "Product: ", then name TAB path of every serial port.
QByteArray WriteSystemInfo(const TSystemInfoFacts &facts);

} // namespace pelagon
