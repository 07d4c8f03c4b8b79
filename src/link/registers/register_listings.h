#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// Text listings of the register files in a recorder folder, one line per
// register with its number, name and value. Each writer takes any name of the
// recorder's file set and replaces its extension; the register file is loaded
// through the main window's loader (into ListingImage, the .MRD into the
// receive buffer). A listing lists the registers the file actually held, never
// more than the current type's image length, and replaces an older listing of
// the same name as a whole or, when writing fails, removes it.

// .MET from .MED. False when the .MED cannot be loaded (nothing written) or
// the listing cannot be written.
bool WriteMetListing(const QString &fileName);
// .MDR from .MDD.
void WriteMdrListing(const QString &fileName);
// .RDR from .RDD, headed by the sequence number and the time of writing: at
// the start of a sequence "Sequence number" and "SNMS Time", otherwise "Last
// known sequence number" (only above 0) and "Creation Time".
void WriteRdrListing(const QString &fileName, std::uint16_t seqNumber, bool startMarker);
void WriteRdrListing(const QString &fileName, std::uint16_t seqNumber, bool startMarker, TDateTime now);

// Compares the .MED with the .MDD over the type's compared ranges, sets
// MedMddMismatchCount and writes the .DMD only when they differ. Leaves the
// .MED in ListingImage and the .MDD in CompareImage.
void WriteDmdComparison(const QString &fileName);

// .MRT from .MRD, named by the RAM map. False when the .MRD cannot be loaded
// (nothing written) or the listing cannot be written.
bool WriteMrtListing(const QString &fileName);

} // namespace pelagon
