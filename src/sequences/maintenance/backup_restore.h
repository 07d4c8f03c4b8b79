#pragma once

#include "platform/date_time.h"
#include "sequences/maintenance/step_log.h"

#include <QString>

#include <functional>

namespace pelagon {

// "Set Sequence Number and battery life": what the dialog shows and edits.
struct TDefSeqNrForm {
    QString Lrbd;      // "Seq. number from RBD file: " + the backup's number
    int Snr = 0;       // 0..65534
    int Bl = 100;      // battery life remaining, 1..100 %
    bool ChangePLRef = false;
    bool ChangePLRefEnabled = false;
    bool ChangePLRefVisible = false;
    int PLimit = 500;  // 0..4095
    bool PLimitEnabled = false;
    bool PLimitVisible = false;

    void ChangePLRefClick()
    {
        PLimitEnabled = ChangePLRef;
        PLimitVisible = true;
    }
};

// The sequence number may go up to here: a smaller number than the one in
// the recorder would let a later start overwrite earlier measurement files.
inline constexpr int MaxBackupSequenceNumber = 65534;

// The form, modal; true on OK.
using TSeqNrView = std::function<bool(TDefSeqNrForm &form)>;

// Runs the dialog on the backup in NewSettingsImage and, on OK, stamps it as
// a sleeping recorder: sequence number, battery fraction, the PC time, state
// 1, the type's defaults and, for the pressure-limit types, the new limit.
// False (image unchanged) when cancelled.
bool SetBackupSequenceNumber(const TSeqNrView &view, TDateTime now = Now());

// Writes the backup in NewSettingsImage into the connected recorder, after
// connecting, checking its type and ID and running the dialog. True when the
// backup is in the recorder (which is then off line). Runs on a worker; the
// view is the "Restore Recorder Backup Data " log, and the dialog must be
// safe to call from the worker.
bool RestoreRecorderBackup(IStepLogView &view, const TSeqNrView &dialog);

} // namespace pelagon
