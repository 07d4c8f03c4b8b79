#pragma once

#include "platform/folder_lock.h"

#include <QString>

#include <sys/wait.h>
#include <unistd.h>

namespace pelagon::test {

// Another copy of the program at work in a folder: a child process holds the
// folder (as a commit or an update's apply that is going on does) until this
// object goes. Held() says whether the child took it.
class THeldFolder {
public:
    explicit THeldFolder(const QString &folder)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Ends on its own should the test never release it.
            ::alarm(120);
            TFolderLocks locks;
            QString reason;
            const char held = locks.Hold({folder}, &reason) ? 1 : 0;
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(2);
            char done = 0;
            const ssize_t got = ::read(release[0], &done, 1);
            ::_exit(got >= 0 ? 0 : 3);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~THeldFolder()
    {
        if (release_ >= 0)
            ::close(release_);
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }
    THeldFolder(const THeldFolder &) = delete;
    THeldFolder &operator=(const THeldFolder &) = delete;

    bool Held() const { return held_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

} // namespace pelagon::test
