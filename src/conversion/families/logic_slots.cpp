/*
 * Opens a logic recorder's next memory block: only at the header slot does it read the channel-set
 * header, then it moves to slot 0.
 */
#include "conversion/families/logic_slots.h"

namespace pelagon {

bool StepIntoLogicBlock(TDownloadReader &reader, int &slot, TChannelSet &channels, std::int32_t measNr)
{
    if (slot != LogicHeaderSlot)
        return true;
    if (!reader.ReadChannelSetHeader(measNr, channels))
        return false;
    slot = NextLogicSlot(slot);
    reader.CheckBankEnd();
    return true;
}

} // namespace pelagon
