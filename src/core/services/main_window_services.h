#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace pelagon {

class TLoggerGroup;  // a recorder group
struct TGroupMember; // one recorder's entry in a group

// Runs on the group member of a recorder's measurement sequence; captures
// whatever context it needs.
using TGroupMemberStep = std::function<void(TLoggerGroup &group, TGroupMember &member)>;

// What the core, the link and the conversion ask of the main window. The
// running program installs the main window's own implementation at start-up;
// until then TDefaultMainWindow answers.
class IMainWindowServices {
public:
    virtual ~IMainWindowServices() = default;

    // Filled in by the main window. Status-bar texts travel through the GUI
    // posters instead. SetRecorderType has changed the current recorder type
    // (ChangeRecorderType) when it returns, even when called from a worker.
    virtual void SetRecorderType(TLoggerType type) = 0;

    // The measurement file and the data path, filled in by the main window.
    // The data path always ends with a separator; SetDataPath adds it.
    virtual QString DataFileName() const = 0;
    virtual void SetDataFileName(const QString &fileName) = 0;
    virtual QString GetDataPath() const = 0;
    virtual void SetDataPath(const QString &path) = 0;
    // The data directory the user chose for themselves, filled in by the main
    // window; empty where there is none. Whether it is in use, and with a
    // folder per recorder, the core state says.
    virtual QString UserDataDirectory() const = 0;

    // Settings, filled in by the main window: the recorder settings file
    // (<ID>.INI in the data directory) and the per-type program settings file
    // to and from the program-wide settings, and the measurement start taken
    // from MidImage into the reconversion start.
    virtual void CalcMidStartDateTime() = 0;
    virtual void LoadRecorderSettings() = 0;
    virtual void SaveRecorderSettings() = 0;
    virtual void SaveConversionStatistics() = 0;
    virtual std::int32_t LoadSeqReconNr() = 0;
    virtual void LoadProgramSettings() = 0;
    virtual void SaveProgramSettings() = 0;

    // Files, filled in by the main window. The loaders answer false when the
    // file is missing, unreadable or of the wrong size for the current type.
    virtual bool LoadRbdFile(const QString &path) = 0;
    virtual bool LoadListingImage(const QString &fileName) = 0;
    virtual bool LoadMrdFile(const QString &fileName) = 0;
    // kind 1: MS-RID.INI, else MS-MID.INI or MS-ONL.INI.
    virtual void SaveImageNmsDefinition(int kind) = 0;
    // False when the line's format differs from the one the window held.
    virtual bool DetectDataFileFormat(const QString &dataLine) = 0;
    virtual void ShowTextFile(const QString &fileName, bool skip) = 0;

    // The reconversion of DataFileName, filled in by the main window.
    virtual void FileReconvertDataExecute() = 0;
    // The conversion's parts a connection sets up, filled in by the main
    // window: the Ti/Paine or load-cell constants from RidImage (types 1
    // above version 1, 30 and 35), and the spike table's defaults.
    virtual bool LoadSpecialCalibrationFromRid() = 0;
    virtual void SetSpikeFilterDefaults() = 0;

    // Recorder groups, filled in by the main window. memberIndex -1: look the
    // member up. Nothing runs when the sequence belongs to no group.
    virtual void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                                         int memberIndex, const TGroupMemberStep &step) = 0;
    virtual void CopyConversionDatToGroup(TGroupMember &member) = 0;
    virtual void CopyRetrievedDabToGroup(TGroupMember &member) = 0;
    virtual QString GetGroupName(const TLoggerGroup &group) const = 0;

    // Menu and format state, filled in by the main window: the link-closed
    // items "&Connect", new recorder type and "&Select Recorder" become usable
    // again; date and time written in one column.
    virtual void EnableLinkMenuItems() = 0;
    virtual void SetDateTimeInOneColumn(bool oneColumn) = 0;
};

// The services in use until the main window installs its own, and in
// programs without a window: the recorder type is changed for real and the
// data file name and path are kept, since a connect and a download need them;
// every other request names a feature that is not built here, so it is logged
// as not available and answered with failure (false, 0, nothing found).
class TDefaultMainWindow : public IMainWindowServices {
public:
    void SetRecorderType(TLoggerType type) override;

    QString DataFileName() const override;
    void SetDataFileName(const QString &fileName) override;
    QString GetDataPath() const override;
    void SetDataPath(const QString &path) override;
    // None without a window.
    QString UserDataDirectory() const override;

    void CalcMidStartDateTime() override;
    void LoadRecorderSettings() override;
    void SaveRecorderSettings() override;
    void SaveConversionStatistics() override;
    std::int32_t LoadSeqReconNr() override;
    void LoadProgramSettings() override;
    void SaveProgramSettings() override;

    bool LoadRbdFile(const QString &path) override;
    bool LoadListingImage(const QString &fileName) override;
    bool LoadMrdFile(const QString &fileName) override;
    void SaveImageNmsDefinition(int kind) override;
    bool DetectDataFileFormat(const QString &dataLine) override;
    void ShowTextFile(const QString &fileName, bool skip) override;

    void FileReconvertDataExecute() override;
    bool LoadSpecialCalibrationFromRid() override;
    void SetSpikeFilterDefaults() override;

    void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
                                 const TGroupMemberStep &step) override;
    void CopyConversionDatToGroup(TGroupMember &member) override;
    void CopyRetrievedDabToGroup(TGroupMember &member) override;
    QString GetGroupName(const TLoggerGroup &group) const override;

    void EnableLinkMenuItems() override;
    void SetDateTimeInOneColumn(bool oneColumn) override;

private:
    mutable std::mutex lock_;
    QString dataFileName_;
    QString dataPath_;
};

// The services in use.
IMainWindowServices &MainWindow();
// Installs services (nullptr: a fresh TDefaultMainWindow); returns the ones
// they replace.
std::unique_ptr<IMainWindowServices> SetMainWindowServices(std::unique_ptr<IMainWindowServices> services);

// The current measurement's file: the main window's data file or, before it
// knows one, the measurement the connection named (.MID); empty when there
// is neither.
QString CurrentMeasurementFileName();

// A copy into the recorder group of the sequence (step), from a road whose
// own results are already in place: the copy is the group's, so a group file
// that cannot be read is told and logged, and the road goes on. A copy not
// made, and a group file not written after a copy, are told by the step
// itself.
void CopyToSequenceGroup(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                         const TGroupMemberStep &step);

// Tells a copy into a group that was not made (text: why, and what stays in
// place): a cancelled wait as the user's choice, anything else as a file
// error; logged as a group copy not made.
void TellGroupCopyNotMade(const QString &text, bool cancelled);

} // namespace pelagon
