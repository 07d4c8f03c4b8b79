#pragma once

#include "core/model/recorder_type_change.h"
#include "core/services/message_box.h"
#include "platform/app_paths.h"
#include "sequences/start/snms_view.h"
#include "sequences_fixture.h"
#include "start/scripted_recorder.h"
#include "support/fake_link.h"
#include "support/recorder_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pelagon {

// The start window as the start sees it: its lines, status texts and the
// state of its Close button.
class TLineView : public ISnmsView {
public:
    void AddLine(const QString &text) override
    {
        lines.append(text);
        shown.append(text);
        if (onLine)
            onLine(text);
    }
    void ReplaceLastLine(const QString &text) override
    {
        if (lines.isEmpty())
            lines.append(text);
        else
            lines.back() = text;
        shown.append(text);
        if (onLine)
            onLine(text);
    }
    void SetStatusText(const QString &text, std::int32_t panel) override
    {
        status.append(QString::number(panel) + u':' + text);
    }
    void EnableClose(bool flag) override { closeStates.push_back(flag); }
    void CloseWithOk() override { closedOk = true; }

    QStringList lines;
    // Every text shown, in order, also those replaced since.
    QStringList shown;
    // Runs on every text shown: the recorder can change while the start runs.
    std::function<void(const QString &)> onLine;
    QStringList status;
    std::vector<bool> closeStates;
    bool closedOk = false;
};

struct TShownBox {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// A fresh state with the sequence services, a link on the fake port with a
// scripted recorder behind it on a virtual clock, every writable folder in a
// temporary one, and boxes recorded.
class StartTest : public SequencesTest, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(HomeVariable))
            savedHome_ = qgetenv(HomeVariable);
        qputenv(HomeVariable, home_.path().toLocal8Bit());
        SequencesTest::SetUp();
        previousSink_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            std::lock_guard guard(boxLock_);
            boxes_.push_back({text, caption, flags});
            return IDOK;
        });
        InstallFakeLink();
        recorder = std::make_unique<test::TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
        MainWindow().SetDataPath(DataPath());
    }

    void TearDown() override
    {
        RemoveFakeLink();
        SetMessageSink(previousSink_);
        SequencesTest::TearDown();
        if (savedHome_)
            qputenv(HomeVariable, *savedHome_);
        else
            qunsetenv(HomeVariable);
    }

    QString DataPath() const { return home_.path() + QStringLiteral("/rec/"); }
    QString HomePath() const { return home_.path(); }

    std::vector<TShownBox> Boxes() const
    {
        std::lock_guard guard(boxLock_);
        return boxes_;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (const TShownBox &box : Boxes())
            captions.append(box.Caption);
        return captions;
    }

    static QString ReadText(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.readAll());
    }
    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    std::unique_ptr<test::TScriptedRecorder> recorder;
    TLineView view;

private:
    QTemporaryDir home_;
    std::optional<QByteArray> savedHome_;
    TMessageSink previousSink_;
    mutable std::mutex boxLock_;
    std::vector<TShownBox> boxes_;
};

} // namespace pelagon
