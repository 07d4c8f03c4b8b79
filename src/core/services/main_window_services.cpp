#include "core/services/main_window_services.h"

#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/model/recorder_type_change.h"

#include <utility>

namespace pelagon {

namespace {

QString Call(const char *name, const QStringList &args = {})
{
    return QString::fromLatin1(name) + u'(' + args.join(QStringLiteral(", ")) + u')';
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::unique_ptr<IMainWindowServices> &Installed()
{
    static std::unique_ptr<IMainWindowServices> services = std::make_unique<THeadlessMainWindow>();
    return services;
}

} // namespace

void THeadlessMainWindow::Record(const QString &call)
{
    if (!recordCalls_)
        return;
    const std::lock_guard guard(lock_);
    calls_.append(call);
}

QStringList THeadlessMainWindow::Calls() const
{
    const std::lock_guard guard(lock_);
    return calls_;
}

void THeadlessMainWindow::ClearCalls()
{
    const std::lock_guard guard(lock_);
    calls_.clear();
}

void THeadlessMainWindow::SetRecorderType(TLoggerType type)
{
    Record(Call("SetRecorderType", {QString::number(TypeNumber(type))}));
    if (type != Core().CurrentLogger.GetLoggerType())
        ChangeRecorderType(type, false);
}

QString THeadlessMainWindow::DataFileName() const
{
    const std::lock_guard guard(lock_);
    return dataFileName_;
}

void THeadlessMainWindow::SetDataFileName(const QString &fileName)
{
    Record(Call("SetDataFileName", {fileName}));
    const std::lock_guard guard(lock_);
    dataFileName_ = fileName;
}

QString THeadlessMainWindow::GetDataPath() const
{
    const std::lock_guard guard(lock_);
    return dataPath_;
}

void THeadlessMainWindow::SetDataPath(const QString &path)
{
    Record(Call("SetDataPath", {path}));
    const std::lock_guard guard(lock_);
    dataPath_ = TKVDirectory::SetTrailingBackslash(path, true);
}

void THeadlessMainWindow::CalcMidStartDateTime()
{
    Record(Call("CalcMidStartDateTime"));
}

void THeadlessMainWindow::LoadRecorderSettings()
{
    Record(Call("LoadRecorderSettings"));
}

void THeadlessMainWindow::SaveRecorderSettings()
{
    Record(Call("SaveRecorderSettings"));
}

void THeadlessMainWindow::SaveConversionStatistics()
{
    Record(Call("SaveConversionStatistics"));
}

std::int32_t THeadlessMainWindow::LoadSeqReconNr()
{
    Record(Call("LoadSeqReconNr"));
    return 0;
}

void THeadlessMainWindow::LoadProgramSettings()
{
    Record(Call("LoadProgramSettings"));
}

void THeadlessMainWindow::SaveProgramSettings()
{
    Record(Call("SaveProgramSettings"));
}

bool THeadlessMainWindow::LoadRbdFile(const QString &path)
{
    Record(Call("LoadRbdFile", {path}));
    return false;
}

bool THeadlessMainWindow::LoadListingImage(const QString &fileName)
{
    Record(Call("LoadListingImage", {fileName}));
    return false;
}

bool THeadlessMainWindow::LoadMrdFile(const QString &fileName)
{
    Record(Call("LoadMrdFile", {fileName}));
    return false;
}

void THeadlessMainWindow::SaveImageNmsDefinition(int kind)
{
    Record(Call("SaveImageNmsDefinition", {QString::number(kind)}));
}

bool THeadlessMainWindow::DetectDataFileFormat(const QString &dataLine)
{
    Record(Call("DetectDataFileFormat", {dataLine}));
    return false;
}

void THeadlessMainWindow::ShowTextFile(const QString &fileName, bool skip)
{
    Record(Call("ShowTextFile", {fileName, BoolText(skip)}));
}

void THeadlessMainWindow::FileReconvertDataExecute()
{
    Record(Call("FileReconvertDataExecute"));
}

void THeadlessMainWindow::WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type,
                                                  int memberIndex, const TGroupMemberStep &)
{
    Record(Call("WithSequenceGroupMember", {QString::number(seqNumber), QString::number(serial),
                                            QString::number(TypeNumber(type)), QString::number(memberIndex)}));
}

void THeadlessMainWindow::CopyConversionDatToGroup(TGroupMember &)
{
    Record(Call("CopyConversionDatToGroup"));
}

void THeadlessMainWindow::CopyRetrievedDabToGroup(TGroupMember &)
{
    Record(Call("CopyRetrievedDabToGroup"));
}

QString THeadlessMainWindow::GetGroupName(const TLoggerGroup &) const
{
    return {};
}

void THeadlessMainWindow::EnableLinkMenuItems()
{
    Record(Call("EnableLinkMenuItems"));
}

void THeadlessMainWindow::SetDateTimeInOneColumn(bool oneColumn)
{
    Record(Call("SetDateTimeInOneColumn", {BoolText(oneColumn)}));
}

IMainWindowServices &MainWindow()
{
    return *Installed();
}

std::unique_ptr<IMainWindowServices> SetMainWindowServices(std::unique_ptr<IMainWindowServices> services)
{
    if (!services)
        services = std::make_unique<THeadlessMainWindow>();
    return std::exchange(Installed(), std::move(services));
}

THeadlessMainWindow &ResetMainWindowServices()
{
    auto headless = std::make_unique<THeadlessMainWindow>();
    THeadlessMainWindow &installed = *headless;
    SetMainWindowServices(std::move(headless));
    return installed;
}

} // namespace pelagon
