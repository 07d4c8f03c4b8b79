#pragma once

#include "core/reports/report_text.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pelagon {

// What the retrieval knows beyond the images, the current recorder, the
// download figures and the battery result, handed to the .MIT.
struct TMitFacts {
    // 0 after a download only; 1 after the conversion, with its statistics.
    int Kind = 0;
    bool UserDefinition = false; // the user's own byte count was retrieved
    std::int32_t RequestedBytes = 0;
    QString ConnectionTimeText;
    QString ArticProgramText;          // PT Quorvan
    std::uint8_t RecycleCount = 0;     // Sarvo R
    std::int32_t MemoryUsedBytes = 0;  // Sarvo R: the ring position
    std::int32_t StoredMeasurementCount = 0; // logic recorders: measurements saved
    bool ErrorCountOption = false;     // the sequence counts bad and extra measurements
    bool PowerDownInRam = false;
    bool CrcTestEnabled = true;
    // Registers differing from the stored .MDD; nothing when it was not found.
    std::optional<std::uint16_t> MddMismatchCount;
};

// The .MIT of the measurement just retrieved: MidImage, CurrentLogger, the
// download figures (DownloadStats, LinkErrorCode), the core's battery result
// and, for kind 1, the channel statistics of the conversion. Throws
// EImageTooShort when MidImage lacks the registers the report reads.
TReportText MeasurementInformationReport(const QString &fileName, TDateTime now, const TMitFacts &facts);

// <measurement base name>.MIT, replaced; false when it could not be written,
// the older file then left as it was and *errorText (when given) naming the
// file and the reason.
bool MakeMitFile(const TMitFacts &facts, QString *errorText = nullptr);

} // namespace pelagon
