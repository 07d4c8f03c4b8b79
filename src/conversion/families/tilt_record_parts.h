#pragma once

// The pieces the tilt family's sample and record routines share: the
// measurement's place and clock, the axis tests, and the row writers. Only
// the tilt routines' own files include this.

#include "conversion/families/tilt_records.h"
#include "conversion/output/oor_lines.h"
#include "core/results/data_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelagon {

class TDownloadReader;

namespace tilt_parts {

// Statistics channels (from 0) of the tilt family's .DAT columns.
inline constexpr std::size_t TemperatureChannel = 0;
inline constexpr std::size_t PressureChannel = 1;
inline constexpr std::size_t FirstAngleChannel = 2;
inline constexpr std::size_t HeadingChannel = 5;
inline constexpr std::size_t DirectionChannel = 6;
inline constexpr std::size_t InclinationChannel = 7;

inline constexpr std::array<const char *, 3> AngleLabels{"X-angle", "Y-angle", "Z-angle"};

// One cell of a .DAT row: a ready text, or missing.
using TCell = std::optional<std::string>;
using TRawCell = std::optional<std::uint16_t>;

TOorLinePlace Place(const TRecordPass &pass);
bool InWindow(const TRecordPass &pass, const TRecordOutputs &out);
void NextMeasurement(TRecordPass &pass);
// Counts a record of the interval, unless two samples make one.
void AdvanceIntervalCount(TRecordPass &pass);
TPressureSample ConvertPressure(TRecordPass &pass, std::uint16_t raw);

std::string ValueText(const TTiltState &tilt, long double value, int decimals);
std::string IntegerText(std::int64_t value);
std::uint16_t Word(std::uint16_t low, std::uint16_t high);
// The two 12-bit words of the triple in B1..B3.
std::pair<std::uint16_t, std::uint16_t> TripleWords(const TDownloadReader &reader);

// The DV test of an axis count; the count the conversion goes on with.
std::uint16_t TestAxis(TTiltState &tilt, std::size_t axis, std::uint16_t raw, std::uint8_t &dv);
// Offset (when on), UV test and text of a finished angle.
void FinishAngle(TTiltState &tilt, std::size_t axis, long double angle, bool offsetOn);

// The .DAB and .DAT rows, or the rows of their tables when the recorder
// keeps them as tables.
void WriteMainRows(const TRecordPass &pass, const TRecordOutputs &out, const std::string &dateTime,
                   const std::vector<TRawCell> &raws, const std::vector<TCell> &texts,
                   const std::vector<TDataValue> &values, int milliseconds = 0);
void WriteAngleOor(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt, std::size_t axis,
                   const char *label);
void WriteTemperaturePressureOor(const TRecordPass &pass, const TRecordOutputs &out);
TCell TemperatureText(const TRecordPass &pass, const TRecordOutputs &out);
TCell PressureText(const TRecordPass &pass, const TRecordOutputs &out);
void AddTemperaturePressureStatistics(const TRecordPass &pass);
// The acceleration sample's own files.
void WriteAccelerationRows(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt,
                           const std::string &dateTime);
void WriteMagneticRows(const TRecordPass &pass, const TRecordOutputs &out, const TTiltState &tilt,
                       const std::string &dateTime);

// The record routines of each kind.
bool ConvertVostrel3DRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                            std::uint16_t rawZ);
bool ConvertTwoAxisRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                          TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form);
bool ConvertTiltFamilyRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                             std::uint16_t wordB, TTiltRecordForm form);

} // namespace tilt_parts

} // namespace pelagon
