#pragma once

#include "core/model/logger_type.h"

#include <QString>
#include <QStringList>

namespace pelagon {

// The program's log files, all in LogFolder(): the event log, one start log per
// recorder type and the debug trace. Text is written in the 8-bit encoding of
// the program's other text files, every line ending in CR LF.
//
// Each call opens the file, appends whole lines and closes it again, under one
// lock shared by every log file: lines from several threads never mix, and a
// crash loses nothing that was already written.
class EventLog {
public:
    // Appends LogTimeStamp() + message as one line to the event log. False when
    // the line could not be written; logging never throws, since it is called
    // from worker threads and event handlers alike.
    static bool Add(const QString &message);

    // Appends the lines to fileName in the log folder, creating the folder when
    // needed. A log file that is not there yet is first looked for in the folder
    // above, where older versions kept their logs, and moved into the log
    // folder; failing that it is started with newFileHeader. False when
    // anything could not be written.
    static bool AppendToLogFile(const QString &fileName, const QStringList &lines,
                                const QStringList &newFileHeader = {});

    // "Pelagon.log"
    static QString LogFileName();
    static QString LogPath();
    // The start log of a recorder type: its settings-file key + ".LOG".
    static QString TypeLogFileName(TLoggerType type);
    static QString TypeLogPath(TLoggerType type);
    static QString DebugLogPath();
};

// A text of several lines (a box's, broken at CR or LF) as one line of the
// log: the lines joined by a space, and a line that ends without a mark
// (. ! ? : ; ,) before one that begins with a capital ended with a full
// stop, so sentences never run together.
QString LogLineText(const QString &message);

// "[" + now formatted "ddddd tt" + "]"
QString LogTimeStamp();

// Appends LogTimeStamp() + tab + message to the debug trace, only in
// production mode.
void DebugLog(const QString &message, bool productionMode);
// Traces callerText + tab + fileName + tab + recorderId, then sets fileVariable
// to fileName.
void AssignFileLogged(QString &fileVariable, const QString &fileName, const QString &callerText,
                      const QString &recorderId, bool productionMode);

} // namespace pelagon
