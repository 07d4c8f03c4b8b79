#include "core/services/event_log.h"

#include "core/model/program_names.h"
#include "core/model/type_tables.h"
#include "platform/app_paths.h"
#include "platform/date_time.h"
#include "platform/row_file.h"
#include "platform/utf8_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace pelagon {

namespace {

// The log is named after this program, edition 3.
constexpr std::size_t PelagonEdition = 3;
constexpr char LineEnd[] = "\r\n";

std::mutex &LogLock()
{
    static std::mutex lock;
    return lock;
}

QByteArray LineBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLatin1();
        bytes += LineEnd;
    }
    return bytes;
}

// Caller holds LogLock().
bool AppendLocked(const QString &fileName, const QStringList &lines, const QStringList &newFileHeader,
                  bool takeOverOldLog)
{
    const QString folder = LogFolder();
    const QString path = folder + u'/' + fileName;
    QByteArray bytes;
    if (!QFileInfo::exists(path)) {
        if (!EnsureFolder(folder))
            return false;
        const QString oldPath = DataFolder() + u'/' + fileName;
        const bool tookOver = takeOverOldLog && QFileInfo::exists(oldPath) && QFile::rename(oldPath, path);
        if (!tookOver)
            bytes = LineBytes(newFileHeader);
    }
    bytes += LineBytes(lines);
    // Whole lines or none, in one write, so another process appending to the
    // same file cannot split them either.
    QString error;
    if (AppendRowsToFile(path, bytes, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

} // namespace

QString LogLineText(const QString &message)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    const QStringList parts = message.split(breaks, Qt::SkipEmptyParts);
    QString line;
    for (const QString &part : parts) {
        if (!line.isEmpty()) {
            // A line that ends without a mark before one that begins a
            // sentence ended its own; one that goes on in small letters
            // was only broken for the box.
            if (!QStringLiteral(".!?:;, ").contains(line.back()) && part.front().isUpper())
                line += u'.';
            line += u' ';
        }
        line += part;
    }
    return line;
}

bool EventLog::Add(const QString &message)
{
    std::lock_guard guard(LogLock());
    // The stamp is taken under the lock, so the lines stay in time order.
    return AppendLocked(LogFileName(), {LogTimeStamp() + message}, {}, true);
}

bool EventLog::AppendToLogFile(const QString &fileName, const QStringList &lines,
                               const QStringList &newFileHeader)
{
    std::lock_guard guard(LogLock());
    return AppendLocked(fileName, lines, newFileHeader, true);
}

QString EventLog::LogFileName()
{
    return Utf8ToQString(ProgramNames[PelagonEdition])
           + QStringLiteral(".log");
}

QString EventLog::LogPath()
{
    return LogFolder() + u'/' + LogFileName();
}

QString EventLog::TypeLogFileName(TLoggerType type)
{
    return Utf8ToQString(ModelFileNames[type]) + QStringLiteral(".LOG");
}

QString EventLog::TypeLogPath(TLoggerType type)
{
    return LogFolder() + u'/' + TypeLogFileName(type);
}

QString EventLog::DebugLogPath()
{
    return LogFolder() + QStringLiteral("/debug.xls");
}

QString LogTimeStamp()
{
    return u'[' + FormatDateTime(u"ddddd tt", Now()) + u']';
}

void DebugLog(const QString &message, bool productionMode)
{
    if (!productionMode)
        return;
    std::lock_guard guard(LogLock());
    AppendLocked(QStringLiteral("debug.xls"), {LogTimeStamp() + u'\t' + message}, {}, false);
}

void AssignFileLogged(QString &fileVariable, const QString &fileName, const QString &callerText,
                      const QString &recorderId, bool productionMode)
{
    DebugLog(callerText + u'\t' + fileName + u'\t' + recorderId, productionMode);
    fileVariable = fileName;
}

} // namespace pelagon
