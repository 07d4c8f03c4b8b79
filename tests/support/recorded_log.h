/*
 * Stands in for the connect and retrieve windows so a test can read afterwards what the workers
 * showed. Lines, status entries and the requested size sit under one mutex, because the worker
 * writes from its own thread while the test reads copies through Lines, Status and Requested. The
 * progress maximum and position are atomics kept outside that lock. Most of the counters the views
 * set are dropped. Clear empties the lines and the status but keeps the requested size and the
 * progress.
 */
#pragma once

#include "link/connect/connect_sequence.h"
#include "link/retrieve/retrieve_job.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace pelagon::testing {

// The connect and retrieve windows as the test sees them: the log lines,
// the status panels ("panel:text") and the requested size. The link's
// worker writes from its own thread, so every list is guarded.
class TRecordedLog : public IRetrieveView, public IConnectView {
public:
    void AddLine(const QString &text) override
    {
        std::lock_guard guard(lock_);
        lines_.append(text);
    }
    void ReplaceLastLine(const QString &text) override
    {
        std::lock_guard guard(lock_);
        // With no line yet, replacing the last one adds it instead, so a first ReplaceLastLine
        // still shows up.
        if (lines_.isEmpty())
            lines_.append(text);
        else
            lines_.back() = text;
    }
    void ReplaceLine(int line, const QString &text) override
    {
        std::lock_guard guard(lock_);
        // An index outside 0..size-1 appends: with 3 lines, ReplaceLine(5, t) or ReplaceLine(-1,
        // t) makes t the fourth line.
        if (line >= 0 && line < lines_.size())
            lines_[line] = text;
        else
            lines_.append(text);
    }
    int LineCount() override
    {
        std::lock_guard guard(lock_);
        return static_cast<int>(lines_.size());
    }
    void EnableCancel(bool) override {}
    void EnableStatistics(bool) override {}
    void SetStatusText(const QString &text, std::int32_t panel) override
    {
        std::lock_guard guard(lock_);
        // Every entry is kept in order and repeats stay: panel 2 with "Ready" gives "2:Ready".
        status_.append(QString::number(panel) + u':' + text);
    }
    void SetRequestedBytes(const QString &text) override
    {
        std::lock_guard guard(lock_);
        requested_ = text;
    }
    void SetReceivedBytes(const QString &) override {}
    void SetRequestedPacks(const QString &) override {}
    void SetErrors(const QString &) override {}
    void SetResentPacks(const QString &) override {}
    void SetReceivedPacks(const QString &) override {}
    void SetRetrievalTime(const QString &) override {}
    void SetTotalTime(const QString &) override {}
    int GetProgressMax() override { return max_; }
    void SetProgressMax(int value) override { max_ = value; }
    void SetProgressPosition(int value) override
    {
        // The position is stored before OnProgress runs, so the callback reads the new value
        // through GetProgressPosition; it runs on the worker's thread with no lock held.
        position_ = value;
        if (OnProgress)
            OnProgress(value);
    }
    int GetProgressPosition() override { return position_; }

    QStringList Lines() const
    {
        std::lock_guard guard(lock_);
        return lines_;
    }
    QStringList Status() const
    {
        std::lock_guard guard(lock_);
        return status_;
    }
    QString Requested() const
    {
        std::lock_guard guard(lock_);
        return requested_;
    }
    // The lines in one string, for a failure message.
    QString Text() const { return Lines().join(u'|'); }
    void Clear()
    {
        std::lock_guard guard(lock_);
        lines_.clear();
        status_.clear();
    }

    // Sees every progress position, from the worker's thread.
    std::function<void(int)> OnProgress;

private:
    // Mutable so that the const readers can take it too.
    mutable std::mutex lock_;
    QStringList lines_;
    QStringList status_;
    QString requested_;
    std::atomic<int> max_ = 0;
    std::atomic<int> position_ = 0;
};

} // namespace pelagon::testing
