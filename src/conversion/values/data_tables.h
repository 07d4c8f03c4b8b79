#pragma once

#include "core/results/data_table.h"

#include <QString>

#include <array>
#include <memory>
#include <string_view>

namespace pelagon {

class IniFile;
class TCurrentLogger;

// The in-memory tables a conversion fills, one per file kind, in this order.
inline constexpr std::array<std::string_view, 5> DataTableKinds{"BPD", "VOH", "BPI", "DAT", "DAB"};
using TDataTables = std::array<std::unique_ptr<TData>, DataTableKinds.size()>;

// Replaces the tables with one for each kind that the recorder's section of
// the recorder-files setup lists, set up for the recorder and the data file;
// a kind whose table ends up without columns, or that the section does not
// list, has no table.
void CreateDataTables(const TCurrentLogger &recorder, const QString &dataFileName, TDataTables &tables);
void CreateDataTables(const IniFile &setup, const TCurrentLogger &recorder, const QString &dataFileName,
                      TDataTables &tables);

} // namespace pelagon
