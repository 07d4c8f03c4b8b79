#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// A recorder with a ring memory (type 3) that has wrapped keeps its oldest
// value at the memory position, not at the start. Writes the download's
// values into the .DAR beside it in time order: from line position + 1 to
// the end, then the first position lines. Shows the reason and returns false
// when the download is missing or cannot be read (nothing is written then),
// holds fewer lines than position (the .DAR is then left empty) or the .DAR
// cannot be written.
// ringValues: where the ring's records end in the download (negative: at its
// end). What follows them is the memory's filler, which stays at the end: in
// the middle of the records it would shift every record after it.
bool ExtractRecycledDownload(const QString &downloadFileName, std::int64_t position, std::int64_t ringValues = -1);

} // namespace pelagon
