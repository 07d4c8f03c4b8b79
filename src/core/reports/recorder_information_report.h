#pragma once

#include "core/model/current_logger.h"
#include "core/reports/report_text.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pelagon {

// What the identification found beyond the images, the current recorder and
// the battery result, handed to the .RIT by the one who ran it (the
// connection, or the main window showing a stored .RID).
struct TRitConnectionFacts {
    QString ConnectionTimeText; // of the live connection, or of the stored file
    QString SequenceNumberText;
    QString ArticProgramText;             // PT Quorvan: the satellite chip's program
    std::int32_t StoredMeasurementCount = 0; // logic recorders: measurements saved
    std::uint8_t RecycleCount = 0;           // Sarvo R: register 32 as the connection read it
    std::int32_t CurrentMeasurementPosition = 0; // Sarvo R
    bool ExtraMeasurementOption = false;     // heart-rate recorders: the sequence's option
    bool PowerDownInRam = false;
    bool CrcTestEnabled = true;
    bool CrcPassedOnCompare = false; // accepted by two equal reads after a CRC fault
    // Registers differing from the stored .MDD; nothing when it was not found.
    std::optional<std::uint16_t> MddMismatchCount;
};

// A radio recorder's place in the recorder group of its sequence, as the
// .RIT prints it.
struct TRitGroupMember {
    QString GroupName;
    std::int32_t MemberIndex = 0; // from 0; printed from 1
    QString Alias;
    std::int32_t RfIntervalMinutes = 0;
    bool MinuteShiftOn = false;
    std::int32_t MinuteShift = 0; // printed only when MinuteShiftOn
    std::int32_t SecondShift = 0;
};

// Finds the group member of a recorder's sequence; nothing when the sequence
// belongs to no group. The group module installs one that goes through
// MainWindow().WithSequenceGroupMember and copies the member's fields.
using TRitGroupLookup =
    std::function<std::optional<TRitGroupMember>(std::int32_t seqNumber, std::int32_t serial, TLoggerType type)>;

// An empty lookup puts back the default, which logs that groups are not
// available and finds none.
void SetRitGroupLookup(TRitGroupLookup lookup);

// The member through the installed lookup; nothing when the sequence has no
// group or no lookup is installed (that is logged).
std::optional<TRitGroupMember> FindGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type);
// The group lines: an empty line, then the group, the member with its alias,
// the radio interval and the shift lines, each tab-led.
void AppendRitGroupBlock(TReportText &report, const TRitGroupMember &member);

// The .RIT of the current recorder: RidImage, CurrentLogger, the recorder
// switches, the core's BatteryCalcResult and CDSet. A stored file adds the
// "Last known settings" head and the battery at connection time, and looks
// the radio recorders' group up by the sequence number of the image. Throws EImageTooShort when RidImage does
// not hold the registers the report reads.
TReportText RecorderInformationReport(const QString &fileName, TDateTime now, bool fromStoredFile,
                                      const TRitConnectionFacts &facts);

// The firmware version with the recorder's link features, as the reports
// print it ("19  DM/CRC16/4800/MSO/RST").
QString RecorderVersionText(const TCurrentLogger &logger);

// <data path><recorder ID>.RIT, replaced; false when it could not be written
// (the old file is then left as it was).
bool WriteRitFile(bool fromStoredFile, const TRitConnectionFacts &facts);

} // namespace pelagon
