#pragma once

#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "shell/ask_remember.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelagon::test {

// One message box as the program asked for it.
struct AskedBox {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// The shell fixture with the message boxes and the remember question
// answered by the test.
class ShellTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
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
        ShellFixture::TearDown();
    }

    // The event log as written so far.
    static QString EventLogText()
    {
        QFile file(EventLog::LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll());
    }

    std::vector<AskedBox> boxes;
    // The button pressed for a box; the cautious one when unset.
    std::function<int(const QString &text)> answerBox;
    QStringList questions;
    bool yesAnswer = false;
    bool rememberAnswer = false;
};

} // namespace pelagon::test
