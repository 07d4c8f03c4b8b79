#pragma once

#include "core/services/main_window_services.h"
#include "core/services/sequence_services.h"

#include <QString>
#include <QStringList>

#include <mutex>

namespace pelagon {

// A main window for tests: records every call except the two getters as
// text ("Name(arg, arg)"), keeps the file name and data path it is given,
// finds no group and loads no file. SetRecorderType changes the type for
// real, as a connect needs it, unless the type is already the current one.
class TRecordingMainWindow : public IMainWindowServices {
public:
    void SetRecorderType(TLoggerType type) override;

    QString DataFileName() const override;
    void SetDataFileName(const QString &fileName) override;
    QString GetDataPath() const override;
    void SetDataPath(const QString &path) override;
    QString UserDataDirectory() const override;
    // What UserDataDirectory answers; empty at first.
    void SetUserDataDirectory(const QString &path);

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

    // The calls so far, oldest first.
    QStringList Calls() const;
    void ClearCalls();

private:
    void Record(const QString &call);

    mutable std::mutex lock_;
    QStringList calls_;
    QString dataFileName_;
    QString dataPath_;
    QString userDataDirectory_;
};

// Sequence services for tests: record every call that changes something or
// asks the user as text ("Name(arg)"), cancel the dialogs, change no image,
// and reject the recorder ID and the image comparison.
// BcdToByte still decodes; the settings are their fresh-start values, and a
// GPS position once set is kept.
class TRecordingSequenceServices : public ISequenceServices {
public:
    void CalcBatteryAndMemoryUsage(std::uint8_t source) override;
    void CalcRecorderClockDrift() override;
    void ClearClockDrift() override;
    bool ClockDriftValid() const override;
    QString ClockDriftSecText() const override;
    QString ClockDriftPpmText() const override;

    std::uint8_t BcdToByte(std::uint8_t bcd) const override;
    void LoadQuorvanLimitsFromImage(const RegisterImage &image) override;
    void CopyLinkBufferToRecorderImage() override;
    bool CompareNewWithRecorderImage() override;
    std::uint16_t CompareMismatchRegister() const override;
    void PutPcClockIntoLinkBuffer() override;
    void CopyUpdateBlockToLinkBuffer() override;
    void CopyNewImageToLinkBuffer() override;
    bool TestRecorderId() override;
    void SetStartDateTimeToNow() override;
    void CopyRidImageToNewImage() override;
    void CopyRecorderImageToNewImage() override;
    void ClearRunStatusRegisters() override;
    void WriteSnmsErrorReport(int failureCode) override;
    void ResetFlashEraseState() override;

    int AskTemplateDescription() override;
    bool EditGpsReceiveCodeFormats() override;

    TSequenceTimingSettings SequenceTimingSettings() const override;
    TGpsSequenceSettings GpsSequenceSettings() const override;
    // What the two answer above; a fresh start's defaults unless a test sets them.
    TSequenceTimingSettings Timing;
    TGpsSequenceSettings GpsSequence;
    void SetGpsPosition(const TGpsOptionBlock &block) override;

    TGpsOptionBlock GpsPosition() const;

    // The calls so far, oldest first.
    QStringList Calls() const;
    void ClearCalls();

protected:
    void Record(const QString &call);

private:
    mutable std::mutex lock_;
    QStringList calls_;
    TGpsOptionBlock gpsPosition_ = DefaultGpsOptionBlock;
};

// Install a fresh double as the services in use and return it.
TRecordingMainWindow &InstallRecordingMainWindow();
TRecordingSequenceServices &InstallRecordingSequenceServices();

} // namespace pelagon
