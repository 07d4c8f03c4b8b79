#pragma once

#include "core/model/current_logger.h"
#include "link/reports/report_text.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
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

// The .RIT of the current recorder: RidImage, CurrentLogger, the recorder
// switches, the core's BatteryCalcResult and CDSet. A stored file adds the
// "Last known settings" head, the battery at connection time, and takes the
// sequence number from the image. Throws EImageTooShort when RidImage does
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
