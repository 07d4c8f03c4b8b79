/*
 * Opens the sound files that a .SSC set lists, handing each one to the caller's view callback. The
 * set is first checked by extension and, when it comes from the recent list, by existence. After
 * that, LoadSscFile fills a freshly reset record. Each slot the record marks present is then
 * resolved against the set's own folder.
 */
#include "shell/data_files/sonic_files.h"

#include "core/results/sound_files.h"
#include "core/services/message_box.h"
#include "shell/text_viewer/view_commands.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

void OpenSonicSoundFiles(const QString &sscFile, bool fromList, const std::function<void(const QString &)> &view)
{
    const QString extension = QStringLiteral(".") + QFileInfo(sscFile).suffix();
    // Compared without case, so ".ssc" passes; the box title shows the suffix as the path spells
    // it.
    if (extension.compare(QStringLiteral(".SSC"), Qt::CaseInsensitive) != 0) {
        ShowKelvaraMessage(QString::fromLatin1(fromList ? PleaseUseTheBrowserText : WrongSsdText),
                           QStringLiteral("Wrong file extension: ") + extension, MB_OK | MB_SETFOREGROUND);
        return;
    }
    if (fromList && !QFileInfo::exists(sscFile)) {
        ShowKelvaraMessage(sscFile + QStringLiteral("\rPlease use the browser"), QStringLiteral("File not found"),
                           MB_OK | MB_SETFOREGROUND);
        return;
    }
    TSscRecord record;
    ResetSscRecord(record);
    LoadSscFile(sscFile, record);
    const QDir folder = QFileInfo(sscFile).absoluteDir();
    for (std::size_t i = 0; i < record.FilePresent.size(); ++i) {
        if (record.FilePresent[i] == 0)
            continue;
        // Names in the set are taken as Latin-1 and relative to the folder of the .SSC file.
        const QString soundFile = folder.filePath(QString::fromLatin1(record.FileNames[i]));
        if (!QFileInfo::exists(soundFile)) {
            ShowLoggedFailure(soundFile, QStringLiteral("File not found"), MB_OK | MB_SETFOREGROUND);
            continue;
        }
        // A file that fails the count check is not viewed, and the loop goes on with the next
        // slot.
        if (FixSoundFileCount(soundFile))
            view(soundFile);
    }
}

} // namespace pelagon
