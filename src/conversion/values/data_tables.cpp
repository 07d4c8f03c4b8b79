/*
 * Builds the per-kind data tables for one conversion. Every slot is cleared first. Then each kind
 * in DataTableKinds that the recorder's setup section names gets a fresh TData, which is kept only
 * if it ends up with columns. Slot k always matches DataTableKinds[k].
 */
#include "conversion/values/data_tables.h"

#include "core/results/recorder_files_setup.h"
#include "platform/ini_file.h"

namespace pelagon {

void CreateDataTables(const TCurrentLogger &recorder, const QString &dataFileName, TDataTables &tables)
{
    CreateDataTables(RecorderFilesSetup(), recorder, dataFileName, tables);
}

void CreateDataTables(const IniFile &setup, const TCurrentLogger &recorder, const QString &dataFileName,
                      TDataTables &tables)
{
    // Clearing first means a table from an earlier recorder never survives in a slot whose kind
    // this recorder lacks.
    for (std::unique_ptr<TData> &table : tables)
        table.reset();
    const QString section = RecorderFilesSetupSection(recorder);
    for (std::size_t k = 0; k < DataTableKinds.size(); ++k) {
        const QString kind = QString::fromLatin1(DataTableKinds[k].data(), static_cast<qsizetype>(DataTableKinds[k].size()));
        if (!setup.ValueExists(section, kind))
            continue;
        auto table = std::make_unique<TData>();
        table->SetupForRecorder(setup, recorder, kind, dataFileName);
        if (table->ColumnCount() > 0)
            tables[k] = std::move(table);
    }
}

} // namespace pelagon
