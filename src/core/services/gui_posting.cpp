/*
 * Carries updates from worker threads to form receivers on the GUI thread. Each receiver kind has
 * one static slot, attached and detached on the GUI thread together with the QObject that owns it.
 * Each call of TF10GuiUpdate, TNMS_GuiUpdate, TData2PC_GuiUpdate and TF9GuiUpdate wraps its
 * arguments, text as a heap record, in a lambda that Post queues to the application object. The
 * slot is read only when that lambda runs on the GUI thread, so a receiver detached, or an owner
 * destroyed since posting, simply drops the update. Status text from all four classes goes to the
 * same main-form status receiver.
 */
#include "core/services/gui_posting.h"

#include "core/services/event_log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <utility>

namespace pelagon {

namespace {

// The attached receiver of one kind. Only the GUI thread reads or changes it,
// so a window closing can never race with a delivery.
template <class Receiver>
struct ReceiverSlot {
    // A QPointer nulls itself when the owner is destroyed, so a delivery can tell a dead owner
    // even without a Detach.
    QPointer<QObject> owner;
    Receiver *receiver = nullptr;
};

template <class Receiver>
ReceiverSlot<Receiver> &SlotOf()
{
    // One slot per Receiver type, since each template instance has its own static.
    static ReceiverSlot<Receiver> slot;
    return slot;
}

// Receivers are only changed where they are used: on the GUI thread, or
// anywhere while there is no application (and so nothing to deliver).
bool MayChangeReceivers()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // True with no application, or on the application object's thread.
    return !app || QThread::currentThread() == app->thread();
}

template <class Receiver>
void AttachReceiver(QObject *owner, Receiver *receiver)
{
    Q_ASSERT_X(MayChangeReceivers(), "TGuiReceivers::Attach", "receivers are attached on the GUI thread");
    ReceiverSlot<Receiver> &slot = SlotOf<Receiver>();
    slot.owner = owner;
    // A null owner also clears the receiver, so Attach(nullptr, r) acts like a detach.
    slot.receiver = owner ? receiver : nullptr;
}

template <class Receiver>
void DetachReceiver(Receiver *receiver)
{
    Q_ASSERT_X(MayChangeReceivers(), "TGuiReceivers::Detach", "receivers are detached on the GUI thread");
    ReceiverSlot<Receiver> &slot = SlotOf<Receiver>();
    // Only the receiver currently attached is removed: a stale Detach after another receiver has
    // attached leaves the new one in place.
    if (slot.receiver == receiver) {
        slot.owner.clear();
        slot.receiver = nullptr;
    }
}

// Queues deliver(receiver) to the GUI thread; the receiver is looked up only
// there. Whatever deliver holds (the record) is freed with it when nobody
// takes it: no receiver attached, or no application to deliver to.
template <class Receiver, class Deliver>
void Post(Deliver deliver)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the lambda, and any record it holds, is freed right here.
    if (!app)
        return;
    // Qt::QueuedConnection defers the call to the application object's event loop, even when Post
    // is called on the GUI thread itself.
    QMetaObject::invokeMethod(
        app,
        [deliver = std::move(deliver)]() mutable {
            const ReceiverSlot<Receiver> &slot = SlotOf<Receiver>();
            // Both are checked: the owner may have been destroyed while the receiver pointer is
            // still set.
            if (slot.owner && slot.receiver)
                deliver(*slot.receiver);
        },
        Qt::QueuedConnection);
}

void PostStatusText(const QString &text, std::int32_t panel)
{
    // The receiver takes ownership of the record; when no receiver does, the record is freed with
    // the lambda.
    Post<IMainFormStatusReceiver>(
        [record = std::make_unique<RMainForm_StatusBar>(RMainForm_StatusBar{text, panel})](
            IMainFormStatusReceiver &receiver) mutable { receiver.SetStatusText(std::move(record)); });
}

} // namespace

// Every overload forwards to the same template, one slot per receiver kind.
void TGuiReceivers::Attach(QObject *owner, IMainFormStatusReceiver *receiver)
{
    AttachReceiver(owner, receiver);
}

void TGuiReceivers::Attach(QObject *owner, IF10FormReceiver *receiver)
{
    AttachReceiver(owner, receiver);
}

void TGuiReceivers::Attach(QObject *owner, INMSFormReceiver *receiver)
{
    AttachReceiver(owner, receiver);
}

void TGuiReceivers::Attach(QObject *owner, IRDFormReceiver *receiver)
{
    AttachReceiver(owner, receiver);
}

void TGuiReceivers::Attach(QObject *owner, IF9FormReceiver *receiver)
{
    AttachReceiver(owner, receiver);
}

void TGuiReceivers::Detach(IRDFormReceiver *receiver)
{
    DetachReceiver(receiver);
}

void TGuiReceivers::Detach(IF9FormReceiver *receiver)
{
    DetachReceiver(receiver);
}

void TGuiReceivers::Detach(IMainFormStatusReceiver *receiver)
{
    DetachReceiver(receiver);
}

void TGuiReceivers::Detach(IF10FormReceiver *receiver)
{
    DetachReceiver(receiver);
}

void TGuiReceivers::Detach(INMSFormReceiver *receiver)
{
    DetachReceiver(receiver);
}

void TF10GuiUpdate::AddLine(const QString &text)
{
    Post<IF10FormReceiver>([record = std::make_unique<F10Form_Text>(F10Form_Text{text})](
                               IF10FormReceiver &receiver) mutable { receiver.AddLine(std::move(record)); });
}

void TF10GuiUpdate::EnableCancel(bool flag)
{
    // Plain values are captured by copy and need no heap record.
    Post<IF10FormReceiver>([flag](IF10FormReceiver &receiver) { receiver.EnableCancel(flag); });
}

void TF10GuiUpdate::ReplaceLastLine(const QString &text)
{
    Post<IF10FormReceiver>(
        [record = std::make_unique<F10Form_Text>(F10Form_Text{text})](IF10FormReceiver &receiver) mutable {
            receiver.ReplaceLastLine(std::move(record));
        });
}

void TF10GuiUpdate::SetModalResult(int result)
{
    Post<IF10FormReceiver>([result](IF10FormReceiver &receiver) { receiver.SetModalResult(result); });
}

void TF10GuiUpdate::SetStatusText(const QString &text, std::int32_t panel)
{
    // All four update classes share PostStatusText, so they write to one status receiver.
    PostStatusText(text, panel);
}

void TNMS_GuiUpdate::SetStatusText(const QString &text, std::int32_t panel)
{
    PostStatusText(text, panel);
}

void TNMS_GuiUpdate::AddLine(const QString &text)
{
    // NMS lines are also written to the event log, whether or not a form receives them.
    EventLog::Add(QStringLiteral("NMS AddLine\t") + text);
    Post<INMSFormReceiver>([record = std::make_unique<RNMSForm_Text>(RNMSForm_Text{text})](
                               INMSFormReceiver &receiver) mutable { receiver.AddLine(std::move(record)); });
}

void TNMS_GuiUpdate::ReplaceLastLine(const QString &text)
{
    // Logged with its own tag, so replacements can be told apart from added lines in the event
    // log.
    EventLog::Add(QStringLiteral("NMS LastLine\t") + text);
    Post<INMSFormReceiver>(
        [record = std::make_unique<RNMSForm_Text>(RNMSForm_Text{text})](INMSFormReceiver &receiver) mutable {
            receiver.ReplaceLastLine(std::move(record));
        });
}

void TNMS_GuiUpdate::EnableClose(bool flag)
{
    Post<INMSFormReceiver>([flag](INMSFormReceiver &receiver) { receiver.EnableClose(flag); });
}

void TNMS_GuiUpdate::CloseWithOk()
{
    Post<INMSFormReceiver>([](INMSFormReceiver &receiver) { receiver.CloseWithOk(); });
}

void TData2PC_GuiUpdate::SetStatusText(const QString &text, std::int32_t panel)
{
    PostStatusText(text, panel);
}

void TData2PC_GuiUpdate::AddLine(const QString &text)
{
    Post<IRDFormReceiver>([record = std::make_unique<RDForm_Text>(RDForm_Text{text})](
                              IRDFormReceiver &receiver) mutable { receiver.AddLine(std::move(record)); });
}

void TData2PC_GuiUpdate::ReplaceLine(int line, const QString &text)
{
    // The line index is passed through unchecked; the receiver decides what an out-of-range index
    // does.
    Post<IRDFormReceiver>([line, record = std::make_unique<RDForm_Text>(RDForm_Text{text})](
                              IRDFormReceiver &receiver) mutable { receiver.ReplaceLine(line, std::move(record)); });
}

void TData2PC_GuiUpdate::EnableStatistics(bool on)
{
    Post<IRDFormReceiver>([on](IRDFormReceiver &receiver) { receiver.EnableStatistics(on); });
}

void TData2PC_GuiUpdate::SetModalResult(int result)
{
    Post<IRDFormReceiver>([result](IRDFormReceiver &receiver) { receiver.SetModalResult(result); });
}

void TData2PC_GuiUpdate::SetLabel(TRDLabel label, const QString &text)
{
    Post<IRDFormReceiver>([label, record = std::make_unique<RDForm_Text>(RDForm_Text{text})](
                              IRDFormReceiver &receiver) mutable { receiver.SetLabel(label, std::move(record)); });
}

void TData2PC_GuiUpdate::SetProgressPosition(int position)
{
    Post<IRDFormReceiver>([position](IRDFormReceiver &receiver) { receiver.SetProgressPosition(position); });
}

void TData2PC_GuiUpdate::SetProgressMax(int maximum)
{
    Post<IRDFormReceiver>([maximum](IRDFormReceiver &receiver) { receiver.SetProgressMax(maximum); });
}

void TF9GuiUpdate::AddLine(const QString &text)
{
    Post<IF9FormReceiver>([record = std::make_unique<TF9Form_Text>(TF9Form_Text{text})](
                              IF9FormReceiver &receiver) mutable { receiver.AddLine(std::move(record)); });
}

void TF9GuiUpdate::ReplaceLastLine(const QString &text)
{
    Post<IF9FormReceiver>([record = std::make_unique<TF9Form_Text>(TF9Form_Text{text})](
                              IF9FormReceiver &receiver) mutable { receiver.ReplaceLastLine(std::move(record)); });
}

void TF9GuiUpdate::SetResult(int result)
{
    Post<IF9FormReceiver>([result](IF9FormReceiver &receiver) { receiver.SetResult(result); });
}

void TF9GuiUpdate::SetStatusText(const QString &text, std::int32_t panel)
{
    PostStatusText(text, panel);
}

} // namespace pelagon
