/*
 * Prints QString and QStringList readably in gtest failure messages, and defines WizardTest, the
 * fixture the step wizard tests share. SetUp replaces the wizard operations with lambdas that
 * append a line to calls and answer from results, pickAnswer or modalOpen. Posted functions go
 * into queued for the test to run later. TearDown frees the registered wizards and restores the
 * real operations, so no test leaves its fakes to the next one.
 */
#pragma once

#include "shell/wizards/step_wizards.h"
#include "shell/wizards/wizard_operations.h"
#include "shell_test_support.h"

#include <QAction>
#include <QStringList>

#include <map>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// gtest uses these PrintTo overloads instead of printing raw bytes, so a mismatch shows each item
// quoted.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[';
    for (const QString &item : list)
        *out << '"' << item.toStdString() << "\" ";
    *out << ']';
}

namespace pelagon::test {

// The shell test with the wizards' operations recorded: each call appends
// its name and arguments to calls and answers from results (true unless set).
class WizardTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TWizardOperations &ops = WizardOperations();
        // Step results are bytes; a true answer becomes 1 and false becomes 0.
        ops.SelectNewRecorderType = [this](int mode) -> std::uint8_t {
            return Record(QStringLiteral("SelectType %1").arg(mode), "SelectType") ? 1 : 0;
        };
        ops.ConnectRecorder = [this](int mode) { return Record(QStringLiteral("Connect %1").arg(mode), "Connect"); };
        ops.DefineNmsAndReport = [this](int mode) { return Record(QStringLiteral("Define %1").arg(mode), "Define"); };
        ops.StartNewMeasSeqCommand = [this](int mode) {
            return Record(QStringLiteral("Start %1").arg(mode), "Start");
        };
        // The bool is written as 1 or 0, as in "Retrieve 1 -1".
        ops.RetrieveAndConvert = [this](bool reports, int mode) {
            return Record(QStringLiteral("Retrieve %1 %2").arg(reports).arg(mode), "Retrieve");
        };
        // Void operations log their call and drop the answer Record gives.
        ops.PutRecorderToSleep = [this] { Record(QStringLiteral("Sleep"), "Sleep"); };
        ops.PostMenuCommand = [this](QAction *item) {
            Record(QStringLiteral("Post ") + (item ? item->objectName() : QStringLiteral("none")), "Post");
        };
        ops.NewGroup = [this] { return Record(QStringLiteral("NewGroup"), "NewGroup"); };
        // Logs the offered types and the current one. A set pickAnswer is written into type and
        // the call returns true; an empty one means a cancelled pick. results plays no part here.
        ops.PickRecorderType = [this](const std::vector<TLoggerType> &types, TLoggerType &type) {
            QStringList offered;
            for (TLoggerType t : types)
                offered.append(QString::number(int(t)));
            calls.append(QStringLiteral("Pick ") + offered.join(u',') + QStringLiteral(" at %1").arg(int(type)));
            if (pickAnswer)
                type = *pickAnswer;
            return pickAnswer.has_value();
        };
        ops.ChangeRecorderType = [this](TLoggerType type) { calls.append(QStringLiteral("Change %1").arg(int(type))); };
        ops.OpenRecorderFile = [this](const QString &file) { return Record(QStringLiteral("Open ") + Name(file), "Open"); };
        ops.SelectMeasurement = [this](const QString &file) {
            return Record(QStringLiteral("Select ") + Name(file), "Select");
        };
        ops.ReconvertQuietly = [this] { Record(QStringLiteral("Reconvert"), "Reconvert"); };
        ops.ViewDataFile = [this](const QString &file, int kind) {
            Record(QStringLiteral("View %1 ").arg(kind) + Name(file), "View");
        };
        ops.SetPowerPanel = [this](const QString &text) { Record(QStringLiteral("Panel2 ") + text, "Panel"); };
        ops.ShowLinkIndicator = [this] { Record(QStringLiteral("Indicator"), "Indicator"); };
        ops.SaveProgramSettings = [this] { Record(QStringLiteral("SaveSettings"), "Save"); };
        ops.ModalWindowOpen = [this] { return modalOpen; };
        // Queues instead of running, so a test can check what was posted before it runs
        // queued.front().
        ops.Post = [this](std::function<void()> fn) {
            calls.append(QStringLiteral("Queued"));
            queued.push_back(std::move(fn));
        };
    }

    void TearDown() override
    {
        FreeStepWizards();
        ResetWizardOperations();
        ShellTest::TearDown();
    }

    // Logs the call, then answers true when key has no entry. Otherwise it takes the front answer
    // and drops it unless it is the last. For example {true, false} answers true, then false for
    // every later call. An entry needs at least one answer.
    bool Record(const QString &call, const char *key)
    {
        calls.append(call);
        const auto found = results.find(key);
        if (found == results.end())
            return true;
        // A list of answers, one per call; the last one stays.
        std::vector<bool> &answers = found->second;
        const bool answer = answers.front();
        if (answers.size() > 1)
            answers.erase(answers.begin());
        return answer;
    }

    // The last path section, so "/dev/ttyUSB0" gives "ttyUSB0".
    static QString Name(const QString &path) { return path.section(u'/', -1); }

    // Every logged call in order; tests clear it between runs.
    QStringList calls;
    // Answer lists by operation key; a key that is absent always answers true.
    std::map<std::string, std::vector<bool>> results;
    // Used by PickRecorderType; empty means the pick is cancelled.
    std::optional<TLoggerType> pickAnswer;
    // What ModalWindowOpen reports.
    bool modalOpen = false;
    // Functions handed to Post, kept in order and never run by the fixture itself.
    std::vector<std::function<void()>> queued;
};

} // namespace pelagon::test
