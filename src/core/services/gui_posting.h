#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QObject;

namespace pelagon {

// Records that worker threads hand to windows. The poster makes one, the
// receiving window owns it from then on.
struct F10Form_Text {
    QString Text;
};

struct RNMSForm_Text {
    QString Text;
};

struct RDForm_Text {
    QString Text;
};

// A line for the flash-erase window.
struct TF9Form_Text {
    QString Text;
};

struct RMainForm_StatusBar {
    QString Text;
    // Status-bar panel; panel 3 asks the main window to refresh its link indicator.
    std::int32_t Panel = 0;
};

// Modal results a worker sets on the connect window.
inline constexpr int ModalResultOk = 1;
inline constexpr int ModalResultFault = 3;

// What the windows implement to receive. Every call comes on the GUI thread.
class IMainFormStatusReceiver {
public:
    virtual ~IMainFormStatusReceiver() = default;
    virtual void SetStatusText(std::unique_ptr<RMainForm_StatusBar> record) = 0;
};

// The connect window.
class IF10FormReceiver {
public:
    virtual ~IF10FormReceiver() = default;
    virtual void AddLine(std::unique_ptr<F10Form_Text> record) = 0;
    virtual void EnableCancel(bool flag) = 0;
    // Replaces the last line; adds one when there is none.
    virtual void ReplaceLastLine(std::unique_ptr<F10Form_Text> record) = 0;
    // Closes the window with the result.
    virtual void SetModalResult(int result) = 0;
};

// The retrieve window. Its value labels, by what they show.
enum class TRDLabel {
    RequestedBytes, // TByteTxt
    ReceivedBytes,  // RByteTxt
    RequestedPacks, // TpacksTxt
    ReceivedPacks,  // RPacksTxt
    ResentPacks,    // ResentPacksTxt
    Errors,         // RErrorsTxt
    TotalTime,      // TTimetxt
    RetrievalTime,  // RTimeTxt
};

class IRDFormReceiver {
public:
    virtual ~IRDFormReceiver() = default;
    virtual void AddLine(std::unique_ptr<RDForm_Text> record) = 0;
    // Replaces line number line (from 0, in the order they were added);
    // adds one when there is no such line.
    virtual void ReplaceLine(int line, std::unique_ptr<RDForm_Text> record) = 0;
    // The packet statistics texts on or off.
    virtual void EnableStatistics(bool on) = 0;
    virtual void SetModalResult(int result) = 0;
    virtual void SetLabel(TRDLabel label, std::unique_ptr<RDForm_Text> record) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressMax(int maximum) = 0;
};

// The start-sequence window.
class INMSFormReceiver {
public:
    virtual ~INMSFormReceiver() = default;
    virtual void AddLine(std::unique_ptr<RNMSForm_Text> record) = 0;
    // Replaces the last line; adds one when there is none.
    virtual void ReplaceLastLine(std::unique_ptr<RNMSForm_Text> record) = 0;
    virtual void EnableClose(bool flag) = 0;
    // The start succeeded: the window closes with OK.
    virtual void CloseWithOk() = 0;
};

// The flash-erase window.
class IF9FormReceiver {
public:
    virtual ~IF9FormReceiver() = default;
    virtual void AddLine(std::unique_ptr<TF9Form_Text> record) = 0;
    // Replaces the last line; adds one when there is none.
    virtual void ReplaceLastLine(std::unique_ptr<TF9Form_Text> record) = 0;
    // The erase's result: 0 lets the user close the window, any other
    // closes it with that result.
    virtual void SetResult(int result) = 0;
};

// Which object receives each kind of post: at most one at a time, the last
// one attached. Attach and Detach on the GUI thread only. The receiver must
// live as long as its owner (usually the window is both). Once the owner is
// destroyed, or the receiver detached, posts for it are dropped and their
// records freed, also those already on their way.
class TGuiReceivers {
public:
    static void Attach(QObject *owner, IMainFormStatusReceiver *receiver);
    static void Attach(QObject *owner, IF10FormReceiver *receiver);
    static void Attach(QObject *owner, INMSFormReceiver *receiver);
    static void Attach(QObject *owner, IRDFormReceiver *receiver);
    static void Attach(QObject *owner, IF9FormReceiver *receiver);
    // Only while it is the one attached.
    static void Detach(IMainFormStatusReceiver *receiver);
    static void Detach(IF10FormReceiver *receiver);
    static void Detach(INMSFormReceiver *receiver);
    static void Detach(IRDFormReceiver *receiver);
    static void Detach(IF9FormReceiver *receiver);
};

// The posters: callable from any thread, they only queue the call to the GUI
// thread and return at once. Calls from one thread arrive in their order.
class TF10GuiUpdate {
public:
    static void AddLine(const QString &text);
    static void EnableCancel(bool flag);
    static void ReplaceLastLine(const QString &text);
    static void SetModalResult(int result);
    static void SetStatusText(const QString &text, std::int32_t panel);
};

class TNMS_GuiUpdate {
public:
    static void SetStatusText(const QString &text, std::int32_t panel);
    // These two also write the line to the event log.
    static void AddLine(const QString &text);
    static void ReplaceLastLine(const QString &text);
    static void EnableClose(bool flag);
    static void CloseWithOk();
};

class TF9GuiUpdate {
public:
    static void AddLine(const QString &text);
    static void ReplaceLastLine(const QString &text);
    static void SetResult(int result);
    static void SetStatusText(const QString &text, std::int32_t panel);
};

class TData2PC_GuiUpdate {
public:
    static void SetStatusText(const QString &text, std::int32_t panel);
    static void AddLine(const QString &text);
    static void ReplaceLine(int line, const QString &text);
    static void EnableStatistics(bool on);
    static void SetModalResult(int result);
    static void SetLabel(TRDLabel label, const QString &text);
    static void SetProgressPosition(int position);
    static void SetProgressMax(int maximum);
};

} // namespace pelagon
