/*
 * Runs the recorder-backup restore command. The user picks an RBD file, its name is checked
 * against the current type, the file is loaded, and after confirmation the image goes to the
 * restore hook installed through SetRestoreRecorderBackup. The hook lives in a function-local
 * static, so each install replaces the one before. The opened recorder's context is saved before
 * the recorder ID switches to the backup's name and is restored afterwards, so the restore runs
 * under the backup's ID and the shell then returns to the previous recorder.
 */
#include "shell/open_files/browse_backup.h"

#include "core/images/register_image_crc.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "sequences/recorder_checks.h"
#include "shell/open_files/open_dialog.h"
#include "shell/open_files/open_recorder.h"
#include "shell/shell_state.h"

#include <QFileInfo>

#include <utility>

namespace pelagon {

namespace {

TRestoreRecorderBackup &Restore()
{
    // Empty until a restore is installed; RestoreNewSettingsImage tests it before calling it.
    static TRestoreRecorderBackup restore;
    return restore;
}

} // namespace

void SetRestoreRecorderBackup(TRestoreRecorderBackup restore)
{
    Restore() = std::move(restore);
}

bool RestoreNewSettingsImage()
{
    if (const TRestoreRecorderBackup &restore = Restore())
        return restore();
    LogNotAvailable("RestoreRecorderBackup");
    return false;
}

TBackupNameCheck CheckBackupFileName(TLoggerType type, const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName().toUpper();
    // TesselHeart backups are recognised by a lone "V"; every other type uses its file ID letters.
    const QString letters =
        type == TesselHeartNr ? QStringLiteral("V") : TCurrentLogger::FileIDLetters(type, 0x7FFF);
    if (!name.contains(letters))
        return {QStringLiteral("The selected file is not the right recorder type!\rPlease try again"),
                QStringLiteral("RBD File Error")};
    const QString extension = QFileInfo(name).suffix();
    // Only VostrelOrvi also accepts RBN besides RBD; both the name and the extension are compared
    // in upper case.
    const bool known = extension == QStringLiteral("RBD") || (type == VostrelOrviNr && extension == QStringLiteral("RBN"));
    if (!known)
        return {QStringLiteral("The selected file has wrong extention!\rPlease try again"),
                QStringLiteral("RBD file error")};
    return {};
}

bool BrowseRBDExecute()
{
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    TOpenDialogRequest request;
    request.Title = type == VostrelOrviNr ? QStringLiteral("Select a recorder *.RBD/RBN file")
                                          : QStringLiteral("Select a recorder *.RBD file");
    request.Directory = RbdFolder();
    // VostrelOrvi gets its own backup-file entry; other types get the main window's full filter
    // list after the RBD entry.
    request.Filter = QStringLiteral("Recorder Backup Data file(*.rbd)|*.RBD|") +
                     (type == VostrelOrviNr ? QStringLiteral("Backup files T*.rb*|T*.RB*") : OpenDialogFilter());
    const QStringList files = RunOpenDialog(request);
    if (files.isEmpty())
        return false;
    const QString file = files.first();

    const TBackupNameCheck check = CheckBackupFileName(type, file);
    if (!check.Text.isEmpty()) {
        ShowKelvaraMessage(check.Text, check.Caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return false;
    }
    if (!MainWindow().LoadRbdFile(file)) {
        ShowKelvaraMessage(QStringLiteral("Unable to load file\rPlease try again"), QStringLiteral("RBD file error"),
                           MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return false;
    }
    const QString name = QFileInfo(file).fileName().toUpper();
    if (ShowKelvaraMessage(QStringLiteral("Ready to restore backup file to recorder?\r\rRecorder name: ") + name,
                           QStringLiteral("RBD File Loaded"), MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK)
        return false;

    SaveRecorderContext();
    // The ID is the backup's base name, so "ABC12.RBD" makes "ABC12" the current ID while the
    // restore runs.
    core.CurrentLogger.RecorderID = QFileInfo(file).completeBaseName();
    PatchRegisters16And17(core.RbdImage);
    CopyRbdImageToNewImage();
    const bool restored = RestoreNewSettingsImage();
    RestoreRecorderContext();
    return restored;
}

} // namespace pelagon
