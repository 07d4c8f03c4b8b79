#pragma once

#include "core/state/core_state.h"
#include "link/connect/connect_sequence.h"
#include "shell/recorder_commands/recorder_operations.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pelagon::test {

// The main window as the recorder operations see it, for tests: every call
// is recorded as text, work "in the worker" runs at once, and the workers
// answer what the test sets (their effect on the program state, when a test
// needs one, comes from the hooks).
class TRecordingOperationsHost : public IRecorderOperationsHost {
public:
    QWidget *Parent() override { return nullptr; }
    void RunInWorker(const std::function<void()> &work) override { work(); }
    bool ConnectAndRetrieveId(bool quiet) override
    {
        calls.append(QStringLiteral("connect ") + (quiet ? u'1' : u'0'));
        if (onConnect)
            onConnect();
        return connectResult;
    }
    std::int32_t RetrieveData(bool userByteCount, bool testRetrieval) override
    {
        calls.append(QStringLiteral("retrieve %1 %2").arg(int(userByteCount)).arg(int(testRetrieval)));
        // What the retrieval job says of its conversion.
        ConnectState().ResultsConverted = resultsConverted;
        return retrievedBytes;
    }
    bool EraseTotalFlash() override
    {
        calls.append(QStringLiteral("erase"));
        return eraseResult;
    }
    bool RunOldSleepSequence() override
    {
        calls.append(QStringLiteral("old sleep"));
        return true;
    }
    void SetSequencePanel(const QString &text) override
    {
        sequencePanel = text;
        calls.append(QStringLiteral("sequence panel ") + text);
    }
    void SetPowerPanel(const QString &text) override
    {
        panel = text;
        calls.append(QStringLiteral("panel ") + text);
    }
    void ShowLinkIndicator() override { calls.append(QStringLiteral("indicator")); }
    void SetCaption(const QString &text) override { caption = text; }
    void AddRecentRecorder(const QString &fileName) override { calls.append(QStringLiteral("LF ") + fileName); }
    void AddRecentMeasurement(const QString &fileName) override { calls.append(QStringLiteral("LM ") + fileName); }
    void RefreshRecentMeasurements() override { calls.append(QStringLiteral("LM shown")); }
    void EnableNewRecorderType(bool enabled) override
    {
        calls.append(QStringLiteral("new type ") + (enabled ? u'1' : u'0'));
    }
    void ViewDataFile(const QString &fileName, int kind) override
    {
        calls.append(QStringLiteral("chart %1 %2").arg(fileName).arg(kind));
    }

    // Calls whose text starts with prefix.
    QStringList CallsStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &call : calls)
            if (call.startsWith(prefix))
                found.append(call);
        return found;
    }

    QStringList calls;
    QString panel = QStringLiteral("(untouched)");
    QString sequencePanel = QStringLiteral("(untouched)");
    QString caption;
    bool connectResult = true;
    std::function<void()> onConnect;
    std::int32_t retrievedBytes = 0;
    bool resultsConverted = true;
    bool eraseResult = true;
};

} // namespace pelagon::test
