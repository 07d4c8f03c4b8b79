#pragma once

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "support/file_handles.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace pelagon::test {

// Records the message boxes shown while it lives and reads the event-log
// lines written meanwhile, without their time stamps: a failure must reach
// both, in the same words. A question is answered Yes (else OK), so that a
// road goes on to the failure it is driven to.
class LoggedBoxes {
public:
    struct Box {
        QString Text;
        QString Caption;
        int Flags = 0;
        // Files that could still be opened as it came up, up to 8: a box on
        // the screen needs one (the window system hands each new window a
        // handle), and so does its log line.
        int FreeHandles = 0;
    };

    LoggedBoxes() : path_(EventLog::LogPath()), start_(QFileInfo(path_).size())
    {
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            const std::lock_guard guard(lock_);
            boxes_.push_back({text, caption, flags, pelagon::test::FreeHandles(8)});
            const int buttons = flags & MB_TYPEMASK;
            return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
        });
    }
    ~LoggedBoxes() { SetMessageSink(previous_); }
    LoggedBoxes(const LoggedBoxes &) = delete;
    LoggedBoxes &operator=(const LoggedBoxes &) = delete;

    std::vector<Box> Boxes() const
    {
        const std::lock_guard guard(lock_);
        return boxes_;
    }

    QStringList NewLogLines() const
    {
        QStringList lines;
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(start_))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype end = line.indexOf(']');
            if (line.startsWith('[') && end >= 0)
                lines.append(QString::fromLatin1(line.mid(end + 1)).chopped(line.endsWith('\r') ? 1 : 0));
        }
        return lines;
    }

private:
    QString path_;
    qint64 start_ = 0;
    mutable std::mutex lock_;
    std::vector<Box> boxes_;
    TMessageSink previous_;
};

} // namespace pelagon::test
