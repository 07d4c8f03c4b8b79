#pragma once

#include "core/core_state.h"
#include "core/event_log.h"
#include "core/link_state.h"
#include "core/log_test_home.h"
#include "core/main_window_services.h"
#include "core/message_box.h"
#include "core/type_tables.h"
#include "shell/ask_remember.h"
#include "shell/edition.h"
#include "shell/link_access.h"
#include "shell/program_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pelagon::test {

// One message box as the program asked for it.
struct AskedBox {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// Every test starts from a fresh program state with its writable folders in
// a temporary folder, the message boxes and the remember question answered
// by the test, and leaves that state behind.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            boxes.push_back({text, caption, flags});
            return answerBox ? answerBox(text) : RefusalAnswer(flags);
        });
        SetAskRememberSink([this](const QString &text, bool &remember) {
            questions.append(text);
            remember = rememberAnswer;
            return yesAnswer;
        });
    }

    void TearDown() override
    {
        SetMessageSink({});
        SetAskRememberSink({});
        Reset();
    }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        ResetMainWindowServices();
        ResetLinkAccess();
        ResetVariableTypeTables();
        Registry().Clear();
        SetApplicationTitle(QString());
    }

    // The event log as written so far.
    static QString EventLogText()
    {
        QFile file(EventLog::LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll());
    }

    TemporaryHome home;
    std::vector<AskedBox> boxes;
    // The button pressed for a box; the cautious one when unset.
    std::function<int(const QString &text)> answerBox;
    QStringList questions;
    bool yesAnswer = false;
    bool rememberAnswer = false;
};

// A widget application for the tests that need windows.
class WidgetApplication {
public:
    WidgetApplication()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }

    QApplication &app() { return *app_; }

private:
    int argc_ = 1;
    char name_[12] = "shell_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

} // namespace pelagon::test
