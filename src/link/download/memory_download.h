#pragma once

#include "core/model/logger_type.h"
#include "link/download/data_stats.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// Command that reads the recorded memory.
inline constexpr std::uint8_t ReadMemoryCommand = 0x07;

// Figures of the last download, read by the measurement report.
struct TDownloadStats {
    std::int32_t ReceivedBytes = 0;  // data bytes received, leading non-data bytes included
    std::int32_t PacketCount = 0;    // packets requested
    std::int32_t LastGoodPacket = 0; // number of the last packet accepted
    std::uint16_t ResentPackets = 0; // packets asked for again, summed over accepted packets
    std::uint8_t ReadErrors = 0;     // packets that arrived short
    std::uint8_t EmptyPackets = 0;   // packets of which fewer than 2 bytes arrived
    // Why the file could not take every byte (the file and the system's
    // reason); empty when it took them all. ReceivedBytes then counts only
    // the bytes whose lines are whole in the file.
    QString FileError;
};

TDownloadStats &DownloadStats();
// Back to the state of a fresh start (tests).
void ResetDownloadStats();

// The packet download: n bytes of memory with command (0x07) from a recorder
// of type (firmware version from CurrentLogger) into the .DAD file fileName,
// which is created anew. True only when every packet came and reached the
// file; otherwise LinkErrorCode says why (a file that failed: 6, and
// DownloadStats().FileError says what failed), the file keeps the bytes
// accepted so far and DownloadStats().ReceivedBytes tells how many. A file
// that fails ends the transfer. Runs on the retrieval thread.
bool RetrieveMemoryPackets(std::int32_t n, const QString &fileName, TLoggerType type, std::uint8_t command,
                           IDataStats &stats);

// How a stream download ended, and how many bytes its file holds.
struct TStreamDumpResult {
    enum class TOutcome {
        Complete, // every byte asked for
        Stopped,  // a Stop between two blocks; LinkErrorCode 0
        Failed,   // LinkErrorCode says why
    };
    TOutcome Outcome = TOutcome::Failed;
    std::int32_t Bytes = 0;

    // The file holds good bytes only: all of them, or those before a Stop.
    bool Kept() const { return Outcome != TOutcome::Failed; }
};

// The stream download of the oldest recorders (type 0 up to serial number
// 549): n bytes in blocks, without packets or checksums, into the .DAD file
// fileName, created anew. The file keeps every whole block received.
TStreamDumpResult DumpMemoryToTextFile(std::int32_t n, const QString &fileName, IDataStats &stats);

// "m:ss" of a time in milliseconds.
QString MinutesSecondsText(std::int64_t ms);
// The estimated total time of a packet download of packetCount packets:
// before the first packet is accepted from 2.35 s a packet in whole minutes,
// afterwards from the time taken so far by packet k.
QString EstimatedTotalTimeText(std::int32_t packetCount, std::int32_t lastGoodPacket, std::int32_t k,
                               std::int64_t elapsedMs);

} // namespace pelagon
