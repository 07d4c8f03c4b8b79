/*
 * Carries out the file handling shared by the .ROC and .TSD writers: it reads the whole .DAT,
 * removes any older output, hands the bytes to the maker with the current row format, and writes
 * the result in one go. Each failure is shown in an error box with the caller's terminating text.
 * It is then returned with its message in Error, Ok false and no output.
 */
#include "conversion/derived/derived_file_io.h"

#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QFileInfo>

namespace pelagon {

namespace {

// Shows the error, a CR and the terminating text under "Conversion error", and returns a result
// that holds only the error, so Ok stays false.
TDerivedFileResult Failed(const QString &error, const QString &terminatingText)
{
    ShowLoggedFailure(error + u'\r' + terminatingText, QStringLiteral("Conversion error"), MB_OK | MB_ICONERROR);
    TDerivedFileResult result;
    result.Error = error;
    return result;
}

} // namespace

TDerivedFileResult ConvertDerivedFile(const QString &name, const QString &extension, const QString &terminatingText,
                                      const TDerivedFileMaker &make)
{
    const QString datName = ChangeFileExt(name, QStringLiteral(".DAT"));
    const QString outName = ChangeFileExt(name, extension);

    QFile dat(datName);
    if (!dat.open(QIODevice::ReadOnly)) {
        const QString error = datName + QStringLiteral(" Not found");
        ShowLoggedFailure(error + u'\r' + terminatingText, QStringLiteral("File Not Found"), MB_OK | MB_ICONERROR);
        TDerivedFileResult result;
        result.Error = error;
        return result;
    }
    const QByteArray bytes = dat.readAll();
    // The read error is noted before close but reported only after the old output is removed, so
    // an unreadable .DAT still clears the older derived file.
    const bool readFailed = dat.error() != QFileDevice::NoError;
    dat.close();

    if (QFile::exists(outName) && !QFile::remove(outName))
        return Failed(QStringLiteral("Cannot erase ") + outName, terminatingText);
    if (readFailed)
        return Failed(QStringLiteral("Cannot read ") + datName, terminatingText);

    // QFileInfo::fileName drops the directory, so messages name the .DAT by its file name alone.
    TDerivedFileResult result = make(bytes, QFileInfo(datName).fileName(), DatRowFormatFromSettings());
    if (!result.Ok)
        return Failed(result.Error, terminatingText);

    // The whole output goes to the writer in one append; a failing commit returns the writer's own
    // error text.
    FileWriter writer;
    writer.open(outName);
    writer.append(result.Output);
    if (!writer.commit())
        return Failed(writer.errorText(), terminatingText);
    return result;
}

} // namespace pelagon
