#pragma once

#include "core/model/logger_type.h"
#include "core/util/text_format.h"
#include "shell/data_files/data_file_format.h"

#include <QString>

#include <functional>
#include <memory>

namespace pelagon {

class TData;

// What opening a data file for a chart needs from around it.
struct TDataFileViewContext {
    TDataFilePrefs Prefs;
    TLoggerType CurrentType = VostrelOrviNr;
    std::int32_t SequenceNumber = 0;
    std::int32_t Serial = 0;
    // The .CIT file shown when a data file without header cannot be read.
    QString CurrentDataFile;
    // Shows a file as text in a child window.
    std::function<void(const QString &)> ShowTextFile;
    // Shows the loading window once the file is found.
    std::function<void()> ShowLoading;
};

// The file that ReadDataFileForView reads for name and kind: name with the
// extension of kind, or name itself when only it exists, named with its kind
// in other letters.
QString DataFileForView(const QString &name, int kind);

// Reads the data file name (with the extension of kind) into a table ready
// for a chart window: its header, or the preferred format checked against
// the first row, then every row. Every failure is shown in a message box and
// gives null; nothing is thrown. state keeps the format that was read.
std::unique_ptr<TData> ReadDataFileForView(const QString &name, int kind, TDataFileReading &state,
                                           const TDataFileViewContext &context);

// The recorder type of a data file without header from its name (upper-case,
// without extension): the one type whose file-ID letters occur in it, the
// current type when several do, type 0 when none does.
TLoggerType RecorderTypeFromFileName(const QString &baseName, TLoggerType currentType);

// The kind a "Data Trend and Table" menu item opens, by item name; 0 for
// other items.
int DataTrendItemKind(const QString &itemName);

} // namespace pelagon
