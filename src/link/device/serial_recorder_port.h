#pragma once

#include "link/device/communication_device.h"

#include <QStringList>

#include <memory>

namespace pelagon {

// The recorder port on a real serial port (or a pseudo-terminal).
std::unique_ptr<IRecorderPort> CreateSerialRecorderPort();
// Device paths of the serial ports the system offers.
QStringList ListSerialPorts();

} // namespace pelagon
