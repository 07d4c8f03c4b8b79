#pragma once

#include "core/model/logger_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// What opening a recorder's or a measurement's stored files shows. The
// running program's main window fills it in; the defaults show text files
// through the main-window services and do nothing else.
class TRecorderFilesView {
public:
    virtual ~TRecorderFilesView() = default;
    virtual void ShowTextFile(const QString &fileName, bool skip);
    virtual void ViewDataFile(const QString &fileName, int kind);
    // The type of a file of other type letters; closeChildren closes the
    // child windows first.
    virtual void ChangeRecorderType(TLoggerType type, bool closeChildren);
    // The recent lists, the caption and the panels changed.
    virtual void RecorderShown() {}
    virtual void EnableReconvertData() {}
};

// What an opening changes, kept to be put back when it fails.
struct TRecorderContext {
    QString PreviousRecorderID;
    QString RecorderID;
    std::int32_t Serial = 0;
    QString RecorderFile;
    std::int32_t LatestMeasurementNr = 0;
    QString DefaultDataDir;
    QString DataDirectory;
    QString DataPath;
    QString UserDataDir;
    QStringList RecentMeasurements;
};

// The one saved context of the main window.
void SaveRecorderContext();
void RestoreRecorderContext();

// The type letters a file name begins with: the first character, then the
// second and third while they are letters A..Z, upper-cased.
QString FileTypeLetters(const QString &fileName);
// The first type whose file-ID letters are these, in any letter case ("V"
// while the current type is the heart-rate recorder counts as that type);
// -1 when none.
int TypeOfFileLetters(const QString &letters, TLoggerType current);
// The type a recorder file's name belongs to, and the letters that say so: a
// file ID holding a digit (the 3D recorder's "S3D") is matched as a whole
// first, since the letter rule would stop at its digit; then the letter rule.
int TypeOfFileName(const QString &fileName, TLoggerType current, QString &letters);

// Opens a .RID: the image, its type check, the backup beside it, and with
// settings the recorder's settings file and data path. Failures are shown;
// false then.
bool OpenRecorderRid(const QString &file, bool withSettings);
// The recorder data that follows from RidImage, and its .RIT report.
void ApplyRidImage();
// The rest of an opening from the recent list LF (after OpenRecorderRid):
// calibration, the .RIT (asked for when missing, unless quiet), the
// calibration report, the clock file, then the latest measurement.
void FinishRecorderOpening(const QString &file, bool quiet, bool chooseMeasurement, TRecorderFilesView &view);
// A click on an LF entry (by its file name). Refused while a recorder is
// on-line (RecorderOnLineRefusal), as is browsing.
void OpenRecentRecorder(const QString &file, TRecorderFilesView &view);
// A .INI or .RID chosen by the user. chooseMeasurement: go on to the latest
// measurement; changeType: a file of another type's letters switches to
// that type; quiet: no text windows and questions; closeChildren: the child
// windows close when the type changes.
bool OpenRecorderFile(const QString &file, bool chooseMeasurement, bool changeType, bool quiet, bool closeChildren,
                      TRecorderFilesView &view);

// Opens a .MID of the open recorder ("<sequence><ID>.MID"). Failures are
// shown; false then.
bool OpenMeasurement(const QString &file, TRecorderFilesView &view);
// OpenMeasurement, then the estimate, the clock files and the reports;
// false when the measurement did not open.
bool SelectMeasurement(const QString &file, bool quiet, TRecorderFilesView &view);
// The latest measurement from LM, or one the user picks.
void ChooseMeasurement(bool latest, TRecorderFilesView &view);
// A click on an LM entry (by its file name).
void OpenRecentMeasurement(const QString &file, TRecorderFilesView &view);
// "Latest Measurement": <data path><LatestMeasurementNr><ID>.MID.
void OpenLatestMeasurement(TRecorderFilesView &view);
// File > Select Recorder > Browse.
void BrowseForRecorderFile(TRecorderFilesView &view);

} // namespace pelagon
