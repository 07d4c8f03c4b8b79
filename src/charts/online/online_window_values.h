#pragma once

#include "charts/online/online_file_form.h"
#include "charts/online/online_frame_logic.h"
#include "core/calibration/calibration_sets.h"
#include "core/model/logger_type.h"
#include "core/state/core_state.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace pelagon {

// The online measurement windows, for the recorder types that have no
// online frame; each has its own poll, conversion, texts and file layout.
enum class TOnlineWindowKind {
    Temperature, // 0, and in this edition every type without frame or window
    Load,        // 35
    ThreeD,      // 8
    TD,          // the temperature window's types in the other editions
    Light,       // 22
    VostrelCTD,  // 25
    CTD,         // 6
};

// The window of the online command for a recorder type in an edition;
// nothing when the type has an online frame instead.
std::optional<TOnlineWindowKind> OnlineWindowKindFor(TLoggerType type, int edition);

// The little-endian word at r[first], r[first + 1] (1-based, as the reply
// layouts count).
std::uint16_t ReplyWord(const TOnlineReply &r, std::size_t first);

// ---- conversions; temperatures in °C unless the unit is applied ----

// The temperature in a temperature unit (1 °F, else °C).
long double TemperatureInUnit(long double celsius, std::uint8_t unit);
// A raw temperature word through the temperature polynomial, in °C;
// freeze: the freeze variant's linearisation first.
long double OnlineCelsius(std::uint16_t raw, const std::optional<TCoefficientSet> &freeze = std::nullopt);
// Pressure or depth in the pressure unit for a raw pressure word at a
// temperature in °C: compensated, never below raw 0, then the unit, the
// density option and the no-negative option.
long double OnlinePressure(long double celsius, std::uint16_t rawP);
// The same in a pressure unit of the pressure setting.
long double OnlinePressure(long double celsius, std::uint16_t rawP, std::uint8_t unit);
// Light in the light unit for a raw light word at a temperature in °C.
long double OnlineLight(long double celsius, std::uint16_t rawL);
// The same in a light unit (1 footcandle, else lux).
long double OnlineLight(long double celsius, std::uint16_t rawL, std::uint8_t unit);
// The load cell's value in kg.
long double OnlineLoad(std::uint16_t rawL);
// One 3D axis (0 X, 1 Y, 2 Z) in degrees: from the axis' raw range from
// firmware 4 on, else by its compensated angle polynomial.
long double OnlineAngle(int axis, std::uint16_t raw, long double celsius, std::uint8_t firmware);
// The Vostrel CTD's five words as shown: w2 and w5 above the zero reading
// 7768 and w3 and w4 above 32768 up to firmware 5, as they come after.
std::array<long double, 5> VostrelCtdWords(const std::array<std::uint16_t, 5> &w, std::uint8_t firmware);

// ---- value texts ----

// Width 7 with the decimals, then the data-file decimal point. A value
// beyond what a column can hold (or not a number) is "0".
QString Width7ValueText(int decimals, long double value);
// The decimals, the decimal point, no padding.
QString PlainValueText(int decimals, long double value);
// The decimals, the decimal point, then padded to 7.
QString AngleValueText(int decimals, long double value);

// ---- labels and header ----

// "Temperature(°C)" or "Temperature(°F)".
QString TemperatureCaption();
// The value labels of the window for the current units and view option.
QStringList OnlineWindowLabels(TOnlineWindowKind kind);
// The header lines of a window's .ONL for the current recorder and data-file
// preferences, made at time, naming the file's form: its units, or the raw
// words where the window writes them.
QStringList OnlineWindowHeaderLines(TOnlineWindowKind kind, TDateTime time, const TOnlineFileForm &form);
// The same in the form chosen now.
QStringList OnlineWindowHeaderLines(TOnlineWindowKind kind, TDateTime time);
// Whether the window writes the raw words with the view option set.
bool OnlineWindowWritesRawWords(TOnlineWindowKind kind);

// ---- .DAD echo ----

// The TD window's three lines of one reading (r[1..4]).
std::array<int, 3> TDEchoBytes(const TOnlineReply &r);
// The CTD window's nine lines of a pair of readings (r[1..6] each).
std::array<int, 9> CTDEchoBytes(const TOnlineReply &first, const TOnlineReply &second);

} // namespace pelagon
