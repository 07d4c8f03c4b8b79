#pragma once

#include "core/images/checksums.h"
#include "link/exchange/command_exchange.h"
#include "link/download/data_stats.h"
#include "link/download/memory_download.h"
#include "link_fixture.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelagon {

// Memory contents that differ from byte to byte and page to page.
inline Bytes MemoryPattern(std::size_t size)
{
    Bytes memory(size);
    for (std::size_t i = 0; i < size; ++i)
        memory[i] = static_cast<std::uint8_t>((i * 31 + i / 256 * 7 + 5) & 0xFF);
    return memory;
}

// A packet as the recorder sends it: data, sequence byte, checksum.
inline Bytes WirePacket(const Bytes &data, std::uint8_t sequence, bool crc16)
{
    Bytes wire = data;
    wire.push_back(sequence);
    if (crc16) {
        const auto crc = Crc16WireBytes(Crc16(data, static_cast<std::uint16_t>(data.size()), 0));
        wire.insert(wire.end(), crc.begin(), crc.end());
    } else {
        std::uint8_t checksum = data.front();
        for (std::size_t i = 1; i < data.size(); ++i)
            checksum = Crc8Step(data[i], checksum);
        wire.push_back(checksum);
    }
    return wire;
}

// The memory cut into packets of the lengths given, packet k (from 1) with
// sequence byte sequence(k).
inline std::vector<Bytes> CutPackets(const Bytes &memory, const std::vector<int> &lengths,
                                     const std::function<std::uint8_t(int)> &sequence, bool crc16)
{
    std::vector<Bytes> packets;
    std::size_t at = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const auto length = static_cast<std::size_t>(lengths[i]);
        packets.push_back(WirePacket(Bytes(memory.begin() + static_cast<std::ptrdiff_t>(at),
                                           memory.begin() + static_cast<std::ptrdiff_t>(at + length)),
                                     sequence(static_cast<int>(i) + 1), crc16));
        at += length;
    }
    return packets;
}

// The recorder's side of a download laid out by the test: the command is
// echoed, "U" brings the next packet, "3" the same one again, 0xCC ends it.
// A packet can be replaced by other bytes for its first sends.
class ScriptedMemory {
public:
    explicit ScriptedMemory(std::vector<Bytes> packets, int delayMs = 0)
        : packets_(std::move(packets)), delayMs_(delayMs)
    {
    }

    // The next sends of packet k (from 1) bring these bytes instead, in turn.
    void Replace(int k, std::vector<Bytes> sends)
    {
        for (Bytes &send : sends)
            replacements_[k].push_back(std::move(send));
    }

    TFakeRecorderPort::TReply Receive(std::uint8_t byte)
    {
        switch (phase_) {
        case Phase::Idle:
            if (byte != ReadMemoryCommand)
                return {};
            phase_ = Phase::AwaitAccept;
            return {{byte}, 0};
        case Phase::AwaitAccept:
            if (byte != AcceptByte)
                return {};
            phase_ = Phase::Serving;
            return Send();
        case Phase::Serving:
            if (byte == AcceptByte) {
                ++k_;
                return Send();
            }
            if (byte == RefuseByte)
                return Send();
            if (byte == StopByte) {
                phase_ = Phase::Done;
                StopHeard = true;
            }
            return {};
        case Phase::Done:
            return {};
        }
        return {};
    }

    int Sends = 0;
    bool StopHeard = false;

private:
    enum class Phase { Idle, AwaitAccept, Serving, Done };

    TFakeRecorderPort::TReply Send()
    {
        ++Sends;
        auto replaced = replacements_.find(k_);
        if (replaced != replacements_.end() && !replaced->second.empty()) {
            Bytes bytes = std::move(replaced->second.front());
            replaced->second.pop_front();
            return {std::move(bytes), delayMs_};
        }
        if (k_ < 1 || k_ > static_cast<int>(packets_.size()))
            return {};
        return {packets_[static_cast<std::size_t>(k_ - 1)], delayMs_};
    }

    std::vector<Bytes> packets_;
    std::map<int, std::deque<Bytes>> replacements_;
    int delayMs_;
    Phase phase_ = Phase::Idle;
    int k_ = 1;
};

// Every call of the download's progress interface, as "Name=value".
class RecordingStats final : public IDataStats {
public:
    void SetRequestedBytes(const QString &text) override { Note("RequestedBytes", text); }
    void SetReceivedBytes(const QString &text) override { Note("ReceivedBytes", text); }
    void SetRequestedPacks(const QString &text) override { Note("RequestedPacks", text); }
    void SetErrors(const QString &text) override { Note("Errors", text); }
    void SetResentPacks(const QString &text) override { Note("ResentPacks", text); }
    void SetReceivedPacks(const QString &text) override { Note("ReceivedPacks", text); }
    void SetRetrievalTime(const QString &text) override { Note("RetrievalTime", text); }
    void SetTotalTime(const QString &text) override { Note("TotalTime", text); }
    int GetProgressMax() override { return max_; }
    void SetProgressMax(int value) override { max_ = value; }
    void SetProgressPosition(int value) override
    {
        position_ = value;
        Note("ProgressPosition", QString::number(value));
        if (OnPosition)
            OnPosition(value);
    }
    int GetProgressPosition() override { return position_; }

    QStringList Calls;
    std::function<void(int)> OnPosition;

private:
    void Note(const char *name, const QString &text) { Calls << QStringLiteral("%1=%2").arg(name, text); }

    int max_ = 0;
    int position_ = 0;
};

// The bytes of a .DAD file, one decimal line each; a line that is not a byte
// fails the test.
inline Bytes ReadDad(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    const QByteArray text = file.readAll();
    Bytes bytes;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf("\r\n", at);
        if (end < 0) {
            ADD_FAILURE() << "unterminated line at " << at;
            break;
        }
        bool ok = false;
        const int value = text.mid(at, end - at).toInt(&ok);
        if (!ok || value < 0 || value > 255 || QByteArray::number(value) != text.mid(at, end - at)) {
            ADD_FAILURE() << "bad line at " << at;
            break;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        at = end + 2;
    }
    return bytes;
}

inline Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace pelagon
