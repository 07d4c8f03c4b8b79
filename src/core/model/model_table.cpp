/*
 * Checks every row of the model table against the byte limit of the online recorder file, at
 * compile time through the static_assert and at run time through CheckMaxMDDSize.
 */
#include "core/model/model_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pelagon {

static_assert(std::ranges::all_of(RecorderTypes, [](const TRec &row) { return row.RIDLength <= MaxRIDLength; }),
              "an image longer than the online recorder file can hold");

void CheckMaxMDDSize(const TypeTable<TRec> &rows)
{
    for (const TRec &row : rows)
        if (row.RIDLength > MaxRIDLength)
            throw std::runtime_error(std::string(MaxMDDSizeMessage));
}

void CheckMaxMDDSize()
{
    CheckMaxMDDSize(RecorderTypes);
}

} // namespace pelagon
