#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace pelagon {

enum class TLinkMessageIcon { Error, Warning, Information };

// One message box of the link: an OK button, brought to the foreground.
struct TLinkMessage {
    QString Text;
    QString Caption;
    TLinkMessageIcon Icon = TLinkMessageIcon::Error;

    bool operator==(const TLinkMessage &) const = default;
};

// Where the link's message boxes go. The program connects the thread-safe
// message box here at start-up; until then the messages are recorded.
using TLinkMessageSink = std::function<void(const TLinkMessage &)>;

// Shows the message through the sink; safe from any thread, blocks while the
// sink does.
void ShowLinkMessage(const QString &text, const QString &caption, TLinkMessageIcon icon);
// Installs a sink (empty: record again); returns the previous one.
TLinkMessageSink SetLinkMessageSink(TLinkMessageSink sink);
// Messages shown while no sink was installed, oldest first.
std::vector<TLinkMessage> RecordedLinkMessages();
void ClearRecordedLinkMessages();

} // namespace pelagon
