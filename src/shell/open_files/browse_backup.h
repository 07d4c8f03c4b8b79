#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <functional>

namespace pelagon {

// The restore of a loaded backup into the connected recorder; true on
// success. Until the restore is built the running program has none: the
// request is logged as not available.
using TRestoreRecorderBackup = std::function<bool()>;
void SetRestoreRecorderBackup(TRestoreRecorderBackup restore);
// The image in NewSettingsImage into the connected recorder through the
// installed restore; false (logged) without one.
bool RestoreNewSettingsImage();

// The box for a chosen backup file that the current type cannot take, by its
// name alone (type letters, then extension); empty text when it may be read.
struct TBackupNameCheck {
    QString Text;
    QString Caption;
};
TBackupNameCheck CheckBackupFileName(TLoggerType type, const QString &fileName);

// File > Recorder backup: picks a backup file in the RBD folder, checks and
// loads it, asks, and restores it into the recorder with the opened
// recorder's context put back afterwards, whatever the result. True when
// restored.
bool BrowseRBDExecute();

} // namespace pelagon
