#pragma once

#include "core/model/battery_memory.h"
#include "core/model/current_logger.h"
#include "core/reports/report_text.h"
#include "platform/register_image.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pelagon {

// Lines the .MIT and the .RIT share.

// What the recorder measures. T variants tell it by their model name suffix;
// the conductivity ones also set measurements to their smaller capacity.
// The .RIT counts only suffix 3 as conductivity, the .MIT also suffix 4.
QString MeasuresText(const TCurrentLogger &logger, std::int32_t &measurements, bool suffixFourIsConductivity);

// The meaning of the status register; empty for a code with none.
QString RecorderStatusText(std::uint8_t status);

// One row of the measurement table: name, count and, where given, the share
// of memory.
QString MeasurementKindRow(const QString &name, std::int32_t count, std::optional<std::uint16_t> percent);
// The battery result's first and second kind as table rows, with or without
// their share of memory.
QString FirstKindRow(const TMBC_RES &battery, bool withPercent);
QString SecondKindRow(const TMBC_RES &battery, bool withPercent);

// The GPS recorder's counts of TD, GPS and good GPS measurements.
void AppendGpsCounts(TReportText &report, const RegisterImage &image);
// The logic recorders' counts and their pressure limit.
void AppendLogicCounts(TReportText &report, const RegisterImage &image, std::int32_t taken, std::int32_t saved);
// The Sarvo R's memory recycles and where in memory it measures now.
void AppendRecyclePosition(TReportText &report, std::int64_t recycles, std::int64_t position);

} // namespace pelagon
