#pragma once

#include "conversion/readers/download_readers.h"

namespace pelagon {

// The logic recorders keep a measurement only while it counts (the pressure
// past their logic limit). Their memory is a run of blocks: a channel-set
// header whose bit b says whether slot b of the block holds a record, then
// the records of those slots, in slot order. A slot without a record is a
// measurement all the same: it keeps its number and its time.
inline constexpr int LogicSlotsPerBlock = 8;
// Where the slot counter stands when a block's slots are used up (and
// before the first block): the next turn opens a block with its header.
inline constexpr int LogicHeaderSlot = 8;

// The slot after slot: 0..7 the measurement slots of a block, 8 its header;
// after 8 the next block begins at 0.
constexpr int NextLogicSlot(int slot) { return slot >= LogicHeaderSlot ? 0 : slot + 1; }

// The block's header says slot holds a record.
constexpr bool LogicSlotHoldsRecord(const TChannelSet &channels, int slot)
{
    return slot >= 0 && slot < LogicSlotsPerBlock && channels.Present[static_cast<std::size_t>(slot + 1)];
}

// The family's slot step, run at the start of a turn: at a block's end it
// reads the next block's header into channels, moves slot on to the block's
// first slot and checks the bank end after the header. False when the
// download ends where a header should be (the reader's EndOfData is set).
bool StepIntoLogicBlock(TDownloadReader &reader, int &slot, TChannelSet &channels, std::int32_t measNr);

} // namespace pelagon
