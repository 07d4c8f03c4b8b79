// Feeds arbitrary bytes to the companion frame reader in pieces and checks
// that every frame it hands out is whole, within the size limit, and the
// same however the bytes were cut.
#include "platform/companion_channel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using pelagon::CompanionFrameReader;
using pelagon::TCompanionFrame;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "companion frame fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Frames appear in the order the reader returned them. Malformed means reading stopped at the
// first malformed report, and Frames holds what came before it.
struct Outcome {
    std::vector<TCompanionFrame> Frames;
    bool Malformed = false;
};

// Appends the bytes piece by piece, the last piece possibly shorter, and after each Append drains
// Next until it reports NeedMore.
Outcome ReadAll(const QByteArray &bytes, qsizetype piece)
{
    Outcome outcome;
    CompanionFrameReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.Append(bytes.mid(at, piece));
        TCompanionFrame frame;
        for (;;) {
            const CompanionFrameReader::Status status = reader.Next(frame);
            if (status == CompanionFrameReader::Status::NeedMore)
                break;
            if (status == CompanionFrameReader::Status::Malformed) {
                outcome.Malformed = true;
                return outcome;
            }
            Check(frame.Payload.size() <= qsizetype(pelagon::MaxCompanionPayload), "payload above the limit");
            outcome.Frames.push_back(frame);
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // A piece one byte longer than the input delivers it in a single Append; pieces of 3 split
    // almost every frame across calls.
    const Outcome whole = ReadAll(bytes, bytes.size() + 1);
    const Outcome pieces = ReadAll(bytes, 3);
    Check(whole.Malformed == pieces.Malformed, "malformed depends on how the bytes came");
    Check(whole.Frames.size() == pieces.Frames.size(), "frame count depends on how the bytes came");
    QByteArray again;
    for (std::size_t i = 0; i < whole.Frames.size(); ++i) {
        Check(whole.Frames[i].Id == pieces.Frames[i].Id, "ids differ");
        Check(whole.Frames[i].Payload == pieces.Frames[i].Payload, "payloads differ");
        // Re-encoding each frame in order must give the start of the input. Trailing bytes that
        // never formed a frame, or that were malformed, may remain after it.
        again += pelagon::EncodeCompanionFrame(whole.Frames[i].Id, whole.Frames[i].Payload);
        (void)pelagon::FileNameFromPayload(whole.Frames[i].Payload);
    }
    Check(bytes.startsWith(again), "frames do not encode back to the input");
    return 0;
}
