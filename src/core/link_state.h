#pragma once

#include "platform/register_image.h"

#include <QString>

#include <cstdint>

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

    // ---- Communication settings, kept per recorder type in the program
    // settings file; times in milliseconds ----
    QString ComPortNumber = QStringLiteral("0"); // the port is "COM" + this number
    std::uint8_t Retrys = 3;                     // connection attempts
    std::uint16_t DelBRetrys = 100;              // pause between connection attempts
    std::uint16_t CommandTout = 2000;            // reply time-out of a command
    std::uint16_t PowOn = 500;                   // wait after raising the power lines
    std::uint16_t Mclr = 500;                    // wake pulse of the cable types
    std::uint16_t AMclr = 50;                    // wait after the wake pulse
    std::uint16_t AF0D = 100;                    // wait after each wake byte
};

LinkState &Link();
// Back to the state of a fresh start (tests).
void ResetLinkState();

} // namespace pelagon
