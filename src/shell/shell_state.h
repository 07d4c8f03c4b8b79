#pragma once

#include "shell/data_files/data_file_format.h"
#include "shell/recorder_settings/recorder_settings_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// The values the program keeps under its registry key (in the registry
// stand-in file), as last read or set. Missing values read as these defaults.
struct TRegistryValues {
    QString Directory;                  // full path of the executable; sibling programs read it
    std::int32_t RecorderNr = 5;        // "Recorder"/"Nr": current type + 1
    QString RecorderType;               // "Recorder"/"Type": model name of that type
    std::int32_t Mode = 99;             // "Mode"/"M": 38 switches production mode on; never written
    // "Mode"/"Keyword": the first command-line argument that switches
    // production mode on; never written.
    QString Keyword = QStringLiteral("QUIVEL");
    std::int32_t WizardStartup = 0;     // "Connection Wizard"/"Startup": 0 ask, 1 open the port, 2 run the wizard
    std::int32_t UpdateCheck = 2;       // "Update"/"Check": 0 manual only, 1 every UpdateDays days, 2 at every start
    std::int32_t UpdateDays = 30;       // 1..90
    std::int32_t UpdateLast = 0;        // whole days of the TDateTime of the last check; 0 never
    QString SupportName;                // sender of support tickets
    QString SupportEmail;
};

// Settings of the application shell itself that the program settings file and
// the registry keep; the settings of the lower subsystems stay in their own
// state (Core(), Link(), SequenceSettings()). A default-constructed state is
// the state of a fresh start.
struct ShellState {
    // The current type's program settings file and default data folder, set
    // by InitRecorderTypeSettings.
    QString ProgramSettingsFile;
    QString DefaultDataDir;

    // The user-defined data path, its description and its place in the list
    // of user paths.
    QString UserDataDir;
    QString UserDataDirIdentity = QStringLiteral("Current user def.");
    std::int32_t UserPathIndex = 0;
    // Entries of the user path list (UserPath.INI).
    std::int16_t UserPathCount = 0;

    // "Def"/"After DR": kept in the file, read by nothing.
    bool AfterDataRetrieval = false;

    // Recent-file lists, most recent first, at most 20 names each: recorder
    // files (LF), measurement files (LM, not kept in the file), imported data
    // files (LI) and sonic files (LS).
    QStringList RecentRecorders;
    QStringList RecentMeasurements;
    QStringList RecentImports;
    QStringList RecentSonicFiles;

    // Degrees Celsius from which pasteurisation units count (edition 2).
    std::uint16_t PasteurisationLimit = 60;
    QString PasteurisationLimitText = QStringLiteral("60");

    TRegistryValues RegistryValues;

    // The current recorder's settings file as last read or to be written, and
    // the reconversion counter of its current sequence. The settings that live
    // elsewhere (history, out-of-range method and user limits, the salinity
    // offset's value and start, freeze, UseSWD, CTPref, the start allowance,
    // and the reconversion dialogs' settings in Conversion().Recon: offsets,
    // linear estimation, their "use at next data retrieval" ticks, angle
    // offsets and ranges, the last reconversion range and start) are written
    // from their homes; their fields here are a copy of the file as read at
    // the connect, which the dialogs do not update, and are not read: a
    // conversion takes them from their homes as they are when it starts.
    TRecorderSettings RecorderSettings;
    std::int16_t SeqReconNr = 0;

    // A recorder operation holds the link (connect, retrieval, start, sleep,
    // online measurement, production test, the port at start-up): no command
    // may start another exchange until it ends. GUI thread only.
    bool OnlineRunning = false;
    // The connection wizard has already chosen the port or the USB device:
    // the connect command leaves the choice alone.
    bool SkipPortChoice = false;
    // The format of the data file read last (or checked last by the spike
    // filter), with the captions and corrections its header named.
    TDataFileReading DataFileReading;

    // The recorder opened from its stored files: the .RID, its backup file
    // (<RBD folder>/<ID>.RBD), the ID before the last opening, the number of
    // its latest measurement, and the .RID's name without extension, which
    // the recorder's other files are named from.
    QString RecorderFile;
    QString RbdFile;
    QString PreviousRecorderID;
    std::int32_t LatestMeasurementNr = 0;
    QString RecorderFilesBase;

    // The reconversion's numbered copies: the sequence folder, the last .DAT
    // copy, and whether the last reconversion made one (the "Current" data
    // views then open the copy).
    QString NumberedCopyFolder;
    QString NumberedCopyFile;
    bool NumberedCopyMade = false;
    // Where the import dialog opens: the folder of the first file imported last.
    QString LastImportFolder;
    // Settings files whose failed save the user was told of in this run.
    QStringList SaveFailuresTold;
};

// The one shell state of the program.
ShellState &Shell();
// Back to the state of a fresh start (tests).
void ResetShellState();

// The program's folder of recorder backups (.RBD), as the main window makes it.
QString RbdFolder();

} // namespace pelagon
