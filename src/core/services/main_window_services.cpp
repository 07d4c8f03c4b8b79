/*
 * Supplies the services that the rest of the program reaches through MainWindow(), and the
 * fallback used until a window installs its own. A function-local unique_ptr holds the installed
 * object, and SetMainWindowServices swaps it and hands back the previous one, so the slot is never
 * empty. TDefaultMainWindow really changes the recorder type and keeps the data file name and path
 * under one mutex. Every other request goes to LogNotAvailable with its name and arguments. Where
 * such a request returns a value, it answers false, 0 or an empty string.
 */
#include "core/services/main_window_services.h"

#include "core/groups/logger_group.h"
#include "core/model/recorder_type_change.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"

#include <utility>

namespace pelagon {

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::unique_ptr<IMainWindowServices> &Installed()
{
    // Created on first use, and local statics are initialised once even across threads, so
    // MainWindow() works before any window installs its services.
    static std::unique_ptr<IMainWindowServices> services = std::make_unique<TDefaultMainWindow>();
    return services;
}

} // namespace

void TDefaultMainWindow::SetRecorderType(TLoggerType type)
{
    // Only a type that differs from the current logger's triggers ChangeRecorderType; asking for
    // the current type does nothing.
    if (type != Core().CurrentLogger.GetLoggerType())
        ChangeRecorderType(type, false);
}

QString TDefaultMainWindow::DataFileName() const
{
    // Each accessor holds lock_ for the whole read or write. Getters return by value, so no caller
    // keeps a reference into the guarded member.
    const std::lock_guard guard(lock_);
    return dataFileName_;
}

void TDefaultMainWindow::SetDataFileName(const QString &fileName)
{
    const std::lock_guard guard(lock_);
    dataFileName_ = fileName;
}

QString TDefaultMainWindow::GetDataPath() const
{
    const std::lock_guard guard(lock_);
    return dataPath_;
}

void TDefaultMainWindow::SetDataPath(const QString &path)
{
    const std::lock_guard guard(lock_);
    // Stored with the trailing separator already added, so callers can append a file name
    // directly.
    dataPath_ = TKVDirectory::SetTrailingBackslash(path, true);
}

QString TDefaultMainWindow::UserDataDirectory() const
{
    return {};
}

void TDefaultMainWindow::CalcMidStartDateTime()
{
    LogNotAvailable("CalcMidStartDateTime");
}

void TDefaultMainWindow::LoadRecorderSettings()
{
    LogNotAvailable("LoadRecorderSettings");
}

void TDefaultMainWindow::SaveRecorderSettings()
{
    LogNotAvailable("SaveRecorderSettings");
}

void TDefaultMainWindow::SaveConversionStatistics()
{
    LogNotAvailable("SaveConversionStatistics");
}

std::int32_t TDefaultMainWindow::LoadSeqReconNr()
{
    LogNotAvailable("LoadSeqReconNr");
    return 0;
}

void TDefaultMainWindow::LoadProgramSettings()
{
    LogNotAvailable("LoadProgramSettings");
}

void TDefaultMainWindow::SaveProgramSettings()
{
    LogNotAvailable("SaveProgramSettings");
}

bool TDefaultMainWindow::LoadRbdFile(const QString &path)
{
    LogNotAvailable("LoadRbdFile", {path});
    return false;
}

bool TDefaultMainWindow::LoadListingImage(const QString &fileName)
{
    LogNotAvailable("LoadListingImage", {fileName});
    return false;
}

bool TDefaultMainWindow::LoadMrdFile(const QString &fileName)
{
    LogNotAvailable("LoadMrdFile", {fileName});
    return false;
}

void TDefaultMainWindow::SaveImageNmsDefinition(int kind)
{
    LogNotAvailable("SaveImageNmsDefinition", {QString::number(kind)});
}

bool TDefaultMainWindow::DetectDataFileFormat(const QString &dataLine)
{
    LogNotAvailable("DetectDataFileFormat", {dataLine});
    return false;
}

void TDefaultMainWindow::ShowTextFile(const QString &fileName, bool skip)
{
    LogNotAvailable("ShowTextFile", {fileName, BoolText(skip)});
}

void TDefaultMainWindow::FileReconvertDataExecute()
{
    LogNotAvailable("FileReconvertDataExecute");
}

bool TDefaultMainWindow::LoadSpecialCalibrationFromRid()
{
    LogNotAvailable("LoadSpecialCalibrationFromRid");
    return false;
}

void TDefaultMainWindow::SetSpikeFilterDefaults()
{
    LogNotAvailable("SetSpikeFilterDefaults");
}

void TDefaultMainWindow::WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                                                 int memberIndex, const TGroupMemberStep &)
{
    LogNotAvailable("WithSequenceGroupMember", {QString::number(seqNumber), QString::number(serial),
                                                QString::number(TypeNumber(type)), QString::number(memberIndex)});
}

void TDefaultMainWindow::CopyConversionDatToGroup(TGroupMember &)
{
    LogNotAvailable("CopyConversionDatToGroup");
}

void TDefaultMainWindow::CopyRetrievedDabToGroup(TGroupMember &)
{
    LogNotAvailable("CopyRetrievedDabToGroup");
}

QString TDefaultMainWindow::GetGroupName(const TLoggerGroup &) const
{
    LogNotAvailable("GetGroupName");
    return {};
}

void TDefaultMainWindow::EnableLinkMenuItems()
{
    LogNotAvailable("EnableLinkMenuItems");
}

void TDefaultMainWindow::SetDateTimeInOneColumn(bool oneColumn)
{
    LogNotAvailable("SetDateTimeInOneColumn", {BoolText(oneColumn)});
}

IMainWindowServices &MainWindow()
{
    // The reference is to the installed object; once SetMainWindowServices replaces it, that
    // object lives only as long as the caller keeps the returned pointer.
    return *Installed();
}

std::unique_ptr<IMainWindowServices> SetMainWindowServices(std::unique_ptr<IMainWindowServices> services)
{
    // A null argument installs a fresh default, so MainWindow() never dereferences an empty
    // pointer.
    if (!services)
        services = std::make_unique<TDefaultMainWindow>();
    return std::exchange(Installed(), std::move(services));
}

QString CurrentMeasurementFileName()
{
    const QString current = MainWindow().DataFileName();
    // Example: with no data file name and a base name of M12, the result is M12.MID. With neither,
    // the empty current name comes back.
    if (!current.isEmpty() || Link().MeasurementBaseName.isEmpty())
        return current;
    return Link().MeasurementBaseName + QStringLiteral(".MID");
}

void CopyToSequenceGroup(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                         const TGroupMemberStep &step)
{
    try {
        // Passing -1 asks the services to look the member up from the sequence, serial and type.
        MainWindow().WithSequenceGroupMember(seqNumber, serial, type, -1, step);
    } catch (const EKelvaraError &error) {
        // Only EKelvaraError is caught, and any other exception propagates. The recorder's own
        // files are already in place, so the failure is told and logged and the call returns
        // normally; cancelled is false, so it shows as a file error.
        TellGroupCopyNotMade(error.Message() + QStringLiteral("\rThe group's copy was not made; the recorder's own "
                                                              "files are in place."),
                             false);
    }
}

void TellGroupCopyNotMade(const QString &text, bool cancelled)
{
    // A cancelled wait is shown instead with the folder-wait-cancelled caption and a warning icon.
    TellFilesNotPlaced(text, cancelled, QStringLiteral("File handle error"), MB_OK | MB_ICONERROR,
                       QStringLiteral("Group copy not made"));
}

} // namespace pelagon
