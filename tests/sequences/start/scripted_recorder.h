#pragma once

#include "support/fake_recorder_port.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pelagon::test {

// A recorder on the far side of the fake port that knows only the shape of
// each command it is given (how the program's primitives exchange it), so a
// test decides every answer: what a read returns, which written byte comes
// back wrong, which command stays silent. What it is written is kept per
// command, in order.
class TScriptedRecorder {
public:
    enum class TKind {
        AckRead,      // echo; after "U" the data
        Read,         // echo and the data at once
        Status,       // echo and "U" at once
        Acknowledged, // echo; after "U" one "U"
        WriteAck,     // echo; "U"; each byte echoed, then "U" (mode 2: the byte again)
        WriteEchoed,  // echo; "U" when acknowledged; each byte echoed Echoes times
    };
    struct TShape {
        TKind Kind = TKind::Acknowledged;
        std::vector<std::uint8_t> Data; // what a read returns
        // When set, what a read returns, asked when the read comes.
        std::function<std::vector<std::uint8_t>()> Provide;
        std::size_t Length = 0;         // bytes a write takes
        int Mode = 1;
        int Echoes = 1;
        bool Ack = true;
        // After a write of this command: bytes sent later, each with its
        // delay after the one before (the whole-chip erase's progress).
        std::vector<std::pair<std::uint8_t, int>> After;
    };

    static TShape WriteAck(std::size_t length, int mode)
    {
        TShape shape;
        shape.Kind = TKind::WriteAck;
        shape.Length = length;
        shape.Mode = mode;
        return shape;
    }
    static TShape WriteEchoed(std::size_t length, int echoes, bool ack)
    {
        TShape shape;
        shape.Kind = TKind::WriteEchoed;
        shape.Length = length;
        shape.Echoes = echoes;
        shape.Ack = ack;
        return shape;
    }
    static TShape Reads(TKind kind, std::vector<std::uint8_t> data)
    {
        TShape shape;
        shape.Kind = kind;
        shape.Data = std::move(data);
        return shape;
    }
    static TShape Answers(TKind kind)
    {
        TShape shape;
        shape.Kind = kind;
        return shape;
    }

    explicit TScriptedRecorder(TFakeRecorderPort &port) : port_(port) {}

    void Shape(std::uint8_t command, TShape shape) { shapes_[command] = std::move(shape); }
    // The command says nothing its next `times` times.
    void Silent(std::uint8_t command, int times = 1000) { silent_[command] = times; }
    // The byte at index (from 0) of the next write of command comes back
    // wrong, `times` writes in a row.
    void WrongEcho(std::uint8_t command, std::size_t index, int times = 1)
    {
        wrongEcho_[command] = {index, times};
    }
    // A read of `reader` returns what the last write of `writer` held.
    void ReadsBack(std::uint8_t reader, std::uint8_t writer) { readsBack_[reader] = writer; }

    const std::vector<std::vector<std::uint8_t>> &Writes(std::uint8_t command) { return writes_[command]; }
    const std::vector<std::uint8_t> &Commands() const { return commands_; }
    int Count(std::uint8_t command) const
    {
        int n = 0;
        for (const std::uint8_t c : commands_)
            n += c == command;
        return n;
    }

    TFakeRecorderPort::TFarEnd FarEnd()
    {
        return [this](std::uint8_t byte) { return Receive(byte); };
    }

private:
    enum class TPhase { Idle, AwaitU, AwaitData, AwaitAccept };

    TFakeRecorderPort::TReply Receive(std::uint8_t byte)
    {
        TFakeRecorderPort::TReply reply;
        switch (phase_) {
        case TPhase::Idle: Start(byte, reply); break;
        case TPhase::AwaitU: AfterU(byte, reply); break;
        case TPhase::AwaitData: Data(byte, reply); break;
        case TPhase::AwaitAccept: Accept(byte, reply); break;
        }
        return reply;
    }

    void Start(std::uint8_t command, TFakeRecorderPort::TReply &reply)
    {
        const auto found = shapes_.find(command);
        if (found == shapes_.end())
            return;
        commands_.push_back(command);
        if (int &silent = silent_[command]; silent > 0) {
            --silent;
            return;
        }
        command_ = command;
        shape_ = found->second;
        if (shape_.Provide)
            shape_.Data = shape_.Provide();
        if (const auto source = readsBack_.find(command); source != readsBack_.end() && !writes_[source->second].empty())
            shape_.Data = writes_[source->second].back();
        written_.clear();
        reply.Bytes.push_back(command);
        switch (shape_.Kind) {
        case TKind::Read:
            reply.Bytes.insert(reply.Bytes.end(), shape_.Data.begin(), shape_.Data.end());
            return;
        case TKind::Status: reply.Bytes.push_back(0x55); return;
        case TKind::WriteEchoed: phase_ = shape_.Ack ? TPhase::AwaitU : TPhase::AwaitData; return;
        default: phase_ = TPhase::AwaitU; return;
        }
    }

    void AfterU(std::uint8_t byte, TFakeRecorderPort::TReply &reply)
    {
        if (byte != 0x55) {
            phase_ = TPhase::Idle;
            return;
        }
        switch (shape_.Kind) {
        case TKind::AckRead:
            reply.Bytes = shape_.Data;
            phase_ = TPhase::Idle;
            return;
        case TKind::Acknowledged:
            reply.Bytes.push_back(0x55);
            phase_ = TPhase::Idle;
            return;
        default:
            phase_ = TPhase::AwaitData;
            if (shape_.Length == 0)
                Finish();
            return;
        }
    }

    void Data(std::uint8_t byte, TFakeRecorderPort::TReply &reply)
    {
        std::uint8_t echo = byte;
        if (auto wrong = wrongEcho_.find(command_);
            wrong != wrongEcho_.end() && wrong->second.second > 0 && wrong->second.first == written_.size()) {
            echo ^= 0x5A;
            if (--wrong->second.second == 0)
                wrongEcho_.erase(wrong);
        }
        written_.push_back(byte);
        if (shape_.Kind == TKind::WriteEchoed) {
            for (int i = 0; i < shape_.Echoes; ++i)
                reply.Bytes.push_back(echo);
            if (written_.size() == shape_.Length)
                Finish();
            return;
        }
        reply.Bytes.push_back(echo);
        phase_ = TPhase::AwaitAccept;
    }

    void Accept(std::uint8_t byte, TFakeRecorderPort::TReply &reply)
    {
        if (byte == 0xCC && written_.size() == shape_.Length) {
            Finish();
            return;
        }
        if (byte != 0x55) {
            phase_ = TPhase::Idle;
            return;
        }
        if (shape_.Mode == 2)
            reply.Bytes.push_back(written_.back());
        if (written_.size() == shape_.Length)
            Finish();
        else
            phase_ = TPhase::AwaitData;
    }

    void Finish()
    {
        phase_ = TPhase::Idle;
        writes_[command_].push_back(written_);
        int at = 0;
        for (const auto &[byte, delay] : shape_.After) {
            at += delay;
            port_.QueueInbound({byte}, at);
        }
    }

    TFakeRecorderPort &port_;
    std::map<std::uint8_t, TShape> shapes_;
    std::map<std::uint8_t, int> silent_;
    std::map<std::uint8_t, std::pair<std::size_t, int>> wrongEcho_;
    std::map<std::uint8_t, std::uint8_t> readsBack_;
    std::map<std::uint8_t, std::vector<std::vector<std::uint8_t>>> writes_;
    std::vector<std::uint8_t> commands_;
    TPhase phase_ = TPhase::Idle;
    std::uint8_t command_ = 0;
    TShape shape_;
    std::vector<std::uint8_t> written_;
};

} // namespace pelagon::test
