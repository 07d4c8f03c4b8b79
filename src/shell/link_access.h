#pragma once

#include "core/logger_type.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pelagon {

// What the main window frame needs of the recorder link: the recorder port,
// its power lines and the "Communication Fault!" box. Until the link layer is
// part of the program a stand-in answers that cannot reach any port: opening
// fails with link error 8 ("Device error").
struct TLinkAccess {
    // Opens the recorder port with power on; false on failure (error 8).
    std::function<bool(TLoggerType type)> OpenRecorderPort;
    // Closes the port and clears the port-powered flag.
    std::function<void()> CloseRecorderPort;
    std::function<bool()> PortOpen;
    std::function<bool()> PortPowered;
    // The port number as decimal text ("3" for COM3).
    std::function<QString()> PortNumberText;
    std::function<bool()> IsUsbActive;
    std::function<void(std::uint32_t baud)> SetBaudRate;
    // The current link error code, 0 to 10.
    std::function<int()> ErrorCode;
    // The "Communication Fault!" box for the current code with the context text.
    std::function<void(const QString &context)> ShowCommError;
};

// The link in use.
TLinkAccess &LinkAccess();
// Puts the stand-in back (tests).
void ResetLinkAccess();

// The texts of link error 8, the only error the stand-in produces.
inline constexpr char DeviceErrorText[] = "Device error";
inline constexpr char DeviceErrorAdvice[] = "Unable to access the communication port";
inline constexpr char CommErrorCaption[] = "Communication Fault!";

} // namespace pelagon
