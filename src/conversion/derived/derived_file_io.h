#pragma once

#include "conversion/derived/dat_rows.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pelagon {

// Builds a derived file from the .DAT's bytes; the name is the .DAT's file
// name, for messages.
using TDerivedFileMaker =
    std::function<TDerivedFileResult(const QByteArray &dat, const QString &shownName, const TDatRowFormat &format)>;

// The frame both derived files share: reads the .DAT of name, shows
// "<path> Not found" + CR + terminatingText ("File Not Found", error icon)
// when it is missing, erases an older file with the extension, builds the
// new one with the program's data-file format and writes it as a whole. A
// failure after the .DAT was found is logged and shown with the same
// terminating text.
TDerivedFileResult ConvertDerivedFile(const QString &name, const QString &extension, const QString &terminatingText,
                                      const TDerivedFileMaker &make);

} // namespace pelagon
