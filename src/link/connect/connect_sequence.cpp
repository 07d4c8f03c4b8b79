/*
 * Runs a connect to a recorder as a fixed chain of steps: wake the line, read and confirm identity
 * and type, read and verify the settings image, write listings, read RAM, load calibration and
 * user settings, work out memory, data and clock state, write reports and go on line.
 * ConnectSequence holds the flags a step leaves for later ones; a step returns an empty TNext to
 * go on or a TRun to stop. Images pass between Link().ReceiveBuffer and Core()'s images through
 * CopyImage, so each step depends on what earlier ones left there. RunConnectSequence starts over
 * on Restart, and ConnectThreadBody turns its outcome into a modal result.
 */
#include "link/connect/connect_sequence.h"

#include "core/images/register_image_crc.h"
#include "core/images/rid_ranges.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/services/event_log.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "link/decoding/calibration_check.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/download/memory_used.h"
#include "link/exchange/command_exchange.h"
#include "link/exchange/recorder_identification.h"
#include "link/registers/register_listings.h"
#include "link/registers/register_map.h"
#include "link/reports/calibration_report.h"
#include "link/reports/clock_files.h"
#include "platform/app_paths.h"
#include "platform/date_time.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <exception>
#include <optional>

namespace pelagon {

namespace {

// Command bytes sent to the recorder; the two closing commands end the session on the types
// GoOnLine picks.
constexpr std::uint8_t RamCommand = 0x05;
constexpr std::uint8_t RidCommand = 0x06;
constexpr std::uint8_t WriteRidCommand = 0x08;
constexpr std::uint8_t SettingsBytesCommand = 0x0E;
constexpr std::uint8_t ClockCommand = 0x17;
constexpr std::uint8_t ClockControlCommand = 0x19;
constexpr std::uint8_t ClockTrimCommand = 0x1B;
constexpr std::uint8_t StoreVersionCommand = 0x27;
constexpr std::uint8_t ClosingCommand = 0x12;
constexpr std::uint8_t UsbClosingCommand = 0x29;

// Register numbers in the settings image, counted from 1 as CopyImage copies them.
constexpr RegisterImage::Register VersionRegister = 9;
constexpr RegisterImage::Register StateRegister = 45; // 0 measuring, 2 retrieved, 3 not retrieved
constexpr RegisterImage::Register RunStateRegister = 47;
constexpr RegisterImage::Register PowerDownRegister = 57;
constexpr RegisterImage::Register BoxPowerDownRegister = 39;
constexpr std::uint8_t StateNotRetrieved = 3;
constexpr std::uint8_t StateRetrieved = 2;

// The connection runs on the panel the main window shows the link state in.
constexpr std::int32_t LinkPanel = 2;
// Status panel that shows the measurement sequence number once on line.
constexpr std::int32_t SequencePanel = 1;

// Endings Step appends to a progress line for success and for failure.
const QString OkEnd = QStringLiteral("..\tOK");
const QString FaultEnd = QStringLiteral("..\tFault");

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

// Byte count of the current type's settings image, from its RecorderTypes row; it is the n of
// every image copy, read and comparison here.
std::size_t RidLength()
{
    return RecorderTypes[CurrentType()].RIDLength;
}

// Type 0 recorders up to serial 549 predate the acknowledged reads.
bool OldOrvi()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    return logger.GetLoggerType() == VostrelOrviNr && logger.Serial <= 549;
}

// Old Orvi recorders get the unacknowledged read; forcedWaitMs reaches only the acknowledged read,
// so it has no effect for them.
bool ReadData(std::uint8_t command, std::size_t n, int forcedWaitMs = 0)
{
    if (OldOrvi())
        return SendCommandReadData(command, n);
    return SendCommandAckReadData(command, n, forcedWaitMs);
}

// Copies registers 1..n, where n is the current type's RID length, growing the target to n first.
// Registers past from's size keep their old values: with from holding 100 and n = 128, registers
// 1..100 are copied and 101..128 stay as they were.
void CopyImage(const RegisterImage &from, RegisterImage &to)
{
    const std::size_t n = RidLength();
    if (to.size() < n)
        to.resize(n);
    for (std::size_t i = 1; i <= n && i <= from.size(); ++i)
        to[static_cast<RegisterImage::Register>(i)] = from[static_cast<RegisterImage::Register>(i)];
}

// An image that cannot be stored (a full disk) leaves the earlier file in
// place; the user hears which one, since a later reading would take it for
// this recorder's.
bool WriteImageFile(const QString &fileName, const RegisterImage &image, std::size_t count)
{
    QString error;
    if (TKVFile::WriteBytes(fileName, image, static_cast<int>(count), &error))
        return true;
    // The error text is both logged and shown to the user, and the caller gets false; nothing
    // retries the write.
    EventLog::Add(error);
    ThreadSafeMessageBox(ApplicationTitle(), error, MB_OK | MB_ICONERROR, false);
    return false;
}

// Writes count bytes of an image, and its listing when there is one; the
// "x" first copy is kept from the first connection that wrote it.
bool WriteImageWithFirstCopy(const QString &fileName, const RegisterImage &image, std::size_t count,
                             bool (*listing)(const QString &))
{
    // Only the main file's outcome is returned; a failing x copy is reported by WriteImageFile but
    // does not change the result.
    const bool written = WriteImageFile(fileName, image, count);
    if (written && listing)
        listing(fileName);
    const QFileInfo info(fileName);
    // Example: /data/R12/5R12.MED gives /data/R12/x5R12.MED. The copy is written only while it is
    // missing, so it keeps the image of the first connection that wrote it.
    const QString first = info.path() + u'/' + u'x' + info.fileName();
    if (!QFileInfo::exists(first) && WriteImageFile(first, image, count) && listing)
        listing(first);
    return written;
}

// The inner-temperature and Paine-pressure recorders keep constants of their
// own: the JX always, the QV from firmware 2.
bool HasTiPaineConstants()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    return type == VostrelJXnr || (type == VostrelQVnr && logger.FirmwareVersion > 1);
}

// Restart makes RunConnectSequence build a new sequence after TestEpType has switched the recorder
// type.
enum class TRun { Connected, Failed, Restart };
// A step's word: nothing to go on, or how the connect ends.
using TNext = std::optional<TRun>;

// ReadIdentity adds this line and marks it as failed when the confirm fails; ConfirmType adds it
// with OK once the type test passes.
const QString ConfirmText = QStringLiteral("Confirming type & version");

// One connect attempt. Its fields carry results from one step to later ones, so each attempt needs
// a new object; RunConnectSequence makes one per pass of its loop.
class ConnectSequence {
public:
    ConnectSequence(bool quiet, IConnectView &view) : quiet_(quiet), view_(view) {}

    TRun Run();

private:
    // Rewrites the last progress line as text plus OK or Fault and passes ok back, so a step can
    // test and report in one call.
    bool Step(const QString &text, bool ok)
    {
        view_.ReplaceLastLine(text + (ok ? OkEnd : FaultEnd));
        return ok;
    }
    TRun Fail();
    // Ends the link by the current type, which after a type switch may differ from type_.
    void EndConnection() { EndRecorderConnection(CurrentType()); }
    // Tessel line types show the powered-panel text on the link panel after a failure; other types
    // get an empty panel.
    void PanelAfterFailure()
    {
        view_.SetStatusText(TesselLineTypes[CurrentType()] ? PoweredPanelText() : QString(), LinkPanel);
    }

    TNext Begin();
    TNext ReadIdentity();
    TNext ConfirmType();
    TNext ReadSettings();
    TNext WriteListings();
    TNext ReadRam();
    TNext LoadSettings();
    TNext ReadMemoryState();
    TNext WriteReports();
    TNext GoOnLine();

    bool Wake();
    bool TestEpType(bool &restart);
    bool ReadRid();
    bool CrcTest();
    void NewVersionToEeprom(std::uint8_t version);
    bool RecorderFolder();
    void PowerDownTest();
    void MemoryUsed();
    void DataFlags();
    void ReadClock();
    void UpdateSettings();
    void StateMessages();

    bool quiet_;
    IConnectView &view_;
    // The connection time from before this connect, put back on failure so a failed attempt leaves
    // the last good time shown.
    QString previousConnectionTime_;
    // Set by CrcTest when the CRC held or two reads agreed; NewVersionToEeprom and UpdateSettings
    // write an image back only while it is set.
    bool imageVerified_ = false;
    // Set by PowerDownTest; MemoryUsed then leaves the RAM registers out, ReadClock skips the MCD
    // file and StateMessages warns.
    bool powerDown_ = false;
    // The type the connect began with, and the firmware version as read.
    TLoggerType type_ = ltHalvane;
    std::uint8_t version_ = 0;
    // Whether an .MDD file existed for this measurement; WriteReports passes the MED/MDD mismatch
    // count only then.
    bool mddFound_ = false;
    // A "Communication Fault!" box has been shown for this connect.
    bool faultShown_ = false;
};

// Shared end for steps that fail once the line is open: closes the link, shows the communication
// error without extra text, resets the link panel and restores the earlier connection time.
TRun ConnectSequence::Fail()
{
    EndConnection();
    ComForm().ShowCommError(QString());
    PanelAfterFailure();
    ConnectState().ConnectionTimeText = previousConnectionTime_;
    return TRun::Failed;
}

// Tries up to link.Retrys attempts to bring the recorder on line, waiting DelBRetrys after every
// try. Types with a fallback rate get a second try per attempt after LinkBaudRate is toggled
// between the model rate and the fallback, so the rate alternates from try to try. On success,
// Cancel is shut off and the connection time is stamped.
bool ConnectSequence::Wake()
{
    LinkState &link = Link();
    const TLoggerType type = CurrentType();
    TDelay &delay = ComForm().Delay();
    const auto modelRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
    const QString line = QStringLiteral("Connecting to recorder ");
    const int attempts = link.Retrys;
    bool online = false;
    int i = 0;
    // The loop stops at the first attempt that gets on line or when Cancel is pressed; i keeps the
    // last attempt number for the progress line.
    for (int attempt = 1; attempt <= attempts && !online; ++attempt) {
        if (delay.Stopped())
            break;
        i = attempt;
        view_.ReplaceLastLine(line + QString::number(i));
        online = ConnectAndCheckOnline(type);
        delay.Wait(link.DelBRetrys);
        if (!online && UseFallbackBaudRate[type]) {
            if (delay.Stopped())
                break;
            // Example: while the rate equals the model rate it becomes FallbackBaudRates[type];
            // any other rate goes back to the model rate.
            link.LinkBaudRate = link.LinkBaudRate == modelRate ? FallbackBaudRates[type] : modelRate;
            online = ConnectAndCheckOnline(type);
            delay.Wait(link.DelBRetrys);
        }
        // An Orvi gets an extra try at 38400 on every attempt but the last, and LinkBaudRate stays
        // at 38400 for the attempts after it.
        if (!online && type == VostrelOrviNr && i < attempts && !delay.Stopped()) {
            link.LinkBaudRate = 38400;
            online = ConnectAndCheckOnline(type);
            delay.Wait(link.DelBRetrys);
        }
    }
    // Cancel counts only while the recorder is woken: one that came in time
    // ends the connect, a later one does nothing, whatever the window's
    // button showed when it was pressed.
    delay.ShutStop();
    if (delay.Stopped())
        online = false;
    if (!online) {
        // Cancel ends the attempts at once and says so; otherwise the
        // recorder never answered.
        link.LinkErrorCode = delay.Stopped() ? LinkStopped : LinkEchoTimeout;
        // max(i, 1) shows 1 when Cancel came before any attempt or Retrys is zero and i stayed 0.
        view_.ReplaceLastLine(line + QString::number(std::max(i, 1)) + QStringLiteral("\tFault"));
        return false;
    }
    view_.ReplaceLastLine(line + QString::number(i) + QStringLiteral("\tOK"));
    // From here on Cancel is off: the event is reset and the button disabled, so the later steps
    // cannot be cancelled from the window.
    delay.ResetEvent();
    view_.EnableCancel(false);
    // Stamped only on success; Fail and GoOnLine put back previousConnectionTime_ when the connect
    // fails later.
    ConnectState().ConnectionTimeText = FormatDateTime(u"ddddd tt", Now());
    return true;
}

// Checks the type code in ReceiveBuffer[1] against both code tables for the current type. On a
// mismatch it looks for another type carrying that code. An unknown code asks whether to go on
// anyway. An allowed other type offers a switch, and a yes ends the link, changes the type and
// sets restart. It returns true only on a match or on a yes to continue.
bool ConnectSequence::TestEpType(bool &restart)
{
    restart = false;
    const std::uint8_t code = Link().ReceiveBuffer[1];
    const TLoggerType type = CurrentType();
    if (EpIdTypeCodes[0][type] == code || EpIdTypeCodes[1][type] == code)
        return true;
    // When several types carry the same code, the last one in AllLoggerTypes wins.
    std::optional<TLoggerType> match;
    for (const TLoggerType candidate : AllLoggerTypes)
        if (EpIdTypeCodes[0][candidate] == code || EpIdTypeCodes[1][candidate] == code)
            match = candidate;
    if (!match) {
        return ShowKelvaraMessage(QStringLiteral("The recorder is an unknown type!\rContinue anyway?"),
                                  QStringLiteral("EP-type error"), MB_YESNO | MB_ICONERROR) == IDYES;
    }
    if (Core().CurrentLogger.IsAllowedType(*match)) {
        const QString text = QStringLiteral("The recorder is not of the active type\rChange recorder type to ") +
                             TCurrentLogger::ModelName(*match, false) + u'?';
        if (ShowKelvaraMessage(text, QStringLiteral("EP-type error"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The port and rate are kept across SetRecorderType, so the restarted connect uses the
            // line that just answered.
            const QString port = Link().ComPortNumber;
            const std::int32_t baud = Link().LinkBaudRate;
            EndConnection();
            MainWindow().SetRecorderType(*match);
            Link().ComPortNumber = port;
            Link().LinkBaudRate = baud;
            restart = true;
        }
        // False even after a yes: the caller sees restart and starts over rather than going on.
        return false;
    }
    ShowKelvaraMessage(QStringLiteral("The recorder is not supported"), QStringLiteral("EP-type error"),
                       MB_OK | MB_ICONERROR);
    return false;
}

// Reads the settings image into ReceiveBuffer. A Sarvo R that reports sub-type 61 in register 2
// has its image rewritten with sub-type 63, version 1 and a fresh CRC, then read back, so later
// steps see the repaired image.
bool ConnectSequence::ReadRid()
{
    const QString text = QStringLiteral("Retrieving recorder RID");
    view_.AddLine(text);
    const std::size_t n = RidLength();
    const bool ok = OldOrvi() ? SendCommandReadData(RidCommand, n) : SendCommandAckReadData(RidCommand, n);
    if (!Step(text, ok))
        return false;
    RegisterImage &buffer = Link().ReceiveBuffer;
    if (CurrentType() == TesselSarvoRNr && buffer[2] == 61) {
        // A known bad sub-type in early Sarvo R images: put it right in the
        // recorder before going on.
        RegisterImage repaired(n);
        CopyImage(buffer, repaired);
        repaired[2] = 63;
        repaired[VersionRegister] = 1;
        StoreRegisterImageCRC(repaired, CurrentType());
        view_.AddLine(QStringLiteral("------- Checking RID  --------"));
        CopyImage(repaired, buffer);
        // Only the read after this write decides the step, and ReceiveBuffer ends up holding that
        // read's image.
        SendCommandWriteAcknowledged(WriteRidCommand, n, 2);
        ComForm().Delay().Wait(1000);
        SendCommandAckReadData(RidCommand, n);
        const QString again = QStringLiteral("Retrieving recorder X-RID");
        view_.AddLine(again);
        if (!Step(again, SendCommandAckReadData(RidCommand, n)))
            return false;
    }
    return true;
}

// The image is written back to the recorder only when it was verified here:
// its CRC held, or two reads agreed.
bool ConnectSequence::CrcTest()
{
    // Both ReadBackImage and NewSettingsImage take the first read. A second read replaces only
    // ReadBackImage, so the later comparison sets read one against read two.
    CopyImage(Link().ReceiveBuffer, Core().ReadBackImage);
    CopyReceiveBufferToNewImage();
    // Reset on every connect, so with RidCrcTest off the step passes but the image stays
    // unverified and nothing is written back.
    imageVerified_ = false;
    ConnectState().CrcFaultAccepted = false;
    if (!Link().RidCrcTest)
        return true;
    const QString test = QStringLiteral("Making CRC test     ");
    view_.AddLine(test);
    if (Step(test, TestRidCrc())) {
        imageVerified_ = true;
        return true;
    }
    const QString again = QStringLiteral("Retrieving recorder RID 2");
    view_.AddLine(again);
    if (!Step(again, SendCommandAckReadData(RidCommand, RidLength())))
        return false;
    CopyImage(Link().ReceiveBuffer, Core().ReadBackImage);
    const QString test2 = QStringLiteral("Making CRC test 2    ");
    view_.AddLine(test2);
    if (Step(test2, TestRidCrc())) {
        imageVerified_ = true;
        return true;
    }
    const QString compare = QStringLiteral("Making RID comparison: ");
    view_.AddLine(compare);
    if (Step(compare, CompareNewImageWithReadBack())) {
        imageVerified_ = true;
        // Marks an image accepted on the comparison instead of the CRC; WriteReports records it as
        // CrcPassedOnCompare.
        ConnectState().CrcFaultAccepted = true;
        return true;
    }
    ShowLoggedFailure(QStringLiteral("The CRC test and 2xRID compare failed!\rPlease try again"),
                      QStringLiteral("CRC error"), MB_OK | MB_ICONERROR);
    // This path closes the link itself, so ReadSettings returns Failed directly instead of calling
    // Fail.
    PanelAfterFailure();
    EndConnection();
    return false;
}

// Puts the firmware version read at connect into the version register of RidImage and
// ReadBackImage, and stores it in the recorder when an echo or confirm check is on. Nothing
// happens when RidImage already holds that version.
void ConnectSequence::NewVersionToEeprom(std::uint8_t version)
{
    CoreState &core = Core();
    const TLoggerType type = CurrentType();
    if (core.RidImage[VersionRegister] == version)
        return;
    core.RidImage[VersionRegister] = version;
    core.ReadBackImage[VersionRegister] = version;
    if (!Link().DataEchoCheck && !Link().ConfirmCheck)
        return;
    const QString text = QStringLiteral("New Version to eeprom");
    const std::size_t n = RidLength();
    // From IntervalFlagsVersion on, the recorder is only asked to store its version; older layouts
    // need the whole image written back with a new CRC.
    const bool newLayout = version >= IntervalFlagsVersion[type];
    if (!newLayout && !imageVerified_) {
        // The recorder stores its version itself only on newer layouts; an
        // image nobody verified is not put back with a fresh CRC.
        view_.AddLine(text + QStringLiteral("...\tskipped, RID not verified"));
        return;
    }
    view_.AddLine(text);
    CopyImage(core.ReadBackImage, core.NewSettingsImage);
    // The CRC is made over NewSettingsImage, a copy of ReadBackImage with the new version. It goes
    // low byte first into both held images, so they match what the recorder receives; for example,
    // 0x1234 stores 0x34 then 0x12.
    const std::uint16_t crc = StoreRegisterImageCRC(core.NewSettingsImage, type);
    const auto at = static_cast<RegisterImage::Register>(RecorderTypes[type].CRCPosition);
    for (RegisterImage *image : {&core.RidImage, &core.ReadBackImage}) {
        (*image)[at] = static_cast<std::uint8_t>(crc & 0xFF);
        (*image)[at + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    // The new image is staged in ReceiveBuffer, which is where the write commands below take their
    // data from.
    CopyImage(core.NewSettingsImage, Link().ReceiveBuffer);
    bool ok = false;
    if (OldOrvi())
        ok = SendCommandWriteEchoed(WriteRidCommand, n, 2, false);
    else if (type == TesselSarvoNr && core.TesselSarvoFirstSeries)
        ok = SendCommandWriteEchoed(WriteRidCommand, n, 2, true);
    else if (!newLayout)
        ok = SendCommandWriteAcknowledged(WriteRidCommand, n, 2);
    else
        ok = SendCommandAckReadData(StoreVersionCommand, 1);
    // A failed write shows only on the progress line; the connect goes on.
    view_.ReplaceLastLine(text + (ok ? QStringLiteral("...\tOK") : QStringLiteral("...\tFault")));
}

// Sets the data path to the recorder's folder, creating the folder when it is missing. It derives
// the RID, RBD and MID paths from the recorder ID. It returns true whether or not the folder was
// created.
bool ConnectSequence::RecorderFolder()
{
    CoreState &core = Core();
    const QString id = core.CurrentLogger.RecorderID;
    const QString folder = RecorderFolderPath();
    if (!QFileInfo::exists(folder) && EnsureFolder(folder)) {
        view_.AddLine(QStringLiteral("Created recorder data-directory:"));
        view_.AddLine(folder);
    }
    MainWindow().SetDataPath(folder);
    TConnectState &state = ConnectState();
    // GetDataPath is joined to the ID without an added separator; the other paths build on this
    // base name.
    state.RecorderBaseName = MainWindow().GetDataPath() + id;
    state.RidPath = state.RecorderBaseName + QStringLiteral(".RID");
    state.RbdPath = QDir::cleanPath(core.DataDirectory + QStringLiteral("/RBD/") + id + QStringLiteral(".RBD"));
    // SetMeasurementBaseName reads the sequence number from RidImage, so it must follow
    // CopyReceiveBufferToRid; MidPath depends on its result.
    SetMeasurementBaseName();
    state.MidPath = Link().MeasurementBaseName + QStringLiteral(".MID");
    return true;
}

// A power-down shows as a nonzero register 57 in RidImage or in the RAM image, or, on Tessel line
// types, a nonzero register 39 in RidImage; CTD-layout types are never flagged. When flagged, RAM
// registers 48..50 take RidImage's values, and the line says whether only the box register showed
// it.
void ConnectSequence::PowerDownTest()
{
    CoreState &core = Core();
    RegisterImage &ram = Link().ReceiveBuffer;
    const TLoggerType type = CurrentType();
    view_.AddLine(QStringLiteral("Testing for power-down"));
    const bool inRid = core.RidImage[PowerDownRegister] != 0;
    const bool inRam = ram[PowerDownRegister] != 0;
    const bool inBox = TesselLineTypes[type] && core.RidImage[BoxPowerDownRegister] != 0;
    powerDown_ = false;
    if (VostrelCtdLayoutTypes[type] || !(inRid || inRam || inBox)) {
        view_.ReplaceLastLine(QStringLiteral("Testing power-down..\tOK"));
        return;
    }
    powerDown_ = true;
    Link().PowerDownRegistered = true;
    // The RAM image in ReceiveBuffer takes these three registers from RidImage before MemoryUsed
    // runs.
    for (RegisterImage::Register r = 48; r <= 50; ++r)
        ram[r] = core.RidImage[r];
    // The second text appears when only the box register was set.
    view_.ReplaceLastLine(inRid || inRam ? QStringLiteral("Testing for power-down..\tfault")
                                         : QStringLiteral("Testing for power-down..\tfault <--RAM detec."));
}

// Works out the memory in use, Quorvan from the RID image and other types by ComputeMemoryUsed,
// then loads the extra measurements. Without a power-down, some types copy registers from the RAM
// image into RidImage. For example, a GPS recorder copies RAM 324..326 to RID 191..193 and RAM
// 231..234 to RID 161..164.
void ConnectSequence::MemoryUsed()
{
    CoreState &core = Core();
    const TLoggerType type = CurrentType();
    // A Sarvo R whose ring has wrapped holds a full memory: the count needs
    // the flag of this recorder, not the one an earlier image left.
    if (type == TesselSarvoRNr)
        Link().LargeMemoryFlag = core.RidImage[32] != 0;
    if (type == PTQuorvanNr)
        ComputeMemoryUsedFromImage(core.RidImage);
    else
        ComputeMemoryUsed();
    LoadExtraMeasurements();
    // After a power-down RidImage keeps its stored values, and no RAM registers are taken over.
    if (powerDown_)
        return;
    // USB types keep their address registers as read; all other types have them restored.
    if (!UsbTypes[type])
        RestoreRidAddressRegisters();
    const RegisterImage &ram = Link().ReceiveBuffer;
    const auto copy = [&](RegisterImage::Register from, RegisterImage::Register to, int count) {
        for (int i = 0; i < count; ++i)
            core.RidImage[to + i] = ram[from + i];
    };
    if (type == TesselGPSNr) {
        copy(324, 191, 3);
        copy(231, 161, 4);
    } else if (type == Vostrel3DNr || type == TesselLogicPRNr) {
        copy(87, 27, 3);
    } else if (type == TesselLogicCTDNr) {
        copy(120, 27, 3);
    }
}

// Derives the data flags from memory use and the state register. Example: 500 bytes used with
// state 3 gives HasData, not Measuring, not DataRetrieved and something to retrieve. State 2 with
// data gives DataRetrieved and nothing to retrieve. Empty memory leaves nothing to retrieve and
// clears the user's byte count.
void ConnectSequence::DataFlags()
{
    CoreState &core = Core();
    TConnectState &state = ConnectState();
    const std::uint8_t reg45 = core.RidImage[StateRegister];
    state.HasData = Link().MemoryUsedBytes > 0;
    state.Measuring = reg45 == 0;
    state.DataRetrieved = state.HasData && reg45 == StateRetrieved;
    // The user's chosen byte count is kept only while data waits or was retrieved; any other state
    // clears it.
    if (!(state.HasData && reg45 == StateNotRetrieved) && !state.DataRetrieved)
        state.UserByteCountChosen = false;
    // Data counts as waiting only when memory holds some and the state is measuring (0) or not
    // retrieved (3).
    state.NothingToRetrieve = !(state.HasData && (state.Measuring || reg45 == StateNotRetrieved));
    if (state.HasData) {
        MainWindow().CalcMidStartDateTime();
        // The MID image takes the firmware version before it is written.
        core.MidImage[VersionRegister] = core.CurrentLogger.FirmwareVersion;
        const QString text = QStringLiteral("Making the MID file");
        view_.AddLine(text);
        Step(text, WriteMidFile());
    }
}

// Reads the time, control and trim registers with half-second pauses between them. It builds the
// clock record from the replies that came, then writes the clock and drift files. Each reply is
// taken out of ReceiveBuffer straight after its read, since the next read overwrites the buffer.
void ConnectSequence::ReadClock()
{
    const QString text = QStringLiteral("Reading Clk-data     ");
    view_.AddLine(text);
    TDelay &delay = ComForm().Delay();
    const RegisterImage &buffer = Link().ReceiveBuffer;
    TClockReplies replies;
    if (ReadData(ClockCommand, 6)) {
        std::array<std::uint8_t, 6> time{};
        for (std::size_t i = 0; i < time.size(); ++i)
            time[i] = buffer[static_cast<RegisterImage::Register>(i + 1)];
        replies.Time = time;
    }
    delay.Wait(500);
    if (ReadData(ClockControlCommand, 2))
        replies.Control = std::array<std::uint8_t, 2>{buffer[1], buffer[2]};
    delay.Wait(500);
    if (ReadData(ClockTrimCommand, 1))
        replies.Trim = buffer[1];
    const TLoggerType type = CurrentType();
    const bool newFirmware = Core().CurrentLogger.FirmwareVersion >= NewFirmwareVersion[type];
    LinkState &link = Link();
    link.CurrentClockRecord = ClockRecordFromReplies(replies, newFirmware, Now());
    // Read only when all three registers came: the record says so.
    const bool valid = link.CurrentClockRecord.Valid != 0;
    ConnectState().ClockValid = valid;
    Step(text, valid);

    // Read before WriteClkFile writes this connect's record, so it holds the record an earlier
    // connect left; the MID record below is read before its own write for the same reason.
    link.LastRecorderClockRead = ReadLastRidClkFile();
    WriteClkFile(false);
    WriteRidCctFile();
    link.LastMeasurementClockRead = ReadLastMidClkFile();
    // Drift is cleared on every connect and worked out again only when measurements exist.
    SequenceServices().ClearClockDrift();
    if (link.MeasurementCount > 0) {
        WriteClkFile(true);
        WriteMidCctFile();
        SequenceServices().CalcRecorderClockDrift();
        WriteCcdFile(true);
    } else if (Core().RidImage[StateRegister] != 0 && !link.PowerDownInRam) {
        WriteCcdFile(false);
    }
    // The MCD file is written only when there is no data, the recorder is not measuring and no
    // power-down was found.
    if (!ConnectState().HasData && Core().RidImage[StateRegister] != 0 && !powerDown_)
        WriteMcdFile();
}

// Marks a measuring recorder (state 0) as not retrieved; old Orvi recorders and other states are
// left alone. Newer layouts take a one-byte settings command. Older ones need a verified image
// with state 3, cleared power-down registers and a new CRC, sent as WriteLength bytes from
// register 16 (15 on Quorvan), or on new firmware as the CRC and state in three bytes.
void ConnectSequence::UpdateSettings()
{
    CoreState &core = Core();
    LinkState &link = Link();
    const TLoggerType type = CurrentType();
    if (OldOrvi() || core.RidImage[StateRegister] != 0)
        return;
    const QString text = QStringLiteral("Updating settings to recorder");
    view_.AddLine(text);
    ComForm().Delay().Wait(1000);
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    bool ok = false;
    if (version < IntervalFlagsVersion[type]) {
        if (!imageVerified_) {
            // Every write below carries a CRC made over this image: without a
            // verified image the recorder's own is left as it is.
            view_.ReplaceLastLine(text + QStringLiteral("  \tskipped, RID not verified"));
            return;
        }
        CopyImage(core.RidImage, core.NewSettingsImage);
        RegisterImage &image = core.NewSettingsImage;
        image[StateRegister] = StateNotRetrieved;
        image[PowerDownRegister] = 0;
        image[58] = 0;
        if (!ClassicVostrelTypes[type])
            image[BoxPowerDownRegister] = 0;
        const std::uint16_t crc = StoreRegisterImageCRC(image, type);
        const TRec &row = RecorderTypes[type];
        const RegisterImage::Register first = type == PTQuorvanNr ? 15 : 16;
        // Example: WriteLength 40 on a non-Quorvan type puts image registers 16..55 into
        // ReceiveBuffer 1..40, with zero for any register past the image's end.
        for (std::size_t i = 0; i < row.WriteLength; ++i) {
            const auto from = first + static_cast<RegisterImage::Register>(i);
            link.ReceiveBuffer[static_cast<RegisterImage::Register>(i + 1)] =
                from <= static_cast<RegisterImage::Register>(image.size()) ? image[from] : 0;
        }
        if (type == TesselSarvoNr && core.TesselSarvoFirstSeries) {
            ok = SendCommandWriteEchoed(row.SettingsWriteCommand, row.WriteLength, 2, true);
        } else if (version < NewFirmwareVersion[type]) {
            ok = SendCommandWriteAcknowledged(row.SettingsWriteCommand, row.WriteLength, 2);
        } else {
            // Low byte of the CRC first, then the high byte, then the new state.
            link.ReceiveBuffer[1] = static_cast<std::uint8_t>(crc & 0xFF);
            link.ReceiveBuffer[2] = static_cast<std::uint8_t>(crc >> 8);
            link.ReceiveBuffer[3] = StateNotRetrieved;
            ok = SendCommandWriteAcknowledged(SettingsBytesCommand, 3, 2);
        }
    } else {
        link.ReceiveBuffer[1] = StateNotRetrieved;
        ok = SendCommandWriteAcknowledged(SettingsBytesCommand, 1, 1);
    }
    view_.ReplaceLastLine(text + (ok ? QStringLiteral("  \tOK") : QStringLiteral("  \tFault")));
    if (!ok) {
        ComForm().ShowCommError(QStringLiteral("Writing settings to recorder failed"));
        // Recorded so GoOnLine does not show a second communication error if the line drops
        // afterwards.
        faultShown_ = true;
    }
}

// Tells the user the recorder's state. A power-down warning comes first. An unread clock is always
// logged and added to the message. In quiet mode a recorder not measuring with a read clock gets
// no box; otherwise registers 45 and 47 choose between sleep mode, measuring with its count, and
// initiated but not started.
void ConnectSequence::StateMessages()
{
    const CoreState &core = Core();
    const LinkState &link = Link();
    if (powerDown_)
        ShowLoggedFailure(QStringLiteral("A power down was registered by the recorder\r"
                                          "This can be caused by an expired battery\r"
                                          "or a circuitry failure in the recorder\r"
                                          "Connection was OK and the recorder is on-line"),
                          QStringLiteral("Power down fault"), MB_OK | MB_ICONWARNING);
    const std::uint8_t reg45 = core.RidImage[StateRegister];
    // A clock that could not be read is told also where the state is not.
    const bool clockRead = ConnectState().ClockValid;
    if (!clockRead)
        LogFailure(QString::fromLatin1(ClockNotReadText), QStringLiteral("Connect"));
    if (quiet_ && reg45 != 0 && clockRead)
        return;
    const QString clockNote = clockRead ? QString() : QStringLiteral("\r\r") + QString::fromLatin1(ClockNotReadText);
    const int stateIcon = clockRead ? MB_ICONINFORMATION : MB_ICONWARNING;
    QString text = QStringLiteral("The recorder is on-line!\r");
    if (reg45 != 0) {
        ShowKelvaraMessage(text + QStringLiteral("The recorder was in sleep mode") + clockNote,
                           QStringLiteral("Connection OK"), MB_OK | stateIcon);
        return;
    }
    if (core.RidImage[RunStateRegister] != 0) {
        text += QStringLiteral("The recorder was in measurement mode\r");
        if (!ConnectState().HasData && !ExtraMeasurementTaken())
            text += QStringLiteral("No measurements had been taken");
        else
            text += QStringLiteral("Number of measurements taken: ") + link.MeasurementCountText;
        ShowKelvaraMessage(text + clockNote, QStringLiteral("Connection OK"), MB_OK | stateIcon);
    } else {
        ShowKelvaraMessage(text + QStringLiteral("The recorder was initiated\rbut NOT STARTED !") + clockNote,
                           QStringLiteral("Connection OK"), MB_OK | MB_ICONWARNING);
    }
}

TRun ConnectSequence::Run()
{
    // Each step goes on to the next, or ends the connect with its outcome.
    constexpr TNext (ConnectSequence::*steps[])() = {
        &ConnectSequence::Begin,         &ConnectSequence::ReadIdentity,   &ConnectSequence::ConfirmType,
        &ConnectSequence::ReadSettings,  &ConnectSequence::WriteListings,  &ConnectSequence::ReadRam,
        &ConnectSequence::LoadSettings,  &ConnectSequence::ReadMemoryState, &ConnectSequence::WriteReports,
        &ConnectSequence::GoOnLine};
    // The order matters, because each step relies on images, paths and flags set by the steps
    // before it; for example, WriteListings needs the measurement base name RecorderFolder sets.
    for (const auto step : steps)
        if (const TNext outcome = (this->*step)())
            return *outcome;
    return TRun::Connected;
}

// A fresh connect: nothing of the last one counts until this one has read it.
TNext ConnectSequence::Begin()
{
    LinkState &link = Link();
    TConnectState &state = ConnectState();
    // Saved before anything is cleared, so Fail and GoOnLine can put it back.
    previousConnectionTime_ = state.ConnectionTimeText;
    link.PowerDownRegistered = false;
    link.OldRecorderFlag = false;
    state.HasData = false;
    state.DataRetrieved = false;
    state.Connected = false;
    link.LinkErrorCode = LinkOK;
    view_.AddLine(QStringLiteral("Connecting to recorder"));
    // The stop event is reset and opened so Cancel works during Wake, which shuts it again when it
    // ends.
    ComForm().Delay().ResetEvent();
    ComForm().Delay().OpenStop();
    view_.EnableCancel(true);
    if (!Wake())
        return Fail();
    // Taken once the line answers; the later steps key on this type.
    type_ = CurrentType();
    return {};
}

// The EP-ID, and the type and firmware version the recorder confirms.
TNext ConnectSequence::ReadIdentity()
{
    LinkState &link = Link();
    const QString idText = QStringLiteral("Retrieving recorder EP-ID");
    view_.AddLine(idText);
    const bool idRead = ReadRecorderIdBytes(type_);
    if (!Step(idText, idRead))
        return Fail();
    // The EP-ID is the four bytes in registers 1..4 of the reply.
    const TEpId id = DecodeEpId(std::span<const std::uint8_t, 4>(link.ReceiveBuffer.Range(1, 4).data(), 4));
    ApplyEpId(id);
    version_ = id.FirmwareVersion;
    link.OldRecorderFlag = OldOrvi();
    // Old Orvi recorders skip the confirm read, and ConfirmType sets their version instead.
    if (link.OldRecorderFlag)
        return {};
    view_.AddLine(ConfirmText);
    // Classic Vostrel types use a different confirm command. In the reply, byte 1 is the type code
    // and byte 2 the firmware version.
    const std::uint8_t confirm = ClassicVostrelTypes[type_] ? 0x1E : 0x04;
    if (!SendCommandAckReadData(confirm, 2)) {
        Step(ConfirmText, false);
        return Fail();
    }
    version_ = link.ReceiveBuffer[2];
    Core().CurrentLogger.FirmwareVersion = version_;
    link.FirmwareVersionText = QString::number(version_);
    SetOldFirmwareFlags();
    // A type code that does not fit this version is reported with the received code and ends the
    // connect as failed.
    if (!EpIdTypeCodeMatches(type_, link.ReceiveBuffer[1], version_)) {
        Step(ConfirmText, false);
        ReportRecorderTypeError(link.ReceiveBuffer[1]);
        return TRun::Failed;
    }
    return {};
}

TNext ConnectSequence::ConfirmType()
{
    const QString typeText = QStringLiteral("Testing recorder EP-ID for type");
    view_.AddLine(typeText);
    bool restart = false;
    // TestEpType reads ReceiveBuffer[1], which holds the confirm reply's type byte, or the EP-ID's
    // first byte on old Orvi recorders.
    if (!TestEpType(restart)) {
        Step(typeText, false);
        // No EndConnection here: TestEpType already ended the link before switching the type.
        if (restart)
            return TRun::Restart;
        view_.SetStatusText(QString(), LinkPanel);
        EndConnection();
        return TRun::Failed;
    }
    Step(typeText, true);
    CheckFirmwareVersionKnown();
    if (!OldOrvi())
        view_.AddLine(ConfirmText + OkEnd);
    if (OldOrvi()) {
        // Old Orvi recorders are taken as version 7.
        version_ = 7;
        Core().CurrentLogger.FirmwareVersion = version_;
    }
    // The flags are set again now that the version is final.
    SetOldFirmwareFlags();
    SetBmdBadFlagsFromVersion();
    SetVostrelOrviGenerationFlags();
    return {};
}

// The recorder's settings image, checked and taken as the program's own.
TNext ConnectSequence::ReadSettings()
{
    CoreState &core = Core();
    if (!ReadRid())
        return Fail();
    // CrcTest closes the link itself on failure, so Fail is not called a second time.
    if (!CrcTest())
        return TRun::Failed;
    // Only after the checks does the read image become RidImage, which every later step reads.
    CopyReceiveBufferToRid();
    SequenceServices().LoadQuorvanLimitsFromImage(core.ReadBackImage);
    SetVariantFromSubType(core.RidImage);
    // Runs before the listing copy, so the listing carries the new version.
    NewVersionToEeprom(version_);
    SetRecorderNumberFromRid();
    CopyRidImageToListing();
    DecodeRidDates();
    RecorderFolder();
    return {};
}

// The settings listing, compared with the one the last start left.
TNext ConnectSequence::WriteListings()
{
    const QString medText = QStringLiteral("Making the MED file");
    view_.AddLine(medText);
    mddFound_ = false;
    // The MDD comparison runs only when the MED file was written and an MDD exists; an MDR listing
    // is made from the MDD only while none exists.
    if (Step(medText, WriteMedFile())) {
        const QString mdd = Link().MeasurementBaseName + QStringLiteral(".MDD");
        mddFound_ = QFileInfo::exists(mdd);
        if (mddFound_) {
            if (!QFileInfo::exists(Link().MeasurementBaseName + QStringLiteral(".MDR")))
                WriteMdrListing(mdd);
            WriteDmdComparison(Link().MeasurementBaseName + QStringLiteral(".MED"));
        }
    }
    const TConnectState &state = ConnectState();
    // False when no RBD file exists or loading it fails.
    RidDecoding().BackupImageLoaded = QFileInfo::exists(state.RbdPath) && MainWindow().LoadRbdFile(state.RbdPath);
    return {};
}

TNext ConnectSequence::ReadRam()
{
    const QString ramText = QStringLiteral("Retrieving RAM data");
    view_.AddLine(ramText);
    const std::size_t ramLength = RecorderTypes[type_].RAMLength;
    // Heart-rate types pass a forced wait of 1000 ms, which reaches only the acknowledged read.
    if (!Step(ramText, ReadData(RamCommand, ramLength, HeartRateTypes[type_] ? 1000 : 0)))
        return Fail();
    const QString mrdText = QStringLiteral("Making the MRD file");
    view_.AddLine(mrdText);
    // The MRD result only marks its line; the connect goes on either way.
    Step(mrdText, WriteMrdFile());
    return {};
}

// Calibration and the user's settings for this recorder.
TNext ConnectSequence::LoadSettings()
{
    if (HasTiPaineConstants() || type_ == VostrelLCnr)
        MainWindow().LoadSpecialCalibrationFromRid();
    else
        CheckRidCalibrationConstants();
    MainWindow().SetSpikeFilterDefaults();
    // A missing settings file reads as the defaults.
    MainWindow().LoadRecorderSettings();
    // The sequence-recon number is loaded only when the recorder's ini file exists.
    if (QFileInfo::exists(Core().CurrentLogger.GetIniFileName()))
        MainWindow().LoadSeqReconNr();
    return {};
}

// What the memory holds, the sequence, the battery left and the clock.
TNext ConnectSequence::ReadMemoryState()
{
    CoreState &core = Core();
    SetMemoryVariantFlags(core.RidImage);
    // An unexpected eeprom size is only shown; the connect goes on.
    if (!OrviEepromSizeKnown(core.RidImage))
        view_.AddLine(QStringLiteral("Testing eeprom size \tfault"));

    PowerDownTest();
    MemoryUsed();

    // The sequence number is register 43 plus 256 times register 44; for example, 5 and 1 give
    // 261.
    core.CurrentLogger.SetReadSeqNumber(core.RidImage[43] + 256 * core.RidImage[44]);
    // Runs before CopyRidImageToMid, so the MID image gets the replaced registers.
    if (core.RidImage[16] + 256 * core.RidImage[17] == 1000 && core.CurrentLogger.SeqNumber < 2) {
        core.RidImage[16] = 255;
        core.RidImage[17] = 255;
    }
    CopyRidImageToMid();
    // Passes 1 after a power-down or on the newer layout, and 0 otherwise.
    SequenceServices().CalcBatteryAndMemoryUsage(powerDown_ || version_ >= IntervalFlagsVersion[type_] ? 1 : 0);

    // DataFlags needs MemoryUsedBytes from MemoryUsed, and ReadClock needs HasData from DataFlags,
    // so the order is fixed.
    DataFlags();
    ReadClock();
    return {};
}

TNext ConnectSequence::WriteReports()
{
    CoreState &core = Core();
    LinkState &link = Link();
    TConnectState &state = ConnectState();
    const QString ridText = QStringLiteral("Making the RID file");
    view_.AddLine(ridText);
    // Each file's result only marks its progress line; none of them ends the connect.
    Step(ridText, WriteRidFile());
    const QString ritText = QStringLiteral("Making the RIT file");
    view_.AddLine(ritText);
    TRitConnectionFacts facts;
    facts.ConnectionTimeText = state.ConnectionTimeText;
    facts.SequenceNumberText = QString::number(core.CurrentLogger.SeqNumber);
    facts.PowerDownInRam = link.PowerDownInRam;
    facts.CrcTestEnabled = link.RidCrcTest;
    facts.CrcPassedOnCompare = state.CrcFaultAccepted;
    facts.StoredMeasurementCount = link.MeasurementCount;
    // Register 32 also gives a Sarvo R its LargeMemoryFlag in MemoryUsed.
    facts.RecycleCount = core.RidImage[32];
    // A wrapped ring counts as full memory; where it writes is its position.
    facts.CurrentMeasurementPosition = link.RingPosition;
    // Without an MDD file the facts keep their default mismatch count.
    if (mddFound_)
        facts.MddMismatchCount = RegisterListings().MedMddMismatchCount;
    Step(ritText, WriteRitFile(false, facts));
    // Kind 3: the on-line recorder's MS-ONL.INI, which "Use On-Line" reads.
    MainWindow().SaveImageNmsDefinition(3);
    const QString rciText = QStringLiteral("Making the RCI file");
    view_.AddLine(rciText);
    Step(rciText, WriteConnectCalibrationReport(state.RecorderBaseName + QStringLiteral(".RCI")));
    // The report decodes the ranges it prints, the angle ranges among them.
    CheckCalibrationRangeFlags();
    return {};
}

TNext ConnectSequence::GoOnLine()
{
    CoreState &core = Core();
    view_.SetStatusText(QStringLiteral("Meas.seq.no: ") + QString::number(core.CurrentLogger.StatusSeqNumber()),
                        SequencePanel);
    view_.SetStatusText(QStringLiteral("On-line"), LinkPanel);
    // Set before StateMessages and the closing command, and cleared again below if the line has
    // gone.
    ConnectState().Connected = true;

    StateMessages();
    if (type_ == TesselGPSNr)
        LoadOptionBlockFromRid();
    UpdateSettings();

    const TLoggerType type = type_;
    // Types and firmware versions that take a closing command; all others are left open.
    const bool closing = ((type == TesselHeartNr || type == TesselHeartRFnr) && version_ >= 8) ||
                         (type == TesselHulmaNr && version_ >= 17) ||
                         ((type == TesselHulmaRFNr || type == VostrelCTDnr) && version_ >= 7) ||
                         type == TesselIrvaRFnr || type == VostrelTDNr;
    if (closing)
        SendCommandAcknowledged(VostrelCtdLayoutTypes[type] ? UsbClosingCommand : ClosingCommand);
    // The line went while the last steps ran: the recorder is off line, and
    // the connect ends as one that failed.
    if (!core.RecorderOnLine) {
        ConnectState().Connected = false;
        EndConnection();
        // faultShown_ keeps a second error box from following the one UpdateSettings showed.
        if (!faultShown_)
            ComForm().ShowCommError(QString());
        PanelAfterFailure();
        ConnectState().ConnectionTimeText = previousConnectionTime_;
        return TRun::Failed;
    }
    core.CurrentLogger.NotConnected = false;
    return {};
}

} // namespace

// One connect state for the program, made on first use.
TConnectState &ConnectState()
{
    static TConnectState state;
    return state;
}

void ResetConnectState()
{
    // Reset by assigning a default-constructed state.
    ConnectState() = TConnectState{};
}

// Example: data directory /data and ID R12 give /data/R12. With a user directory /u, UserSubDir
// gives /u/R12; without it the result is /u itself.
QString RecorderFolderPath()
{
    const CoreState &core = Core();
    const QString id = core.CurrentLogger.RecorderID;
    const QString userDirectory = MainWindow().UserDataDirectory();
    // A user directory switched on but never named would put the folder at
    // the root of the drive: the data directory stands in for it.
    if (core.CurrentLogger.UserDirectory && !userDirectory.isEmpty())
        return QDir::cleanPath(core.UserSubDir ? userDirectory + u'/' + id : userDirectory);
    return QDir::cleanPath(core.DataDirectory + u'/' + id);
}

// Only Orvi images of at least 11 registers are checked: register 11 must be one of its
// generation's known sizes. Other types, short images and other generations pass.
bool OrviEepromSizeKnown(const RegisterImage &image)
{
    const CoreState &core = Core();
    if (core.CurrentLogger.GetLoggerType() != VostrelOrviNr || image.size() < 11)
        return true;
    const std::uint8_t eeprom = image[11];
    // Each generation has its standard size and its larger ones.
    if (core.OrviGen12)
        return eeprom == 7 || eeprom == 15;
    if (core.OrviGen15 || core.OrviGen22)
        return eeprom == 15 || eeprom == 23 || eeprom == 31;
    return true;
}

// Picks the same split as LoadSettings: inner-temperature and Paine constants, the load cell, or
// the general report.
bool WriteConnectCalibrationReport(const QString &rciFileName)
{
    if (HasTiPaineConstants())
        return WriteCalibrationReportTiPaine(rciFileName);
    if (CurrentType() == VostrelLCnr)
        return WriteCalibrationReportLoadCell(rciFileName);
    return WriteCalibrationReport(rciFileName);
}

void CopyReceiveBufferToRid()
{
    CopyImage(Link().ReceiveBuffer, Core().RidImage);
}

void CopyRidImageToMid()
{
    CopyImage(Core().RidImage, Core().MidImage);
}

void CopyRidImageToListing()
{
    CopyImage(Core().RidImage, Core().ListingImage);
}

void CopyReceiveBufferToNewImage()
{
    CopyImage(Link().ReceiveBuffer, Core().NewSettingsImage);
}

// Compares registers 1..n; either image shorter than n fails the comparison.
bool CompareNewImageWithReadBack()
{
    const RegisterImage &a = Core().NewSettingsImage;
    const RegisterImage &b = Core().ReadBackImage;
    const std::size_t n = RidLength();
    if (a.size() < n || b.size() < n)
        return false;
    for (std::size_t i = 1; i <= n; ++i)
        if (a[static_cast<RegisterImage::Register>(i)] != b[static_cast<RegisterImage::Register>(i)])
            return false;
    return true;
}

// The CRC sits low byte first at CRCPosition in ReadBackImage; bytes 0x34 then 0x12 give 0x1234 to
// compare with the computed one. An image that does not reach the second byte fails.
bool TestRidCrc()
{
    const TLoggerType type = CurrentType();
    const RegisterImage &image = Core().ReadBackImage;
    const auto at = static_cast<RegisterImage::Register>(RecorderTypes[type].CRCPosition);
    if (static_cast<std::size_t>(at + 1) > image.size())
        return false;
    const std::uint16_t stored = static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
    return CalcRegisterImageCRC(image, type) == stored;
}

void SetRecorderNumberFromRid()
{
    TCurrentLogger &logger = Core().CurrentLogger;
    // The serial is register 4 plus 256 times register 5, and the recorder ID is rebuilt from it.
    logger.SetSerial(Core().RidImage[4] + 256 * Core().RidImage[5]);
    logger.UpdateRecorderID();
}

void SetMeasurementBaseName()
{
    TCurrentLogger &logger = Core().CurrentLogger;
    logger.SetReadSeqNumber(Core().RidImage[43] + 256 * Core().RidImage[44]);
    // Base name is the data path, then the sequence number, then the ID; for example, path /d/R12/
    // with sequence 5 and ID R12 gives /d/R12/5R12.
    Link().MeasurementBaseName = MainWindow().GetDataPath() + QString::number(logger.SeqNumber) + logger.RecorderID;
}

bool WriteRidFile()
{
    return WriteImageFile(ConnectState().RecorderBaseName + QStringLiteral(".RID"), Core().RidImage, RidLength());
}

bool WriteMidFile()
{
    return WriteImageFile(Link().MeasurementBaseName + QStringLiteral(".MID"), Core().MidImage, RidLength());
}

bool WriteMedFile()
{
    return WriteImageWithFirstCopy(Link().MeasurementBaseName + QStringLiteral(".MED"), Core().ListingImage,
                                   RidLength(), &WriteMetListing);
}

bool WriteMrdFile()
{
    // The listing reloads the .MRD into the receive buffer, which must keep
    // the RAM image as read: it is what the rest of the connection uses.
    const RegisterImage ram = Link().ReceiveBuffer;
    // The copy ram is written rather than ReceiveBuffer, since the listing after the first write
    // can reload the buffer before the x copy is written.
    const bool written = WriteImageWithFirstCopy(Link().MeasurementBaseName + QStringLiteral(".MRD"), ram,
                                                 RecorderTypes[CurrentType()].RAMLength, &WriteMrtListing);
    Link().ReceiveBuffer = ram;
    return written;
}

// A fresh ConnectSequence for each pass, so no flag of an abandoned attempt carries over. The loop
// ends only on Connected or Failed, and each Restart needs the user's yes in TestEpType.
bool RunConnectSequence(bool quiet, IConnectView &view)
{
    for (;;) {
        ConnectSequence sequence(quiet, view);
        switch (sequence.Run()) {
        case TRun::Connected: return true;
        case TRun::Failed: return false;
        case TRun::Restart: break;
        }
    }
}

// Runs the connect and turns its outcome into a modal result. An exception ends the link and
// counts as a fault, shown only when Cancel was not pressed. The stop flag is cleared before and
// after, and the stop reopened, so the next connect starts without a leftover Cancel.
int ConnectThreadBody(bool quiet, IConnectView &view)
{
    TDelay &delay = ComForm().Delay();
    delay.ClearStopped();
    bool connected = false;
    try {
        connected = RunConnectSequence(quiet, view);
    } catch (const std::exception &error) {
        if (!delay.Stopped())
            ShowLoggedFailure(QString::fromLocal8Bit(error.what()), QStringLiteral("Unhandled error occured"),
                              MB_OK | MB_ICONERROR);
        EndRecorderConnection(CurrentType());
    }
    delay.OpenStop();
    delay.ClearStopped();
    return connected ? ModalResultOk : ModalResultFault;
}

// Each method of this view hands its call straight to the matching TF10GuiUpdate call.
void TPostingConnectView::AddLine(const QString &text)
{
    TF10GuiUpdate::AddLine(text);
}

void TPostingConnectView::ReplaceLastLine(const QString &text)
{
    TF10GuiUpdate::ReplaceLastLine(text);
}

void TPostingConnectView::EnableCancel(bool flag)
{
    TF10GuiUpdate::EnableCancel(flag);
}

void TPostingConnectView::SetStatusText(const QString &text, std::int32_t panel)
{
    TF10GuiUpdate::SetStatusText(text, panel);
}

} // namespace pelagon
