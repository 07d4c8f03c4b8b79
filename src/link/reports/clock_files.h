#pragma once

#include "core/reports/report_text.h"
#include "core/state/link_state.h"
#include "platform/date_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pelagon {

// A .CLK file is one TClockRecord as it lies in memory: ten register bytes,
// six zero bytes, then the PC time as a little-endian 64-bit float.
inline constexpr int ClockRecordSize = 24;
QByteArray EncodeClockRecord(const TClockRecord &record);
// Bytes beyond the record are ignored; a shorter file gives nothing.
std::optional<TClockRecord> DecodeClockRecord(QByteArrayView bytes);

// What the three clock exchanges of a connection answered; an exchange that
// failed answers nothing.
struct TClockReplies {
    // Day, month, year, second, minute, hour, each packed BCD.
    std::optional<std::array<std::uint8_t, 6>> Time;
    std::optional<std::array<std::uint8_t, 2>> Control; // control 1 and 2
    std::optional<std::uint8_t> Trim;
};
// Older firmware counts hours in the 12-hour coding unless bit 0x20 of
// control 2 says otherwise; the record always holds 0..23. The record is
// valid only when all three exchanges answered: the connect takes the clock
// for read by it.
TClockRecord ClockRecordFromReplies(const TClockReplies &replies, bool newFirmware, TDateTime pcTime);

// <data path><recorder ID>, the base of the recorder's own clock files; the
// measurement's base is the link state's MeasurementBaseName.
QString RecorderClockBase();

// Into the link's CurrentClockRecord; false when the file is missing.
bool ReadRidClkFile();
bool ReadMidClkFile();
// Into the link's LastClockRecord; a missing file answers false, any other
// failure (unreadable, too short) throws EKelvaraError.
bool ReadLastRidClkFile();
bool ReadLastMidClkFile();
// The recorder's .CLK is replaced at every connection; the measurement's is
// written only once, so it keeps the first connection after the sequence
// started (false when it already exists). A failed write throws EKelvaraError.
bool WriteClkFile(bool toMeasurement);

// Report texts, with Now and the drift given so they can be built and shown
// without files.
struct TClockDrift {
    QString Seconds;
    QString Ppm;
};
// The .CCT listing of a clock record; measurement picks the "MID" heading.
TReportText ClockListingReport(const QString &fileName, TDateTime now, const TClockRecord &record,
                               bool measurement);
// The .CCD body: the last connection when one was read, the current one, the
// drift when it is valid.
TReportText ClockDriftReport(const QString &fileName, TDateTime now, const TClockRecord *last,
                             const TClockRecord &current, const std::optional<TClockDrift> &drift);
// The .MCD body.
TReportText MeasurementClockReport(const QString &fileName, TDateTime now, const TClockRecord &current,
                                   const std::optional<TClockDrift> &drift);

// The report files of the link's CurrentClockRecord. A write failure leaves
// the old file as it was and is not passed on: the clock files are a record
// for the user, never a reason to stop a connection.
void WriteRidCctFile();
void WriteMidCctFile();
// The .CCD of the recorder, and, when alsoMeasurement and the measurement has
// none yet, the same text as the measurement's .CCD.
void WriteCcdFile(bool alsoMeasurement);
void WriteMcdFile();

} // namespace pelagon
