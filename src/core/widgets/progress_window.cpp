/*
 * Runs one small progress window that shows converting, loading, line-count, initializing and
 * finished messages, and can be driven from any thread. Each public call stores any text under
 * pendingLock_ and passes a message number to Dispatch. Dispatch runs it at once on the window's
 * own thread or queues it there, and Perform turns it into shown and hidden labels. The window is
 * made by CreateProgressWindow, found through MF and deleted by FreeProgressWindow.
 */
#include "core/widgets/progress_window.h"

#include "core/util/application_lifetime.h"
#include "core/widgets/message_box_qt.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// A QPointer, so MF returns null once the window is deleted.
QPointer<TMF> &Instance()
{
    static QPointer<TMF> window;
    return window;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &caption, int pixelSize = 0)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    // Every label starts hidden; Perform shows the ones each message needs.
    label->hide();
    return label;
}

} // namespace

TMF::TMF(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(QStringLiteral("Please Wait !"));
    setFixedSize(252, 174);

    ConMes = MakeLabel(this, "ConMes", DefaultConvertingText, 16);
    LoadMes = MakeLabel(this, "LoadMes", QStringLiteral("Loading data "));
    Line = MakeLabel(this, "Line", QStringLiteral("1"));
    Fine = MakeLabel(this, "Fine", QStringLiteral("Finished"), 19);
    InitDB = MakeLabel(this, "InitDB", QStringLiteral("Initializing Database "));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Once the finished message starts it, the timer closes the window 700 ms later unless OK
    // closes it first.
    Timer1->setInterval(700);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *widget : {static_cast<QWidget *>(ConMes), static_cast<QWidget *>(LoadMes),
                            static_cast<QWidget *>(Line), static_cast<QWidget *>(InitDB),
                            static_cast<QWidget *>(Fine)})
        layout->addWidget(widget);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);

    connect(btnOK, &QPushButton::clicked, this, &TMF::Finish);
    connect(Timer1, &QTimer::timeout, this, &TMF::Finish);
}

void TMF::ShowConverting(const QString &text)
{
    {
        // Only the latest text is kept: if two calls arrive before the queued Perform runs, both
        // runs show the second text.
        std::lock_guard lock(pendingLock_);
        pendingText_ = text;
    }
    Dispatch(ConvertingMessage);
}

void TMF::ShowLoading()
{
    Dispatch(LoadingMessage);
}

void TMF::SetLineNumber(int n)
{
    {
        std::lock_guard lock(pendingLock_);
        pendingCounter_ = QString::number(n);
    }
    Dispatch(LineNumberMessage);
}

void TMF::ShowFinished()
{
    Dispatch(FinishedMessage);
}

void TMF::ShowInitializing()
{
    Dispatch(InitializingMessage);
}

void TMF::CloseWindow()
{
    Dispatch(CloseMessage);
}

bool TMF::InMainThread() const
{
    return QThread::currentThread() == thread();
}

// Compares the calling thread with the window's; a queued call carries only the message number and
// reads the pending text when it runs.
void TMF::Dispatch(int message)
{
    if (InMainThread())
        Perform(message);
    else
        QMetaObject::invokeMethod(this, [this, message] { Perform(message); }, Qt::QueuedConnection);
}

void TMF::Perform(int message)
{
    // Converting and loading clear every label first and then show the window; the other messages
    // change labels and return without showing it.
    switch (message) {
    case ConvertingMessage: {
        HideAll();
        std::lock_guard lock(pendingLock_);
        ConMes->setText(pendingText_);
        ConMes->show();
        break;
    }
    case FinishedMessage:
        Fine->show();
        btnOK->show();
        // Finish stops the timer, so it fires at most once for each finished message.
        Timer1->start();
        return;
    case LoadingMessage:
        HideAll();
        Line->setText(QStringLiteral("0"));
        LoadMes->show();
        Line->show();
        break;
    case LineNumberMessage: {
        std::lock_guard lock(pendingLock_);
        Line->setText(pendingCounter_);
        return;
    }
    case InitializingMessage:
        InitDB->show();
        return;
    case CloseMessage:
        hide();
        return;
    default:
        return;
    }
    ShowCentred();
}

void TMF::HideAll()
{
    for (QWidget *widget : {static_cast<QWidget *>(ConMes), static_cast<QWidget *>(LoadMes),
                            static_cast<QWidget *>(Line), static_cast<QWidget *>(Fine),
                            static_cast<QWidget *>(InitDB), static_cast<QWidget *>(btnOK)})
        widget->hide();
}

void TMF::Finish()
{
    HideAll();
    Timer1->stop();
    hide();
}

void TMF::ShowCentred()
{
    // The window is centred only when it is not yet visible, so a window the user moved stays put
    // across messages. It centres on the last visible main window listed among the top-level
    // widgets, else on the primary screen. Example: a frame of 1920x1040 at 0,0 has its centre at
    // 959,519, and the 252x174 window's centre is 125,86, so it moves to 834,433.
    if (!isVisible()) {
        QRect area;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
                area = widget->frameGeometry();
        if (area.isNull())
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                area = screen->availableGeometry();
        move(area.center() - rect().center());
        // One of the main window's: a box that opens while it shows comes
        // above it without putting it under the main window.
        KeepAboveMainWindow(*this);
    }
    show();
}

TMF *MF()
{
    return Instance().data();
}

void CreateProgressWindow()
{
    ApplicationInstance(Instance(), [] { return new TMF; });
}

void FreeProgressWindow()
{
    // Deleting null does nothing, so freeing twice or before creation is harmless; after the
    // delete the QPointer reads null.
    delete Instance().data();
}

} // namespace pelagon
