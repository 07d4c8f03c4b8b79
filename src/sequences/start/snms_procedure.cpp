/*
 * Starts a new measurement sequence on the connected recorder as a fixed chain of steps run by one
 * TSnmsRun. The chain checks identity and clock, erases flash where the type needs it, builds a
 * new settings image on the recorder's own image and codes the start and group slot into it. It
 * then seals the image with its CRC, writes it, sets trim and clock, reads it back, clears memory
 * and initiates. Each step returns Go or Stop, and a Stop has already shown its message and
 * written any failure report. The group plan is kept in group_ and committed only after
 * initiation, and SnmsThreadProc wraps the run for the worker window.
 */
#include "sequences/start/snms_procedure.h"

#include "core/groups/logger_group.h"
#include "core/groups/rf_schedule.h"
#include "core/images/register_image_crc.h"
#include "core/model/memory_capacity.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/services/event_log.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "link/registers/register_listings.h"
#include "sequences/battery_estimate.h"
#include "sequences/erase/memory_erase.h"
#include "sequences/files/sequence_files.h"
#include "sequences/image/new_settings_image.h"
#include "sequences/recorder_checks.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences/sequence_state.h"
#include "sequences/start/transceiver_upload.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace pelagon {

namespace {

using Reg = RegisterImage::Register;

// Status-bar panel indices for SetStatusText: the hint panel carries the settings-write progress,
// the link panel the connection state.
constexpr std::int32_t HintPanel = 0;
constexpr std::int32_t LinkPanel = 2;
constexpr std::uint8_t ReadRidCommand = 0x06;
constexpr std::uint8_t OldWriteCommand = 0x08;
constexpr std::uint8_t TrimCommand = 0x1A;
constexpr std::uint8_t ClockCommand = 0x16;
constexpr std::uint8_t ClearMemoryCommand = 0x0D;
constexpr std::uint8_t InitiateCommand = 0x1C;
// Register indices in NewSettingsImage: TrimRegister's byte is what TrimCommand sends, and
// SlotRegister receives the member's radio second shift before the CRC is computed.
constexpr Reg TrimRegister = 56;
constexpr Reg SlotRegister = 60;
// Longest single pause of the synchronised wait, so the stop check and the countdown line are
// revisited at least this often.
constexpr int SyncPollMs = 200;
// TDateTime values count days, so a day fraction times this gives milliseconds.
constexpr long double MsPerDayL = 86'400'000.0L;

const QString RetryStartText =
    QStringLiteral("Please try the \"Start new measurement sequence\" operation again");

// Result of each step: Go hands on to the next step, Stop ends the run with 0.
enum class TStep { Go, Stop };

// Message box with an error icon unless another is given, always brought to the foreground; unlike
// FailureBox it adds nothing to the event log.
void Box(const QString &text, const QString &caption, int icon = MB_ICONERROR)
{
    ShowKelvaraMessage(text, caption, MB_OK | icon | MB_SETFOREGROUND);
}

// A step of the start that failed: told, and kept in the event log beside
// the start's own failure line.
void FailureBox(const QString &text, const QString &caption)
{
    ShowLoggedFailure(text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// True for a Vostrel Orvi with the link's old-recorder flag set; several steps choose a different
// command call for such recorders.
bool OldOrvi()
{
    return Core().CurrentLogger.GetLoggerType() == VostrelOrviNr && Link().OldRecorderFlag;
}

// The radio schedule this start gives its group and member, kept apart until
// the recorder has started: a failed attempt leaves the group as it was.
struct TGroupPlan {
    // True when the group had no fixed schedule yet, so this start's options become the group's
    // schedule at commit time.
    bool FixSchedule = false;
    TDateTime Start;
    bool MinuteShift = false;
    std::uint16_t Interval = 1;
    // Empty when the recorder is not found in the group. A negative position still numbers the
    // schedule by MemberIndex, but the commit then skips the member.
    std::optional<int> MemberPosition;
    bool Blink = false;
};

// One start attempt: the view, the injected clock, the group plan and the values that pass between
// steps. RunSnmsProcedure builds one per start and calls Run once.
class TSnmsRun {
public:
    TSnmsRun(ISnmsView &view, const TClockNow &now) : view_(view), now_(now) {}

    std::uint8_t Run();

private:
    void Add(const QString &text) { view_.AddLine(text); }
    void Replace(const QString &text) { view_.ReplaceLastLine(text); }
    // Completes the last line: step + "..\tOK" or "..\tFault" (with extra tabs).
    void Done(const QString &step, bool ok, const QString &tabs = QStringLiteral("\t"))
    {
        // Example: Done("Testing recorder ID", true, "\t\t") rewrites the last line to "Testing
        // recorder ID..\t\tOK".
        Replace(step + QStringLiteral("..") + tabs + (ok ? QStringLiteral("OK") : QStringLiteral("Fault")));
    }
    // A failed step: its report, and the line closed where the failure
    // leaves the recorder unreachable.
    TStep Failure(int code)
    {
        WriteSnmsErrorReport(code);
        FailureEnding();
        return TStep::Stop;
    }
    // Writes the report only and leaves the link as it is, for steps that have already shown their
    // own message or closed the link themselves.
    TStep Stop(int code)
    {
        WriteSnmsErrorReport(code);
        return TStep::Stop;
    }
    void FailureEnding();
    // The type the start began with: every step works for that one.
    TLoggerType Type() const { return type_; }

    TStep BeginAttempt();
    TStep ReadIdentity();
    TStep CheckIdentity();
    TStep TestClock();
    TStep EraseFlash();
    TStep PrepareSettings();
    TStep ProgramTransceiver();
    TStep PlaceGpsPosition();
    TStep AwaitStartTime();
    TStep PutBatteryLeft();
    TStep PlanGroupSchedule();
    TStep SealSettings();
    TStep SendSettings();
    TStep TrimClock();
    TStep SetClock();
    TStep VerifySettings();
    TStep ClearMemory();
    TStep StartSequence();
    TStep LeaveRecorder();

    TStep SynchronisedWait();
    TStep GroupSchedule();
    void CommitGroupSchedule();
    void SaveFiles();
    TStep WriteTransceiverProgramStep();
    bool Initiate(QString &fileError);

    ISnmsView &view_;
    TClockNow now_;
    TGroupPlan group_;
    // Set by BeginAttempt; ltHalvane, the default, is refused there, so later steps never see it.
    TLoggerType type_ = ltHalvane;
    // Taken just before the settings write; StartSequence measures the time to initiation from it.
    TDateTime settingsSent_;
};

// Tessel line types are disconnected with power kept and the link panel shows the powered text.
// Other types have their port closed and the panel cleared. In both cases the comm error display
// is then reset with an empty text.
void TSnmsRun::FailureEnding()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    EventLog::Add(QStringLiteral("Failed to start recorder (") + logger.RecorderID +
                  QStringLiteral(") in measurement mode"));
    if (TesselLineTypes[logger.GetLoggerType()]) {
        DisconnectKeepPower();
        view_.SetStatusText(PoweredPanelText(), LinkPanel);
    } else {
        CloseRecorderPort();
        view_.SetStatusText(QString(), LinkPanel);
    }
    ComForm().ShowCommError(QString());
}

TStep TSnmsRun::SynchronisedWait()
{
    SequenceState &seq = Sequences();
    // ComputeSyncStartDelay codes only whole hours and minutes and sets SynchronizationTarget.
    // Waiting until that target leaves exactly those whole minutes plus the expected initiation
    // time before the start.
    if (!ComputeSyncStartDelay(now_())) {
        Box(QStringLiteral("Start time is invalid!\rPlease set the start time again, to at least 3min future time"),
            QStringLiteral("Synchronizing error"));
        // The same refusal flags that RefuseStart sets when the start time is checked without
        // synchronisation.
        seq.Nms.Settings.NmsMultiMode = false;
        seq.SnmsStartTimeError = true;
        WriteSnmsErrorReport(SnmsStartTimeInvalid);
        return TStep::Stop;
    }
    const QString step = QStringLiteral("Synchronizing delay [sec]:");
    Add(step);
    TDelay &delay = ComForm().Delay();
    delay.ResetEvent();
    // The time is read once; what has passed since is the link clock's, the
    // clock the pauses run on. A wall clock set during the wait moves nothing,
    // and pauses on another clock cannot leave the loop waiting for ever.
    const long double startedAt = now_().value;
    const std::int64_t startedMs = delay.Clock().NowMs();
    // Only counts below 200 s are shown, each once as it falls, so a longer wait shows no number
    // until it drops under 200.
    long long shown = 200;
    while (true) {
        if (delay.Stopped()) {
            WriteSnmsErrorReport(SnmsStartDelayStopped);
            return TStep::Stop;
        }
        // Elapsed link-clock time in days; for example, 1,500 ms gives 1500 / 86,400,000 ≈
        // 0.0000174 days.
        const long double passed = static_cast<long double>(delay.Clock().NowMs() - startedMs) / MsPerDayL;
        // Seconds still to wait: the target minus the start reading plus the elapsed time, times
        // 86,400.
        const long double left = (seq.SynchronizationTarget.value - (startedAt + passed)) * 86400.0L;
        if (left <= 0) {
            Replace(step + QStringLiteral("\t0"));
            return TStep::Go;
        }
        const auto seconds = static_cast<long long>(left);
        if (seconds < shown) {
            shown = seconds;
            Replace(step + u'\t' + QString::number(seconds));
        }
        // Pauses for the lesser of 200 ms and the time left plus 1 ms. With 0.05 s left it waits
        // 51 ms, which ends just past the target, so the next pass sees left <= 0.
        delay.Wait(static_cast<int>(std::min<long double>(SyncPollMs, left * 1000 + 1)));
    }
}

// Plans the group's radio schedule without touching the group. An unfixed group takes the NMS
// options, a fixed group must match them or the start stops, and when the recorder is a member its
// number yields the slot written into the image.
TStep TSnmsRun::GroupSchedule()
{
    TLoggerGroup *group = TLoggerGroup::Current();
    if (!group)
        return TStep::Go;
    SequenceState &seq = Sequences();
    const TSequenceSettings &settings = seq.Nms.Settings;
    const TSingleIntervalOptions &options = seq.Nms.Options;
    // Start date and time are separate day values, so their sum is the start moment.
    const TDateTime start(settings.NmsStartDate.value + settings.NmsStartTime.value);
    group_ = TGroupPlan{};
    group_.Blink = options.RfBlink;
    if (!group->ScheduleFixed) {
        group_.FixSchedule = true;
        group_.Start = start;
        group_.MinuteShift = options.RfMinuteShift;
        group_.Interval = options.RfIntervalMinutes;
    } else if (!MatchesGroupSchedule(*group, start, options.RfMinuteShift, options.RfIntervalMinutes)) {
        Box(QStringLiteral("Group definition does not match the NMS settings\rPlease correct the NMS settings and\r"
                           "retry the \"Recorder\\Start new measurement sequence\" operation"),
            QStringLiteral("Group mismatch"));
        WriteSnmsErrorReport(SnmsSettingsWriteFailed);
        return TStep::Stop;
    } else {
        group_.Start = group->ScheduleStart;
        group_.MinuteShift = group->MinuteShiftOn != 0;
        group_.Interval = group->RfInterval;
    }

    const TCurrentLogger &logger = Core().CurrentLogger;
    // The member is matched by the low byte of the new sequence number, the 16-bit serial and the
    // model's type number.
    TGroupMember *member = group->FindMember(static_cast<std::uint8_t>(seq.NewSequenceNumber & 0xFF),
                                             static_cast<std::uint16_t>(logger.Serial),
                                             static_cast<std::int32_t>(TypeNumber(logger.Model)));
    if (!member)
        return TStep::Go;
    group_.MemberPosition = group->PositionOf(*member);
    // The member's position in the group numbers its schedule; when PositionOf returns a negative
    // value, its MemberIndex is used instead.
    const auto number = static_cast<std::uint16_t>(*group_.MemberPosition >= 0 ? *group_.MemberPosition
                                                                              : member->MemberIndex);
    const TRfMemberSchedule schedule = MemberSchedule(group_.MinuteShift, group_.Interval, number);
    if (group_.MinuteShift) {
        seq.GroupMemberStartOffset = schedule.MinuteShift;
        // Recodes the start-date registers to the group start moved by the member's minute offset;
        // for example, a 10:00 group start with offset 7 gives 10:07.
        SetGroupMemberStart(schedule.MinuteShift, group_.Start);
    } else {
        seq.GroupMemberStartOffset = 0;
    }
    seq.LastGroupRadioSlot = static_cast<std::uint8_t>(schedule.SecondShift);
    // Written here, before SealSettings, so the CRC covers the slot byte.
    Core().NewSettingsImage[SlotRegister] = static_cast<std::uint8_t>(schedule.SecondShift);
    return TStep::Go;
}

// Runs only after initiation succeeded; the RF type is checked again against the current logger.
void TSnmsRun::CommitGroupSchedule()
{
    TLoggerGroup *group = TLoggerGroup::Current();
    if (!group || !RFTypes[Core().CurrentLogger.GetLoggerType()])
        return;
    if (group_.FixSchedule)
        FixGroupSchedule(*group, group_.Start, group_.MinuteShift, group_.Interval);
    // The stored position is used only while it still lies inside the group's member count.
    if (group_.MemberPosition && *group_.MemberPosition >= 0 && *group_.MemberPosition < group->Count()) {
        TGroupMember &member = group->GetMember(*group_.MemberPosition);
        // The start's own group step (start time, .MDD copy, events) follows
        // in the caller and tells the listeners.
        ApplyMemberSchedule(*group, member, group_.Blink);
    }
}

TStep TSnmsRun::WriteTransceiverProgramStep()
{
    const QString step = QStringLiteral("Write artic program to recorder");
    const QString tabs = QStringLiteral("\t\t");
    const QString caption = QStringLiteral("Start New Measurement Sequence");
    const QString notStarted = QStringLiteral("\rThe recorder was not started");
    Add(step);
    const TTransceiverProgramResult program = WriteTransceiverProgram();
    if (!program.Ok) {
        Done(step, false, tabs);
        // A file the user can put right is named; a link failure shows in the line.
        if (!program.ErrorText.isEmpty())
            FailureBox(program.ErrorText + notStarted, caption);
        return TStep::Stop;
    }
    RegisterImage &image = Core().NewSettingsImage;
    // The header fills registers TransceiverHeaderRegister onwards, so its last index,
    // TransceiverHeaderRegister − 1 + size, must not exceed the image size. For example, start 100
    // with a 30-byte header needs a size of at least 129.
    if (TransceiverHeaderRegister - 1 + program.Header.size() > image.size()) {
        Done(step, false, tabs);
        FailureBox(QStringLiteral("The transceiver program's header of %1 bytes does not fit the settings image of %2 "
                           "registers")
                    .arg(program.Header.size())
                    .arg(image.size()) +
                notStarted,
                   caption);
        return TStep::Stop;
    }
    std::ranges::copy(program.Header, image.Range(TransceiverHeaderRegister, program.Header.size()).begin());
    Done(step, true, tabs);
    return TStep::Go;
}

// True when the recorder took the start. fileError is filled only on the loader path and is shown
// by the caller before its own failure box.
bool TSnmsRun::Initiate(QString &fileError)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    // The old Orvi takes the initiation with a status reply instead of an acknowledgement.
    if (OldOrvi())
        return SendCommandGetStatus(InitiateCommand);
    if (HeartRateTypes[type] || type == TesselIrvaNr)
        ComForm().Delay().Wait(100);
    // This run mode starts by loading the transceiver: the loader image, then
    // its closing command, in place of the initiation.
    if (type == PTQuorvanNr && Sequences().QuorvanSettings.RunMode == 2)
        return SendTransceiverLoader(fileError);
    return SendCommandAcknowledged(InitiateCommand);
}

// Writes the four files of the start (recorder and sequence images and reports) and their
// listings. The step shows OK only when the four write results add up to 4.
void TSnmsRun::SaveFiles()
{
    const QString step = QStringLiteral("Saving the MDT,RDT files");
    Add(step);
    SequenceState &seq = Sequences();
    const QString recorderBase = RecorderFileBase();
    const QString sequenceBase = SequenceFileBase();
    // No base (an ID that is no plain file name): no file, and the step fails.
    const auto file = [](const QString &base, const char *extension) {
        return base.isEmpty() ? QString() : base + QLatin1String(extension);
    };
    int written = 0;
    // An empty base gives an empty file name to the write, so that write counts toward the step's
    // failure.
    written += WriteImageFile(file(recorderBase, ".RDD"));
    written += WriteImageFile(file(sequenceBase, ".MDD"));
    // The single-interval text is built before the reports that follow are written.
    MakeSingleIntervalText();
    // The reports print this start's estimate.
    try {
        FillCDSetFromRecorder(TDateTime(seq.Nms.Settings.NmsStartDate.value + seq.Nms.Settings.NmsStartTime.value));
        WriteNmsBatteryReport();
    } catch (const EKelvaraError &error) {
        ShowLoggedFailure(error.Message() + QStringLiteral("\rThe battery report of this start was not written."),
                          QStringLiteral("Start New Measurement Sequence"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    // Each report is written whatever became of the other, so no stale
    // report of an earlier attempt stays behind. Both carry one time: they
    // are the same report under two names, however long the first write takes.
    const TDateTime now = Now();
    written += WriteSequenceReport(file(recorderBase, ".RDT"), now);
    written += WriteSequenceReport(file(sequenceBase, ".MDT"), now);
    Done(step, written == 4);
    // Listings are written only for bases that exist, whatever the image writes returned.
    if (!recorderBase.isEmpty())
        WriteRdrListing(recorderBase + QStringLiteral(".RDD"), seq.NewSequenceNumber, true);
    if (!sequenceBase.isEmpty())
        WriteMdrListing(sequenceBase + QStringLiteral(".MDD"));
}

// The order is fixed: every image change (start registers, battery, group slot) precedes
// SealSettings, and the write, read-back check and initiation follow it.
std::uint8_t TSnmsRun::Run()
{
    // Each step either hands on to the next or has already said why it
    // stopped, and written the report of the failed start where one is due.
    constexpr TStep (TSnmsRun::*steps[])() = {
        &TSnmsRun::BeginAttempt,      &TSnmsRun::ReadIdentity,    &TSnmsRun::CheckIdentity,
        &TSnmsRun::TestClock,         &TSnmsRun::EraseFlash,      &TSnmsRun::PrepareSettings,
        &TSnmsRun::ProgramTransceiver, &TSnmsRun::PlaceGpsPosition, &TSnmsRun::AwaitStartTime,
        &TSnmsRun::PutBatteryLeft,    &TSnmsRun::PlanGroupSchedule, &TSnmsRun::SealSettings,
        &TSnmsRun::SendSettings,      &TSnmsRun::TrimClock,       &TSnmsRun::SetClock,
        &TSnmsRun::VerifySettings,    &TSnmsRun::ClearMemory,     &TSnmsRun::StartSequence,
        &TSnmsRun::LeaveRecorder};
    // The first step that does not return Go ends the run with 0; every step must return Go for 1.
    for (const auto step : steps)
        if ((this->*step)() != TStep::Go)
            return 0;
    return 1;
}

// A fresh attempt: its number and files are known before anything can fail,
// so no failure report lands on the files of an earlier sequence.
TStep TSnmsRun::BeginAttempt()
{
    SequenceState &seq = Sequences();
    type_ = Core().CurrentLogger.GetLoggerType();
    // Flags from an earlier attempt are cleared so this attempt's failures are the only ones seen.
    Link().TestFailedFlag = false;
    seq.SnmsStartTimeError = false;
    ComForm().Delay().ResetEvent();
    if (Type() == ltHalvane) {
        Box(QStringLiteral("This recorder type has no model data:\ra new measurement sequence cannot be started"),
            QStringLiteral("Start New Measurement Sequence"));
        return TStep::Stop;
    }
    const std::int32_t current = Core().CurrentLogger.SeqNumber;
    // The next sequence number: SeqNumber 41 gives 42, while a negative value or 65535 gives 1,
    // which keeps it within 16 bits.
    seq.NewSequenceNumber = static_cast<std::uint16_t>((current >= 0 && current < 65535 ? current : 0) + 1);
    seq.SequenceFileBase = MakeSequenceFileBase(seq.NewSequenceNumber);
    return TStep::Go;
}

TStep TSnmsRun::ReadIdentity()
{
    const QString step = QStringLiteral("Retrieving recorder ID");
    Add(step);
    // On failure the link is ended through FailureEnding, which also logs the failed start.
    if (!ReadRecorderIdBytes(Type())) {
        Done(step, false);
        return Failure(SnmsIdReadFailed);
    }
    Done(step, true);
    return TStep::Go;
}

// The recorder on the line must be the one the settings were made for.
TStep TSnmsRun::CheckIdentity()
{
    const QString step = QStringLiteral("Testing recorder ID");
    Add(step);
    // On a mismatch the link is ended here, by port close for cable types or a powered disconnect
    // otherwise, not through FailureEnding.
    if (!TestRecorderId()) {
        Done(step, false, QStringLiteral("\t\t"));
        view_.SetStatusText(QString(), LinkPanel);
        FailureBox(QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"));
        WriteSnmsErrorReport(SnmsIdMismatch);
        if (CableTypes[Type()])
            CloseRecorderPort();
        else
            DisconnectKeepPower();
        return TStep::Stop;
    }
    Done(step, true, QStringLiteral("\t\t"));
    return TStep::Go;
}

TStep TSnmsRun::TestClock()
{
    const int clock = TestRecorderClock([this](const QString &text) { Add(text); },
                                        [this](const QString &text) { Replace(text); });
    // TestRecorderClock's 0 means the read-back did not match and 1 a link failure; any other
    // value continues.
    if (clock == 0) {
        // Marks the failed test for the link state before the report is written.
        Link().TestFailedFlag = true;
        view_.SetStatusText(QString(), LinkPanel);
        FailureBox(QStringLiteral("The CLK test failed!\r") + RetryStartText, QStringLiteral("CLK Write/Read Error"));
        return Stop(SnmsClockTestMismatch);
    }
    if (clock == 1)
        return Failure(SnmsClockTestLinkFailed);
    return TStep::Go;
}

TStep TSnmsRun::EraseFlash()
{
    if (!FlashEraseTypes[Type()])
        return TStep::Go;
    // 0 stops with the link as it is, 1 also ends the link through FailureEnding, and any other
    // value continues; no report is written here in either case.
    const std::uint8_t erased = EraseFlashBeforeStart(view_);
    if (erased == 0)
        return TStep::Stop;
    if (erased == 1) {
        FailureEnding();
        return TStep::Stop;
    }
    return TStep::Go;
}

// The new settings, built on the recorder's own image.
TStep TSnmsRun::PrepareSettings()
{
    // Order matters: the image is copied from the recorder first, then its run-status registers
    // are cleared, then the new settings are built over it.
    try {
        CopyRecorderImageToNewImage();
        ClearRunStatusRegisters();
        BuildNewSettingsImage();
    } catch (const ENewSettingsImage &error) {
        FailureBox(error.Message(), QStringLiteral("Start New Measurement Sequence"));
        return Stop(SnmsSettingsWriteFailed);
    }
    return TStep::Go;
}

// The satellite recorder's transceiver program, its header into the image.
TStep TSnmsRun::ProgramTransceiver()
{
    // Only Quorvan run mode 0 writes the program header here; run mode 2 loads the transceiver at
    // initiation instead.
    if (Type() == PTQuorvanNr && Sequences().QuorvanSettings.RunMode == 0)
        return WriteTransceiverProgramStep();
    return TStep::Go;
}

TStep TSnmsRun::PlaceGpsPosition()
{
    if (Type() == TesselGPSNr)
        PutGpsPositionIntoImage();
    return TStep::Go;
}

TStep TSnmsRun::AwaitStartTime()
{
    // Types not in SelfTimingTypes wait until the synchronisation target; others have their start
    // registers coded and checked, possibly with one wait inside.
    if (UsesStartSynchronization())
        return SynchronisedWait();
    // 0 means the start was refused, with its box already shown and the refusal flags set.
    if (ValidateSnmsStartTime(true, now_) == 0) {
        WriteSnmsErrorReport(SnmsStartTimeInvalid);
        return TStep::Stop;
    }
    return TStep::Go;
}

// The battery left, unless the estimate does not know the type.
TStep TSnmsRun::PutBatteryLeft()
{
    CoreState &core = Core();
    SequenceServices().CalcBatteryAndMemoryUsage(1);
    if (!BatteryUnmodelledTypes[Type()]) {
        // Registers 16 and 17 take the low and high parts of the battery fraction from the
        // calculation just made.
        core.NewSettingsImage[16] = core.BatteryCalcResult.BatteryFractionLow;
        core.NewSettingsImage[17] = core.BatteryCalcResult.BatteryFractionHigh;
    }
    return TStep::Go;
}

TStep TSnmsRun::PlanGroupSchedule()
{
    return RFTypes[Type()] ? GroupSchedule() : TStep::Go;
}

// The checksum closes the image: nothing may change it after this.
TStep TSnmsRun::SealSettings()
{
    CoreState &core = Core();
    const std::uint16_t crc = CalcRegisterImageCRC(core.NewSettingsImage, Type());
    // The CRC covers the image as the type defines it and is stored little-endian at the type's
    // CRCPosition.
    PutWordLE(core.NewSettingsImage, crc, RecorderTypes[Type()].CRCPosition);
    Add(QStringLiteral("The CRC number is = \t") + QString::number(crc));
    return TStep::Go;
}

TStep TSnmsRun::SendSettings()
{
    // Taken before the write, so the measured duration includes the write itself.
    settingsSent_ = now_();
    const QString step = QStringLiteral("New settings to recorder");
    Add(step);
    bool sent = false;
    {
        // A slow recorder takes its settings a byte at a time for seconds:
        // the status bar shows how far the write has come.
        int shown = -1;
        const ScopedWriteProgress progress([this, &shown, &step](std::size_t written, std::size_t total) {
            // Example: 37 of 128 bytes gives 28 %, and a total of 0 counts as 100 %.
            const int percent = total > 0 ? static_cast<int>(written * 100 / total) : 100;
            // Rewrites the status bar only when the whole percentage changes.
            if (percent == shown)
                return;
            shown = percent;
            view_.SetStatusText(step + QStringLiteral(": ") + QString::number(percent) + u'%', HintPanel);
        });
        sent = SendNewSettings();
        // The hint panel is cleared only if progress was ever shown.
        if (shown >= 0)
            view_.SetStatusText(QString(), HintPanel);
    }
    if (!sent) {
        Done(step, false);
        // An echo mismatch keeps the link open and logs no failed-start line: it shows its own box
        // and writes the report only.
        if (Link().LinkErrorCode == LinkWrongData) {
            ComForm().ShowCommError(QString());
            FailureBox(QStringLiteral("Starting the recorder failed!\rPlease retry the \"Recorder\\Start new measurement "
                               "sequence\" operation"),
                       QStringLiteral("Data echo error"));
            return Stop(SnmsSettingsWriteFailed);
        }
        return Failure(SnmsSettingsWriteFailed);
    }
    Done(step, true);
    return TStep::Go;
}

TStep TSnmsRun::TrimClock()
{
    // Only trim types with firmware version 1 or later take the trim byte.
    if (!TrimTypes[Type()] || Core().CurrentLogger.FirmwareVersion < 1)
        return TStep::Go;
    const QString step = QStringLiteral("Trim settings to CLK");
    Add(step);
    // The link's receive buffer also serves as the outgoing data for the write; the trim byte goes
    // at index 1.
    Link().ReceiveBuffer[1] = Core().NewSettingsImage[TrimRegister];
    if (!SendCommandWriteEchoed(TrimCommand, 1, 1, true)) {
        Done(step, false);
        return Failure(SnmsClockWriteFailed);
    }
    Done(step, true);
    return TStep::Go;
}

// The recorder's clock set from the PC's.
TStep TSnmsRun::SetClock()
{
    // The PC time is placed in the link buffer before the 6-byte clock write reads it from there.
    PutPcClockIntoLinkBuffer(now_());
    const QString step = QStringLiteral("PC-clock settings to recorder");
    Add(step);
    if (!SendCommandWriteEchoed(ClockCommand, 6, 1, !OldOrvi())) {
        Done(step, false);
        return Failure(SnmsClockWriteFailed);
    }
    Done(step, true);
    return TStep::Go;
}

// What the recorder now holds, read back and compared with what was sent.
TStep TSnmsRun::VerifySettings()
{
    // The read-back runs only when the link's RID comparison test is on; otherwise the step is
    // skipped.
    if (!Link().RidComparisonTest)
        return TStep::Go;
    Add(QStringLiteral("Testing recorder settings:"));
    QString step = QStringLiteral("  Retrieving RID");
    Add(step);
    const std::size_t length = Core().CurrentLogger.GetRIDLength();
    const bool read =
        OldOrvi() ? SendCommandReadData(ReadRidCommand, length) : SendCommandAckReadData(ReadRidCommand, length);
    if (!read) {
        Done(step, false, QStringLiteral("\t\t"));
        return Failure(SnmsReadBackFailed);
    }
    Done(step, true, QStringLiteral("\t\t"));
    // The data read back replaces the recorder image, which is then compared register by register
    // with the new image.
    CopyLinkBufferToRecorderImage();
    step = QStringLiteral("  Making a comparison test");
    Add(step);
    if (!CompareNewWithRecorderImage()) {
        Link().TestFailedFlag = true;
        Done(step, false);
        // CompareNewWithRecorderImage leaves the first differing register number in
        // CompareMismatchRegister for the box.
        FailureBox(QStringLiteral("The comparison test failed!\rRegister nr: ") +
                QString::number(Sequences().CompareMismatchRegister) + QStringLiteral("  \r") + RetryStartText,
                   QStringLiteral("Comparison Error"));
        return Stop(SnmsComparisonFailed);
    }
    Done(step, true);
    return TStep::Go;
}

TStep TSnmsRun::ClearMemory()
{
    const QString step = QStringLiteral("Clearing RAM in recorder");
    Add(step);
    if (!(OldOrvi() ? SendCommandGetStatus(ClearMemoryCommand) : SendCommandAcknowledged(ClearMemoryCommand))) {
        Done(step, false);
        return Failure(SnmsClearMemoryFailed);
    }
    Done(step, true);
    return TStep::Go;
}

// The start, how long it took from the settings on, and the files that
// record it once the recorder has taken it.
TStep TSnmsRun::StartSequence()
{
    const QString step = QStringLiteral("Initiating new meas. seq.");
    Add(step);
    QString loaderFileError;
    const bool initiated = Initiate(loaderFileError);
    const TDateTime initiatedTime = now_();
    // The day difference times ms per day; for example, 0.00005 days gives 4,320 ms. fabs keeps a
    // backwards clock from giving a negative value.
    UpdateSnmsDuration(std::fabs(static_cast<long double>(initiatedTime.value) - settingsSent_.value) * MsPerDayL);
    if (!initiated) {
        Replace(step + QStringLiteral("..\tFault"));
        if (!loaderFileError.isEmpty())
            FailureBox(loaderFileError, QStringLiteral("Start New Measurement Sequence"));
        FailureBox(QStringLiteral("The recorder was unable to start the measurement sequence\r") + RetryStartText,
                   QStringLiteral("Initiation Error"));
        return Stop(SnmsInitiationFailed);
    }
    const TLoggerType type = Type();
    // Tessel line types are powered off after the start, except Tessel Bird with firmware below 6.
    if (TesselLineTypes[type] && !(type == TesselBirdNr && Core().CurrentLogger.FirmwareVersion < 6))
        SwitchRecorderPowerOff();
    Replace(step + QStringLiteral("..\tOK"));
    // The group is changed only now, once the recorder has taken the start.
    CommitGroupSchedule();
    SaveFiles();
    return TStep::Go;
}

// The user is told to take the recorder off the line, which is then left
// with the recorder powered and measuring.
TStep TSnmsRun::LeaveRecorder()
{
    if (TesselLineTypes[Type()]) {
        ComForm().Delay().Wait(1000);
        Box(QStringLiteral("The recorder is now in measurement mode\rPlease remove the recorder from the communication "
                           "box\rbefore pressing OK"),
            QStringLiteral("Start New Measurement Sequence"), MB_ICONINFORMATION);
    } else {
        Box(QStringLiteral("The recorder is now in measurement mode\rIMPORTANT!\rUnplug cable from recorder before "
                           "pressing OK"),
            QStringLiteral("Start New Measurement Sequence"), MB_ICONWARNING);
    }
    DisconnectKeepPower();
    // Logs the start with code 0, which lies outside the failure codes 7–18 of a failed start.
    AppendSnmsLog(0);
    EventLog::Add(QStringLiteral("Recorder (") + Core().CurrentLogger.RecorderID +
                  QStringLiteral(") disconnected in measurement mode"));
    return TStep::Go;
}

} // namespace

// Each of these view methods forwards unchanged to the matching TNMS_GuiUpdate call.
void TPostingSnmsView::AddLine(const QString &text)
{
    TNMS_GuiUpdate::AddLine(text);
}

void TPostingSnmsView::ReplaceLastLine(const QString &text)
{
    TNMS_GuiUpdate::ReplaceLastLine(text);
}

void TPostingSnmsView::SetStatusText(const QString &text, std::int32_t panel)
{
    TNMS_GuiUpdate::SetStatusText(text, panel);
}

void TPostingSnmsView::EnableClose(bool flag)
{
    TNMS_GuiUpdate::EnableClose(flag);
}

void TPostingSnmsView::CloseWithOk()
{
    TNMS_GuiUpdate::CloseWithOk();
}

bool SendNewSettings()
{
    // An old Orvi takes the image copied into the link buffer and written as one echoed command of
    // the RID length; other types use WriteSettingsBlock.
    if (OldOrvi()) {
        CopyNewImageToLinkBuffer();
        return SendCommandWriteEchoed(OldWriteCommand, Core().CurrentLogger.GetRIDLength(), 2, false);
    }
    return WriteSettingsBlock();
}

void UpdateSnmsDuration(long double measuredMs)
{
    TSequenceSettings &settings = Sequences().Nms.Settings;
    // Only a rounded duration over 0 and under 50,000 ms is kept. For example, 2,340.4 ms stores
    // 2,340 ms and SnmsDuration 2, while 600 ms stores at least 1,000 ms and SnmsDuration 1.
    const long double ms = std::nearbyint(measuredMs);
    if (ms > 0 && ms < 50'000) {
        settings.SnmsMeasuredDuration = static_cast<std::int32_t>(std::max<long double>(ms, 1000));
        settings.SnmsDuration = static_cast<std::uint8_t>(std::nearbyint(ms / 1000));
        return;
    }
    // Outside that range no measurement is kept, and SnmsDuration falls back to 5 s for the old
    // Orvi, 1 s for Orvi firmware 13 or later, else the type's MeasurementDelay.
    // ComputeStartRegisters adds this many seconds to estimate the initiation moment.
    settings.SnmsMeasuredDuration = 0;
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    if (logger.GetLoggerType() == VostrelOrviNr && Link().OldRecorderFlag)
        settings.SnmsDuration = 5;
    else if (logger.GetLoggerType() == VostrelOrviNr && logger.FirmwareVersion >= 13)
        settings.SnmsDuration = 1;
    else
        settings.SnmsDuration = RecorderTypes[logger.GetLoggerType()].MeasurementDelay;
}

std::uint8_t RunSnmsProcedure(ISnmsView &view)
{
    // The default clock is the PC's Now.
    return RunSnmsProcedure(view, [] { return Now(); });
}

std::uint8_t RunSnmsProcedure(ISnmsView &view, const TClockNow &now)
{
    return TSnmsRun(view, now).Run();
}

std::uint8_t SnmsThreadProc(ISnmsView &view)
{
    return SnmsThreadProc(view, [] { return Now(); });
}

std::uint8_t SnmsThreadProc(ISnmsView &view, const TClockNow &now)
{
    TDelay &delay = ComForm().Delay();
    // A stop left from an earlier run is cleared so it cannot end this one at its first check.
    delay.ClearStopped();
    view.EnableClose(false);
    std::uint8_t result = 0;
    try {
        result = RunSnmsProcedure(view, now);
    } catch (const std::exception &error) {
        // EKelvaraError supplies its own message; any other exception's what() is read in the
        // local 8-bit encoding.
        const QString text = dynamic_cast<const EKelvaraError *>(&error)
                                 ? static_cast<const EKelvaraError &>(error).Message()
                                 : QString::fromLocal8Bit(error.what());
        EventLog::Add(QStringLiteral("EXCEPTION NMS thread\r\n") + text + QStringLiteral("\r\nEND EXCEPTION"));
        // The window only offers Close: the reason is told as well as logged.
        ShowKelvaraMessage(text, QStringLiteral("Start New Measurement Sequence"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        result = 0;
    }
    // The delay event and stop flag are reset after the run whatever its outcome.
    delay.ResetEvent();
    delay.ClearStopped();
    // On success the window closes itself; on failure Close is enabled so the lines can be read.
    if (result == 1)
        view.CloseWithOk();
    else
        view.EnableClose(true);
    return result;
}

} // namespace pelagon
