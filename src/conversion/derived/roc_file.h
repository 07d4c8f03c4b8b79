#pragma once

#include "conversion/derived/dat_rows.h"
#include "core/model/logger_type.h"
#include "core/results/result_header.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pelagon {

// The rate-of-change file of a .DAT: per row and channel, the change since
// the row before divided by the time between them.
struct TRocSettings {
    std::uint16_t TimeUnit = 1; // 0 hour, 1 minute, 2 second, 3 no unit
    bool Milli = true;          // values in milli-units
    int Decimals = 0;
    // Channels (from 1) that hold a compass heading: their changes are taken
    // the short way round the circle.
    std::array<bool, 10> Heading{};

    // Time-unit factor per day: 24, 1440, 86400, or 1 with no unit.
    long double TimeFactor() const;
    long double MilliFactor() const { return Milli ? 1000 : 1; }
    // "/hour", "/min", "/sec" or nothing.
    QString TimeSuffix() const;
};

// The heading channels of a recorder type: the compass recorder's heading
// and sector, and the heading, sector and dip of the compass-tilt and
// magnetic recorders (not their field strength in nT, which is no angle).
std::array<bool, 10> RocHeadingChannels(TLoggerType type);

// The program's ROC settings for the current recorder.
TRocSettings RocSettingsFromCore();

// The rate caption of a .DAT channel caption: the short name of its
// quantity, "(", "m" in milli-units, its unit, the time suffix and ")";
// conductivity in milli-units is "uS/cm". k is the channel (1..9).
QString RocCaption(const QString &datCaption, int k, const TRocSettings &settings);

// The header of the .ROC: the common lines of the current recorder and data
// format, one line per channel of the .DAT's header with its rate caption,
// the line colours, the ROC line, the linear corrections the .DAT's header
// names, the trend type and the temperature-correction line.
QStringList RocFileHeaderLines(const TResultFileHeader &datHeader, const TRocSettings &settings,
                               const THeaderStamp &stamp = {});

// Builds the .ROC of a .DAT's bytes under the given header. Each row keeps
// its record number and date-time; each channel gets its rate, "____"
// (missingValueText) where the .DAT has none, and after such a gap the
// change since the last value there was over the time since then. The first
// row is compared with itself. Equal time stamps divide by 10^8 days, never
// by 0. A row that does not read fails the file with a message naming
// fileName and the line.
TDerivedFileResult MakeRocFile(const QByteArray &dat, const QString &fileName, const QStringList &header,
                               const TRocSettings &settings, const TDatRowFormat &format,
                               const QString &missingValueText);

// Writes the .ROC beside the .DAT of name (any extension of name is
// replaced) with the program's settings, as ConvertDatToTsd does the .TSD.
TDerivedFileResult ConvertDatToRoc(const QString &name);

} // namespace pelagon
