#pragma once

#include <QString>

#include <functional>

namespace pelagon {

// Message-box flags as the callers combine them: one button set, one icon,
// one default button and a few window options.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_TYPEMASK = 0xF;

inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONERROR = MB_ICONHAND;
inline constexpr int MB_ICONSTOP = MB_ICONHAND;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr int MB_ICONMASK = 0xF0;

inline constexpr int MB_DEFBUTTON1 = 0x0;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFMASK = 0xF00;

inline constexpr int MB_APPLMODAL = 0x0;
inline constexpr int MB_SYSTEMMODAL = 0x1000;
inline constexpr int MB_TASKMODAL = 0x2000;
inline constexpr int MB_SETFOREGROUND = 0x10000;
inline constexpr int MB_TOPMOST = 0x40000;

// The button that closed the box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The program's one message box, safe from any thread. On the GUI thread it
// shows the box at once; from another thread it hands the box to the GUI
// thread and blocks until the user has answered. Texts pass whole, whatever
// their length or characters. Returns the button pressed (IDOK ...).
// A worker only gets its answer while the GUI thread runs its event loop (as
// it does behind a modal progress window); a GUI thread blocked waiting for
// that worker would never show the box.
int ShowKelvaraMessage(const QString &text, const QString &caption, int flags);

// A failure told where the user looks and kept in the event log: the log line
// is the caption, ": " and the text on one line; then the box, as
// ShowKelvaraMessage shows it.
int ShowLoggedFailure(const QString &text, const QString &caption, int flags = MB_OK | MB_ICONERROR);
// The same with the log line led by logLead instead of the caption: where the
// log is to name the job that failed (e.g. "Conversion failed") and the box
// keeps its own caption.
int ShowLoggedFailure(const QString &text, const QString &caption, int flags, const QString &logLead);
// The caption of the box that tells that the user cancelled a wait for a
// folder another holder has: nothing failed, and nothing was replaced.
inline constexpr char FolderWaitCancelledCaption[] = "Wait cancelled";
// Files that were not put in place, told in a box and logged: a set whose
// wait for a held folder the user cancelled as that, a warning under
// FolderWaitCancelledCaption, logged under it too; any other failure as
// ShowLoggedFailure tells it. Once the box is answered, the thread's
// waiter is told that its refusal has been told (FolderRefusalTold).
void TellFilesNotPlaced(const QString &text, bool cancelled, const QString &caption, int flags,
                        const QString &logLead);
// The log line alone (lead, ": " and the text; the text alone without a
// lead), for a failure a window of its own tells.
void LogFailure(const QString &text, const QString &lead);
// With wait as ShowKelvaraMessage. Without wait the box is queued to the GUI
// thread and 0 comes back at once, also on the GUI thread itself.
int ThreadSafeMessageBox(const QString &caption, const QString &text, int flags, bool wait);

// The answer given when no box can be shown (no application window): the
// cautious button of the set, e.g. No for Yes/No and Cancel where there is one.
int RefusalAnswer(int flags);

// Where boxes go instead of the screen (tests). It runs where the box would:
// on the GUI thread when there is an application, else on the calling thread.
using TMessageSink = std::function<int(const QString &text, const QString &caption, int flags)>;
// Installs sink (an empty one restores the screen) and returns the previous one.
TMessageSink SetMessageSink(TMessageSink sink);
// How a box reaches the screen. The widgets library installs the real one at
// start-up (InstallScreenMessageBox); until then boxes are logged and get the
// cautious answer. An empty screen restores that.
void SetScreenMessageBox(TMessageSink screen);

} // namespace pelagon
