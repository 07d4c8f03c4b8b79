#include "link/retrieve/retrieve_job.h"

#include "core/groups/group_member.h"
#include "core/images/image_timing.h"
#include "core/images/register_image_crc.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/conversion_services.h"
#include "core/services/event_log.h"
#include "core/services/guarded_call.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/download/memory_download.h"
#include "link/download/memory_used.h"
#include "link/exchange/command_exchange.h"
#include "link/reports/measurement_report.h"
#include "platform/file_writer.h"
#include "platform/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStringList>

#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace pelagon {

namespace {

constexpr std::uint8_t SettingsBytesCommand = 0x0E;
constexpr RegisterImage::Register StateRegister = 45;
constexpr std::uint8_t StateRetrieved = 2;
constexpr std::int32_t LinkPanel = 2;
constexpr std::int32_t TestRetrievalBytes = 200;
constexpr int RenameSlots = 100;

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

// Type 0 recorders up to serial 549 stream their memory without packets.
bool OldOrvi()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    return logger.GetLoggerType() == VostrelOrviNr && logger.Serial <= 549;
}

// Type 0 before firmware 11 (and the stream recorders) drop the link when
// the port closes for the conversion and must be woken again after it.
bool ReconnectsAfterConversion()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    return logger.GetLoggerType() == VostrelOrviNr && (logger.FirmwareVersion < 11 || logger.Serial <= 549);
}

QString MovedName(const QFileInfo &file, int k)
{
    return file.path() + u'/' + QString::number(k) + u'#' + file.fileName();
}

// The smallest k from 1 to 100 under which neither file has a moved copy, so
// that no older copy is ever overwritten; 0 when all are taken.
int FreeNumber(const QFileInfo &file, const QFileInfo &companion)
{
    for (int k = 1; k <= RenameSlots; ++k)
        if (!QFileInfo::exists(MovedName(file, k)) && !QFileInfo::exists(MovedName(companion, k)))
            return k;
    return 0;
}

QFileInfo MitBeside(const QFileInfo &dad)
{
    return QFileInfo(dad.path() + u'/' + dad.completeBaseName() + QStringLiteral(".MIT"));
}

// Why a file cannot be moved aside under a number: every number is taken.
QString NumbersTakenText(const QFileInfo &file, const QFileInfo &companion)
{
    QString names = file.fileName();
    if (companion.fileName() != file.fileName())
        names += QStringLiteral(" and ") + companion.fileName();
    return QStringLiteral("the numbers 1# to %1# of %2 are all taken").arg(RenameSlots).arg(names);
}

QString CannotKeepText(const QString &what, const QString &path, const QString &reason)
{
    return FileErrorText(QStringLiteral("Cannot keep the ") + what, path, reason);
}

// An earlier download moved aside for a new one that then could not take its
// name goes back, with its report: the download and the results beside it
// belong together. False when it could not.
bool PutEarlierDownloadBack(const QString &keptAs, const QString &dadPath)
{
    QString reason;
    if (!RenameFile(keptAs, dadPath, &reason))
        return false;
    const QFileInfo mit = MitBeside(QFileInfo(keptAs));
    return !mit.exists() || RenameFile(mit.filePath(), MitBeside(QFileInfo(dadPath)).filePath(), &reason);
}

// A step's word: nothing to go on, or how the job ends.
using TNext = std::optional<TRetrieveOutcome>;

const QString DataText = QStringLiteral("Retrieving data");
// The caption of every box that tells of a file the retrieval could not
// write, as the conversion's own.
const QString WriteErrorCaption = QStringLiteral("File handle error");

class RetrieveJob {
public:
    RetrieveJob(TRetrieveParams &params, IRetrieveView &view) : params_(params), view_(view) {}

    TRetrieveOutcome Run();

private:
    // A step's line, which its end replaces: lines added meanwhile (a
    // wait's word for a held folder) stay where they are.
    int BeginStep(const QString &text)
    {
        const int line = view_.LineCount();
        view_.AddLine(text);
        return line;
    }
    bool Step(int line, const QString &text, bool ok)
    {
        view_.ReplaceLine(line, text + (ok ? OkEnd() : FaultEnd()));
        return ok;
    }
    static QString OkEnd() { return QStringLiteral("..\tOK"); }
    static QString FaultEnd() { return QStringLiteral("..\tFault"); }

    TNext CheckRecorderId();
    TNext PrepareFiles();
    TNext DownloadData();
    TNext KeepDownload();
    TNext ReportDownload();
    TNext PrepareConversion();
    TNext ConvertAndReport();
    TNext EndOfFaultedDownload();
    TNext ReconnectAfterConversion();
    TNext MarkDataRetrieved();

    TRetrieveOutcome FaultEndOfJob();
    TRetrieveOutcome EndWithoutData();
    TRetrieveOutcome EndBeforeDownload(const QString &error);
    TRetrieveOutcome EndWithWriteError(const QString &error);
    QString WhereTheDownloadIs();
    void TellFailure(const QString &text);
    bool Download(std::int32_t n);
    bool PlaceDownload(QString *error);
    void SetReportCounts(bool withExtra);
    void MakeMidWhenMissing();
    bool MakeMit(const QString &text, int kind);
    bool Convert();
    void CopyDabToGroup();
    bool Reconnect();
    void UpdateSettings();
    // A file of the retrieval that could not be written, named with the
    // system's reason; each text once a retrieval, in a box and the log.
    void ShowWriteError(const QString &text, bool cancelled = false);

    TRetrieveParams &params_;
    IRetrieveView &view_;
    QString dadPath_;
    QString partPath_;
    QString context_;
    QString exceptionText_;
    QStringList writeErrorsShown_;
    // The download's line.
    int dataLine_ = -1;
    std::int32_t requested_ = 0;
    std::int32_t received_ = 0;
    std::int32_t measurementsRetrieved_ = 0;
    bool complete_ = false;
    bool fault_ = false;
    bool crcFault_ = false;
    bool stopped_ = false;
    // No byte came and an earlier download holds the name: its report and
    // results stay as they are.
    bool earlierStays_ = false;
};

TRetrieveOutcome RetrieveJob::Run()
{
    // Each step goes on to the next, or ends the job with its outcome.
    constexpr TNext (RetrieveJob::*steps[])() = {
        &RetrieveJob::CheckRecorderId,  &RetrieveJob::PrepareFiles,         &RetrieveJob::DownloadData,
        &RetrieveJob::KeepDownload,     &RetrieveJob::ReportDownload,       &RetrieveJob::PrepareConversion,
        &RetrieveJob::ConvertAndReport, &RetrieveJob::EndOfFaultedDownload, &RetrieveJob::ReconnectAfterConversion,
        &RetrieveJob::MarkDataRetrieved};
    ComForm().Delay().ResetEvent();
    ResetDownloadStats();
    ConnectState().ResultsConverted = false;
    for (const auto step : steps)
        if (const TNext outcome = (this->*step)())
            return *outcome;
    return TRetrieveOutcome::Ended;
}

// The recorder that answers must be the one connected, or the user says to
// go on anyway.
TNext RetrieveJob::CheckRecorderId()
{
    const TLoggerType type = CurrentType();
    const QString idText = QStringLiteral("Retrieving recorder ID");
    const int idLine = BeginStep(idText);
    const bool idRead = IdAcknowledgeTypes[type] && !OldOrvi() ? SendCommandAckReadData(RecorderIdCommand, 4)
                                                               : SendCommandReadData(RecorderIdCommand, 4);
    if (!Step(idLine, idText, idRead)) {
        context_ = QStringLiteral("Fault retrieving recorder ID");
        return FaultEndOfJob();
    }
    const int testLine = BeginStep(QStringLiteral("Testing ID"));
    if (!SequenceServices().TestRecorderId()) {
        view_.ReplaceLine(testLine, QStringLiteral("Testing ID..\t\tFault"));
        view_.SetStatusText(QString(), LinkPanel);
        const int answer = ShowKelvaraMessage(QStringLiteral("The ID does not match!\rContinue anyway?"),
                                              QStringLiteral("Recorder ID error"), MB_YESNO | MB_ICONERROR);
        if (answer != IDYES) {
            EndRecorderConnection(type);
            return TRetrieveOutcome::Declined;
        }
    }
    view_.ReplaceLine(testLine, QStringLiteral("Testing ID..\t\tOK"));
    return {};
}

// The download goes to its in-progress name; one a killed run left there is
// moved aside first, and an earlier download must have a number to move to.
TNext RetrieveJob::PrepareFiles()
{
    dadPath_ = Link().MeasurementBaseName + QStringLiteral(".DAD");
    partPath_ = DownloadInProgressName(dadPath_);
    MainWindow().SetDataFileName(dadPath_);
    QString interrupted;
    QString error;
    if (!KeepInterruptedDownload(dadPath_, &interrupted, &error))
        return EndBeforeDownload(error);
    if (!interrupted.isEmpty()) {
        const QString text = QStringLiteral("An interrupted download of this measurement was found; it is kept as ") +
                             QFileInfo(interrupted).fileName();
        view_.AddLine(text);
        EventLog::Add(text);
    }
    if (!EarlierDownloadCanBeKept(dadPath_, &error))
        return EndBeforeDownload(error);
    return {};
}

TNext RetrieveJob::DownloadData()
{
    LinkState &link = Link();
    std::int32_t n = link.MemoryUsedBytes;
    if (params_.TestRetrieval)
        n = TestRetrievalBytes;
    else if (params_.UserByteCount && ConnectState().UserByteCountChosen)
        n = ConnectState().UserByteCount;
    requested_ = n;
    view_.SetProgressMax(n);
    view_.SetProgressPosition(0);
    dataLine_ = BeginStep(DataText);
    view_.SetReceivedBytes(QStringLiteral("0"));
    view_.SetRequestedBytes(QString::number(n));
    try {
        complete_ = Download(n);
    } catch (const std::exception &error) {
        // The bytes that came are in the file; the download is a fault.
        exceptionText_ = QString::fromLocal8Bit(error.what());
        if (link.LinkErrorCode == LinkOK)
            link.LinkErrorCode = LinkReceiveError;
    }
    received_ = DownloadStats().ReceivedBytes;
    return {};
}

// Bytes that reached the disk become the .DAD; when none came the earlier
// download stays; when the disk refused them, or they cannot take the .DAD's
// name, nothing is placed.
TNext RetrieveJob::KeepDownload()
{
    if (!DownloadStats().FileError.isEmpty())
        return EndWithWriteError(DownloadStats().FileError);
    if (received_ > 0) {
        QString error;
        if (!PlaceDownload(&error))
            return EndWithWriteError(error);
    } else {
        QFile::remove(partPath_);
        earlierStays_ = QFileInfo::exists(dadPath_);
    }
    return {};
}

TNext RetrieveJob::ReportDownload()
{
    LinkState &link = Link();
    if (complete_) {
        view_.ReplaceLine(dataLine_, DataText + QStringLiteral("..\t\tOK"));
    } else if (link.LinkErrorCode == LinkStopped && exceptionText_.isEmpty()) {
        view_.ReplaceLine(dataLine_, DataText + QStringLiteral("..\t\tStopped by user"));
        stopped_ = true;
        EventLog::Add(QStringLiteral("Data retrieval stopped by user: ") + QString::number(received_) +
                      QStringLiteral(" of ") + QString::number(requested_) + QStringLiteral(" bytes received."));
    } else {
        view_.ReplaceLine(dataLine_, DataText + QStringLiteral("..\t\tFault"));
        if (!exceptionText_.isEmpty()) {
            view_.AddLine(exceptionText_);
            EventLog::Add(QStringLiteral("Data retrieval fault: ") + exceptionText_ + QStringLiteral(", ") +
                          QString::number(received_) + QStringLiteral(" of ") + QString::number(requested_) +
                          QStringLiteral(" bytes received."));
        }
        SetReportCounts(false);
        MakeMit(QStringLiteral("Making the MIT file"), 0);
        context_ = QStringLiteral("Number of Data Retrieved: ") + QString::number(measurementsRetrieved_);
        if (link.LinkErrorCode == LinkCrcErrors)
            crcFault_ = true;
        else
            fault_ = true;
        MakeMidWhenMissing();
    }
    if (params_.TestRetrieval)
        return fault_ || crcFault_ ? TRetrieveOutcome::Faulted : TRetrieveOutcome::Ended;
    return {};
}

TNext RetrieveJob::PrepareConversion()
{
    SetReportCounts(true);
    MakeMidWhenMissing();
    MakeMit(QStringLiteral("Making the 1. MIT file"), 0);
    if (received_ == 0 && (stopped_ || fault_ || crcFault_))
        return EndWithoutData();
    return {};
}

// The .CIT belongs to the result files it reports on: the conversion puts it
// in place with them, all or none, so a conversion that failed, or whose
// files could not take their names, leaves the older results and their
// report together.
TNext RetrieveJob::ConvertAndReport()
{
    // A recorder with nothing stored gives a complete download of nothing:
    // there is nothing to convert either.
    if (received_ == 0)
        return {};
    const QString convertText = QStringLiteral("Converting the data");
    const int convertLine = BeginStep(convertText);
    if (!Step(convertLine, convertText, Convert())) {
        view_.AddLine(QStringLiteral("Data Retrieved OK."));
        view_.AddLine(QStringLiteral("But an error occured in the data-conversion!"));
        return {};
    }
    ConnectState().ResultsConverted = true;
    if (stopped_)
        ShowKelvaraMessage(QStringLiteral("Retrieved data converted to DAT-file"),
                           QStringLiteral("Data retrieval canceled"), MB_OK | MB_ICONWARNING);
    else if (fault_ || crcFault_)
        ShowKelvaraMessage(QStringLiteral("Data converted to DAT-file"), QStringLiteral("Partial Data Retrieved"),
                           MB_OK | MB_ICONWARNING);
    MakeMit(QStringLiteral("Making the MIT file"), 1);
    MainWindow().SaveConversionStatistics();

    // Written with the result files: in place as they are.
    view_.AddLine(QStringLiteral("Making the CIT file") + OkEnd());
    return {};
}

TNext RetrieveJob::EndOfFaultedDownload()
{
    if (fault_)
        return FaultEndOfJob();
    if (crcFault_) {
        ComForm().ShowCommError(context_);
        return TRetrieveOutcome::Faulted;
    }
    if (stopped_)
        return TRetrieveOutcome::Stopped;
    return {};
}

TNext RetrieveJob::ReconnectAfterConversion()
{
    if (ReconnectsAfterConversion() && !Reconnect()) {
        context_.clear();
        return FaultEndOfJob();
    }
    return {};
}

TNext RetrieveJob::MarkDataRetrieved()
{
    UpdateSettings();
    DecodeMidTiming();
    MainWindow().CalcMidStartDateTime();
    // Everything the recorder held is on the PC now: starting or sleeping
    // loses nothing.
    ConnectState().NothingToRetrieve = true;
    return {};
}

// The download gives the .DAD its bytes only now that it ended with some: an
// earlier download moves aside first, and comes back when the new one cannot
// take the name. False with *error naming the file and the reason.
bool RetrieveJob::PlaceDownload(QString *error)
{
    QString earlier;
    if (!RenameEarlierDownload(dadPath_, error, &earlier))
        return false;
    QString reason;
    if (RenameFile(partPath_, dadPath_, &reason))
        return true;
    *error = QStringLiteral("Cannot rename file \"%1\" to %2: %3")
                 .arg(QDir::toNativeSeparators(partPath_), QFileInfo(dadPath_).fileName(), reason);
    if (!earlier.isEmpty() && !PutEarlierDownloadBack(earlier, dadPath_))
        *error += QStringLiteral("\rThe earlier download is kept as ") + QFileInfo(earlier).fileName();
    return false;
}

// Nothing came: there is nothing to convert, and a conversion of nothing
// would only end in an error that hides what happened to the link.
TRetrieveOutcome RetrieveJob::EndWithoutData()
{
    if (stopped_) {
        context_ = QStringLiteral("Number of Data Retrieved: 0");
        ComForm().ShowCommError(context_);
        return TRetrieveOutcome::Stopped;
    }
    if (fault_)
        return FaultEndOfJob();
    ComForm().ShowCommError(context_);
    return TRetrieveOutcome::Faulted;
}

// The download's files could not be prepared: nothing is downloaded, and
// the earlier download and its results stay as they are.
TRetrieveOutcome RetrieveJob::EndBeforeDownload(const QString &error)
{
    const QString text = error + QStringLiteral("\rNothing was downloaded.");
    for (const QString &line : text.split(u'\r'))
        view_.AddLine(line);
    TellFailure(text);
    return TRetrieveOutcome::NotStarted;
}

// The disk refused the download, or it could not take the .DAD's name: a
// write error, not a link fault. What the file took is kept aside under a
// name that says it is incomplete, counted as it is on disk; the earlier
// download, its report and its results stay as they are, and nothing is
// converted.
TRetrieveOutcome RetrieveJob::EndWithWriteError(const QString &error)
{
    view_.ReplaceLine(dataLine_, DataText + QStringLiteral("..\t\tFault"));
    view_.AddLine(error);
    TellFailure(error + u'\r' + WhereTheDownloadIs() + QStringLiteral("\rNo result file was replaced."));
    return TRetrieveOutcome::WriteFailed;
}

// Moves what a download that failed left aside and says where it is: only a
// file that is there is said to be kept.
QString RetrieveJob::WhereTheDownloadIs()
{
    if (received_ <= 0) {
        QFile::remove(partPath_);
        return QStringLiteral("No byte of the download was written.");
    }
    QString kept;
    QString error;
    if (!KeepInterruptedDownload(dadPath_, &kept, &error) && QFileInfo::exists(partPath_))
        kept = partPath_;
    const QString amount = QStringLiteral("What was written, %1 of %2 bytes, ").arg(received_).arg(requested_);
    if (kept.isEmpty())
        return amount + QStringLiteral("is lost: ") + QFileInfo(partPath_).fileName() +
               QStringLiteral(" is not on disk.");
    return amount + QStringLiteral("is kept as ") + QFileInfo(kept).fileName() + u'.';
}

// A retrieval that ends without its data in place is told once, in a box, and
// logged.
void RetrieveJob::TellFailure(const QString &text)
{
    ShowWriteError(text);
}

// Every file the retrieval could not write is told where the user looks and
// kept in the log, once each.
void RetrieveJob::ShowWriteError(const QString &text, bool cancelled)
{
    if (writeErrorsShown_.contains(text))
        return;
    writeErrorsShown_.append(text);
    TellFilesNotPlaced(text, cancelled, WriteErrorCaption, MB_OK | MB_ICONERROR, QStringLiteral("Data retrieval"));
}

TRetrieveOutcome RetrieveJob::FaultEndOfJob()
{
    const TLoggerType type = CurrentType();
    EndRecorderConnection(type);
    view_.SetStatusText(TesselLineTypes[type] ? PoweredPanelText() : QString(), LinkPanel);
    ComForm().ShowCommError(context_);
    return TRetrieveOutcome::Faulted;
}

// True when every byte asked for came. A download that ends any other way
// keeps what it received in the file; the flags say how it ended.
bool RetrieveJob::Download(std::int32_t n)
{
    LinkState &link = Link();
    if (OldOrvi()) {
        view_.EnableStatistics(false);
        for (auto set : {&IDataStats::SetRetrievalTime, &IDataStats::SetTotalTime, &IDataStats::SetReceivedPacks,
                         &IDataStats::SetResentPacks, &IDataStats::SetRequestedPacks, &IDataStats::SetErrors})
            (view_.*set)(QString());
        const TStreamDumpResult result = DumpMemoryToTextFile(n, partPath_, view_);
        DownloadStats().ReceivedBytes = result.Bytes;
        if (result.Outcome == TStreamDumpResult::TOutcome::Stopped) {
            link.LinkErrorCode = LinkStopped;
            return false;
        }
        return result.Outcome == TStreamDumpResult::TOutcome::Complete;
    }
    view_.EnableStatistics(true);
    view_.SetRetrievalTime(QStringLiteral("0"));
    view_.SetTotalTime(QStringLiteral("1"));
    view_.SetReceivedPacks(QStringLiteral("0"));
    view_.SetResentPacks(QStringLiteral("0"));
    view_.SetRequestedPacks(QString());
    view_.SetErrors(QStringLiteral("0"));
    return RetrieveMemoryPackets(n, partPath_, CurrentType(), ReadMemoryCommand, view_);
}

void RetrieveJob::SetReportCounts(bool withExtra)
{
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();
    const float perMeasurement = BytesPerMeasurement[type];
    std::int32_t count = perMeasurement > 0
                             ? static_cast<std::int32_t>(std::trunc(DownloadStats().ReceivedBytes / perMeasurement))
                             : 0;
    if (HasTVariant[type] && core.CurrentLogger.IsTVariant() && core.Edition != 3)
        count *= 2;
    if (withExtra && ExtraMeasurementTaken())
        ++count;
    measurementsRetrieved_ = count;
}

void RetrieveJob::MakeMidWhenMissing()
{
    if (QFileInfo::exists(Link().MeasurementBaseName + QStringLiteral(".MID")))
        return;
    CopyRidImageToMid();
    WriteMidFile();
}

bool RetrieveJob::MakeMit(const QString &text, int kind)
{
    if (earlierStays_)
        return true;
    const int line = BeginStep(text);
    const TConnectState &state = ConnectState();
    TMitFacts facts;
    facts.Kind = kind;
    facts.UserDefinition = params_.UserByteCount && state.UserByteCountChosen && !params_.TestRetrieval;
    facts.RequestedBytes = requested_;
    facts.ConnectionTimeText = state.ConnectionTimeText;
    facts.RecycleCount = Core().MidImage.size() >= 32 ? Core().MidImage[32] : 0;
    facts.MemoryUsedBytes = Link().MemoryUsedBytes;
    facts.StoredMeasurementCount = Link().MeasurementCount;
    facts.PowerDownInRam = Link().PowerDownInRam;
    facts.CrcTestEnabled = Link().RidCrcTest;
    QString error;
    if (Step(line, text, MakeMitFile(facts, &error)))
        return true;
    if (!error.isEmpty())
        ShowWriteError(error);
    return false;
}

bool RetrieveJob::Convert()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    if (logger.GetLoggerType() == VostrelOrviNr && logger.FirmwareVersion < 11)
        CloseRecorderPort();
    const bool converted = ConversionServices().ConvertRetrievedData(dadPath_);
    // The group gets this retrieval's .DAB only when there is one: an older
    // one is no retrieval's.
    if (converted)
        CopyDabToGroup();
    // Every box of the conversion has been answered by now: a wait for a
    // folder that it gave up is told, whichever box told it, and a Cancel
    // from here on is the link's again.
    FolderRefusalTold();
    return converted;
}

void RetrieveJob::CopyDabToGroup()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    CopyToSequenceGroup(logger.SeqNumber, logger.Serial, logger.GetLoggerType(),
                        [](TLoggerGroup &, TGroupMember &member) { MainWindow().CopyRetrievedDabToGroup(member); });
}

bool RetrieveJob::Reconnect()
{
    const QString text = QStringLiteral("Reconnecting to the recorder");
    const int line = BeginStep(text);
    bool online = false;
    for (int attempt = 1; attempt <= 5 && !online; ++attempt) {
        online = ConnectAndCheckOnline(CurrentType());
        if (!online && attempt == 2) {
            CloseRecorderPort();
            ComForm().Delay().Wait(4000);
        }
    }
    Step(line, text, online);
    return online;
}

void RetrieveJob::UpdateSettings()
{
    CoreState &core = Core();
    LinkState &link = Link();
    const TLoggerType type = CurrentType();
    const std::uint8_t state = core.RidImage[StateRegister];
    if (OldOrvi() || (state != 0 && state != 3))
        return;
    const QString text = QStringLiteral("Updating settings to recorder");
    const int line = BeginStep(text);
    ComForm().Delay().Wait(1000);
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    const bool stateOnly = type == VostrelCTDnr || type == TesselHeartRFnr || type == TesselSarvoHRTnr ||
                           type == VostrelTDNr || type == TarnelTxNr || (type == TesselHeartNr && !core.OldImageHeart);
    bool ok = false;
    if (stateOnly) {
        link.ReceiveBuffer[1] = StateRetrieved;
        ok = SendCommandWriteAcknowledged(SettingsBytesCommand, 1, 1);
    } else {
        const std::size_t length = RecorderTypes[type].RIDLength;
        RegisterImage &image = core.NewSettingsImage;
        if (image.size() < length)
            image.resize(length);
        for (std::size_t i = 1; i <= length && i <= core.RidImage.size(); ++i)
            image[static_cast<RegisterImage::Register>(i)] = core.RidImage[static_cast<RegisterImage::Register>(i)];
        image[StateRegister] = StateRetrieved;
        image[57] = 0;
        image[58] = 0;
        image[39] = 0;
        const std::uint16_t crc = StoreRegisterImageCRC(image, type);
        const TRec &row = RecorderTypes[type];
        const RegisterImage::Register first = type == PTQuorvanNr ? 15 : 16;
        const std::size_t writeLength = type == TesselHeartNr ? 117 : row.WriteLength;
        for (std::size_t i = 0; i < writeLength; ++i) {
            const auto from = first + static_cast<RegisterImage::Register>(i);
            link.ReceiveBuffer[static_cast<RegisterImage::Register>(i + 1)] =
                from <= static_cast<RegisterImage::Register>(image.size()) ? image[from] : 0;
        }
        if (type == TesselSarvoNr && core.TesselSarvoFirstSeries) {
            ok = SendCommandWriteEchoed(row.SettingsWriteCommand, row.WriteLength, 2, true);
        } else if (type == TesselHeartNr) {
            ok = SendCommandWriteAcknowledged(row.SettingsWriteCommand, writeLength, 2);
        } else if (version >= NewFirmwareVersion[type] || (type == TesselTiltNr && version > 4)) {
            link.ReceiveBuffer[1] = static_cast<std::uint8_t>(crc & 0xFF);
            link.ReceiveBuffer[2] = static_cast<std::uint8_t>(crc >> 8);
            link.ReceiveBuffer[3] = StateRetrieved;
            ok = SendCommandWriteAcknowledged(SettingsBytesCommand, 3, 2);
        } else {
            ok = SendCommandWriteAcknowledged(row.SettingsWriteCommand, row.WriteLength, 2);
        }
    }
    view_.ReplaceLine(line, text + (ok ? QStringLiteral("  \tOK") : QStringLiteral("  \tFault")));
    if (ok) {
        core.RidImage[StateRegister] = StateRetrieved;
        ConnectState().DataRetrieved = true;
    } else {
        ComForm().ShowCommError(QStringLiteral("Writing settings to recorder failed"));
    }
}

} // namespace

bool RenameEarlierDownload(const QString &dadPath, QString *errorText, QString *keptAs)
{
    const QFileInfo dad(dadPath);
    if (keptAs)
        keptAs->clear();
    if (!dad.exists())
        return true;
    const QFileInfo mit = MitBeside(dad);
    const int k = FreeNumber(dad, mit);
    QString reason;
    if (k == 0) {
        reason = NumbersTakenText(dad, mit);
    } else if (RenameFile(dadPath, MovedName(dad, k), &reason)) {
        // The report goes with its download, or neither moves.
        if (!mit.exists() || RenameFile(mit.filePath(), MovedName(mit, k), &reason)) {
            if (keptAs)
                *keptAs = MovedName(dad, k);
            return true;
        }
        QString ignored;
        RenameFile(MovedName(dad, k), dadPath, &ignored);
        if (errorText)
            *errorText = CannotKeepText(QStringLiteral("earlier report"), mit.filePath(), reason);
        return false;
    }
    if (errorText)
        *errorText = CannotKeepText(QStringLiteral("earlier download"), dadPath, reason);
    return false;
}

bool EarlierDownloadCanBeKept(const QString &dadPath, QString *errorText)
{
    const QFileInfo dad(dadPath);
    if (!dad.exists() || FreeNumber(dad, MitBeside(dad)) != 0)
        return true;
    if (errorText)
        *errorText = CannotKeepText(QStringLiteral("earlier download"), dadPath, NumbersTakenText(dad, MitBeside(dad)));
    return false;
}

QString DownloadInProgressName(const QString &dadPath)
{
    return dadPath + QStringLiteral(".part");
}

bool KeepInterruptedDownload(const QString &dadPath, QString *keptAs, QString *errorText)
{
    keptAs->clear();
    const QFileInfo part(DownloadInProgressName(dadPath));
    if (!part.exists())
        return true;
    const int k = FreeNumber(part, part);
    QString reason = NumbersTakenText(part, part);
    if (k != 0 && RenameFile(part.filePath(), MovedName(part, k), &reason)) {
        *keptAs = MovedName(part, k);
        return true;
    }
    *errorText = CannotKeepText(QStringLiteral("interrupted download"), part.filePath(), reason);
    return false;
}

TRetrieveOutcome RunRetrieveJob(TRetrieveParams &params, IRetrieveView &view)
{
    RetrieveJob job(params, view);
    return job.Run();
}

namespace {

// The wait's line in the retrieval's window: the files it waits to place
// (by name in the folder waited for, else by path), then the wait's word;
// its end is added to it once the wait is over.
QString WaitLineText(const TFolderWait &wait)
{
    const QString word = FolderWaitText(wait, QString::fromLatin1(RetrieveCancelCaption).trimmed());
    if (wait.Files.isEmpty())
        return word;
    QStringList names;
    for (const QString &file : wait.Files) {
        const QFileInfo info(file);
        names.append(QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(wait.Folder)
                         ? info.fileName()
                         : QDir::toNativeSeparators(file));
    }
    return QStringLiteral("Placing ") + names.join(QStringLiteral(", ")) + QStringLiteral(": ") + word;
}

// A commit of the retrieval's files that finds a folder held waits in the
// retrieval's window: the word on its log and in the event log, and its
// Cancel (the link's Stop) ends the wait. Each line of a wait ends with how
// it ended: cancelled, given up, or the files placed or not.
class TRetrievalFolderWaiter final : public IFolderWaiter {
public:
    TRetrievalFolderWaiter(IRetrieveView &view, TDelay &delay) : view_(view), delay_(delay) {}

    void Begin(const TFolderWait &wait) override
    {
        // Only a Stop that comes while it waits ends the wait: not one of
        // the download before it, nor one earlier in the session. Told again
        // of the same wait (another holder named), it keeps its count, so a
        // Stop just made still ends it.
        if (!waiting_) {
            // A refusal not told by now is past: this wait's Stops count.
            RefusalTold();
            stops_ = delay_.StopCount();
            cancelled_ = false;
        }
        waiting_ = true;
        const QString text = WaitLineText(wait);
        EventLog::Add(text);
        lines_.push_back({view_.LineCount(), text});
        view_.AddLine(text);
    }
    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        wake.Sleep(interval);
        // The Cancel was the wait's: it ends the wait, and the link's later
        // steps (the recorder's settings) go on as after the deadline.
        if (delay_.TakeStopSince(stops_))
            cancelled_ = true;
        return !cancelled_;
    }
    void End(const TFolderWait &wait, const QString &refusal) override
    {
        waiting_ = false;
        // A refusal is told with the commit's failure, in a box: a Cancel
        // pressed until then (a second press, made before the first was
        // seen to work) was for the wait too, not for the link's later
        // steps.
        if (!refusal.isEmpty()) {
            EndLines(cancelled_ ? QStringLiteral("Cancelled") : QStringLiteral("Given up"));
            delay_.TakeStopsUntilTold(stops_);
            told_ = false;
            return;
        }
        // The lines end once the files are placed or not (Replaced).
        EventLog::Add(FolderWaitEndedText(wait));
    }
    void Replaced(bool placed) override { EndLines(placed ? QStringLiteral("Placed") : QStringLiteral("Not placed")); }
    void RefusalTold() override
    {
        if (!told_) {
            told_ = true;
            delay_.KeepStops();
        }
    }
    ~TRetrievalFolderWaiter() override { RefusalTold(); }

private:
    // Every line of the wait, however many holders it named, gets its end.
    void EndLines(const QString &end)
    {
        for (const auto &[line, text] : lines_)
            view_.ReplaceLine(line, text + u'\t' + end);
        lines_.clear();
    }

    IRetrieveView &view_;
    TDelay &delay_;
    unsigned stops_ = 0;
    bool waiting_ = false;
    // The user's Cancel ended the wait.
    bool cancelled_ = false;
    // No refusal waits to be told.
    bool told_ = true;
    // The lines of the wait whose end is not shown yet, with their text.
    std::vector<std::pair<int, QString>> lines_;
};

} // namespace

int RetrieveThreadBody(TRetrieveParams &params, IRetrieveView &view)
{
    TDelay &delay = ComForm().Delay();
    TRetrievalFolderWaiter waiter(view, delay);
    const TThreadFolderWaiter waits(waiter);
    delay.ClearStopped();
    ResetDownloadStats();
    bool placed = false;
    try {
        const TRetrieveOutcome outcome = RunRetrieveJob(params, view);
        placed = outcome != TRetrieveOutcome::WriteFailed && outcome != TRetrieveOutcome::NotStarted;
    } catch (...) {
        // Nothing may end a retrieval unseen, nor pass for one that ended
        // with its data in place.
        const std::exception_ptr error = std::current_exception();
        view.AddLine(EscapedErrorText(error));
        TellEscapedError(error, QStringLiteral("Data retrieval ended"), QStringLiteral("Unhandled error occured"));
    }
    delay.ClearStopped();
    params.BytesReceived = DownloadStats().ReceivedBytes;
    params.BytesRequested = view.GetProgressMax();
    // Bytes the disk refused, or that could not take the .DAD's name, are no
    // retrieval, however many came.
    return params.BytesReceived > 0 && placed ? ModalResultOk : ModalResultFault;
}

void TPostingRetrieveView::AddLine(const QString &text)
{
    {
        const std::lock_guard guard(lock_);
        ++lines_;
    }
    TData2PC_GuiUpdate::AddLine(text);
}

void TPostingRetrieveView::ReplaceLine(int line, const QString &text)
{
    {
        // The window adds the line it does not have.
        const std::lock_guard guard(lock_);
        if (line < 0 || line >= lines_)
            ++lines_;
    }
    TData2PC_GuiUpdate::ReplaceLine(line, text);
}

int TPostingRetrieveView::LineCount()
{
    const std::lock_guard guard(lock_);
    return lines_;
}

void TPostingRetrieveView::EnableStatistics(bool on)
{
    TData2PC_GuiUpdate::EnableStatistics(on);
}

void TPostingRetrieveView::SetStatusText(const QString &text, std::int32_t panel)
{
    TData2PC_GuiUpdate::SetStatusText(text, panel);
}

void TPostingRetrieveView::SetRequestedBytes(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RequestedBytes, text);
}

void TPostingRetrieveView::SetReceivedBytes(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::ReceivedBytes, text);
}

void TPostingRetrieveView::SetRequestedPacks(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RequestedPacks, text);
}

void TPostingRetrieveView::SetErrors(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::Errors, text);
}

void TPostingRetrieveView::SetResentPacks(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::ResentPacks, text);
}

void TPostingRetrieveView::SetReceivedPacks(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::ReceivedPacks, text);
}

void TPostingRetrieveView::SetRetrievalTime(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RetrievalTime, text);
}

void TPostingRetrieveView::SetTotalTime(const QString &text)
{
    TData2PC_GuiUpdate::SetLabel(TRDLabel::TotalTime, text);
}

int TPostingRetrieveView::GetProgressMax()
{
    const std::lock_guard guard(lock_);
    return max_;
}

void TPostingRetrieveView::SetProgressMax(int value)
{
    {
        const std::lock_guard guard(lock_);
        max_ = value;
    }
    TData2PC_GuiUpdate::SetProgressMax(value);
}

void TPostingRetrieveView::SetProgressPosition(int value)
{
    {
        const std::lock_guard guard(lock_);
        position_ = value;
    }
    TData2PC_GuiUpdate::SetProgressPosition(value);
}

int TPostingRetrieveView::GetProgressPosition()
{
    const std::lock_guard guard(lock_);
    return position_;
}

} // namespace pelagon
