#include "platform/line_use.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>

namespace pelagon {

namespace {

struct TLineWatch {
    // Held while the watcher runs, so that one replaced is never called
    // after SetLineWatcher returned.
    std::mutex Lock;
    TLineWatcher Watcher;
    // Whether one is installed: the program's own reads look at this only.
    std::atomic<bool> Installed{false};
};

TLineWatch &Watch()
{
    static TLineWatch watch;
    return watch;
}

} // namespace

TLineWatcher SetLineWatcher(TLineWatcher watcher)
{
    TLineWatch &watch = Watch();
    const std::lock_guard guard(watch.Lock);
    std::swap(watch.Watcher, watcher);
    watch.Installed.store(static_cast<bool>(watch.Watcher), std::memory_order_release);
    return watcher;
}

void TellLineUse(TLineAccess access, const QString &device)
{
    TLineWatch &watch = Watch();
    if (!watch.Installed.load(std::memory_order_acquire))
        return;
    const std::lock_guard guard(watch.Lock);
    if (watch.Watcher)
        watch.Watcher(TLineUse{access, device, QThread::currentThread()});
}

} // namespace pelagon
