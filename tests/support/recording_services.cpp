/*
 * Records the calls the program makes to its main window and its sequence services as text such as
 * "Name(a, b)", so a test can check which of them ran and in what order. Each recorder appends to
 * its own list under its own mutex, Calls returns a copy, and ClearCalls empties it. Most methods
 * only record, then return a fixed neutral value such as false, 0 or empty. A few also keep what
 * was set (file name, data path, GPS position) or change the recorder type. The Install functions
 * hand a fresh recorder to the program and give the test a reference to it.
 */
#include "support/recording_services.h"

#include "core/model/recorder_type_change.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"

#include <memory>
#include <utility>

namespace pelagon {

namespace {

// Joins the arguments with ", " inside parentheses: Call("Load", {"a", "b"}) gives "Load(a, b)",
// and no arguments give "Load()".
QString Call(const char *name, const QStringList &args = {})
{
    return QString::fromLatin1(name) + u'(' + args.join(QStringLiteral(", ")) + u')';
}

// Wraps a single argument in a list, so Call("WriteSnmsErrorReport", "3") gives
// "WriteSnmsErrorReport(3)".
QString Call(const char *name, const QString &arg)
{
    return Call(name, QStringList{arg});
}

// Booleans are written as words, so a call reads "ShowTextFile(f, true)".
QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void TRecordingMainWindow::Record(const QString &call)
{
    // Every recording goes through this lock, so calls from different threads each append a whole
    // entry and Calls copies a consistent list.
    const std::lock_guard guard(lock_);
    calls_.append(call);
}

QStringList TRecordingMainWindow::Calls() const
{
    const std::lock_guard guard(lock_);
    return calls_;
}

void TRecordingMainWindow::ClearCalls()
{
    const std::lock_guard guard(lock_);
    calls_.clear();
}

void TRecordingMainWindow::SetRecorderType(TLoggerType type)
{
    Record(Call("SetRecorderType", {QString::number(TypeNumber(type))}));
    // The call is recorded every time, but the type is changed only when it differs from the
    // current recorder's, so repeating the same type leaves the recorder as it is.
    if (type != Core().CurrentLogger.GetLoggerType())
        ChangeRecorderType(type, false);
}

QString TRecordingMainWindow::DataFileName() const
{
    const std::lock_guard guard(lock_);
    return dataFileName_;
}

void TRecordingMainWindow::SetDataFileName(const QString &fileName)
{
    // Record takes lock_ itself, so it runs before this method takes the lock: the two are taken
    // one after the other, never nested.
    Record(Call("SetDataFileName", {fileName}));
    const std::lock_guard guard(lock_);
    dataFileName_ = fileName;
}

QString TRecordingMainWindow::GetDataPath() const
{
    const std::lock_guard guard(lock_);
    return dataPath_;
}

void TRecordingMainWindow::SetDataPath(const QString &path)
{
    Record(Call("SetDataPath", {path}));
    const std::lock_guard guard(lock_);
    // The recorded call keeps the path as given, while the stored one, which GetDataPath returns,
    // passes through SetTrailingBackslash first.
    dataPath_ = TKVDirectory::SetTrailingBackslash(path, true);
}

QString TRecordingMainWindow::UserDataDirectory() const
{
    const std::lock_guard guard(lock_);
    return userDataDirectory_;
}

void TRecordingMainWindow::SetUserDataDirectory(const QString &path)
{
    const std::lock_guard guard(lock_);
    // Unlike the other setters, this one is not recorded as a call; it only stores the path.
    userDataDirectory_ = path;
}

void TRecordingMainWindow::CalcMidStartDateTime()
{
    Record(Call("CalcMidStartDateTime"));
}

void TRecordingMainWindow::LoadRecorderSettings()
{
    Record(Call("LoadRecorderSettings"));
}

void TRecordingMainWindow::SaveRecorderSettings()
{
    Record(Call("SaveRecorderSettings"));
}

void TRecordingMainWindow::SaveConversionStatistics()
{
    Record(Call("SaveConversionStatistics"));
}

std::int32_t TRecordingMainWindow::LoadSeqReconNr()
{
    Record(Call("LoadSeqReconNr"));
    // Records the call and answers 0 as the number.
    return 0;
}

void TRecordingMainWindow::LoadProgramSettings()
{
    Record(Call("LoadProgramSettings"));
}

void TRecordingMainWindow::SaveProgramSettings()
{
    Record(Call("SaveProgramSettings"));
}

bool TRecordingMainWindow::LoadRbdFile(const QString &path)
{
    Record(Call("LoadRbdFile", {path}));
    // The loads only record the name and return false, so the caller sees every load fail.
    return false;
}

bool TRecordingMainWindow::LoadListingImage(const QString &fileName)
{
    Record(Call("LoadListingImage", {fileName}));
    return false;
}

bool TRecordingMainWindow::LoadMrdFile(const QString &fileName)
{
    Record(Call("LoadMrdFile", {fileName}));
    return false;
}

void TRecordingMainWindow::SaveImageNmsDefinition(int kind)
{
    Record(Call("SaveImageNmsDefinition", {QString::number(kind)}));
}

bool TRecordingMainWindow::DetectDataFileFormat(const QString &dataLine)
{
    Record(Call("DetectDataFileFormat", {dataLine}));
    return false;
}

void TRecordingMainWindow::ShowTextFile(const QString &fileName, bool skip)
{
    Record(Call("ShowTextFile", {fileName, BoolText(skip)}));
}

void TRecordingMainWindow::FileReconvertDataExecute()
{
    Record(Call("FileReconvertDataExecute"));
}

bool TRecordingMainWindow::LoadSpecialCalibrationFromRid()
{
    Record(Call("LoadSpecialCalibrationFromRid"));
    return false;
}

void TRecordingMainWindow::SetSpikeFilterDefaults()
{
    Record(Call("SetSpikeFilterDefaults"));
}

void TRecordingMainWindow::WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                                                  int memberIndex, const TGroupMemberStep &)
{
    // Records the numbers and the type's number; the step passed in is never run.
    Record(Call("WithSequenceGroupMember", {QString::number(seqNumber), QString::number(serial),
                                            QString::number(TypeNumber(type)), QString::number(memberIndex)}));
}

void TRecordingMainWindow::CopyConversionDatToGroup(TGroupMember &)
{
    Record(Call("CopyConversionDatToGroup"));
}

void TRecordingMainWindow::CopyRetrievedDabToGroup(TGroupMember &)
{
    Record(Call("CopyRetrievedDabToGroup"));
}

QString TRecordingMainWindow::GetGroupName(const TLoggerGroup &) const
{
    // Returns an empty name and is not recorded.
    return {};
}

void TRecordingMainWindow::EnableLinkMenuItems()
{
    Record(Call("EnableLinkMenuItems"));
}

void TRecordingMainWindow::SetDateTimeInOneColumn(bool oneColumn)
{
    Record(Call("SetDateTimeInOneColumn", {BoolText(oneColumn)}));
}

void TRecordingSequenceServices::Record(const QString &call)
{
    const std::lock_guard guard(lock_);
    calls_.append(call);
}

QStringList TRecordingSequenceServices::Calls() const
{
    const std::lock_guard guard(lock_);
    return calls_;
}

void TRecordingSequenceServices::ClearCalls()
{
    const std::lock_guard guard(lock_);
    calls_.clear();
}

void TRecordingSequenceServices::CalcBatteryAndMemoryUsage(std::uint8_t source)
{
    Record(Call("CalcBatteryAndMemoryUsage", QString::number(source)));
}

void TRecordingSequenceServices::CalcRecorderClockDrift()
{
    Record(Call("CalcRecorderClockDrift"));
}

void TRecordingSequenceServices::ClearClockDrift()
{
    Record(Call("ClearClockDrift"));
}

bool TRecordingSequenceServices::ClockDriftValid() const
{
    // The drift is always reported as not valid, with "0" for both texts, whatever was recorded
    // before.
    return false;
}

QString TRecordingSequenceServices::ClockDriftSecText() const
{
    return QStringLiteral("0");
}

QString TRecordingSequenceServices::ClockDriftPpmText() const
{
    return QStringLiteral("0");
}

std::uint8_t TRecordingSequenceServices::BcdToByte(std::uint8_t bcd) const
{
    // Reads packed BCD, the high nibble as tens and the low one as units: 0x42 gives 4*10+2 = 42.
    // Not recorded.
    return static_cast<std::uint8_t>((bcd & 0x0F) + (bcd >> 4) * 10);
}

void TRecordingSequenceServices::LoadQuorvanLimitsFromImage(const RegisterImage &image)
{
    // Records only the image's size, not its contents.
    Record(Call("LoadQuorvanLimitsFromImage", QString::number(image.size())));
}

void TRecordingSequenceServices::CopyLinkBufferToRecorderImage()
{
    Record(Call("CopyLinkBufferToRecorderImage"));
}

bool TRecordingSequenceServices::CompareNewWithRecorderImage()
{
    Record(Call("CompareNewWithRecorderImage"));
    // Records the call and returns false; CompareMismatchRegister reports 0 regardless.
    return false;
}

std::uint16_t TRecordingSequenceServices::CompareMismatchRegister() const
{
    return 0;
}

void TRecordingSequenceServices::PutPcClockIntoLinkBuffer()
{
    Record(Call("PutPcClockIntoLinkBuffer"));
}

void TRecordingSequenceServices::CopyUpdateBlockToLinkBuffer()
{
    Record(Call("CopyUpdateBlockToLinkBuffer"));
}

void TRecordingSequenceServices::CopyNewImageToLinkBuffer()
{
    Record(Call("CopyNewImageToLinkBuffer"));
}

bool TRecordingSequenceServices::TestRecorderId()
{
    Record(Call("TestRecorderId"));
    return false;
}

void TRecordingSequenceServices::SetStartDateTimeToNow()
{
    Record(Call("SetStartDateTimeToNow"));
}

void TRecordingSequenceServices::CopyRidImageToNewImage()
{
    Record(Call("CopyRidImageToNewImage"));
}

void TRecordingSequenceServices::CopyRecorderImageToNewImage()
{
    Record(Call("CopyRecorderImageToNewImage"));
}

void TRecordingSequenceServices::ClearRunStatusRegisters()
{
    Record(Call("ClearRunStatusRegisters"));
}

void TRecordingSequenceServices::WriteSnmsErrorReport(int failureCode)
{
    Record(Call("WriteSnmsErrorReport", QString::number(failureCode)));
}

void TRecordingSequenceServices::ResetFlashEraseState()
{
    Record(Call("ResetFlashEraseState"));
}

int TRecordingSequenceServices::AskTemplateDescription()
{
    Record(Call("AskTemplateDescription"));
    // Records the call and answers 0 without asking anyone.
    return 0;
}

bool TRecordingSequenceServices::EditGpsReceiveCodeFormats()
{
    Record(Call("EditGpsReceiveCodeFormats"));
    return false;
}

TSequenceTimingSettings TRecordingSequenceServices::SequenceTimingSettings() const
{
    // Returns a copy of the Timing member, so a test sets it before the code under test reads it;
    // GpsSequenceSettings works the same way.
    return Timing;
}

TGpsSequenceSettings TRecordingSequenceServices::GpsSequenceSettings() const
{
    return GpsSequence;
}

void TRecordingSequenceServices::SetGpsPosition(const TGpsOptionBlock &block)
{
    // Each byte is written as a decimal number: a block holding 1, 2, 3 records "SetGpsPosition(1,
    // 2, 3)".
    QStringList values;
    for (const std::uint8_t value : block)
        values.append(QString::number(value));
    Record(Call("SetGpsPosition", values.join(QStringLiteral(", "))));
    // As in SetDataFileName, the call is recorded first and then the block is stored under the
    // lock; GpsPosition returns a copy of it.
    const std::lock_guard guard(lock_);
    gpsPosition_ = block;
}

TGpsOptionBlock TRecordingSequenceServices::GpsPosition() const
{
    const std::lock_guard guard(lock_);
    return gpsPosition_;
}

TRecordingMainWindow &InstallRecordingMainWindow()
{
    // The reference is taken before the pointer is moved away; it stays valid only while the
    // object handed to SetMainWindowServices lives.
    auto fresh = std::make_unique<TRecordingMainWindow>();
    TRecordingMainWindow &installed = *fresh;
    SetMainWindowServices(std::move(fresh));
    return installed;
}

TRecordingSequenceServices &InstallRecordingSequenceServices()
{
    // As for the main window: the reference is taken before the move and is valid only while the
    // installed object lives.
    auto fresh = std::make_unique<TRecordingSequenceServices>();
    TRecordingSequenceServices &installed = *fresh;
    SetSequenceServices(std::move(fresh));
    return installed;
}

} // namespace pelagon
