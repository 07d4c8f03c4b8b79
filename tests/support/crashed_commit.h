#pragma once

#include "platform/file_writer.h"
#include "platform/write_fault.h"

#include <QByteArray>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pelagon::test {

// The crash stand-in: body runs in a child process, which ends there (a
// step of a commit chosen with SetCrashAfterCommitStep ends it with
// CrashExitCode, as a kill would). The child's exit status, or -1 when it
// did not exit.
inline int RunInChild(const std::function<void()> &body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Writes each path's new bytes and commits them as one set (CommitAllOrNone)
// in a child process that ends after the given step of the commit: 1 when it
// ended there, 0 when the commit had fewer steps and went into place, -1
// when it failed.
inline int CommitEndedAfterStep(int step, const std::vector<std::pair<QString, QByteArray>> &files)
{
    const int status = RunInChild([&] {
        SetCrashAfterCommitStep(step);
        std::vector<std::unique_ptr<FileWriter>> writers;
        std::vector<FileWriter *> set;
        for (const auto &[path, bytes] : files) {
            writers.push_back(std::make_unique<FileWriter>());
            writers.back()->open(path);
            writers.back()->append(bytes);
            set.push_back(writers.back().get());
        }
        ::_exit(CommitAllOrNone(set).Ok ? 0 : 1);
    });
    return status == CrashExitCode ? 1 : status == 0 ? 0 : -1;
}

} // namespace pelagon::test
