#pragma once

#include "platform/register_image.h"

namespace pelagon {

// What the link to a recorder shares with the rest of the program. Whether the
// recorder is on line is CoreState::RecorderOnLine.
struct LinkState {
    // Reply of the last exchange, bytes 1..n. A change of recorder type sizes
    // it for the larger of the type's information and RAM images.
    RegisterImage ReceiveBuffer;
    // Acknowledged writes check the recorder's echo and its confirmation byte.
    bool DataEchoCheck = true;
    bool ConfirmCheck = true;
};

LinkState &Link();
// Back to the state of a fresh start (tests).
void ResetLinkState();

} // namespace pelagon
