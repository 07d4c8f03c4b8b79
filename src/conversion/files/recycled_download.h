#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// A recorder with a ring memory (type 3) that has wrapped keeps its oldest
// value at the memory position, not at the start. Writes the download's
// values into the .DAR beside it in time order: from line position + 1 to
// the end, then the first position lines. Shows the reason and returns false
// when the download is missing, holds fewer lines than position (the .DAR is
// then left empty) or the .DAR cannot be written.
bool ExtractRecycledDownload(const QString &downloadFileName, std::int64_t position);

} // namespace pelagon
