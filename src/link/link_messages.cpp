/*
 * Keeps one process-wide sink and a record of messages, both guarded by a single mutex. Messages
 * sent while no sink is installed are stored in order; otherwise the sink is copied under the lock
 * and called after the lock is released.
 */
#include "link/link_messages.h"

#include <mutex>
#include <utility>

namespace pelagon {

namespace {

struct MessageState {
    std::mutex lock;
    TLinkMessageSink sink;
    std::vector<TLinkMessage> recorded;
};

MessageState &State()
{
    static MessageState state;
    return state;
}

} // namespace

void ShowLinkMessage(const QString &text, const QString &caption, TLinkMessageIcon icon)
{
    TLinkMessage message{text, caption, icon};
    TLinkMessageSink sink;
    {
        std::lock_guard guard(State().lock);
        if (!State().sink) {
            State().recorded.push_back(std::move(message));
            return;
        }
        sink = State().sink;
    }
    // Called outside the lock: a message box blocks until answered.
    sink(message);
}

TLinkMessageSink SetLinkMessageSink(TLinkMessageSink sink)
{
    std::lock_guard guard(State().lock);
    // The swap leaves the old sink in the parameter, which is returned; recorded messages stay
    // until they are cleared.
    std::swap(State().sink, sink);
    return sink;
}

std::vector<TLinkMessage> RecordedLinkMessages()
{
    std::lock_guard guard(State().lock);
    return State().recorded;
}

void ClearRecordedLinkMessages()
{
    std::lock_guard guard(State().lock);
    State().recorded.clear();
}

} // namespace pelagon
