#pragma once

#include "core/model/logger_type.h"
#include "core/reports/recorder_information_report.h"

#include <cstdint>
#include <optional>

namespace pelagon {

// The group member of a recorder's sequence as the .RIT prints it, found
// through the main window's group hook: its group, position, alias and radio
// schedule. A group file that cannot be read costs the report its group lines
// (logged), not the connection.
std::optional<TRitGroupMember> FindRitGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type);

} // namespace pelagon
