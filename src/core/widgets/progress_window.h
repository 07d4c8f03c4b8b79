#pragma once

#include <QString>
#include <QWidget>

#include <mutex>

class QLabel;
class QPushButton;
class QTimer;

namespace pelagon {

// The "Please Wait !" window: a small modeless window that shows what a long
// operation is doing (converting, loading with a line counter, initialising,
// finished). Every operation may be called from any thread: off the GUI
// thread it only stores its text and queues the change to the window, which
// performs it on the GUI thread. The pending text and counter are single
// values, so two quick posts from a worker may show the later text twice.
class TMF : public QWidget {
    Q_OBJECT

public:
    // The window's messages, numbered after WM_USER (0x400).
    enum Message {
        ConvertingMessage = 0x400 + 10, // ConMes with the pending text, the rest hidden, window shown
        FinishedMessage = 0x400 + 11,   // "Finished" and OK shown, the 700 ms timer started
        LoadingMessage = 0x400 + 12,    // LoadMes and Line ("0") shown, the rest hidden, window shown
        LineNumberMessage = 0x400 + 13, // Line shows the pending counter
        InitializingMessage = 0x400 + 14, // InitDB shown
        CloseMessage = 0x400 + 15,      // window closed
    };

    static inline const QString DefaultConvertingText = QStringLiteral("Converting data (DAD->DAT) ");

    explicit TMF(QWidget *parent = nullptr);

    void ShowConverting(const QString &text = DefaultConvertingText);
    void ShowLoading();
    void SetLineNumber(int n);
    void ShowFinished();
    void ShowInitializing();
    void CloseWindow();
    // True on the GUI thread (the window's own thread).
    bool InMainThread() const;

    // Performs one message now; GUI thread only.
    void Perform(int message);

    QLabel *ConMes;
    QLabel *LoadMes;
    QLabel *Line;
    QLabel *Fine;
    QLabel *InitDB;
    QPushButton *btnOK;
    QTimer *Timer1;

private:
    void Dispatch(int message);
    // OK and the timer: everything hidden, timer stopped, window closed.
    void Finish();
    void ShowCentred();
    void HideAll();

    mutable std::mutex pendingLock_;
    QString pendingText_;
    QString pendingCounter_;
};

// The program-wide window: created hidden by CreateProgressWindow() on the
// GUI thread at start-up, kept for the application's life (freed with it, or
// before by FreeProgressWindow()); nullptr otherwise.
TMF *MF();
void CreateProgressWindow();
void FreeProgressWindow();

} // namespace pelagon
