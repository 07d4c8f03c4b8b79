#pragma once

#include "sequences/start/snms_view.h"

#include <cstdint>

namespace pelagon {

// The erase of a flash recorder's memory while a new sequence starts, before
// the new settings are written: type 15 page by page and then sector by
// sector, types 25 and 31 block by block (or the whole chip when it has more
// than 256 blocks), type 32 as a whole chip. Link().FlashErase keeps how far
// it came for the reports. Each routine answers 2 erased, 1 failed (the
// caller ends the link and shows its fault), 0 failed and the user told.

std::uint8_t EraseFlashBeforeStart(ISnmsView &view);

// Page and sector counters back to the start; the block fields stay.
void ResetFlashEraseState();

std::uint8_t EraseType15Flash(ISnmsView &view);
std::uint8_t ErasePagesAndSectors(ISnmsView &view, std::uint8_t pageRetries, std::uint8_t sectorRetries,
                                  std::uint8_t firstPage, std::uint8_t firstSector);

// Block counts of both chips from the image read at the connection.
void PrepareBlockErase();
std::uint8_t EraseBlockFlashes(ISnmsView &view);
// chip 1 or 2.
std::uint8_t EraseBlocks(ISnmsView &view, int chip, int retries, std::uint16_t firstBlock);
// Sends the chip's whole-erase command and follows the recorder's progress
// bytes: each 0x01 keeps it alive, 0x55 ends it; 5 s of silence, "3" or
// 0xCC, or Stop fail it (code 22 or 24, link error "time-out" where no
// exchange left one).
std::uint8_t EraseWholeFlash(ISnmsView &view, int chip);
std::uint8_t EraseType32Flash(ISnmsView &view);

} // namespace pelagon
