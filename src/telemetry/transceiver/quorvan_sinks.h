#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// Where a reported transceiver operation writes its command log and its
// report lines. Called on the operation's thread.
class IPtQuorvanReportLog {
public:
    virtual ~IPtQuorvanReportLog() = default;
    virtual void AddText(const QString &text) = 0;
    virtual void BeginCommand(const QString &name) = 0;
    virtual void EndCommand(bool result) = 0;
};

// Told of every change of the chip's status the operations read. Called on
// the operation's thread.
class IPtQuorvanStatus {
public:
    virtual ~IPtQuorvanStatus() = default;
    virtual void InterruptLinesChanged() = 0;
    virtual void ArticStatusChanged(int index, bool isZero) = 0;
    virtual void IntRegChanged(int index, std::uint8_t value) = 0;
    virtual void RxFilterModeChanged(int index, std::uint8_t value) = 0;
};

} // namespace pelagon
