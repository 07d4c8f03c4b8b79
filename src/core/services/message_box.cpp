#include "core/services/message_box.h"

#include "core/services/event_log.h"
#include "platform/folder_lock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace pelagon {

namespace {

std::mutex &SinkLock()
{
    static std::mutex lock;
    return lock;
}

TMessageSink &Sink()
{
    static TMessageSink sink;
    return sink;
}

TMessageSink CurrentSink()
{
    std::lock_guard guard(SinkLock());
    return Sink();
}

// Without a screen installed (a headless tool, a test) nothing can be shown:
// the text goes to the warning output and the cautious answer comes back.
int NoScreen(const QString &text, const QString &caption, int flags)
{
    qWarning("%s: %s", qPrintable(caption), qPrintable(text));
    return RefusalAnswer(flags);
}

TMessageSink &Screen()
{
    static TMessageSink screen = NoScreen;
    return screen;
}

// Shows the box on this thread, which is the GUI thread whenever there is one.
int ShowHere(const QString &text, const QString &caption, int flags)
{
    if (const TMessageSink sink = CurrentSink())
        return sink(text, caption, flags);
    TMessageSink screen;
    {
        std::lock_guard guard(SinkLock());
        screen = Screen();
    }
    return screen(text, caption, flags);
}

} // namespace

void LogFailure(const QString &text, const QString &lead)
{
    // The box's lines on the log's one line, each sentence ended.
    EventLog::Add(LogLineText(lead.isEmpty() ? text : lead + QStringLiteral(": ") + text));
}

int ShowLoggedFailure(const QString &text, const QString &caption, int flags, const QString &logLead)
{
    LogFailure(text, logLead);
    return ShowKelvaraMessage(text, caption, flags);
}

void TellFilesNotPlaced(const QString &text, bool cancelled, const QString &caption, int flags,
                        const QString &logLead)
{
    if (cancelled) {
        const QString cancelCaption = QString::fromLatin1(FolderWaitCancelledCaption);
        ShowLoggedFailure(text, cancelCaption, (flags & ~MB_ICONMASK) | MB_ICONWARNING, cancelCaption);
    } else {
        ShowLoggedFailure(text, caption, flags, logLead);
    }
    FolderRefusalTold();
}

int ShowLoggedFailure(const QString &text, const QString &caption, int flags)
{
    return ShowLoggedFailure(text, caption, flags, caption);
}

int ShowKelvaraMessage(const QString &text, const QString &caption, int flags)
{
    return ThreadSafeMessageBox(caption, text, flags, true);
}

int ThreadSafeMessageBox(const QString &caption, const QString &text, int flags, bool wait)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!wait) {
        if (app)
            QMetaObject::invokeMethod(
                app, [text, caption, flags] { ShowHere(text, caption, flags); }, Qt::QueuedConnection);
        else
            ShowHere(text, caption, flags);
        return 0;
    }
    if (!app || QThread::currentThread() == app->thread())
        return ShowHere(text, caption, flags);
    // The GUI thread must keep its event loop running (a modal progress window
    // does) for the worker to get its answer.
    int answer = RefusalAnswer(flags);
    if (!QMetaObject::invokeMethod(
            app, [&] { answer = ShowHere(text, caption, flags); }, Qt::BlockingQueuedConnection))
        return RefusalAnswer(flags);
    return answer;
}

int RefusalAnswer(int flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

void SetScreenMessageBox(TMessageSink screen)
{
    std::lock_guard guard(SinkLock());
    Screen() = screen ? std::move(screen) : TMessageSink(NoScreen);
}

TMessageSink SetMessageSink(TMessageSink sink)
{
    std::lock_guard guard(SinkLock());
    TMessageSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace pelagon
