#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace pelagon {

// Link error codes, the values of LinkErrorCode.
inline constexpr std::uint8_t LinkOK = 0;
inline constexpr std::uint8_t LinkWrongCommandEcho = 1;
inline constexpr std::uint8_t LinkEchoTimeout = 2;
inline constexpr std::uint8_t LinkDataTimeout = 3;
inline constexpr std::uint8_t LinkWrongData = 4;
inline constexpr std::uint8_t LinkStopped = 5;
inline constexpr std::uint8_t LinkFileCreationError = 6;
inline constexpr std::uint8_t LinkReceiveError = 7;
inline constexpr std::uint8_t LinkDeviceError = 8;
inline constexpr std::uint8_t LinkCrcErrors = 9;
inline constexpr std::uint8_t LinkClockInitError = 10;

inline constexpr std::array<std::string_view, 11> CommErrorText{
    "OK",
    "Wrong Command echo",
    "Timeout on Command Echo",
    "Timeout on Data",
    "Wrong Data",
    "Esc activation",
    "File creation error",
    "Receive error",
    "Device error",
    "Receive CRC-errors > 30",
    "Recorder CLK init. error",
};

inline constexpr std::array<std::string_view, 11> CommErrorAdvice{
    "Communication OK",
    "Check the recorder or type def.",
    "Check the hardware/com-settings",
    "Check the hardware/com-settings",
    "Check the hardware connections",
    "Communication is terminated",
    "Check the path definition",
    "Check the hardware/com-settings",
    "Unable to access the communication port",
    "Check the communication box/cable",
    "Check the com box/cable and recorder",
};

inline constexpr std::string_view CommFaultCaption = "Communication Fault!";

// The text of the "Communication Fault!" box: the error, its advice and the
// caller's context, one per line. A code past the table gives empty texts.
QString CommErrorMessage(std::uint8_t code, const QString &context);
// The device error's box when the port was open and went away under a
// running exchange (the recorder or its box unplugged, the line cut): the
// advice names the port and says that the line was lost, since the port
// itself was found.
QString LostLineMessage(const QString &portName, const QString &context);

} // namespace pelagon
