#pragma once

#include <QString>

#include <functional>

class QThread;

namespace pelagon {

// Each read and write of a recorder's line (a serial port, the USB device)
// is told, on the thread that makes it, to the watcher installed for the
// process: a test sees which thread used the line (the GUI thread must
// never wait on it) instead of guessing it from how long the thread was
// away. Nothing is told while no watcher is installed, and the watcher
// changes nothing of the read or write.
enum class TLineAccess { Read, Write };

struct TLineUse {
    TLineAccess Access = TLineAccess::Read;
    // The line as its port names it (a device path, "the USB device").
    QString Device;
    // The thread that makes the read or write (the caller's).
    QThread *Thread = nullptr;
};

using TLineWatcher = std::function<void(const TLineUse &use)>;

// Installs watcher for every line of the process (empty: none) and returns
// the previous one. Once it has returned, the previous watcher is called no
// more; a watcher must not install another.
TLineWatcher SetLineWatcher(TLineWatcher watcher);

// Told by a line's port as it reads or writes, on the calling thread.
void TellLineUse(TLineAccess access, const QString &device);

} // namespace pelagon
