#pragma once

// The GUI thread never waits on a recorder's line: a read or write made
// there holds every window for as long as the line keeps it. The watch sees
// each read and write as it is made, with the thread that makes it
// (platform/line_use.h), and one made on the GUI thread fails the test there
// and then, naming the thread, the line and which it was; how long the
// thread was away says nothing of it on a busy machine.
#include "platform/line_use.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace pelagon::test {

// Whether thread is the one the program's windows live on: the
// application's, else (no application yet) the process's first thread.
inline bool IsGuiThread(const QThread *thread)
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return thread == app->thread();
    return thread == QThread::currentThread() && ::gettid() == ::getpid();
}

// The calling thread as a failure names it: the GUI thread or another, by
// its Qt name, else the system's, with the system's number of it.
inline std::string DescribeCurrentThread()
{
    const QThread *thread = QThread::currentThread();
    std::string name = thread ? thread->objectName().toStdString() : std::string();
    if (name.empty()) {
        char system[32] = {};
        if (::pthread_getname_np(::pthread_self(), system, sizeof system) == 0)
            name = system;
    }
    return std::string(IsGuiThread(thread) ? "the GUI thread" : "the thread") + " \"" + name + "\" (" +
           std::to_string(::gettid()) + ")";
}

// While it lives, every read and write of a line is looked at by the thread
// that makes it: one on the GUI thread fails the test.
class TGuiThreadLineWatch {
public:
    TGuiThreadLineWatch()
    {
        previous_ = SetLineWatcher([this](const TLineUse &use) {
            if (!IsGuiThread(use.Thread)) {
                elsewhere_.fetch_add(1);
                return;
            }
            onGui_.fetch_add(1);
            ADD_FAILURE() << "the line " << use.Device.toStdString() << " was "
                          << (use.Access == TLineAccess::Read ? "read" : "written") << " on "
                          << DescribeCurrentThread()
                          << ": the GUI thread waits on no line, a worker reads and writes it";
        });
    }
    ~TGuiThreadLineWatch() { SetLineWatcher(std::move(previous_)); }
    TGuiThreadLineWatch(const TGuiThreadLineWatch &) = delete;
    TGuiThreadLineWatch &operator=(const TGuiThreadLineWatch &) = delete;

    // Reads and writes made on the GUI thread (each failed the test).
    int OnGuiThread() const { return onGui_.load(); }
    // Those made on other threads: the line was used at all while watched.
    int Elsewhere() const { return elsewhere_.load(); }

private:
    // Counted on the lines' threads; the watcher is called no more once the
    // previous one is back.
    std::atomic<int> onGui_{0};
    std::atomic<int> elsewhere_{0};
    TLineWatcher previous_;
};

} // namespace pelagon::test
